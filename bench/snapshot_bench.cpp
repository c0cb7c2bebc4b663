// The cost of one system snapshot beyond the tools' own sampling intervals: fixture tools that
// answer at once with recorded macOS output (about 600 ps lines), so what is left is spawning,
// parsing and grouping. Reference measured in the same run: spawning seven tools that print
// nothing, the floor any snapshot pays.
//
//   cmake -S . -B build/bench -DORVANE_BENCH=ON -DORVANE_TESTS=OFF && cmake --build build/bench
//   build/bench/bench/snapshot_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "collectors/macos/command_runner.h"
#include "collectors/macos/parsers.h"
#include "collectors/macos/process_grouping.h"
#include "collectors/macos/system_snapshot.h"

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// About 600 processes in the shapes a busy Mac shows: apps with helpers, browsers, daemons.
std::string many_processes() {
  // 34 copies of the 18 recorded lines give 612 lines. The 12 daemon lines below bring it to 624,
  // the count reported as ps_lines.
  std::string recorded = read_file(ORVANE_FIXTURES_DIR "/macos/ps.txt");
  std::string text;
  for (int copy = 0; copy < 34; ++copy) text += recorded;  // 18 lines each
  for (int i = 0; i < 12; ++i) {
    // Each daemon line has its own pid (5000 to 5011) and its own command name. The user in these
    // lines matches the USER set in the fixture folder.
    text += "  " + std::to_string(5000 + i) + " 20480 0.0 01:00 alex /usr/libexec/daemon" +
            std::to_string(i) + "\n";
  }
  return text;
}

// A temporary folder of shell scripts named after the tools, each printing recorded output at
// once. Its constructor builds everything and points ORVANE_TOOLS_DIR at it; the destructor
// removes it.
struct FixtureFolder {
  std::string path;
  std::map<std::string, std::string> outputs;

  FixtureFolder() {
    std::string pattern = std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX";
    path = ::mkdtemp(pattern.data());
    const std::string macos = ORVANE_FIXTURES_DIR "/macos/";
    // Seven recorded outputs. sysctl has two, chosen by its first argument in the script below.
    outputs = {{"top", read_file(macos + "top.txt")},
               {"sysctl-memsize", read_file(macos + "sysctl_memsize.txt")},
               {"sysctl-swap", read_file(macos + "sysctl_swapusage.txt")},
               {"vm_stat", read_file(macos + "vm_stat.txt")},
               {"df", read_file(macos + "df.txt")},
               {"iostat", read_file(macos + "iostat.txt")},
               {"ps", many_processes()}};
    // The recorded texts are written plain, not executable.
    for (const auto& [name, text] : outputs) write(name + ".txt", text, false);
    // Each script execs cat on its own recorded text, so a spawn costs a shell and cat rather than
    // the real tool's sampling.
    for (const char* tool : {"top", "vm_stat", "df", "iostat", "ps"}) {
      write(tool, "#!/bin/sh\nexec /bin/cat '" + path + "/" + tool + ".txt'\n", true);
    }
    // With -n as the first argument the script prints the memory-size text; any other call prints
    // the swap text.
    write("sysctl",
          "#!/bin/sh\n[ \"$1\" = -n ] && exec /bin/cat '" + path +
              "/sysctl-memsize.txt'\nexec /bin/cat '" + path + "/sysctl-swap.txt'\n",
          true);
    // quiet prints nothing, giving the floor every spawn pays.
    write("quiet", "#!/bin/sh\nexec /bin/true\n", true);
    ::setenv("ORVANE_TOOLS_DIR", path.c_str(), 1);
    ::setenv("USER", "alex", 1);
  }
  ~FixtureFolder() { std::filesystem::remove_all(path); }

  void write(const std::string& name, const std::string& text, bool executable) {
    const std::string file = path + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // chmod runs.
    std::ofstream(file, std::ios::binary) << text;
    ::chmod(file.c_str(), executable ? 0755 : 0644);
  }
};

// Built once on first use and shared by all three benchmarks. As a function-local static it is
// removed when the program exits.
FixtureFolder& fixtures() {
  static FixtureFolder folder;
  return folder;
}

