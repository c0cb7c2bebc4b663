/*
 * Maps the page's mission commands onto a registry that holds only the storage mission provider.
 * Each command builds a fresh registry through program_registry, looks up what it needs, and turns
 * the provider's Result into a CommandAnswer with answer. A failure keeps its message, and a value
 * becomes JSON text through to_json. The three action commands share with_provider, which finds
 * the provider from the call's actionId before running the chosen operation.
 */
#include "shell/mission_commands.h"

#include <memory>
#include <vector>

#include "mission_engine/ask_routing.h"
#include "mission_engine/mission_json.h"
#include "mission_engine/mission_registry.h"
#include "storage_recovery/storage_mission_provider.h"

namespace orvane {
namespace {

MissionRegistry program_registry() {
  std::vector<std::unique_ptr<MissionProvider>> providers;
  providers.push_back(std::make_unique<StorageMissionProvider>());
  return MissionRegistry(std::move(providers));
}

// Works for any T with a to_json overload; the error text is passed on unchanged.
template <class T>
CommandAnswer answer(const Result<T>& result) {
  if (!result) return Failure{result.error()};
  return to_json(result.value());
}

// The provider's operation for the action named by "actionId", answered as JSON.
template <class Operation>
CommandOperation with_provider(Operation operation) {
  // The lambda holds its own copy of operation, so the registered command does not depend on
  // with_provider's frame.
  return [operation](const nlohmann::json& arguments) -> CommandAnswer {
    const auto& action_id = arguments["actionId"].get_ref<const std::string&>();
    const MissionRegistry registry = program_registry();
    auto provider = registry.find_provider(action_id);
    // When no provider claims the actionId, the answer is the registry's own failure and the
    // operation never runs.
    if (!provider) return Failure{provider.error()};
    return answer(operation(*provider.value(), action_id));
  };
}

}  // namespace

void register_mission_commands(CommandDispatcher& dispatcher) {
  dispatcher.register_operation("get_orvane_missions", [](const nlohmann::json&) {
    return answer(program_registry().snapshot());
  });
  dispatcher.register_operation("get_storage_options", [](const nlohmann::json&) {
    return answer(StorageMissionProvider().options());
  });
  dispatcher.register_operation(
      "preview_mission_action",
      with_provider([](const MissionProvider& provider, const std::string& id) {
        return provider.preview(id);
      }));
  dispatcher.register_operation(
      "explain_mission_action",
      with_provider([](const MissionProvider& provider, const std::string& id) {
        return provider.explain(id);
      }));
  dispatcher.register_operation(
      "run_mission_action",
      with_provider([](const MissionProvider& provider, const std::string& id) {
        return provider.execute(id);
      }));
  dispatcher.register_operation("route_ask_orvane", [](const nlohmann::json& arguments) {
    return answer(
        route_ask_orvane(program_registry(), arguments["query"].get_ref<const std::string&>()));
  });
}

}  // namespace orvane
