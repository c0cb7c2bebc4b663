#pragma once

#include <string>

// Folder operations that must not be redirected by a link laid down or swapped in while Orvane
// works. Each returns 0 or a descriptor on success and -1 with errno set on failure, like the
// system calls they stand for, so callers can tell a link (ELOOP) or a taken name (EEXIST) apart.
namespace orvane::platform {

// Opens the folder `relative` below the open folder `folder_fd` in one call that fails with ELOOP
// at any symbolic link on the way; close-on-exec. ENOSYS (or EPERM or E2BIG, from a sandbox) where
// the system has no such call: the caller then walks one step at a time (held_folder.h).
int open_folder_in_one_call(int folder_fd, const std::string& relative);

// Renames `from_name` in the folder `from_fd` to `to_name` in the folder `to_fd` without ever
// replacing an entry already there (EEXIST). Where the file system cannot rename without replacing,
// a regular file is moved by `move_by_link`; anything else is refused with the error the rename
// gave. A rename that could replace is never made.
int rename_no_replace(int from_fd, const char* from_name, int to_fd, const char* to_name);

// The no-replace move of a regular file for file systems without a no-replace rename: a second
// name is made with link (which never replaces), then the old name is removed if it still names
// the same file. When it names another file by then, the new name is taken back and the move
// fails with EBUSY.
int move_by_link(int from_fd, const char* from_name, int to_fd, const char* to_name);

}  // namespace orvane::platform
