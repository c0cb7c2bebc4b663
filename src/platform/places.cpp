/*
 * Answers where storage care and the file review look, chosen afresh on each call from layout().
 * On the macos layout, places are fixed paths joined below the home folder. On the linux layout,
 * they come from the freedesktop base and user folder readers, and the trash and cache are
 * accepted only when they normalize to a path inside the home folder. Application lookup follows
 * the same split: ".app" entries on macos, desktop entries on linux.
 */
#include "platform/places.h"

#include <dirent.h>

#include <array>

#include "platform/desktop_entries.h"
#include "platform/xdg_base_dirs.h"

namespace orvane::platform {
namespace {

constexpr std::array<std::string_view, 2> kMacosInstallers{"dmg", "pkg"};
constexpr std::array<std::string_view, 3> kLinuxInstallers{"deb", "rpm", "appimage"};

// Adds a slash only when HOME lacks one, so "/home/a" and "/home/a/" both give "/home/a/.Trash".
std::optional<std::string> below_home(std::string_view relative) {
  auto home = home_folder();
  if (!home) return std::nullopt;
  std::string path = *home;
  if (!path.ends_with('/')) path += '/';
  path += relative;
  return path;
}

// A freedesktop base folder, only when it lies inside the home folder.
std::optional<std::string> inside_home(std::optional<std::string> folder) {
  const auto home = home_folder();
  if (!home || !folder) return std::nullopt;
  // The normalized form is both tested and returned, so the caller gets exactly the path that
  // passed the check.
  auto normal = normal_absolute_path(*folder);
  if (!normal || !lies_under(*normal, *home)) return std::nullopt;
  return normal;
}

// Entry names of `folder` ending in ".app" exactly, without it.
void add_bundle_names(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name(item->d_name);
    const size_t dot = name.rfind('.');
    // rfind takes the last dot, so "a.b.app" gives "a.b"; ".app" (empty stem) is skipped, and the
    // comparison is case-sensitive, so "Foo.APP" is skipped.
    if (dot == std::string_view::npos || dot == 0 || name.substr(dot + 1) != "app") continue;
    names.emplace_back(name.substr(0, dot));
  }
  ::closedir(dir);
}

}  // namespace

std::optional<TrashPlace> trash_place() {
  if (layout() == Layout::kMacos) {
    auto folder = below_home(".Trash");
    if (!folder) return std::nullopt;
    // The macos trash keeps no info records.
    return TrashPlace{std::move(*folder), std::nullopt};
  }
  auto data = inside_home(xdg_data_home());
  if (!data) return std::nullopt;
  // For example, a data home of "/home/a/.local/share" gives ".../Trash/files" and
  // ".../Trash/info".
  return TrashPlace{*data + "/Trash/files", *data + "/Trash/info"};
}

std::optional<std::string> cache_folder() {
  if (layout() == Layout::kMacos) return below_home("Library/Caches");
  return inside_home(xdg_cache_home());
}

std::optional<std::string> download_folder() {
  return named_folder(UserFolder::kDownload);
}

std::optional<std::string> named_folder(UserFolder which) {
  // The linux layout hands every folder to user_folder(); the switch below serves only the macos
  // layout.
  if (layout() == Layout::kLinux) return user_folder(which);
  switch (which) {
    case UserFolder::kDownload:
      return below_home("Downloads");
    case UserFolder::kDesktop:
      return below_home("Desktop");
    case UserFolder::kDocuments:
      return below_home("Documents");
    case UserFolder::kVideos:
    case UserFolder::kMusic:
    case UserFolder::kPictures:
      // Not places of the macos layout: its file review keeps to the three folders above.
      return std::nullopt;
  }
  // Reached only for a value outside the listed enumerators.
  return std::nullopt;
}

std::span<const std::string_view> installer_extensions() {
  if (layout() == Layout::kMacos) return kMacosInstallers;
  return kLinuxInstallers;
}

std::vector<std::string> application_folders() {
  if (layout() == Layout::kMacos) return {"/Applications", "/System/Applications"};
  std::vector<std::string> folders;
  // These folders are not limited to the home folder; the data home comes first, then the data
  // dirs in their own order.
  if (auto data = xdg_data_home()) folders.push_back(*data + "/applications");
  for (const std::string& folder : xdg_data_dirs()) folders.push_back(folder + "/applications");
  return folders;
}

std::vector<std::string> installed_application_names(const std::vector<std::string>& folders) {
  if (layout() == Layout::kLinux) return desktop_application_names(folders);
  std::vector<std::string> names;
  for (const std::string& folder : folders) add_bundle_names(folder, names);
  return names;
}

}  // namespace orvane::platform