void BM_CollectSnapshot(benchmark::State& state) {
  // Called before the timing loop so that building the folder is not timed.
  fixtures();
  for (auto _ : state) {
    auto snapshot = orvane::collect_system_snapshot();
    if (!snapshot) state.SkipWithError(snapshot.error().c_str());
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(BM_CollectSnapshot)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reference: seven spawns of a tool that prints nothing.
void BM_SpawnSevenQuietTools(benchmark::State& state) {
  fixtures();
  for (auto _ : state) {
    // Seven spawns, one per entry in outputs. Each result is kept from being optimised away.
    for (int i = 0; i < 7; ++i) benchmark::DoNotOptimize(orvane::run_command("quiet", {}));
  }
}
BENCHMARK(BM_SpawnSevenQuietTools)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Everything a snapshot does with the tools' text once it has it.
void BM_ParseAndGroup(benchmark::State& state) {
  // Only the recorded texts are used here; nothing is spawned.
  const auto& out = fixtures().outputs;
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvane::read_cpu_line(out.at("top")));
    benchmark::DoNotOptimize(orvane::read_total_memory(out.at("sysctl-memsize")));
    benchmark::DoNotOptimize(orvane::read_page_size(out.at("vm_stat")));
    // Each label is a separate pass over the same vm_stat text.
    for (const char* label :
         {"Pages free", "Pages inactive", "Pages speculative", "Pages occupied by compressor"}) {
      benchmark::DoNotOptimize(orvane::parse_vm_pages(out.at("vm_stat"), label));
    }
    benchmark::DoNotOptimize(orvane::parse_swap_bytes(out.at("sysctl-swap"), "total"));
    benchmark::DoNotOptimize(orvane::parse_swap_bytes(out.at("sysctl-swap"), "used"));
    benchmark::DoNotOptimize(orvane::read_storage_line(out.at("df")));
    benchmark::DoNotOptimize(orvane::read_disk_throughput(out.at("iostat")));
    const auto processes = orvane::read_process_lines(out.at("ps"));
    // The browser groups are kept because the renderer summary below is built from them.
    auto browsers = orvane::collect_browser_health(processes);
    benchmark::DoNotOptimize(orvane::collect_top_applications(processes, 17179869184u));
    benchmark::DoNotOptimize(orvane::summarize_renderer_health(browsers));
    benchmark::DoNotOptimize(orvane::find_window_server(processes));
  }
  // Must match many_processes: 34 copies of 18 lines plus 12.
  state.counters["ps_lines"] = 34 * 18 + 12;
}
BENCHMARK(BM_ParseAndGroup)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's mean real time so the summary can compare them.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Keyed by the name before any '/' argument suffix. Values are in each benchmark's own unit,
  // which is milliseconds for all three here.
  std::map<std::string, double> milliseconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      const std::string name = run.benchmark_name();
      milliseconds[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();  // milliseconds
    }
    // Passing the runs on keeps the usual console table.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& ms = reporter.milliseconds;
  // The summary needs all three results; a filter that skips one benchmark leaves the summary out.
  if (ms.count("BM_CollectSnapshot") && ms.count("BM_SpawnSevenQuietTools") &&
      ms.count("BM_ParseAndGroup")) {
    const double total = ms.at("BM_CollectSnapshot");
    const double parsing = ms.at("BM_ParseAndGroup");
    // Example: a 10 ms snapshot with 1 ms of parsing prints 10.0% and 90.0%.
    std::printf(
        "\nsnapshot: %.2f ms (goal < 25 ms); parsing and grouping %.2f ms = %.1f%%, "
        "spawning and reading the rest = %.1f%%\n",
        total, parsing, 100.0 * parsing / total, 100.0 - 100.0 * parsing / total);
    // How many times the cost of seven empty spawns the whole snapshot takes.
    std::printf("ratio against seven quiet spawns (%.2f ms): %.2f\n",
                ms.at("BM_SpawnSevenQuietTools"), total / ms.at("BM_SpawnSevenQuietTools"));
  }
  benchmark::Shutdown();
  return 0;
}
