/*
 * Builds the estimates behind the three storage care actions; an estimate only reads. Each one
 * starts from fixed texts, records its place for grouping, then lists that place through
 * walk_place, which opens it by descriptor below the home folder and hands each entry, with its
 * own metadata, to a visitor. The trash and installer visitors feed a LargestItems collector whose
 * would_keep decides which entries become items and which are only counted. The cache visitor
 * hands each safe folder to an OldCacheFiles search, and each collector then moves its results
 * into the estimate.
 */
#include "storage_recovery/storage_care_actions.h"

#include <functional>
#include <optional>

#include "platform/errno_text.h"
#include "platform/installed_packages.h"
#include "platform/places.h"
#include "platform/tool_paths.h"
#include "storage_common/storage_places.h"
#include "storage_recovery/file_system.h"
#include "storage_recovery/held_folder.h"
#include "storage_recovery/installed_applications.h"
#include "storage_recovery/storage_rules.h"
#include "storage_recovery/storage_texts.h"
#include "util/text.h"
#include "util/utf8.h"

namespace orvane {
namespace {

// The fixed texts of the trash action; items and place are filled in by
// EmptyTrashAction::estimate.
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

// `folder` is open as `folder_fd`; `name` is one of its entries and `info` its own metadata.
using PlaceVisitor = std::function<void(int folder_fd, const std::string& folder,
                                        std::string_view name, const struct stat& info)>;

// Where `estimate` walks, for grouping its items: the folder `relative` names under the home
// folder.
void set_place(ActionEstimate& estimate, std::string_view relative, std::string name,
               bool group_by_first_folder) {
  // Without a home folder, or with an empty relative path, the place stays empty, so
  // preview_groups puts every item in one place group with an empty path.
  const auto home = home_folder();
  if (home && !relative.empty()) estimate.place = join_path(home.value(), relative);
  estimate.place_name = std::move(name);
  estimate.group_by_first_folder = group_by_first_folder;
}

// The common start of every estimate: the action's place under the home folder, listed entry by
// entry through the descriptor that was opened. A place that does not exist, cannot be reached or
// is (or lies under) a symbolic link has nothing to list: its entries would be somewhere else.
Status walk_place(std::string_view relative, const PlaceVisitor& visit) {
  auto home = home_folder();
  if (!home) return Failure{home.error()};
  const std::string folder = join_path(home.value(), relative);
  const auto name = last_component(relative);
  // An empty relative path has no last component; the walk then lists nothing and succeeds.
  if (!name) return Done{};
  const HeldFolder parent = hold_place(home.value(), parent_path(std::string(relative)));
  if (!parent.open()) return Done{};
  // Checked in the parent before opening, so a place that is itself a symbolic link ends the walk
  // with nothing listed instead of reading the link's target.
  const auto info = entry_metadata(parent.fd.get(), std::string(*name));
  if (!info || S_ISLNK(info.value().st_mode)) return Done{};
  const HeldFolder place = hold_folder_below(parent.fd.get(), *name);
  // Unlike a missing or linked place, a non-link place that cannot be opened is an error the
  // caller sees.
  if (!place.open())
    return Failure{"Could not read " + folder + ": " + errno_sentence(place.error)};
  const int fd = place.fd.get();
  // Every entry is passed with the place's descriptor, so visitors can measure or open it relative
  // to fd rather than by path.
  auto listed = for_each_entry_in(fd, [&](std::string_view entry, const struct stat& entry_info) {
    visit(fd, folder, entry, entry_info);
  });
  if (!listed) return Failure{"Could not read " + folder + ": " + listed.error()};
  return Done{};
}

bool is_installer_extension(std::string_view name) {
  const auto extension = extension_of(name);
  // An extension that is not valid UTF-8 never counts; otherwise it is compared ASCII-lowercased,
  // so "App.PKG" and "App.pkg" are treated alike.
  if (!extension || describe_invalid_utf8(*extension)) return false;
  const std::string lowered = to_lower_ascii(*extension);
  for (std::string_view installer : platform::installer_extensions()) {
    if (lowered == installer) return true;
  }
  return false;
}

// Installers whose Debian package is installed get the installed-application reason too; one
// query for all of them.
void mark_installed_packages(std::vector<RecoveryItem>& items) {
  std::vector<std::pair<size_t, std::string>> packages;
  for (size_t i = 0; i < items.size(); ++i) {
    // Items already matched to an installed application are skipped, so only the rest are asked
    // about.
    if (items[i].reason == kInstallerInstalledReason) continue;
    const auto extension = extension_of(items[i].name);
    if (!extension || to_lower_ascii(*extension) != "deb") continue;
    // A .deb name from which no package name can be derived keeps its reason.
    if (auto package = platform::deb_package_name(items[i].name)) {
      packages.emplace_back(i, std::move(*package));
    }
  }
  if (packages.empty()) return;
  std::vector<std::string> names;
  for (const auto& [index, name] : packages) names.push_back(name);
  // One query covers all collected names. The index kept beside each name sets the reason on the
  // right item, and items sharing a package name each get it.
  const auto installed = platform::installed_packages(names, platform::kDpkgQueryPath);
  for (const auto& [index, name] : packages) {
    if (installed.contains(name)) items[index].reason = kInstallerInstalledReason;
  }
}

}  // namespace

Result<ActionEstimate> EmptyTrashAction::estimate() const {
  ActionEstimate estimate = empty_trash_estimate();
  set_place(estimate, trash_place(), "Trash", false);
  LargestItems found;
  auto walked = walk_place(trash_place(), [&](int fd, const std::string& folder,
                                              std::string_view name, const struct stat& info) {
    // The listing has just read the entry's own metadata; size and time come from it.
    const auto size = entry_size(fd, name, info);
    // An entry that cannot be measured becomes a problem line rather than an item, with at most
    // kPreviewItemLimit such lines.
    if (!size) {
      if (estimate.problems.size() < kPreviewItemLimit) {
        estimate.problems.push_back(item_name_of(name) + ": " + std::string(kItemNotMeasured) +
                                    size.error());
      }
      return;
    }
    // Zero-byte entries would recover nothing and are dropped.
    if (size.value() == 0) return;
    // An entry too small to be kept is only counted, so no item or path is built for it.
    if (!found.would_keep(size.value())) {
      found.count(size.value());
      return;
    }
    found.add(recovery_item(join_path(folder, name), size.value(), kTrashItemTexts, info));
  });
  if (!walked) return Failure{walked.error()};
  found.move_into(estimate);
  return estimate;
}

DeleteDownloadedInstallersAction::DeleteDownloadedInstallersAction(
    std::vector<std::string> application_folders)
    : application_folders_(std::move(application_folders)) {}

DeleteDownloadedInstallersAction::DeleteDownloadedInstallersAction()
    : DeleteDownloadedInstallersAction(default_application_folders()) {}

Result<ActionEstimate> DeleteDownloadedInstallersAction::estimate() const {
  ActionEstimate estimate = installers_estimate();
  const std::string downloads = downloads_place();
  const auto downloads_name = last_component(downloads);
  // The place is named after the last component of the downloads path, decoded lossily;
  // "Downloads" is used only when there is none.
  set_place(estimate, downloads, downloads_name ? decode_utf8_lossy(*downloads_name) : "Downloads",
            false);
  // age_threshold_days is passed kInstallerAgeVariable with kInstallerDefaultDays (7) as the
  // default; the cache action uses its own pair.
  const uint64_t days = age_threshold_days(kInstallerAgeVariable, kInstallerDefaultDays);
  const InstalledApplications installed(application_folders_);
  LargestItems found;
  auto walked = walk_place(downloads_place(), [&](int, const std::string& folder,
                                                  std::string_view name, const struct stat& info) {
    // A regular file by its own metadata, so following links would read the same.
    if (!S_ISREG(info.st_mode) || !is_installer_extension(name)) return;
    // Age and size both come from the metadata the listing already read; nothing is reopened to
    // check them.
    if (!is_older_than(info, days)) return;
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size == 0) return;
    if (!found.would_keep(size)) {
      found.count(size);
      return;
    }
    const std::string path = join_path(folder, name);
    ItemTexts texts = kInstallerItemTexts;
    const std::string_view stem = stem_of(name);
    // The stem is matched against installed applications only when it is valid UTF-8 and
    // normalizes to something non-empty; otherwise the item keeps the generic installer reason.
    if (!describe_invalid_utf8(stem)) {
      const std::string reduced = normalize_app_name(stem);
      if (!reduced.empty() && installed.match(reduced)) {
        texts.reason = kInstallerInstalledReason;
      }
    }
    found.add(recovery_item(path, size, texts, info));
  });
  if (!walked) return Failure{walked.error()};
  found.move_into(estimate);
  // Runs after move_into, so the package query covers only the kept items, and it runs only on the
  // Linux layout.
  if (platform::layout() == platform::Layout::kLinux) mark_installed_packages(estimate.items);
  return estimate;
}

Result<ActionEstimate> ClearObsoleteCachesAction::estimate() const {
  ActionEstimate estimate = caches_estimate();
  // Caches group by first folder, so preview_groups shows one group per cache folder under the
  // place.
  set_place(estimate, caches_place(), "Caches", true);
  const uint64_t days = age_threshold_days(kCacheAgeVariable, kCacheDefaultDays);
  OldCacheFiles found(days);
  // Files lying directly in Caches are never items; only safe folders are entered.
  auto walked = walk_place(caches_place(), [&](int fd, const std::string& folder,
                                               std::string_view name, const struct stat& info) {
    // info is the entry's own metadata, so a symbolic link to a folder is not entered.
    if (!S_ISDIR(info.st_mode)) return;
    // find_under gets the open place descriptor and the entry name, plus the full path for the
    // items it records.
    if (is_safe_cache_dir(name)) found.find_under(fd, name, join_path(folder, name));
  });
  if (!walked) return Failure{walked.error()};
  found.move_into(estimate);
  return estimate;
}

}  // namespace orvane
