#pragma once

#include <optional>
#include <string>

#include "platform/unique_fd.h"
#include "util/result.h"

// The login item: what starts Orvane with only its status item when the user logs in. Each build
// platform writes its own kind (linux/login_item.cpp: a freedesktop autostart entry); the
// settings decide when.
namespace orvane::platform {

// The folder the login item lives in; none without a usable home folder.
std::optional<std::string> login_item_folder();

// The item's text for the program at `program_path`; a sentence when the path cannot be written
// into it (on Linux: not UTF-8, holding a line break or another control character, or holding
// both '%' and '=').
Result<std::string> login_item_entry(const std::string& program_path);

// Whether the open login item folder `folder` holds the item.
bool has_login_item(const UniqueFd& folder);

// Writes (atomically) or removes the item in the open login item folder `folder`.
Status set_start_at_login(const UniqueFd& folder, bool on, const std::string& program_path);

}  // namespace orvane::platform
