/*
 * Registers the commands behind the large-file review and the recovery check. The two long
 * commands share the process-wide WorkProgress. Each one marks its start, records every step it
 * reports, sends a progress event to the desktop, and marks its end before it looks at the result.
 * get_work_progress reads that same shared object, and stop_large_file_scan asks it to stop the
 * scan.
 */
#include "shell/review_commands.h"

#include <string>
#include <vector>

#include "large_files/large_file_json.h"
#include "large_files/reveal.h"
#include "large_files/scan.h"
#include "large_files/trash.h"
#include "recovery_check/recovery_check.h"
#include "recovery_check/recovery_check_json.h"
#include "shell/work_progress.h"
#include "util/json_writer.h"

namespace orvane {

void register_review_commands(CommandDispatcher& dispatcher, Desktop& desktop) {
  dispatcher.register_operation("check_recovery",
                                [&desktop](const nlohmann::json&) -> CommandAnswer {
                                  WorkProgress& progress = work_progress();
                                  progress.check_started();
                                  // The callback runs once per sample. The result of sending the
                                  // event is discarded, so a send that fails does not end the
                                  // check.
                                  auto result = run_recovery_check([&](int sample) {
                                    progress.check_sample(sample);
                                    (void)desktop.send_event(kCheckProgressEvent);
                                  });
                                  // check_ended runs before the result is examined, so a check
                                  // that fails still leaves its progress marked as ended.
                                  progress.check_ended();
                                  if (!result) return Failure{result.error()};
                                  return to_json(result.value());
                                });
  dispatcher.register_operation(
      "scan_large_files", [&desktop](const nlohmann::json&) -> CommandAnswer {
        WorkProgress& progress = work_progress();
        progress.scan_started();
        ScanControl control;
        // The scan gets a pointer to the stop flag held by the shared progress object, the same
        // object stop_large_file_scan asks to stop.
        control.stop = &progress.stop_flag();
        control.on_progress = [&](const ScanProgress& walked) {
          progress.scan_walked(walked.entries, walked.root);
          (void)desktop.send_event(kScanProgressEvent);
        };
        auto result = scan_large_files(file_registry(), ScanLimits{}, control);
        // scan_ended comes before the result is examined, matching check_ended above.
        progress.scan_ended();
        if (!result) return Failure{result.error()};
        return to_json(result.value());
      });
  dispatcher.register_operation("stop_large_file_scan", [](const nlohmann::json&) -> CommandAnswer {
    auto stopped = work_progress().stop_scan();
    if (!stopped) return Failure{stopped.error()};
    // A successful stop carries no value, so the answer is the JSON literal null.
    return std::string("null");
  });
  dispatcher.register_operation("get_work_progress", [](const nlohmann::json&) -> CommandAnswer {
    return work_progress().to_json();
  });
  dispatcher.register_operation("trash_reviewed_files",
                                [](const nlohmann::json& args) -> CommandAnswer {
                                  // nlohmann::json throws when "ids" is not an array of strings.
                                  auto ids = args["ids"].get<std::vector<std::string>>();
                                  auto result = move_to_trash(ids);
                                  if (!result) return Failure{result.error()};
                                  // The success value is plain text, so it is quoted to make the
                                  // answer a JSON string.
                                  return json_quote(result.value());
                                });
  dispatcher.register_operation("reveal_large_file",
                                [](const nlohmann::json& args) -> CommandAnswer {
                                  auto result = reveal(args["id"].get_ref<const std::string&>());
                                  if (!result) return Failure{result.error()};
                                  return std::string("null");
                                });
}

}  // namespace orvane
