#include "large_files/scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "large_files/file_guidance.h"
#include "large_files/review_paths.h"
#include "large_files/scan_roots.h"
#include "platform/places.h"
#include "platform/system_calls.h"
#include "util/text.h"

namespace orvane {
namespace {

struct WalkEntry {
  std::string folder;
  const ScanRoot* root;
  uint32_t depth;  // 0 for a root
};

// Nanoseconds since 1970 on the wall clock; 0 when the clock lies before it.
uint64_t wall_clock_stamp() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch);
  return nanoseconds.count() < 0 ? 0 : static_cast<uint64_t>(nanoseconds.count());
}

// Whole seconds from `modified` to now; nothing when `modified` lies in the future.
std::optional<uint64_t> age_in_seconds(const timespec& modified) {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return std::nullopt;
  int64_t seconds = static_cast<int64_t>(now.tv_sec) - static_cast<int64_t>(modified.tv_sec);
  int64_t nanoseconds = static_cast<int64_t>(now.tv_nsec) - static_cast<int64_t>(modified.tv_nsec);
  if (nanoseconds < 0) {
    --seconds;
    nanoseconds += 1'000'000'000;
  }
  if (seconds < 0) return std::nullopt;
  return static_cast<uint64_t>(seconds);
}

// Closes a directory stream on scope exit.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

class Walk {
 public:
  Walk(const ScanLimits& limits, const ScanControl& control, uint64_t stamp)
      : limits_(limits),
        control_(control),
        stamp_(std::to_string(stamp)),
        start_(std::chrono::steady_clock::now()),
        last_progress_(start_) {}

  void run(const std::string& home_folder) {
    // Pushed in reverse so that the roots are visited in table order.
    for (auto root = kScanRoots.rbegin(); root != kScanRoots.rend(); ++root) {
      std::string folder = home_folder;
      if (!folder.ends_with('/')) folder += '/';
      folder += root->folder;
      if (root->user_folder) {
        // The layout's own folder; one it skips (outside the home folder, through a link, the
        // home folder itself) is left out like a missing root.
        auto placed = platform::named_folder(*root->user_folder);
        if (!placed) continue;
        folder = std::move(*placed);
      }
      struct stat info {};
      if (::stat(folder.c_str(), &info) != 0) continue;  // a missing root is not counted
      stack_.push_back({std::move(folder), &*root, 0});
    }
    while (!stack_.empty()) {
      if (limit_reached()) return;
      WalkEntry entry = std::move(stack_.back());
      stack_.pop_back();
      current_root_ = entry.root->folder;
      if (!list(entry)) return;
    }
  }

  Scan take_scan() {
    std::stable_sort(found_.begin(), found_.end(),
                     [](const LargeFile& a, const LargeFile& b) { return a.bytes > b.bytes; });
    if (found_.size() > limits_.max_results) {
      found_.resize(limits_.max_results);
      partial_ = true;
    }
    return Scan{std::move(found_), partial_, skipped_, entries_};
  }

 private:
  // Also where a stop asked for from outside ends the walk, and where progress is told.
  bool limit_reached() {
    const auto now = std::chrono::steady_clock::now();
    if (control_.on_progress && now - last_progress_ >= control_.progress_interval) {
      last_progress_ = now;
      control_.on_progress(ScanProgress{entries_, current_root_});
    }
    const bool stopped = control_.stop != nullptr && control_.stop->load(std::memory_order_relaxed);
    if (stopped || entries_ >= limits_.max_entries || now - start_ > limits_.time_budget) {
      partial_ = true;
      return true;
    }
    return false;
  }

  // Lists one folder. False when a limit ended the whole walk.
  bool list(const WalkEntry& entry) {
    // O_NOFOLLOW and O_DIRECTORY make a link, a vanished folder and a non-folder fail here alike.
    const int fd =
        ::open(entry.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      ++skipped_;
      return true;
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
      ::close(fd);
      ++skipped_;
      return true;
    }
    for (;;) {
      errno = 0;
      const dirent* item = ::readdir(dir.get());
      if (item == nullptr) {
        if (errno == 0) return true;
        // The rest of this listing cannot be read: one unreadable entry.
        if (limit_reached()) return false;
        ++entries_;
        ++skipped_;
        return true;
      }
      const std::string_view name = item->d_name;
      if (name == "." || name == "..") continue;
      if (limit_reached()) return false;
      ++entries_;
      examine(entry, item->d_name, ::dirfd(dir.get()));
    }
  }

  void examine(const WalkEntry& entry, const char* name, int folder_fd) {
    struct stat info {};
    if (::fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      ++skipped_;
      return;
    }
    if (S_ISDIR(info.st_mode)) {
      if (entry.depth >= limits_.max_depth) {
        ++skipped_;
        partial_ = true;
        return;
      }
      std::string path = entry.folder + "/" + name;
      if (!contains(entry.root->category, "protected") && protected_component(path)) {
        ++skipped_;
        return;
      }
      stack_.push_back({std::move(path), entry.root, entry.depth + 1});
      return;
    }
    if (!S_ISREG(info.st_mode)) return;  // links are not followed; devices and sockets ignored
    const auto bytes = static_cast<uint64_t>(info.st_size);
    if (bytes < entry.root->threshold_bytes) return;
    record(entry, name, info, bytes);
  }

  void record(const WalkEntry& entry, const char* name, const struct stat& info, uint64_t bytes) {
    LargeFile file;
    file.id = stamp_ + "-" + std::to_string(entries_);
    // The bytes as the file system gives them, so the file can be found again; the page is sent
    // text (large_file_json).
    file.name = name;
    file.path = entry.folder + "/" + name;
    file.bytes = bytes;
    const timespec modified = platform::modification_time(info);
    file.modified = modified.tv_sec < 0 ? 0 : static_cast<uint64_t>(modified.tv_sec);
    file.category = entry.root->category;
    file.owner = entry.root->owner;
    const FileGuidance judged =
        judge_file(entry.root->category, file.path, age_in_seconds(modified));
    file.can_trash = judged.can_trash;
    file.guidance = judged.guidance;
    file.fingerprint = fingerprint(info);
    found_.push_back(std::move(file));
  }

  const ScanLimits& limits_;
  const ScanControl& control_;
  const std::string stamp_;
  const std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_progress_;
  std::string_view current_root_;
  std::vector<WalkEntry> stack_;
  std::vector<LargeFile> found_;
  uint64_t entries_ = 0;
  uint64_t skipped_ = 0;
  bool partial_ = false;
};

}  // namespace

Result<Scan> scan_large_files(FileRegistry& registry, const ScanLimits& limits,
                              const ScanControl& control) {
  auto home_folder = home();
  if (!home_folder) return Failure{home_folder.error()};
  Walk walk(limits, control, wall_clock_stamp());
  walk.run(home_folder.value());
  Scan result = walk.take_scan();

  FileRegistry::Files kept;
  for (const LargeFile& file : result.files) kept.emplace(file.id, file);
  const auto replaced = registry.with_files([&](FileRegistry::Files& content) {
    content.swap(kept);
    return true;
  });
  if (!replaced) return Failure{kFilesBusy};
  return result;
}

}  // namespace orvane
