/*
 * Runs submitted units on a fixed set of threads that share one mutex-guarded queue. submit
 * appends a job and wakes one thread. work takes jobs in order, runs each through run_guarded and
 * hands the result to its done callback. The destructor sets stopping_ and joins the threads.
 */
#include "util/worker_pool.h"

#include <exception>

namespace orvane {

std::string worker_failure_text(const std::string& what) {
  return "Orvane's background task stopped unexpectedly (" + what + "). Please try again.";
}

WorkResult run_guarded(const std::function<WorkResult()>& unit) {
  try {
    return unit();
  } catch (const std::exception& error) {
    return Failure{worker_failure_text(error.what())};
  } catch (...) {
    return Failure{worker_failure_text("unknown error")};
  }
}

WorkerPool::WorkerPool(size_t threads) {
  // A request for zero threads still gets one, so submitted work always runs.
  if (threads == 0) threads = 1;
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::submit(std::function<WorkResult()> unit, std::function<void(WorkResult)> done) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{std::move(unit), std::move(done)});
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // The queue is drained before a thread exits, so units submitted before destruction still
      // run and their done callbacks are called.
      if (jobs_.empty()) return;  // stopping, and nothing left to finish
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The job runs outside the lock, so other threads keep taking jobs meanwhile.
    job.done(run_guarded(job.unit));
  }
}

}  // namespace orvane
