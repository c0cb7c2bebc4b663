#pragma once

#include <span>
#include <string_view>

namespace orvane {

enum class ArgumentType {
  kString,
  kStringArray,
  kScore,    // a JSON integer from 0 to 255
  kHours,    // a JSON integer from 1 to kMaxHistoryHours
  kMinutes,  // a JSON integer from 1 to 1440
  kObject,   // a JSON object, checked further by the command
};

struct ArgumentSpec {
  std::string_view key;
  ArgumentType type;
  bool optional = false;  // may be left out; when given it must fit `type`
};

enum class RunsOn { kMainThread, kWorkerPool };

// Whether a command changes something on the machine (removes, moves, quits or opens). The page
// asks the user first; the command line runs such a command only with --allow-changes.
enum class Effect { kReadsOnly, kChangesMachine };

// One row of the command surface the page may call.
struct CommandSpec {
  std::string_view name;
  std::span<const ArgumentSpec> arguments;  // checked in this order
  RunsOn runs_on;
  Effect effect;
};

// Every command, one row each: the single source for names, arguments, threads and effects.
extern const std::span<const CommandSpec> kCommandTable;

// The row named exactly `name` (case-sensitive), or null.
const CommandSpec* find_command_spec(std::string_view name);

// Whether the table marks `name` as changing the machine; false for unknown names.
bool command_changes_machine(std::string_view name);

}  // namespace orvane
