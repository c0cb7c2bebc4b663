/*
 * Turns the platform's trash, download and cache folders into paths relative to the home folder,
 * through below_home, which normalizes both paths before comparing them.
 */
#include "storage_common/storage_places.h"

#include <optional>

#include "platform/places.h"
#include "platform/xdg_base_dirs.h"

namespace orvane {
namespace {

// `place` below the home folder, without the home folder and its separator.
std::string below_home(const std::optional<std::string>& place) {
  const auto home = platform::home_folder();
  if (!home || !place) return "";
  const auto normal_home = platform::normal_absolute_path(*home);
  const auto normal = platform::normal_absolute_path(*place);
  // The home folder itself, or anything outside it, gives "".
  if (!normal_home || !normal || *normal == *normal_home ||
      !platform::lies_under(*normal, *normal_home)) {
    return "";
  }
  // With home "/users/a" (size 8) and place "/users/a/Downloads", the cut starts at 9 and gives
  // "Downloads"; with home "/" only the leading slash is dropped.
  return normal->substr(*normal_home == "/" ? 1 : normal_home->size() + 1);
}

}  // namespace

std::string trash_place() {
  const auto place = platform::trash_place();
  return below_home(place ? std::optional<std::string>(place->files) : std::nullopt);
}

std::string downloads_place() {
  return below_home(platform::download_folder());
}

std::string caches_place() {
  return below_home(platform::cache_folder());
}

}  // namespace orvane
