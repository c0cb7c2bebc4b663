#include "storage_recovery/storage_rules.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>

#include "collectors/macos/parsers.h"
#include "platform/errno_text.h"
#include "platform/platform.h"
#include "storage_common/display_path.h"
#include "storage_recovery/folder_walk.h"
#include "storage_recovery/storage_texts.h"
#include "util/saturating.h"
#include "util/text.h"
#include "util/utf8.h"

namespace orvane {
namespace {

constexpr uint64_t kSecondsPerDay = 86'400;

constexpr std::array<std::string_view, 28> kProtectedWords{
    "codex",    "chatgpt", "claude",    "cursor",      "ollama",     "huggingface", "electron",
    "devtools", "safari",  "chrome",    "chromium",    "firefox",    "mozilla",     "edge",
    "brave",    "arc",     "opera",     "vivaldi",     "mail",       "message",     "notes",
    "photos",   "icloud",  "clouddocs", "addressbook", "preference", "password",    "keychain"};

constexpr std::array<std::string_view, 5> kProtectedEndings{".app", ".framework", ".bundle",
                                                            ".plugin", ".xpc"};

bool is_valid_utf8(std::string_view text) {
  // Most file names are plain ASCII, which needs no decoding.
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return !describe_invalid_utf8(text).has_value();
  }
  return true;
}

// Sums the sizes below a folder; every entry and sub-folder must be read.
class SizeSum : public FolderVisitor {
 public:
  Result<bool> visit(int, const char*, const struct stat& info) override {
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
      total = saturating_add(total, static_cast<uint64_t>(info.st_size));
    }
    return S_ISDIR(info.st_mode);
  }
  uint64_t total = 0;
};

// Sums a folder's entries, already opened as `fd` (which stays open).
Result<uint64_t> folder_size(int fd) {
  SizeSum sum;
  if (auto walked = walk_folder(fd, sum); !walked) return Failure{walked.error()};
  return sum.total;
}

// The folder `name` of the open folder `parent`, without following a link, when it is still the
// entry `info` describes.
Result<uint64_t> sub_folder_size(int parent, const char* name, const struct stat& info) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Failure{errno_sentence(errno)};
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) {
    ::close(fd);
    return Failure{errno_sentence(ESTALE)};
  }
  auto size = folder_size(fd);
  ::close(fd);
  return size;
}

bool owner_may_write(const struct stat& info) {
  return (info.st_mode & S_IWUSR) != 0;
}

bool owner_may_write_and_search(const struct stat& info) {
  return (info.st_mode & S_IWUSR) != 0 && (info.st_mode & S_IXUSR) != 0;
}

// The last path component as an item's name: "Item" when there is none or it is not UTF-8.
std::string item_name(std::optional<std::string_view> last) {
  return last && is_valid_utf8(*last) ? std::string(*last) : "Item";
}

RecoveryItem make_item(std::string path, std::string name, std::string shown, uint64_t size,
                       const ItemTexts& texts, const struct stat* info) {
  RecoveryItem item;
  if (info != nullptr) {
    item.modified = modification_time(*info);
    item.entry = entry_id(*info);
    item.folder = S_ISDIR(info->st_mode);
  }
  item.name = std::move(name);
  item.reason = texts.reason;
  item.path = std::move(path);
  item.display_path = std::move(shown);
  item.kind = texts.kind;
  item.confidence = texts.confidence;
  item.interruption = texts.interruption;
  item.size = size;
  return item;
}

// `join_path` into `out`, with one allocation of the exact size.
void assign_joined(std::string& out, std::string_view folder, std::string_view name) {
  const bool slash = folder.empty() || folder.back() != '/';
  out.reserve(folder.size() + (slash ? 1 : 0) + name.size());
  out.append(folder);
  if (slash) out += '/';
  out.append(name);
}

}  // namespace

