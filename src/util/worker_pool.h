#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/result.h"

namespace orvane {

// The answer of a unit of work: JSON text, or the sentence that says why there is none.
using WorkResult = Result<std::string>;

// Runs units of work on a few threads. A unit that ends abnormally (an exception escaping it) is
// answered with the worker-failure text; the pool itself goes on with the next unit.
class WorkerPool {
 public:
  explicit WorkerPool(size_t threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Finishes the units already submitted, then joins the threads.
  ~WorkerPool();

  // `done` is called on the pool thread with the unit's result.
  void submit(std::function<WorkResult()> unit, std::function<void(WorkResult)> done);

 private:
  struct Job {
    std::function<WorkResult()> unit;
    std::function<void(WorkResult)> done;
  };
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// What a caller sees when its unit ended abnormally; `what` describes how.
std::string worker_failure_text(const std::string& what);

// Runs `unit`, turning an exception that escapes it into the worker-failure text.
WorkResult run_guarded(const std::function<WorkResult()>& unit);

}  // namespace orvane
