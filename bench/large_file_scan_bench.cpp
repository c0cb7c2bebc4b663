// The large-file scan over a generated home folder of 50,000 entries (folders to depth 6, a few
// hundred big sparse files among small ones), against `find` over the same roots with the same
// size tests, measured in the same run. Goal: at least as fast as `find`, far inside the 8-second
// budget.
//
//   cmake -S . -B build/bench -DORVANE_BENCH=ON -DORVANE_TESTS=OFF && cmake --build build/bench
//   build/bench/bench/large_file_scan_bench

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "large_files/scan.h"
#include "platform/process.h"

namespace {

constexpr uint64_t kEntries = 50'000;
constexpr uint64_t kBigEvery = 150;  // one big sparse file in this many files

struct Root {
  const char* folder;
  uint64_t threshold;
};
const Root kRoots[] = {{".codex/archived_sessions", 1'048'576},
                       {".codex/recordings", 1'048'576},
                       {".ollama/models", 10'485'760},
                       {".cache/huggingface", 10'485'760},
                       {".claude/projects", 1'048'576},
                       {".codex/sessions", 1'048'576},
                       {"Downloads", 10'485'760},
                       {"Desktop", 10'485'760},
                       {"Documents", 10'485'760}};

class GeneratedHome {
 public:
  GeneratedHome() {
    std::string pattern = std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX";
    home = ::mkdtemp(pattern.data());
    const uint64_t per_root = kEntries / std::size(kRoots);
    for (size_t r = 0; r < std::size(kRoots); ++r) {
      const uint64_t budget = r + 1 == std::size(kRoots) ? kEntries - entries : per_root;
      fill(home + "/" + kRoots[r].folder, kRoots[r].threshold, budget);
    }
    ::setenv("HOME", home.c_str(), 1);
  }
  ~GeneratedHome() { std::filesystem::remove_all(home); }

  std::string home;
  uint64_t entries = 0;
  uint64_t big_files = 0;

 private:
  // Folders three levels deep plus one chain to depth 6, then files spread over all of them.
  void fill(const std::string& root, uint64_t threshold, uint64_t budget) {
    std::filesystem::create_directories(root);
    std::vector<std::string> folders{root};
    const uint64_t start = entries;
    auto add_folder = [&](const std::string& path) {
      std::filesystem::create_directory(path);
      folders.push_back(path);
      ++entries;
    };
    for (int a = 0; a < 12; ++a) {
      add_folder(root + "/a" + std::to_string(a));
      for (int b = 0; b < 4; ++b) {
        add_folder(root + "/a" + std::to_string(a) + "/b" + std::to_string(b));
        for (int c = 0; c < 3; ++c) {
          add_folder(root + "/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" +
                     std::to_string(c));
        }
      }
    }
    std::string chain = root + "/a0/b0/c0";
    for (int depth = 4; depth <= 6; ++depth) add_folder(chain += "/d" + std::to_string(depth));
    for (uint64_t i = 0; entries - start < budget; ++i) {
      const std::string file = folders[i % folders.size()] + "/f" + std::to_string(i);
      const bool big = i % kBigEvery == kBigEvery - 1;
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd >= 0) {
        // Big files are sparse: their size costs no disk space.
        if (::ftruncate(fd, big ? static_cast<off_t>(threshold + i) : 64) != 0) std::abort();
        ::close(fd);
      }
      ++entries;
      if (big) ++big_files;
    }
  }
};

GeneratedHome& generated() {
  static GeneratedHome home;
  return home;
}

void BM_ScanLargeFiles(benchmark::State& state) {
  auto& home = generated();
  uint64_t scanned = 0, found = 0;
  bool partial = false;
  for (auto _ : state) {
    auto result = orvane::scan_large_files();
    if (!result) {
      state.SkipWithError(result.error().c_str());
      return;
    }
    scanned = result->scanned;
    found = result->files.size();
    partial = result->partial;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * scanned));
  state.counters["scanned"] = static_cast<double>(scanned);
  state.counters["found"] = static_cast<double>(found);
  state.counters["partial"] = partial ? 1 : 0;
  state.counters["big_files_made"] = static_cast<double>(home.big_files);
}
BENCHMARK(BM_ScanLargeFiles)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

double children_cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The reference: `find` over the same roots with the same size tests, one run per threshold.
void BM_FindSameRoots(benchmark::State& state) {
  auto& home = generated();
  std::map<uint64_t, std::vector<std::string>> arguments;
  for (const Root& root : kRoots)
    arguments[root.threshold].push_back(home.home + "/" + root.folder);
  for (auto& [threshold, args] : arguments) {
    // find's "+Nc" means more than N bytes; the scan records from the threshold up.
    std::string size = std::to_string(threshold - 1);
    size.insert(size.begin(), '+');
    size.push_back('c');
    for (const char* test : {"-type", "f", "-size"}) args.emplace_back(test);
    args.push_back(std::move(size));
  }
  size_t lines = 0;
  const double children_before = children_cpu_seconds();
  for (auto _ : state) {
    lines = 0;
    for (const auto& [threshold, args] : arguments) {
      auto output = orvane::run_process("/usr/bin/find", args);
      if (!output || !output->succeeded) {
        state.SkipWithError("find failed");
        return;
      }
      for (char c : output->standard_output) lines += c == '\n';
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * home.entries));
  state.counters["found"] = static_cast<double>(lines);
  // find's own processor time, which the benchmark's CPU column (this process) does not see.
  state.counters["find_cpu_ms"] =
      (children_cpu_seconds() - children_before) * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindSameRoots)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// Keeps each benchmark's mean real time so the summary can compare them.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> milliseconds;
  double scan_cpu_ms = 0;
  double find_cpu_ms = 0;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      const std::string name = run.benchmark_name();
      const std::string base = name.substr(0, name.find('/'));
      milliseconds[base] = run.GetAdjustedRealTime();
      if (base == "BM_ScanLargeFiles") scan_cpu_ms = run.GetAdjustedCPUTime();
      if (auto found = run.counters.find("find_cpu_ms"); found != run.counters.end())
        find_cpu_ms = found->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& ms = reporter.milliseconds;
  if (ms.count("BM_ScanLargeFiles") && ms.count("BM_FindSameRoots")) {
    const double entries = static_cast<double>(generated().entries);
    const double scan = ms.at("BM_ScanLargeFiles");
    const double find = ms.at("BM_FindSameRoots");
    std::printf("\nscan: %.1f ms for %.0f entries = %.0f entries/s (budget 8000 ms)\n", scan,
                entries, entries / scan * 1000.0);
    std::printf("find: %.1f ms = %.0f entries/s\n", find, entries / find * 1000.0);
    std::printf("ratio find time / scan time: %.2f (goal >= 1)\n", find / scan);
    std::printf("processor time: scan %.1f ms, find %.1f ms, ratio %.2f\n", reporter.scan_cpu_ms,
                reporter.find_cpu_ms, reporter.find_cpu_ms / reporter.scan_cpu_ms);
  }
  benchmark::Shutdown();
  return 0;
}
