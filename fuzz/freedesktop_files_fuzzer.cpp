// Fuzzes the readers of the freedesktop files the linux layout trusts: user-dirs.dirs (which
// decides the folders installers are removed from), .trashinfo records and desktop entries. The
// first byte chooses the reader; the rest is the file's text. A folder found must lie strictly
// inside the home folder, a record's path must be absolute and survive encoding again, and no
// reader may crash or run away on any input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/desktop_entries.h"
#include "platform/trash_info.h"
#include "platform/user_dirs.h"
#include "platform/xdg_base_dirs.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

void user_dirs(const std::string& text) {
  const std::string home = "/home/u";
  for (const auto which :
       {orvane::platform::UserFolder::kDownload, orvane::platform::UserFolder::kDesktop,
        orvane::platform::UserFolder::kDocuments, orvane::platform::UserFolder::kVideos,
        orvane::platform::UserFolder::kMusic, orvane::platform::UserFolder::kPictures}) {
    const auto folder = orvane::platform::user_folder_from(which, home, text);
    if (!folder) continue;
    check(*folder != home && orvane::platform::lies_under(*folder, home));
    check(folder->find('\0') == std::string::npos);
  }
}

void trash_info(const std::string& text) {
  const auto info = orvane::platform::parse_trash_info(text);
  if (!info) return;
  check(info->path.starts_with('/'));
  check(orvane::platform::percent_decode(orvane::platform::percent_encode_path(info->path)) ==
        info->path);
}

void desktop_entry(const std::string& text) {
  const auto entry = orvane::platform::parse_desktop_entry(text);
  check(entry.name.find('\n') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      user_dirs(text);
      break;
    case 1:
      trash_info(text);
      break;
    default:
      desktop_entry(text);
      break;
  }
  return 0;
}
