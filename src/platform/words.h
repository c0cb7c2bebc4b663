#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

// The words a layout uses for the machine and its parts in what the user reads. Sentences are
// written once with these as parameters; identifiers and data keys never change with them.
namespace orvane::platform {

struct Words {
  std::string computer;      // "Mac" / "computer", as in "your Mac"
  std::string system;        // "macOS" / "the system"
  std::string file_manager;  // "Finder" / the desktop's file manager by its own name
  std::string settings;      // "System Settings" / "Settings"
};

// What the linux layout calls a file manager it cannot name.
inline constexpr std::string_view kUnknownFileManager = "the file manager";

// The longest file manager name used, in bytes; past it the generic words are used.
inline constexpr size_t kFileManagerNameLimit = 80;

// `text` with its first letter in upper case, for a word that starts a sentence ("the file
// manager" → "The file manager"). Only ASCII letters change.
std::string capitalized(std::string_view text);

// The words of `layout`; `file_manager` names the desktop's file manager (linux layout only).
Words words_for(Layout layout, std::string_view file_manager);

// The Name of the [Desktop Entry] group of a desktop entry's text (the untranslated key); none
// when it has no usable one (missing, empty, not UTF-8, a control character, or too long).
std::optional<std::string> desktop_entry_name(std::string_view entry);

// The Name of the desktop entry that `xdg-mime query default inode/directory` names, looked up
// in XDG_DATA_HOME and XDG_DATA_DIRS as desktop entry ids are; kUnknownFileManager when any step
// fails. Runs a program: call it once.
std::string find_file_manager_name();

// The words of the process's layout. Under the linux layout the file manager's name is found on
// first use, unless set_file_manager_name gave it first.
Words words();

// The layout's words for the machine and its system alone, which the Today report's texts use:
// never runs a program to find the file manager, so a report costs no more than its sampling.
struct MachineWords {
  std::string computer;
  std::string system;
};
MachineWords machine_words();

// Fixes the file manager's name the linux layout uses (start-up or tests); before any worker runs.
void set_file_manager_name(std::string name);

}  // namespace orvane::platform