uint64_t age_threshold_days(const char* variable, uint64_t default_days) {
  const char* text = std::getenv(variable);
  if (text == nullptr || !is_valid_utf8(text)) return default_days;
  auto days = parse_unsigned_decimal(text);
  if (!days || days.value() == 0) return default_days;
  return days.value();
}

bool is_older_than(const struct stat& info, uint64_t days) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto modified = modification_time(info);
  const int64_t now_seconds = now.tv_sec;
  if (now_seconds < modified.seconds ||
      (now_seconds == modified.seconds && now.tv_nsec < modified.nanoseconds)) {
    return false;  // in the future
  }
  // Unsigned difference: exact even when the recorded time is far in the past.
  uint64_t elapsed = static_cast<uint64_t>(now_seconds) - static_cast<uint64_t>(modified.seconds);
  if (now.tv_nsec < modified.nanoseconds) --elapsed;
  return elapsed >= saturating_mul(days, kSecondsPerDay);
}

bool is_older_than(const std::string& path, uint64_t days) {
  auto info = read_metadata(path, /*follow=*/true);
  return info && is_older_than(info.value(), days);
}

Result<uint64_t> path_size(const std::string& path) {
  auto info = read_metadata(path, /*follow=*/false);
  if (!info) return Failure{info.error()};
  return path_size(path, info.value());
}

Result<uint64_t> path_size(const std::string& path, const struct stat& info) {
  const auto mode = info.st_mode;
  if (S_ISREG(mode) || S_ISLNK(mode)) return static_cast<uint64_t>(info.st_size);
  if (!S_ISDIR(mode)) return uint64_t{0};
  return sub_folder_size(AT_FDCWD, path.c_str(), info);
}

Result<uint64_t> entry_size(int folder, std::string_view name, const struct stat& info) {
  if (!S_ISDIR(info.st_mode)) return path_size(std::string(name), info);
  return sub_folder_size(folder, std::string(name).c_str(), info);
}

std::string item_name_of(std::string_view name) {
  return item_name(name);
}

RecoveryItem recovery_item(const std::string& path, uint64_t size, const ItemTexts& texts,
                           const struct stat& info) {
  return make_item(path, item_name(last_component(path)), display_path(path), size, texts, &info);
}

RecoveryItem recovery_item(const std::string& path, uint64_t size, const ItemTexts& texts) {
  const auto info = read_metadata(path, /*follow=*/false);
  return make_item(path, item_name(last_component(path)), display_path(path), size, texts,
                   info ? &info.value() : nullptr);
}

bool is_safe_cache_dir(std::string_view folder_path) {
  const auto last = last_component(folder_path);
  if (!last || !is_valid_utf8(*last)) return false;
  const std::string name = to_lower_ascii(*last);
  for (std::string_view ending : kProtectedEndings) {
    if (name.ends_with(ending)) return false;
  }
  for (std::string_view word : kProtectedWords) {
    if (contains(name, word)) return false;
  }
  return true;
}

std::optional<uid_t> home_owner() {
  const auto home = platform::home_folder();
  if (!home) return std::nullopt;
  const auto info = read_metadata(*home, /*follow=*/true);
  if (!info) return std::nullopt;
  return info.value().st_uid;
}

bool cache_file_removable(const struct stat& file, const struct stat& parent, uid_t owner) {
  return owner_may_write(file) && owner_may_write_and_search(parent) && file.st_uid == owner &&
         parent.st_uid == owner;
}

bool cache_file_removable(const std::string& path) {
  const auto file = read_metadata(path, /*follow=*/false);
  if (!file) return false;
  const std::string folder = parent_path(path);
  if (folder.empty()) return false;
  const auto parent = read_metadata(folder, /*follow=*/true);
  if (!parent) return false;
  const auto owner = home_owner();
  return owner && cache_file_removable(file.value(), parent.value(), *owner);
}

std::string normalize_app_name(std::string_view name) {
  std::string reduced;
  for (char c : name) {
    if (c >= '0' && c <= '9') break;
    if (c >= 'A' && c <= 'Z') {
      reduced += static_cast<char>(c - 'A' + 'a');
    } else if (c >= 'a' && c <= 'z') {
      reduced += c;
    }
  }
  return reduced;
}

