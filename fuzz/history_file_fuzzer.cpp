// Fuzzes the history as it meets a file left by anyone: the input becomes the history file and
// its write-ahead log, history is read and written through it, and then cleared. Whatever the
// bytes, nothing may crash, and after the clear history must work: a row recorded is read back.
//
// Input: four bytes, big-endian, the length N of the file; then N bytes of file; the rest, when
// there is any, is the file's -wal. A length past the end takes everything as the file.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "history/history.h"

namespace {

constexpr const char* kFiles[] = {"history.sqlite3",         "history.sqlite3-wal",
                                  "history.sqlite3-shm",     "history.sqlite3-journal",
                                  "history.sqlite3.damaged", "history.sqlite3.damaged-wal"};

std::string& folder_path() {
  static std::string folder;
  return folder;
}

void remove_history_files() {
  for (const char* name : kFiles) unlink((folder_path() + "/" + name).c_str());
}

void remove_folder() {
  remove_history_files();
  unlink((folder_path() + "/history.lock").c_str());
  rmdir(folder_path().c_str());
}

// One private folder for the whole run, removed at exit; every input starts from an empty one.
const std::string& data_folder() {
  if (folder_path().empty()) {
    const char* temporary = getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr ? temporary : "/tmp") + "/orvane-history-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_path() = pattern;
    std::atexit(remove_folder);
  }
  return folder_path();
}

void write_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t file_size = input.size();
  if (input.size() >= 4) {
    file_size =
        (size_t{data[0]} << 24) | (size_t{data[1]} << 16) | (size_t{data[2]} << 8) | data[3];
    input.remove_prefix(4);
  }
  const std::string_view file = input.substr(0, file_size);
  const std::string_view wal = input.substr(file.size());

  const std::string& folder = data_folder();
  remove_history_files();
  write_bytes(folder + "/history.sqlite3", file);
  if (!wal.empty()) write_bytes(folder + "/history.sqlite3-wal", wal);

  static orvane::WorkerPool pool(1);
  constexpr int64_t kNow = 1'700'000'000;
  std::ostringstream errors;
  orvane::History history(folder, pool, errors, [] { return kNow; });
  orvane::TodayOrvane report;
  report.collected_at = "Unix " + std::to_string(kNow);
  report.measured_at = kNow;
  report.system_score = 64;
  (void)history.rows(orvane::kMaxHistoryHours);
  (void)history.buckets(orvane::kMaxHistoryHours, 5400);
  (void)history.record_and_wait(report);
  (void)history.lowest_today();

  if (!history.clear()) std::abort();
  if (!history.record_and_wait(report)) std::abort();
  auto rows = history.rows(24);
  if (!rows || rows.value().size() != 1 || history.lowest_today() != 64) std::abort();
  auto spans = history.buckets(24, 3600);
  if (!spans || spans.value().size() != 1) std::abort();
  return 0;
}
