#include "storage_common/storage_change.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "platform/folder_files.h"
#include "platform/user_folders.h"

namespace orvane {
namespace {

constexpr size_t kMarkMaxBytes = 64;

std::optional<std::string> mark_folder(const CareLockFile& file) {
  return file.folder ? file.folder : platform::data_folder();
}

}  // namespace

PlanGeneration& storage_plan_generation() {
  static PlanGeneration generation;
  return generation;
}

std::optional<std::string> read_storage_mark(const CareLockFile& file) {
  const auto folder_path = mark_folder(file);
  if (!folder_path) return std::nullopt;
  struct stat info {};
  // No data folder yet: no Orvane process has changed anything. One made later brings a mark
  // of its own, which differs from this.
  if (::lstat(folder_path->c_str(), &info) != 0 && errno == ENOENT) return "";
  auto folder = open_folder_creating(*folder_path, false);
  if (!folder) return std::nullopt;
  auto content = read_small_file(folder.value(), kStorageMarkName, kMarkMaxBytes);
  if (!content) return std::nullopt;
  return content.value().value_or("");
}

void storage_changed(PlanGeneration& plan, const CareLockFile& file) {
  plan.forget();
  const auto folder_path = mark_folder(file);
  if (!folder_path) return;
  auto folder = open_folder_creating(*folder_path);
  if (!folder) return;
  // A count, so every change writes a text no earlier change wrote; a damaged one starts again.
  uint64_t count = 0;
  if (auto content = read_small_file(folder.value(), kStorageMarkName, kMarkMaxBytes);
      content && content.value()) {
    const std::string_view text = *content.value();
    uint64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error == std::errc{} && end == text.data() + text.size()) count = parsed;
  }
  (void)write_file_atomically(folder.value(), kStorageMarkName, std::to_string(count + 1));
}

}  // namespace orvane
