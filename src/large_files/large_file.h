#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// One big file found by the large-file scan.
struct LargeFile {
  std::string id;    // "{stamp}-{ordinal}": scan start in ns since 1970, entry counter
  std::string name;  // last path component, its bytes as they are (sent with U+FFFD for bad UTF-8)
  std::string path;  // full path, its bytes as they are (sent with U+FFFD for bad UTF-8)
  uint64_t bytes = 0;
  uint64_t modified = 0;  // whole seconds since 1970; 0 when unknown or earlier
  std::string category;
  std::string owner;
  bool can_trash = false;
  std::string guidance;
  // "{device}:{inode}:{size}:{mtime seconds}:{mtime nanoseconds}" of the file itself (links not
  // followed); never sent to the page, only compared before a move.
  std::string fingerprint;
};

// The answer of one scan.
struct Scan {
  std::vector<LargeFile> files;  // at most 500, largest first
  bool partial = false;          // a time, entry, depth or result limit cut the scan short
  uint64_t skipped = 0;          // folders or entries that could not be read or were not entered
  uint64_t scanned = 0;          // directory entries examined
};

}  // namespace orvane
