#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "util/result.h"

// A depth-first walk below one open folder, through descriptors, that holds a bounded number of
// folders open however deep the tree goes. Past the bound, the outermost held folder's remaining
// entries are read into memory and it is closed; on the way back up it is opened again as ".." of
// the folder just walked and must be the same folder (device and inode) as before, else the walk
// fails. Sub-folders are opened relative to their parent without following a link, and each must
// be the entry the listing saw.
namespace orvane {

// At most this many folders of one walk are open at once (one more while a folder is reopened).
inline constexpr size_t kHeldFolderLimit = 64;

class FolderVisitor {
 public:
  virtual ~FolderVisitor() = default;
  // Each entry `name` of the folder open as `folder` (never "." or ".."), with its own metadata.
  // Answers whether to enter it (folders only), or fails the walk.
  virtual Result<bool> visit(int folder, const char* name, const struct stat& info) = 0;
  // A folder that `visit` chose is open and about to be walked.
  virtual void enter(const char* /*name*/, const struct stat& /*info*/) {}
  // That folder's walk is over; `folder` is its parent, open. A failure ends the walk.
  virtual Status leave(int /*folder*/, const std::string& /*name*/, const struct stat& /*info*/) {
    return Done{};
  }
  // A folder that could not be opened or listed, or an entry whose metadata could not be read,
  // with the errno value: true passes it over, false ends the walk with the system's description.
  // An entry that is gone (ENOENT) is always passed over.
  virtual bool pass_over(int /*error*/) { return false; }
};

struct WalkOptions {
  // Each folder is listed whole before any of its entries is visited, so a visitor that removes
  // entries never changes a folder while it is being listed.
  bool list_first = false;
  size_t held_limit = kHeldFolderLimit;  // at least 1
};

// Walks the folder open as `folder`, which stays open and the caller's. Fails with the system's
// description of the first error not passed over, or with the visitor's failure.
Status walk_folder(int folder, FolderVisitor& visitor, const WalkOptions& options = {});

}  // namespace orvane
