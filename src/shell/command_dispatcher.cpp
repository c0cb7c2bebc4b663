/*
 * Checks each command call against its table row, then runs it inline or on the worker pool.
 * dispatch needs both a table row and a registered operation, and refuses a name that lacks either
 * as unknown. check_arguments walks the row's arguments in order, using fits for the type test and
 * describe for the refusal text, so the first bad key decides the message. Main-thread commands
 * reply before dispatch returns. Worker commands are submitted with their own copy of the
 * operation and the arguments.
 */
#include "shell/command_dispatcher.h"

#include <cassert>
#include <optional>
#include <string>

#include "history/history_limits.h"

namespace orvane {
namespace {

// The numeric types accept signed and unsigned JSON integers but reject floats. A negative number
// fails through the int64 branch: -1 fails kScore, and so does 300.
bool fits(ArgumentType type, const nlohmann::json& value) {
  switch (type) {
    case ArgumentType::kString:
      return value.is_string();
    case ArgumentType::kStringArray:
      if (!value.is_array()) return false;
      for (const auto& element : value) {
        if (!element.is_string()) return false;
      }
      return true;
    case ArgumentType::kScore:
      if (value.is_number_unsigned()) return value.get<uint64_t>() <= 255;
      if (value.is_number_integer())
        return value.get<int64_t>() >= 0 && value.get<int64_t>() <= 255;
      return false;
    case ArgumentType::kHours:
      if (value.is_number_unsigned())
        return value.get<uint64_t>() >= 1 && value.get<uint64_t>() <= kMaxHistoryHours;
      if (value.is_number_integer())
        return value.get<int64_t>() >= 1 && value.get<int64_t>() <= kMaxHistoryHours;
      return false;
    case ArgumentType::kMinutes:
      if (value.is_number_unsigned())
        return value.get<uint64_t>() >= 1 && value.get<uint64_t>() <= 1440;
      if (value.is_number_integer())
        return value.get<int64_t>() >= 1 && value.get<int64_t>() <= 1440;
      return false;
    case ArgumentType::kObject:
      return value.is_object();
  }
  return false;
}

std::string_view describe(ArgumentType type) {
  switch (type) {
    case ArgumentType::kString:
      return "a string";
    case ArgumentType::kStringArray:
      return "an array of strings";
    case ArgumentType::kScore:
      return "a whole number from 0 to 255";
    // Built once, on first use, so the returned view points at storage that outlives the call.
    case ArgumentType::kHours: {
      static const std::string hours =
          "a whole number of hours from 1 to " + std::string(kMaxHistoryHoursText);
      return hours;
    }
    case ArgumentType::kMinutes:
      return "a whole number of minutes from 1 to 1440";
    case ArgumentType::kObject:
      return "a JSON object";
  }
  return "a value";
}

// Why `arguments` do not fit `spec`, checking keys in table order; nothing when they fit.
std::optional<std::string> check_arguments(const CommandSpec& spec,
                                           const nlohmann::json& arguments) {
  const std::string command(spec.name);
  // A non-object is refused before any key is looked up. Keys that are not in the row are never
  // rejected.
  if (!arguments.is_object()) {
    return "Command " + command + " needs its arguments as a JSON object.";
  }
  for (const auto& argument : spec.arguments) {
    const std::string key(argument.key);
    auto found = arguments.find(key);
    if (found == arguments.end()) {
      if (argument.optional) continue;
      return "Command " + command + " is missing the argument \"" + key + "\".";
    }
    if (!fits(argument.type, *found)) {
      return "Command " + command + " needs \"" + key + "\" to be " +
             std::string(describe(argument.type)) + ".";
    }
  }
  return std::nullopt;
}

}  // namespace

void CommandDispatcher::register_operation(std::string_view name, CommandOperation operation) {
  // Only names in the table may be bound; binding a name again replaces its earlier operation.
  assert(find_command_spec(name) != nullptr);
  operations_.insert_or_assign(std::string(name), std::move(operation));
}

void CommandDispatcher::dispatch(std::string_view name, const nlohmann::json& arguments,
                                 CommandReply reply) {
  const CommandSpec* spec = find_command_spec(name);
  auto operation = operations_.find(name);
  if (spec == nullptr || operation == operations_.end()) {
    reply(Failure{"Orvane has no command named \"" + std::string(name) + "\"."});
    return;
  }
  if (auto refusal = check_arguments(*spec, arguments)) {
    reply(Failure{*refusal});
    return;
  }
  if (spec->runs_on == RunsOn::kMainThread) {
    // Capturing by reference holds here because the lambda runs before dispatch returns.
    reply(run_guarded([&] { return operation->second(arguments); }));
    return;
  }
  // The operation and the arguments are captured by value because the caller's references may be
  // gone when the pool runs the task.
  pool_.submit([run = operation->second, arguments] { return run(arguments); }, std::move(reply));
}

}  // namespace orvane
