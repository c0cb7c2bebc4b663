#pragma once

#include <map>
#include <optional>
#include <string>
#include <type_traits>

#include "large_files/large_file.h"
#include "util/poisonable_mutex.h"

namespace orvane {

inline constexpr const char* kFilesBusy = "File review busy";

// The reviewable files of the last scan, by id. Scans replace the content whole, a complete move
// to the Trash empties it, and moves and reveals act only on ids found here.
class FileRegistry {
 public:
  using Files = std::map<std::string, LargeFile, std::less<>>;

  // Runs `work` on the content with the lock held. Answers nothing once a holder has ended
  // abnormally (the callers then answer kFilesBusy).
  template <class Work>
  [[nodiscard]] auto with_files(Work&& work) -> std::optional<std::invoke_result_t<Work, Files&>> {
    return lock_.with_lock([&] { return std::forward<Work>(work)(files_); });
  }

 private:
  PoisonableMutex lock_;
  Files files_;
};

// The process-wide registry, created empty on first use.
FileRegistry& file_registry();

}  // namespace orvane
