// The storage estimates against `du -s` on the same trees, in the same run: a cache tree of about
// 100,000 entries and a Trash of 20,000 entries (folders whose sizes are summed). The cache tree
// is estimated twice: with every file old enough, so each of its 99,000 files is an item (the
// worst case), and with a minimum age above every file's, so the walk and the tests are all that
// is left. The counter "vs_du" is our time divided by du's; the goal is at most 1. Each case runs
// in both layouts (argument 0: macos, 1: linux), on the same trees in each layout's places.
//
// Last, a cache tree of 1,000,000 old files of varied sizes (made once, in the macos layout), for
// the estimate and for the whole preview: "extra_mb" is the most the resident set grew during
// one of them (peak minus the size before, the peak reset first), goal at most 64 MB.
//
//   cmake -S . -B build/bench -DORVANE_BENCH=ON -DORVANE_TESTS=OFF && cmake --build build/bench
//   build/bench/bench/storage_estimate_bench

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/platform.h"
#include "platform/process.h"
#include "storage_recovery/storage_care_actions.h"
#include "storage_recovery/storage_mission_provider.h"

namespace {

using Clock = std::chrono::steady_clock;

void make_file(const std::string& path, off_t size, time_t modified) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, size) != 0) throw std::runtime_error("cannot create " + path);
  const timespec times[2] = {{modified, 0}, {modified, 0}};
  ::futimens(fd, times);
  ::close(fd);
}

void make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("cannot create " + path);
}

// Each layout's cache folder and Trash, below the home folder.
struct LayoutPlaces {
  orvane::platform::Layout layout;
  const char* caches;
  const char* trash;
};
constexpr LayoutPlaces kPlaces[] = {
    {orvane::platform::Layout::kMacos, "/Library/Caches", "/.Trash"},
    {orvane::platform::Layout::kLinux, "/.cache", "/.local/share/Trash/files"},
};

// A home folder with the two trees in each layout's places, removed at the end of the program.
struct BenchHome {
  std::string path;
  uint64_t cache_entries = 0, trash_entries = 0;

