/*
 * Turns a failure kind into the one sentence the user is shown, and sorts an errno from a plain
 * file step into the full-disk or unwritable kind.
 */
#include "history/history_fault.h"

#include <cerrno>

namespace orvane {

std::string history_fault_sentence(HistoryFault kind, std::string_view detail) {
  switch (kind) {
    case HistoryFault::kBusy:
      return "History is paused: another program is holding the history file.";
    case HistoryFault::kDamaged:
      return "History is paused: the history file is damaged.";
    case HistoryFault::kNewer:
      return "History is paused: the history file was written by a newer Orvane.";
    case HistoryFault::kFull:
      return "History is paused: the disk is full.";
    case HistoryFault::kUnwritable:
      return "History is paused: Orvane may not write its history file.";
    case HistoryFault::kNoMemory:
      return "History is paused: Orvane ran out of memory.";
    case HistoryFault::kNoHome:
      return "History is paused: Orvane has no home folder to keep it in.";
    // These two have no fixed wording and fall through to the general sentence, which names
    // `detail` in brackets.
    case HistoryFault::kNone:
    case HistoryFault::kOther:
      break;
  }
  return "History is paused: the history file could not be used (" + std::string(detail) + ").";
}

// Any errno other than ENOSPC or EDQUOT, including unrelated ones, is reported as kUnwritable.
HistoryFault history_errno_fault(int error) {
  return error == ENOSPC || error == EDQUOT ? HistoryFault::kFull : HistoryFault::kUnwritable;
}

}  // namespace orvane
