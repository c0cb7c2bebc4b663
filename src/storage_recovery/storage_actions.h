#pragma once

#include <array>
#include <string_view>

namespace orvane {

// The storage care actions, the one list of their identifiers. Every other file names an action
// through these constants; the page sees "storage-recovery:{id}".
inline constexpr std::string_view kEmptyTrashId = "empty-trash";
inline constexpr std::string_view kInstallersId = "delete-downloaded-installers";
inline constexpr std::string_view kCachesId = "clear-obsolete-caches";

// In the order the mission estimates and plans them.
inline constexpr std::array<std::string_view, 3> kStorageActionIds{kEmptyTrashId, kInstallersId,
                                                                   kCachesId};

}  // namespace orvane