// The walk below one safe cache folder: the folders on the way down, each with its path, its
// display path and whether a file in it may be removed by the home folder's owner.
class OldCacheFiles::Walker : public FolderVisitor {
 public:
  Walker(OldCacheFiles& owner, const struct stat& info, const std::string& path) : owner_(owner) {
    folders_.push_back(Folder{path, display_path(path), fits(info)});
  }

  Result<bool> visit(int, const char* name, const struct stat& info) override {
    if (S_ISREG(info.st_mode)) {
      const Folder& folder = folders_.back();
      if (folder.files_fit && owner_may_write(info) && info.st_uid == *owner_.home_owner_ &&
          info.st_size > 0 && is_older_than(info, owner_.days_)) {
        add(folder, name, info);
      }
      return false;
    }
    return S_ISDIR(info.st_mode) && is_safe_cache_dir(name);
  }

  void enter(const char* name, const struct stat& info) override {
    Folder inner;
    assign_joined(inner.path, folders_.back().path, name);
    assign_joined(inner.shown, folders_.back().shown, name);
    inner.files_fit = fits(info);
    folders_.push_back(std::move(inner));
  }

  Status leave(int, const std::string&, const struct stat&) override {
    folders_.pop_back();
    return Done{};
  }

  // What cannot be read adds nothing.
  bool pass_over(int) override { return true; }

 private:
  struct Folder {
    std::string path;
    std::string shown;  // its display path
    bool files_fit = false;
  };

  bool fits(const struct stat& info) const {
    return owner_.home_owner_ && owner_may_write_and_search(info) &&
           info.st_uid == *owner_.home_owner_;
  }

  // Only a file that makes the cut becomes a record.
  void add(const Folder& folder, const char* name, const struct stat& info) {
    const auto size = static_cast<uint64_t>(info.st_size);
    LargestItems& found = owner_.found_;
    if (!found.would_keep(size)) {
      found.count(size);
      return;
    }
    const ItemTexts& texts = kCacheItemTexts;
    const std::string_view entry(name);
    RecoveryItem item;
    item.name = is_valid_utf8(entry) ? entry : std::string_view("Item");
    item.reason = texts.reason;
    assign_joined(item.path, folder.path, entry);
    // Shown text: a name that is not UTF-8 is shown with U+FFFD, as display_path() does.
    assign_joined(item.display_path, folder.shown,
                  is_valid_utf8(entry) ? std::string(entry) : decode_utf8_lossy(entry));
    item.modified = modification_time(info);
    item.entry = entry_id(info);
    item.kind = texts.kind;
    item.confidence = texts.confidence;
    item.interruption = texts.interruption;
    item.size = size;
    found.add(std::move(item));
  }

  OldCacheFiles& owner_;
  std::vector<Folder> folders_;
};

OldCacheFiles::OldCacheFiles(uint64_t days) : days_(days), home_owner_(home_owner()) {}

OldCacheFiles::~OldCacheFiles() = default;

void OldCacheFiles::find_under(const std::string& folder) {
  // Opened with links followed, so its metadata is the one the ownership test reads.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // a folder that cannot be listed adds nothing
  walk(fd, folder);
}

void OldCacheFiles::find_under(int parent, std::string_view name, const std::string& folder) {
  const std::string entry(name);
  const int fd = ::openat(parent, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  walk(fd, folder);
}

// Walks the folder open as `fd` (closed here). Sub-folders are opened relative to their parent
// and their metadata comes from the parent's listing, so no path is looked up again.
void OldCacheFiles::walk(int fd, const std::string& path) {
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    Walker walker(*this, info, path);
    (void)walk_folder(fd, walker);  // what was found before a failure stands
  }
  ::close(fd);
}

void OldCacheFiles::move_into(ActionEstimate& estimate) {
  found_.move_into(estimate);
}

}  // namespace orvane
