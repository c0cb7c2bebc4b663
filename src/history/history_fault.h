#pragma once

// Why a use of the history file failed, kept as a kind for as long as code decides by it; the
// user's sentence is made from the kind only where the failure is said.

#include <string>
#include <string_view>

namespace orvane {

// What kind of failure a use of the file met; the caller decides by it, never by the sentence.
enum class HistoryFault {
  kNone,
  kBusy,        // another connection holds the file: try again later and change nothing
  kDamaged,     // the file cannot be trusted (damaged pages, a schema that is not ours)
  kNewer,       // a newer Orvane wrote it
  kFull,        // the disk (or the user's quota) is full
  kUnwritable,  // no permission, a read-only place, a file that cannot be opened
  kNoMemory,
  kNoHome,  // there is no home folder to keep it in
  kOther,   // anything else, named by its detail
};

// "History is paused: {why}." for a failure of `kind`; `detail` names the cause of kOther.
std::string history_fault_sentence(HistoryFault kind, std::string_view detail = {});

// The kind of a file step that failed with `error` (an errno value): a full disk or quota, or a
// place Orvane may not write.
HistoryFault history_errno_fault(int error);

}  // namespace orvane
