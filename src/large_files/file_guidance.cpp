/*
 * Judges a found file in a fixed order: protection first, then age, then category, so an earlier
 * rule always overrides a later one.
 */
#include "large_files/file_guidance.h"

#include "large_files/review_paths.h"
#include "util/text.h"

namespace orvane {
namespace {

// Seven days is 604800 seconds; a file exactly 604800 seconds old is the first that may be
// removed.
constexpr uint64_t kRecentSeconds = 604'799;  // older than this is at least seven days old

constexpr std::string_view kProtected =
    "Active or indexed history. Review in its owning app; removal here is blocked.";
constexpr std::string_view kRecent = "Changed in the last seven days. Protected from removal here.";
constexpr std::string_view kHistory =
    "Removing this archive removes local conversation history. Confirm you no longer need it; "
    "do not assume it is backed up.";
constexpr std::string_view kModel =
    "A downloaded model may need downloading again. Check that it is no longer needed.";
constexpr std::string_view kReview =
    "Review this file before removing it. Age and size do not mean it is disposable.";

}  // namespace

FileGuidance judge_file(std::string_view category, std::string_view path,
                        std::optional<uint64_t> age_seconds) {
  // An old file under a ".git" folder is still blocked, because protection is checked before age.
  if (contains(category, "protected") || protected_component(path)) return {false, kProtected};
  // An unknown age is treated as recent and blocks removal.
  if (!age_seconds || *age_seconds <= kRecentSeconds) return {false, kRecent};
  // "history" is tested before "models", so a category holding both words gets the history
  // sentence.
  if (contains(category, "history")) return {true, kHistory};
  if (contains(category, "models")) return {true, kModel};
  return {true, kReview};
}

}  // namespace orvane
