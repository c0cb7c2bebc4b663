#pragma once

#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace orvane {

// A mutex that remembers, for the life of the process, that a holder ended abnormally (threw)
// while holding it. The guarded state may be half-changed after such an end, so every later
// caller is turned away instead of working on it.
class PoisonableMutex {
 public:
  // Runs `work` with the mutex held, waiting for other holders. Answers nothing when the mutex is
  // poisoned, before or while waiting. An exception from `work` poisons the mutex and goes on to
  // the caller (a worker unit reports it as an abnormal end).
  template <class Work>
  [[nodiscard]] auto with_lock(Work&& work) -> std::optional<std::invoke_result_t<Work>> {
    std::lock_guard guard(mutex_);
    if (poisoned_) return std::nullopt;
    try {
      return std::optional<std::invoke_result_t<Work>>(std::forward<Work>(work)());
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  bool poisoned() const {
    std::lock_guard guard(mutex_);
    return poisoned_;
  }

 private:
  mutable std::mutex mutex_;
  bool poisoned_ = false;
};

}  // namespace orvane
