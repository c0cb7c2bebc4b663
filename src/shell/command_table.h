#pragma once

#include <array>
#include <span>
#include <string_view>

namespace orvane {

enum class ArgumentType {
  kString,
  kStringArray,
  kScore,  // a JSON integer from 0 to 255
};

struct ArgumentSpec {
  std::string_view key;
  ArgumentType type;
};

enum class RunsOn { kMainThread, kWorkerPool };

// One row of the command surface the page may call.
struct CommandSpec {
  std::string_view name;
  std::span<const ArgumentSpec> arguments;  // checked in this order
  RunsOn runs_on;
};

extern const std::array<CommandSpec, 14> kCommandTable;

// The row named exactly `name` (case-sensitive), or null.
const CommandSpec* find_command_spec(std::string_view name);

// Commands that change something on the machine; a session must allow changes to run them.
bool command_changes_machine(std::string_view name);

}  // namespace orvane
