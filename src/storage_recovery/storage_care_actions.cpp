#include "storage_recovery/storage_care_actions.h"

#include <functional>
#include <optional>

#include "platform/installed_packages.h"
#include "platform/places.h"
#include "platform/tool_paths.h"
#include "storage_recovery/file_system.h"
#include "storage_recovery/installed_applications.h"
#include "storage_recovery/storage_rules.h"
#include "storage_recovery/storage_texts.h"
#include "util/text.h"
#include "util/utf8.h"

namespace orvane {
namespace {

ActionEstimate empty_trash_estimate() {
  ActionEstimate estimate;
  estimate.action_id = kEmptyTrashId;
  estimate.title = "Empty Trash";
  estimate.description = "Remove everything already in Trash.";
  estimate.why_recommended =
      "Trash already contains items you have chosen to remove. Emptying it is the safest first "
      "storage recovery step because it does not touch working files.";
  estimate.risk = "Low. This permanently removes items that are already in Trash.";
  estimate.interruption = "None";
  estimate.confidence = "High";
  estimate.confidence_reason =
      "The items are already in Trash, which means they have already been removed from active "
      "work.";
  return estimate;
}

ActionEstimate installers_estimate() {
  ActionEstimate estimate;
  estimate.action_id = kInstallersId;
  estimate.title = "Remove old installers";
  estimate.description = "Remove old app installers from Downloads.";
  estimate.why_recommended =
      "Installers are usually only needed once. I only include older app installer files, and "
      "removing them does not remove the apps themselves.";
  estimate.risk = "Low. This removes installer files, not documents or app data.";
  estimate.interruption = "None";
  estimate.confidence = "High";
  estimate.confidence_reason = "Installed applications, documents, and app data are not touched.";
  return estimate;
}

ActionEstimate caches_estimate() {
  ActionEstimate estimate;
  estimate.action_id = kCachesId;
  estimate.title = "Clean temporary files";
  estimate.description = "Remove temporary files your applications can recreate automatically.";
  estimate.why_recommended =
      "I found temporary files that your applications can recreate automatically. I skip browser "
      "profiles, preferences, documents, mail, photos, messages, and cloud data.";
  estimate.risk = "Low to medium. Nothing personal will be removed.";
  estimate.interruption = "Applications may open slightly slower the first time after cleaning.";
  estimate.confidence = "Medium";
  estimate.confidence_reason =
      "These files are rebuildable, but some apps may briefly recreate them after cleanup.";
  return estimate;
}

using PlaceVisitor =
    std::function<void(const std::string& folder, std::string_view name, const struct stat& info)>;

// The common start of every estimate: the action's place in the layout (platform/places.h),
// listed entry by entry. A place the layout does not have, or a folder that does not exist (or
// cannot be reached), has nothing to list.
Status walk_place(const std::optional<std::string>& place, const PlaceVisitor& visit) {
  auto home = home_folder();
  if (!home) return Failure{home.error()};
  if (!place) return Done{};
  const std::string& folder = *place;
  if (!read_metadata(folder, /*follow=*/true)) return Done{};
  auto listed = for_each_entry(
      folder, [&](std::string_view name, const struct stat& info) { visit(folder, name, info); });
  if (!listed) return Failure{"Could not read " + folder + ": " + listed.error()};
  return Done{};
}

bool is_installer_extension(std::string_view name) {
  const auto extension = extension_of(name);
  if (!extension || describe_invalid_utf8(*extension)) return false;
  const std::string lowered = to_lower_ascii(*extension);
  for (std::string_view installer : platform::installer_extensions()) {
    if (lowered == installer) return true;
  }
  return false;
}

std::optional<std::string> trash_files() {
  auto place = platform::trash_place();
  if (!place) return std::nullopt;
  return std::move(place->files);
}

// Installers whose Debian package is installed get the installed-application reason too; one
// query for all of them.
void mark_installed_packages(std::vector<RecoveryItem>& items) {
  std::vector<std::pair<size_t, std::string>> packages;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].reason == kInstallerInstalledReason) continue;
    const auto extension = extension_of(items[i].name);
    if (!extension || to_lower_ascii(*extension) != "deb") continue;
    if (auto package = platform::deb_package_name(items[i].name)) {
      packages.emplace_back(i, std::move(*package));
    }
  }
  if (packages.empty()) return;
  std::vector<std::string> names;
  for (const auto& [index, name] : packages) names.push_back(name);
  const auto installed = platform::installed_packages(names, platform::kDpkgQueryPath);
  for (const auto& [index, name] : packages) {
    if (installed.contains(name)) items[index].reason = kInstallerInstalledReason;
  }
}

}  // namespace

Result<ActionEstimate> EmptyTrashAction::estimate() const {
  ActionEstimate estimate = empty_trash_estimate();
  auto walked = walk_place(trash_files(), [&](const std::string& folder, std::string_view name,
                                              const struct stat& info) {
    // The listing has just read the entry's own metadata; size and time come from it.
    const std::string path = join_path(folder, name);
    const uint64_t size = path_size(path, info);
    if (size > 0) {
      estimate.items.push_back(recovery_item(path, size, kTrashItemTexts, modification_time(info)));
    }
  });
  if (!walked) return Failure{walked.error()};
  return estimate;
}

DeleteDownloadedInstallersAction::DeleteDownloadedInstallersAction(
    std::vector<std::string> application_folders)
    : application_folders_(std::move(application_folders)) {}

DeleteDownloadedInstallersAction::DeleteDownloadedInstallersAction()
    : DeleteDownloadedInstallersAction(default_application_folders()) {}

Result<ActionEstimate> DeleteDownloadedInstallersAction::estimate() const {
  ActionEstimate estimate = installers_estimate();
  const uint64_t days = age_threshold_days(kInstallerAgeVariable, kInstallerDefaultDays);
  const InstalledApplications installed(application_folders_);
  auto walked =
      walk_place(platform::download_folder(),
                 [&](const std::string& folder, std::string_view name, const struct stat& info) {
                   if (!S_ISREG(info.st_mode) || !is_installer_extension(name)) return;
                   const std::string path = join_path(folder, name);
                   if (!is_older_than(path, days)) return;
                   const uint64_t size = path_size(path);
                   if (size == 0) return;
                   ItemTexts texts = kInstallerItemTexts;
                   const std::string_view stem = stem_of(name);
                   if (!describe_invalid_utf8(stem)) {
                     const std::string reduced = normalize_app_name(stem);
                     if (!reduced.empty() && installed.match(reduced)) {
                       texts.reason = kInstallerInstalledReason;
                     }
                   }
                   estimate.items.push_back(recovery_item(path, size, texts));
                 });
  if (!walked) return Failure{walked.error()};
  if (platform::layout() == platform::Layout::kLinux) mark_installed_packages(estimate.items);
  return estimate;
}

Result<ActionEstimate> ClearObsoleteCachesAction::estimate() const {
  ActionEstimate estimate = caches_estimate();
  const uint64_t days = age_threshold_days(kCacheAgeVariable, kCacheDefaultDays);
  OldCacheFiles found(days);
  // Files lying directly in Caches are never items; only safe folders are entered.
  auto walked =
      walk_place(platform::cache_folder(),
                 [&](const std::string& folder, std::string_view name, const struct stat& info) {
                   if (!S_ISDIR(info.st_mode)) return;
                   const std::string path = join_path(folder, name);
                   if (is_safe_cache_dir(path)) found.find_under(path);
                 });
  if (!walked) return Failure{walked.error()};
  found.append_items(estimate.items);
  return estimate;
}

}  // namespace orvane
