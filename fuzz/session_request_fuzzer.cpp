// Fuzzes one session request line: every command of the table is bound to an operation that
// answers null, so the whole door (parsing, bounds, the change gate, argument checks, dispatch) is
// exercised without running anything. Every answer must be one line of valid JSON.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/blocking_call.h"
#include "shell/command_dispatcher.h"
#include "shell/command_table.h"
#include "util/worker_pool.h"

namespace {

struct Door {
  orvane::WorkerPool pool{2};
  orvane::CommandDispatcher dispatcher{pool};
  Door() {
    for (const orvane::CommandSpec& spec : orvane::kCommandTable) {
      dispatcher.register_operation(spec.name, [](const nlohmann::json&) {
        return orvane::CommandAnswer(std::string("null"));
      });
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Door door;
  if (size == 0) return 0;
  // The first byte chooses whether changes are allowed; the rest is the line.
  const bool allow_changes = (data[0] & 1) != 0;
  const std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string answer = orvane::answer_request_line(door.dispatcher, line, allow_changes);
  if (answer.find('\n') != std::string::npos) std::abort();
  const auto parsed = nlohmann::json::parse(answer, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object() || parsed.size() != 1 ||
      !(parsed.contains("ok") || parsed.contains("error")))
    std::abort();
  return 0;
}
