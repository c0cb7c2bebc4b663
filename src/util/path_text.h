#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Paths as text: joined and taken apart without asking the file system anything.
namespace orvane {

// `folder`/`name`, without doubling a '/' that `folder` already ends with.
std::string join_path(std::string_view folder, std::string_view name);

// The folder holding `path` ("/" for a top-level entry; empty when the path has no '/').
std::string parent_path(const std::string& path);

// The non-empty components of `path` other than ".", in order.
std::vector<std::string_view> path_components(std::string_view path);

// The last component, or nothing when the path ends without one (empty, "/", or "..").
std::optional<std::string_view> last_component(std::string_view path);

}  // namespace orvane
