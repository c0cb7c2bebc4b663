#include "shell/review_commands.h"

#include <string>
#include <vector>

#include "large_files/large_file_json.h"
#include "large_files/reveal.h"
#include "large_files/scan.h"
#include "large_files/trash.h"
#include "recovery_check/recovery_check.h"
#include "recovery_check/recovery_check_json.h"
#include "util/json_writer.h"

namespace orvane {

void register_review_commands(CommandDispatcher& dispatcher) {
  dispatcher.register_operation("check_recovery", [](const nlohmann::json&) -> CommandAnswer {
    auto result = check();
    if (!result) return Failure{result.error()};
    return to_json(result.value());
  });
  dispatcher.register_operation("scan_large_files", [](const nlohmann::json&) -> CommandAnswer {
    auto result = scan();
    if (!result) return Failure{result.error()};
    return to_json(result.value());
  });
  dispatcher.register_operation("trash_reviewed_files",
                                [](const nlohmann::json& args) -> CommandAnswer {
                                  auto ids = args["ids"].get<std::vector<std::string>>();
                                  auto result = trash(ids);
                                  if (!result) return Failure{result.error()};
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