  BenchHome() {
    std::string pattern = std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX";
    path = ::mkdtemp(pattern.data());
    for (const LayoutPlaces& places : kPlaces) {
      cache_entries = trash_entries = 0;
      std::filesystem::create_directories(path + places.caches);
      std::filesystem::create_directories(path + places.trash);
      make_trees(path + places.caches, path + places.trash);
    }
    ::setenv("HOME", path.c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_DATA_HOME");
  }

  void make_trees(const std::string& caches, const std::string& trash) {
    const time_t old = ::time(nullptr) - 60 * 86400;
    for (int app = 0; app < 50; ++app) {  // 50 + 50 * 20 + 50 * 20 * 99 = 100,050 entries
      const std::string folder = caches + "/com.example.app" + std::to_string(app);
      make_folder(folder);
      ++cache_entries;
      for (int sub = 0; sub < 20; ++sub) {
        const std::string inner = folder + "/blobs" + std::to_string(sub);
        make_folder(inner);
        ++cache_entries;
        for (int file = 0; file < 99; ++file) {
          make_file(inner + "/b" + std::to_string(file), 4096, old);
          ++cache_entries;
        }
      }
    }
    for (int item = 0; item < 1000; ++item) {  // 1000 + 1000 * 19 = 20,000 entries
      const std::string folder = trash + "/folder" + std::to_string(item);
      make_folder(folder);
      ++trash_entries;
      for (int file = 0; file < 19; ++file) {
        make_file(folder + "/f" + std::to_string(file), 1000, old);
        ++trash_entries;
      }
    }
  }
  ~BenchHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

BenchHome& home() {
  static BenchHome prepared;
  return prepared;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times the estimate as the benchmark and `du -s` on the same folder beside it (outside the
// benchmark's clock), so both see the same cache state.
void estimate_against_du(benchmark::State& state, const orvane::StorageCareAction& action,
                         const std::string& folder, uint64_t entries) {
  const LayoutPlaces& places = kPlaces[state.range(0)];
  orvane::platform::set_layout(places.layout);
  state.SetLabel(std::string(orvane::platform::layout_name(places.layout)));
  double ours = 0, du = 0;
  size_t items = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto estimate = action.estimate();
    ours += seconds_since(start);
    if (!estimate) state.SkipWithError(estimate.error().c_str());
    items = estimate ? estimate.value().items.size() : 0;
    benchmark::DoNotOptimize(items);

    state.PauseTiming();
    const auto du_start = Clock::now();
    auto listed = orvane::run_process("du", {"-s", folder});
    du += seconds_since(du_start);
    if (!listed || !listed.value().succeeded) state.SkipWithError("du failed");
    state.ResumeTiming();
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["items"] = static_cast<double>(items);
  state.counters["du_ms"] = 1000 * du / static_cast<double>(state.iterations());
  state.counters["vs_du"] = ours / du;
}

void BM_CacheEstimate(benchmark::State& state) {
  estimate_against_du(state, orvane::ClearObsoleteCachesAction(),
                      home().path + kPlaces[state.range(0)].caches, home().cache_entries);
}
BENCHMARK(BM_CacheEstimate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CacheEstimateNoneOldEnough(benchmark::State& state) {
  ::setenv("ORVANE_CACHE_MIN_AGE_DAYS", "100", 1);  // every file is 60 days old
  estimate_against_du(state, orvane::ClearObsoleteCachesAction(),
                      home().path + kPlaces[state.range(0)].caches, home().cache_entries);
  ::unsetenv("ORVANE_CACHE_MIN_AGE_DAYS");
}
BENCHMARK(BM_CacheEstimateNoneOldEnough)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_TrashEstimate(benchmark::State& state) {
  estimate_against_du(state, orvane::EmptyTrashAction(),
                      home().path + kPlaces[state.range(0)].trash, home().trash_entries);
}
BENCHMARK(BM_TrashEstimate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A home folder whose cache holds 1,000,000 old files, in 1,000 folders of 1,000.
struct MillionHome {
  std::string path;
  uint64_t entries = 0;

  MillionHome() {
    std::string pattern = std::filesystem::temp_directory_path() / "orvane-bench-million-XXXXXX";
    path = ::mkdtemp(pattern.data());
    const std::string caches = path + "/Library/Caches";
    std::filesystem::create_directories(caches);
    const time_t old = ::time(nullptr) - 60 * 86400;
    uint64_t size_seed = 1;
    for (int app = 0; app < 1000; ++app) {
      const std::string folder = caches + "/com.example.app" + std::to_string(app);
      make_folder(folder);
      ++entries;
      for (int file = 0; file < 1000; ++file) {
        size_seed = size_seed * 6364136223846793005u + 1442695040888963407u;
        make_file(folder + "/f" + std::to_string(file), 1 + static_cast<off_t>(size_seed >> 44),
                  old);
        ++entries;
      }
    }
  }
  ~MillionHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

MillionHome& million() {
  static MillionHome prepared;
  return prepared;
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
uint64_t status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

// Makes the peak resident size start again from the present one.
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

template <class Work>
void million_case(benchmark::State& state, Work work) {
  MillionHome& tree = million();
  const char* home_before = std::getenv("HOME");
  const std::string before_home = home_before != nullptr ? home_before : "";
  ::setenv("HOME", tree.path.c_str(), 1);
  orvane::platform::set_layout(orvane::platform::Layout::kMacos);
  double ours = 0, du = 0;
  uint64_t extra = 0;
  for (auto _ : state) {
    reset_peak();
    const uint64_t resident = status_bytes("VmRSS");
    const auto start = Clock::now();
    work(state);
    ours += seconds_since(start);
    extra = std::max(extra, status_bytes("VmHWM") - std::min(resident, status_bytes("VmHWM")));

    state.PauseTiming();
    const auto du_start = Clock::now();
    auto listed = orvane::run_process("du", {"-s", tree.path + "/Library/Caches"});
    du += seconds_since(du_start);
    if (!listed || !listed.value().succeeded) state.SkipWithError("du failed");
    state.ResumeTiming();
  }
  ::setenv("HOME", before_home.c_str(), 1);
  state.counters["entries"] = static_cast<double>(tree.entries);
  state.counters["extra_mb"] = static_cast<double>(extra) / (1024 * 1024);
  state.counters["du_ms"] = 1000 * du / static_cast<double>(state.iterations());
  state.counters["vs_du"] = ours / du;
}

void BM_CacheEstimateMillion(benchmark::State& state) {
  million_case(state, [](benchmark::State& running) {
    auto estimate = orvane::ClearObsoleteCachesAction().estimate();
    if (!estimate) {
      running.SkipWithError(estimate.error().c_str());
      return;
    }
    running.counters["items"] = static_cast<double>(orvane::estimate_count(estimate.value()));
    running.counters["kept"] = static_cast<double>(estimate.value().items.size());
  });
}
BENCHMARK(BM_CacheEstimateMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CachePreviewMillion(benchmark::State& state) {
  million_case(state, [](benchmark::State& running) {
    orvane::ReviewedEstimates store;
    orvane::StorageSystem system;
    system.reviewed = &store;
    const orvane::StorageMissionProvider provider(system);
    auto preview = provider.preview("storage-recovery:clear-obsolete-caches");
    if (!preview) {
      running.SkipWithError(preview.error().c_str());
      return;
    }
    running.counters["listed"] = static_cast<double>(preview.value().files.size());
    running.counters["omitted"] = static_cast<double>(preview.value().omitted_count);
  });
}
BENCHMARK(BM_CachePreviewMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
