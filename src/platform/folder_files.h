#pragma once

// Small files of the app's own (settings, login items) written so that a reader never sees half a
// file: a private temporary file beside the target, synced, then renamed over it. Every step acts
// through the descriptor of the folder it checked.

#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"
#include "util/result.h"

namespace orvane {

// Opens the folder at `path` (absolute), creating it and any missing parents with mode 0700. The
// last component must be a real folder, not a link to one; the parents may be links the user
// made. Fails with a sentence naming what could not be made. With `create` false, a missing
// folder is a failure and nothing is made. On failure `error`, when given, receives the errno
// value behind it, for callers that decide by the cause.
Result<UniqueFd> open_folder_creating(const std::string& path, bool create = true,
                                      int* error = nullptr);

// Replaces `name` in `folder` with `content` atomically; the file gets `mode`.
Status write_file_atomically(const UniqueFd& folder, const std::string& name,
                             std::string_view content, unsigned mode = 0600);

// The content of `name` in `folder` (not followed if it is a link); none when it does not exist;
// a sentence when it cannot be read or is larger than `max_bytes`.
Result<std::optional<std::string>> read_small_file(const UniqueFd& folder, const std::string& name,
                                                   size_t max_bytes);

// Removes `name` from `folder`; removing a file that is not there succeeds.
Status remove_file(const UniqueFd& folder, const std::string& name);

// Whether `name` exists in `folder` as a regular file.
bool has_regular_file(const UniqueFd& folder, const std::string& name);

}  // namespace orvane
