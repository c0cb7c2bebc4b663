#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/command_table.h"
#include "util/result.h"
#include "util/worker_pool.h"

namespace orvane {

// A command's answer: its JSON text (null included), or the failure text.
using CommandAnswer = Result<std::string>;
// The operation behind a command. `arguments` has already been checked against the table row.
using CommandOperation = std::function<CommandAnswer(const nlohmann::json& arguments)>;
using CommandReply = std::function<void(CommandAnswer)>;

// The one door from the page (and the command line) to the native side. Checks every call against
// the command table before any command code runs, answers main-thread commands inside the
// dispatch and hands worker commands to the pool.
class CommandDispatcher {
 public:
  explicit CommandDispatcher(WorkerPool& pool) : pool_(pool) {}

  // Binds the operation of a command of the table; a command without one is unknown to callers.
  void register_operation(std::string_view name, CommandOperation operation);

  // `reply` is called exactly once: before dispatch returns for main-thread commands and every
  // refusal, later on a pool thread for worker commands.
  void dispatch(std::string_view name, const nlohmann::json& arguments, CommandReply reply);

 private:
  WorkerPool& pool_;
  std::map<std::string, CommandOperation, std::less<>> operations_;
};

}  // namespace orvane
