#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// Longest entry name, in bytes, that the folder open as `folder` accepts; 255 when the system
// cannot say.
size_t folder_name_limit(int folder);

// A moved file's name in the Trash: "Orvane-{id}-{name}" as it is when that fits in `limit` bytes.
// A longer one keeps its prefix and extension and loses the end of the name before the extension,
// cut so that no UTF-8 character is split (a name that is not UTF-8 is cut at a byte). An
// extension that would take more than half the room left for the name is not kept apart: the name
// is then cut as a whole. The original name is not lost: the Trash record keeps the whole path.
std::string trash_name(std::string_view id, std::string_view name, size_t limit);

}  // namespace orvane
