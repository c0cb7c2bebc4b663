// A second Orvane process for the history tests, started with posix_spawn so the test never forks
// after its threads exist.
//
//   history_helper append FILE COUNT FIRST_AT   appends COUNT rows at FIRST_AT, FIRST_AT+1, ...;
//                                               exits 0 when every one was written
//   history_helper record DATA_FOLDER AT        records one report at AT through History, as an
//                                               ordinary user when started as root, and prints
//                                               "{answer}|{what it said on its error stream}"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "history/history.h"
#include "history/history_store.h"

namespace {

orvane::HistoryRow row_at(int64_t at) {
  orvane::HistoryRow row;
  row.at = at;
  row.system_score = 50;
  row.health_state = "attention";
  row.applications = row.memory = row.processor = row.browser = "ok";
  return row;
}

int append(const std::string& file, int count, int64_t first_at) {
  auto store = orvane::HistoryStore::open(file, nullptr);
  if (!store) {
    std::cerr << store.error() << "\n";
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    if (auto appended = store.value()->append(row_at(first_at + i)); !appended) {
      std::cerr << appended.error() << "\n";
      return 1;
    }
  }
  return 0;
}

int record(const std::string& data_folder, int64_t at) {
  // Root writes anywhere; the caller wants to see what an ordinary user meets.
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
  orvane::WorkerPool pool(1);
  std::ostringstream said;
  orvane::History history(data_folder, pool, said, [at] { return at; });
  orvane::TodayOrvane report;
  report.collected_at = "Unix " + std::to_string(at);
  report.measured_at = at;
  report.system_score = 80;
  auto recorded = history.record_and_wait(report);
  std::cout << (recorded ? std::string("recorded") : recorded.error()) << "|" << said.str();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "append" && argc == 5)
    return append(argv[2], std::atoi(argv[3]), std::atoll(argv[4]));
  if (mode == "record" && argc == 4) return record(argv[2], std::atoll(argv[3]));
  std::cerr << "usage: history_helper append FILE COUNT FIRST_AT | record DATA_FOLDER AT\n";
  return 2;
}
