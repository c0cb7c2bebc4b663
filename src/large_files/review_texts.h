#pragma once

#include <string_view>

namespace orvane {

// Sentences of the move to the desktop Trash (linux layout).
inline constexpr std::string_view kTrashOtherOwner =
    "The Trash belongs to another user. No files were moved.";
// Followed by the file's name and kOtherDiskEnd.
inline constexpr std::string_view kOtherDiskStart = "Orvane could not move ";
inline constexpr std::string_view kOtherDiskEnd =
    " to Trash because it is on another disk. No files were moved.";
// Followed by the system's words for why (errno_sentence) and kTrashNotOpenedEnd.
inline constexpr std::string_view kTrashNotOpenedStart = "Trash could not be opened: ";
inline constexpr std::string_view kTrashNotOpenedEnd = ". No files were moved.";

}  // namespace orvane
