#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage_recovery/storage_actions.h"
#include "storage_recovery/storage_records.h"
#include "util/result.h"

namespace orvane {

// One kind of storage care. An estimate walks its place in the home folder afresh every time and
// only reads; the storage mission provider previews, explains and runs around it.
class StorageCareAction {
 public:
  virtual ~StorageCareAction() = default;
  virtual std::string action_id() const = 0;
  virtual std::string title() const = 0;
  // Fails with "Orvane could not find your home folder." or "Could not read {folder}: {error}".
  virtual Result<ActionEstimate> estimate() const = 0;
};

// Everything directly inside HOME/.Trash that occupies bytes.
class EmptyTrashAction : public StorageCareAction {
 public:
  std::string action_id() const override { return std::string(kEmptyTrashId); }
  std::string title() const override { return "Empty Trash"; }
  Result<ActionEstimate> estimate() const override;
};

// Old .dmg and .pkg files directly inside HOME/Downloads.
class DeleteDownloadedInstallersAction : public StorageCareAction {
 public:
  // `application_folders`: where installed applications are looked for.
  explicit DeleteDownloadedInstallersAction(std::vector<std::string> application_folders);
  DeleteDownloadedInstallersAction();
  std::string action_id() const override { return std::string(kInstallersId); }
  std::string title() const override { return "Remove old installers"; }
  Result<ActionEstimate> estimate() const override;

 private:
  std::vector<std::string> application_folders_;
};

// Old files in the safe folders under HOME/Library/Caches.
class ClearObsoleteCachesAction : public StorageCareAction {
 public:
  std::string action_id() const override { return std::string(kCachesId); }
  std::string title() const override { return "Clean temporary files"; }
  Result<ActionEstimate> estimate() const override;
};

inline constexpr const char* kInstallerAgeVariable = "ORVANE_INSTALLER_MIN_AGE_DAYS";
inline constexpr const char* kCacheAgeVariable = "ORVANE_CACHE_MIN_AGE_DAYS";
inline constexpr uint64_t kInstallerDefaultDays = 7;
inline constexpr uint64_t kCacheDefaultDays = 14;

}  // namespace orvane
