#include "cli/command_line.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "cli/reports.h"
#include "cli/tools_dir.h"
#include "shell/blocking_call.h"
#include "shell/command_registry.h"

namespace orvane {
namespace {

constexpr std::string_view kUsage =
    "Usage:\n"
    "  orvane                        the desktop app: status item, window hidden until asked\n"
    "                                (without a display: today's report as text)\n"
    "  orvane --show today|quick     the same, then shows the window at that view\n"
    "  orvane --automation ...       the same, and lets WebKitWebDriver drive the window\n"
    "  orvane report [--json]        one Today report as text, or as its exact JSON\n"
    "  orvane snapshot               one system snapshot as JSON\n"
    "  orvane invoke NAME [JSON]     run one page command and print its JSON answer\n"
    "  orvane session [--allow-changes]\n"
    "                                answer one {\"command\":NAME,\"args\":{...}} request per "
    "line\n"
    "  orvane --help | --version\n";

constexpr size_t kWorkerThreads = 8;

int usage_error(std::string_view sentence) {
  std::cerr << "orvane: " << sentence << "\n" << kUsage;
  return 2;
}

// The command surface as the page sees it, without a window or a status item.
struct Commands {
  WorkerPool pool{kWorkerThreads};
  NoDesktop desktop;
  CommandDispatcher dispatcher{pool};
  Commands() { register_commands(dispatcher, desktop); }
};

int run_invoke(const std::vector<std::string_view>& args) {
  if (args.empty() || args.size() > 2)
    return usage_error("invoke takes a command name and at most one JSON argument object.");
  nlohmann::json arguments = nlohmann::json::object();
  if (args.size() == 2) {
    arguments = nlohmann::json::parse(args[1], nullptr, /*allow_exceptions=*/false);
    if (arguments.is_discarded()) {
      std::cerr << "The arguments for " << args[0] << " are not valid JSON.\n";
      return 1;
    }
  }
  Commands commands;
  auto answer = call_and_wait(commands.dispatcher, args[0], arguments);
  if (!answer) {
    std::cerr << answer.error() << "\n";
    return 1;
  }
  std::cout << answer.value() << "\n";
  return 0;
}

int run_session(const std::vector<std::string_view>& args) {
  bool allow_changes = false;
  for (auto arg : args) {
    if (arg != "--allow-changes")
      return usage_error("unknown session option " + std::string(arg) + ".");
    allow_changes = true;
  }
  Commands commands;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // not a request
    std::cout << answer_request_line(commands.dispatcher, line, allow_changes) << std::endl;
  }
  return 0;
}

// `orvane [--show today|quick] [--automation]`: the desktop app, or the report without a display.
int run_desktop(const std::vector<std::string_view>& args, const DesktopLauncher& launcher) {
  ShowAtStart show = ShowAtStart::kNothing;
  bool automation = false, show_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--automation" && !automation) {
      automation = true;
    } else if (args[i] == "--show" && !show_given) {
      if (i + 1 == args.size()) return usage_error("--show needs today or quick.");
      const std::string_view view = args[++i];
      if (view == "today") {
        show = ShowAtStart::kToday;
      } else if (view == "quick") {
        show = ShowAtStart::kQuickCheckin;
      } else {
        return usage_error("--show takes today or quick, not " + std::string(view) + ".");
      }
      show_given = true;
    } else {
      return usage_error("unknown command or option " + std::string(args[i]) + ".");
    }
  }
  if (launcher) {
    if (auto status = launcher(show, automation)) return *status;
  }
  return run_without_display();
}

}  // namespace

int run_command_line(int argc, char** argv, const DesktopLauncher& launcher) {
  default_tools_dir_to_compat_folder();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty() || args.front() == "--show" || args.front() == "--automation") {
    return run_desktop(args, launcher);
  }
  const std::string_view first = args.front();
  const std::vector<std::string_view> rest(args.begin() + 1, args.end());
  if (first == "--help" || first == "-h") {
    if (!rest.empty()) return usage_error("--help takes no arguments.");
    std::cout << kUsage;
    return 0;
  }
  if (first == "--version") {
    if (!rest.empty()) return usage_error("--version takes no arguments.");
    std::cout << "Orvane " << ORVANE_VERSION << "\n";
    return 0;
  }
  if (first == "invoke") return run_invoke(rest);
  if (first == "session") return run_session(rest);
  if (first == "report") {
    if (rest.empty()) return run_report(ReportForm::kText);
    if (rest.size() == 1 && rest[0] == "--json") return run_report(ReportForm::kJson);
    return usage_error("report takes only --json.");
  }
  if (first == "snapshot") {
    if (!rest.empty()) return usage_error("snapshot takes no arguments.");
    return run_snapshot();
  }
  return usage_error("unknown command or option " + std::string(first) + ".");
}

}  // namespace orvane
