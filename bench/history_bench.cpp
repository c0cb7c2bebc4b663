// The score history: appending one row to the file, and answering get_history for 30 days of
// 5-minute rows (8,640). Reference in the same run: writing the same row's bytes to a plain file
// with fdatasync, the cost a durable append cannot go below.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "history/history.h"
#include "history/history_json.h"
#include "history/history_store.h"
#include "util/worker_pool.h"

namespace {

using namespace orvane;

// Creates a fresh folder under the system temporary directory. mkdtemp fills in the XXXXXX inside
// the string's own buffer, so the returned string is the created path. No benchmark can run
// without the folder, hence the abort.
std::string scratch_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// The score cycles with the time as 40 + at % 60. For at = 1,700,000,000 the remainder is 20, so
// the score is 60, and any non-negative at gives 40 to 99. Every other field is fixed.
HistoryRow sample_row(int64_t at) {
  HistoryRow row;
  row.at = at;
  row.system_score = static_cast<uint8_t>(40 + at % 60);
  row.health_state = "healthy";
  row.applications = row.memory = row.processor = row.browser = "ok";
  row.memory_percent = 63;
  row.processor_percent = 18;
  row.storage_percent = 71;
  row.flow_remaining_minutes = 140;
  row.top_application = "Visual Studio Code";
  return row;
}

void BM_AppendRow(benchmark::State& state) {
  const std::string folder = scratch_folder();
  auto store = HistoryStore::open(folder + "/history.sqlite3", nullptr);
  if (!store) std::abort();
  // Each iteration appends a row one second later than the last, so no two rows share a time.
  int64_t at = 1'700'000'000;
  for (auto _ : state) {
    auto appended = store.value()->append(sample_row(at++));
    if (!appended) state.SkipWithError(appended.error().c_str());
  }
  // Drops the store before the folder under it is removed.
  store.value().reset();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AppendRow)->Unit(benchmark::kMicrosecond);

void BM_ReferenceFileAppend(benchmark::State& state) {
  const std::string folder = scratch_folder();
  int fd = open((folder + "/plain").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // The reference writes the JSON of one row, the same text each time, with no database around it.
  const std::string bytes = history_rows_json({sample_row(1'700'000'000)});
  for (auto _ : state) {
    // A failed write or fdatasync marks the run as an error.
    if (write(fd, bytes.data(), bytes.size()) < 0 || fdatasync(fd) != 0)
      state.SkipWithError("write");
  }
  close(fd);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReferenceFileAppend)->Unit(benchmark::kMicrosecond);

// get_history's work for hours=720: read every row of 30 days and write the answer's JSON.
void BM_GetHistory30Days(benchmark::State& state) {
  // History is handed this inner folder and the store is opened inside it. The cleanup removes its
  // parent, which is the scratch folder itself.
  const std::string folder = scratch_folder() + "/orvane";
  const int64_t now = 1'700'000'000;
  {
    std::filesystem::create_directories(folder);
    auto store = HistoryStore::open(folder + "/history.sqlite3", nullptr);
    if (!store) std::abort();
    // Rows are 300 s apart, from now - 2,592,000 (8640 × 300, exactly 720 hours) up to now - 300.
    // All 8640 are expected in the 30-day answer checked below.
    for (int i = 0; i < 8640; ++i)
      (void)store.value()->append(sample_row(now - 8640 * 300 + i * 300));
  }
  WorkerPool pool(1);
  std::ostringstream errors;
  // The callable always returns now, the instant the rows were laid out from, so every iteration
  // asks for the same window.
  History history(folder, pool, errors, [now] { return now; });
  size_t bytes = 0;
  for (auto _ : state) {
    auto rows = history.rows(kMaxHistoryHours);
    if (!rows) {
      state.SkipWithError(rows.error().c_str());
      break;
    }
    // A wrong count marks the run as an error, but the loop keeps timing.
    if (rows.value().size() != 8640) state.SkipWithError("wrong row count");
    bytes = history_rows_json(rows.value()).size();
    benchmark::DoNotOptimize(bytes);
  }
  // The counter holds the size of the last answer. Every iteration writes the same rows.
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  std::filesystem::remove_all(std::filesystem::path(folder).parent_path());
}
BENCHMARK(BM_GetHistory30Days)->Unit(benchmark::kMillisecond);

// get_history for hours=720 with bucketMinutes=90, as the page's 30-day chart asks: SQLite groups
// the rows into at most 500 spans and only those are written.
void BM_GetHistoryBuckets30Days(benchmark::State& state) {
  const std::string folder = scratch_folder() + "/orvane";
  const int64_t now = 1'700'000'000;
  {
    std::filesystem::create_directories(folder);
    auto store = HistoryStore::open(folder + "/history.sqlite3", nullptr);
    if (!store) std::abort();
    for (int i = 0; i < 8640; ++i)
      (void)store.value()->append(sample_row(now - 8640 * 300 + i * 300));
  }
  WorkerPool pool(1);
  std::ostringstream errors;
  History history(folder, pool, errors, [now] { return now; });
  size_t bytes = 0;
  size_t points = 0;
  for (auto _ : state) {
    // Spans of 90 × 60 = 5,400 s give 2,592,000 / 5,400 = 480 spans over the 30 days.
    auto buckets = history.buckets(kMaxHistoryHours, 90 * 60);
    if (!buckets) {
      state.SkipWithError(buckets.error().c_str());
      break;
    }
    points = buckets.value().size();
    // Zero spans, or more than kMaxHistoryBuckets + 1, marks the run as an error.
    if (points == 0 || points > kMaxHistoryBuckets + 1) state.SkipWithError("wrong span count");
    bytes = history_buckets_json(buckets.value()).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.counters["points"] = static_cast<double>(points);
  std::filesystem::remove_all(std::filesystem::path(folder).parent_path());
}
BENCHMARK(BM_GetHistoryBuckets30Days)->Unit(benchmark::kMillisecond);

// The two halves of it: reading the rows, and writing their JSON.
void BM_ReadRows30Days(benchmark::State& state) {
  const std::string folder = scratch_folder();
  auto store = HistoryStore::open(folder + "/history.sqlite3", nullptr);
  if (!store) std::abort();
  // Rows sit at 0, 300, … 2,591,700. rows_since(0) reads all of them, with no History in between.
  for (int i = 0; i < 8640; ++i) (void)store.value()->append(sample_row(i * 300));
  for (auto _ : state) benchmark::DoNotOptimize(store.value()->rows_since(0));
  store.value().reset();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadRows30Days)->Unit(benchmark::kMillisecond);

void BM_RowsJson30Days(benchmark::State& state) {
  std::vector<HistoryRow> rows;
  // The same 8640 rows are built in memory, so only the JSON writing is timed.
  for (int i = 0; i < 8640; ++i) rows.push_back(sample_row(i * 300));
  for (auto _ : state) benchmark::DoNotOptimize(history_rows_json(rows));
}
BENCHMARK(BM_RowsJson30Days)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
