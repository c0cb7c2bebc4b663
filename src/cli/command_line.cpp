/*
 * Parses the orvane command line and sends it to the desktop app, a text or JSON report, a
 * snapshot, the score history, a single page command or a line-by-line request session.
 * run_command_line prepares the process first (standard descriptors, open-file limit, tools
 * folder, platform layout). Then dispatch_command_line picks the subcommand from the first
 * argument, and each run_ function checks its own options. Usage mistakes print a sentence and the
 * usage text and exit 2, while runtime failures print one sentence and exit 1. Only invoke and
 * session build a Commands object, which registers the page commands on a dispatcher backed by a
 * worker pool.
 */
#include "cli/command_line.h"

#include <unistd.h>

#include <charconv>
#include <exception>
#include <iostream>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "cli/line_reader.h"
#include "cli/reports.h"
#include "cli/standard_output.h"
#include "cli/tools_dir.h"
#include "history/history_limits.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/user_folders.h"
#include "shell/blocking_call.h"
#include "shell/command_registry.h"
#include "shell/history_commands.h"
#include "util/json_input.h"

namespace orvane {
namespace {

// The usage text, with the history limit as the history code names it.
const std::string kUsage =
    "Usage:\n"
    "  orvane                        the desktop app: status item, window hidden until asked\n"
    "                                (without a display: today's report as text)\n"
    "  orvane --show today|quick     the same, then shows the window at that view\n"
    "  orvane --automation ...       the same, and lets WebKitWebDriver drive the window\n"
    "  orvane report [--json]        one Today report as text, or as its exact JSON\n"
    "  orvane snapshot               one system snapshot as JSON\n"
    "  orvane history [--hours N] [--json|--csv]\n"
    "                                the score history of the last N hours (1 to " +
    std::string(kMaxHistoryHoursText) +
    ", default 24)\n"
    "  orvane invoke [--allow-changes] NAME [JSON]\n"
    "                                run one page command and print its JSON answer\n"
    "  orvane session [--allow-changes]\n"
    "                                answer one {\"command\":NAME,\"args\":{...}} request per "
    "line\n"
    "  orvane --help | --version\n"
    "Commands that change the machine run only with --allow-changes.\n";

constexpr size_t kWorkerThreads = 8;
// The longest session request line read; real requests are a few hundred bytes.
constexpr size_t kMaxRequestLineBytes = 4 * 1024 * 1024;
constexpr std::string_view kAllowChanges = "--allow-changes";

// Status 2 marks a mistake in the command line, kept apart from the status 1 that fail gives to a
// command that ran and failed.
int usage_error(std::string_view sentence) {
  write_standard_error("orvane: " + std::string(sentence));
  std::cerr << kUsage;
  return 2;
}

int fail(std::string_view sentence) {
  write_standard_error(sentence);
  return 1;
}

// The command surface as the page sees it, without a window or a status item.
// The command line reads and clears the history but records nothing: its reports are one-offs,
// not the day's story.
struct Commands {
  // Members are built in declaration order, so the pool exists before history and dispatcher take
  // it, and it is destroyed after them.
  WorkerPool pool{kWorkerThreads};
  NoDesktop desktop;
  History history{platform::data_folder(), pool, std::cerr};
  SettingsStore settings{session_settings_places()};
  CommandDispatcher dispatcher{pool};
  // Both registrations run in the constructor, so every dispatcher a subcommand uses already knows
  // all page commands and the history commands.
  Commands() {
    register_commands(dispatcher, desktop);
    register_history_commands(dispatcher, history, settings);
  }
};

// `orvane history [--hours N] [--json|--csv]`
int run_history_command(const std::vector<std::string_view>& args) {
  int hours = 24;
  HistoryForm form = HistoryForm::kText;
  bool hours_given = false, form_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // Each option is taken at most once; a repeated --hours or a second form flag falls through to
    // the usage error below.
    if (args[i] == "--hours" && !hours_given) {
      if (i + 1 == args.size()) {
        return usage_error("--hours needs a number from 1 to " + std::string(kMaxHistoryHoursText) +
                           ".");
      }
      const std::string_view text = args[++i];
      int value = 0;
      // Checking end as well as error rejects trailing text: "12x" parses 12 but stops before the
      // x, and "-3" parses but fails value < 1.
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
          value > kMaxHistoryHours) {
        return usage_error("--hours takes a whole number from 1 to " +
                           std::string(kMaxHistoryHoursText) + ".");
      }
      hours = value;
      hours_given = true;
    } else if ((args[i] == "--json" || args[i] == "--csv") && !form_given) {
      form = args[i] == "--json" ? HistoryForm::kJson : HistoryForm::kCsv;
      form_given = true;
    } else {
      return usage_error("history takes --hours N and one of --json or --csv.");
    }
  }
  return run_history(hours, form);
}

int run_invoke(std::vector<std::string_view> args) {
  Changes changes = Changes::kRefuse;
  // --allow-changes is recognised only as the first argument; anywhere else it counts as the
  // command name or its JSON.
  if (!args.empty() && args.front() == kAllowChanges) {
    changes = Changes::kAllow;
    args.erase(args.begin());
  }
  if (args.empty() || args.size() > 2)
    return usage_error("invoke takes a command name and at most one JSON argument object.");
  const std::string name(args[0]);
  // Without a JSON argument the command receives an empty object, not null.
  nlohmann::json arguments = nlohmann::json::object();
  if (args.size() == 2) {
    ParsedJson parsed = parse_bounded_json(args[1]);
    // Too-deep nesting gets its own sentence with the depth limit; every other parse fault is
    // reported as invalid JSON.
    if (parsed.fault == JsonFault::kTooDeep) {
      return fail("The arguments for " + name + " nest deeper than " +
                  std::to_string(kMaxJsonDepth) + " levels.");
    }
    if (parsed.fault != JsonFault::kNone) {
      return fail("The arguments for " + name + " are not valid JSON.");
    }
    arguments = std::move(parsed.value);
  }
  // Commands is built only after the arguments pass, so a usage or JSON error returns before any
  // worker threads or history are set up.
  Commands commands;
  auto answer = call_and_wait(commands.dispatcher, name, arguments, changes);
  if (!answer) return fail(answer.error());
  return print_and_finish(answer.value() + "\n");
}

int run_session(const std::vector<std::string_view>& args) {
  bool allow_changes = false;
  for (auto arg : args) {
    if (arg != kAllowChanges)
      return usage_error("unknown session option " + std::string(arg) + ".");
    allow_changes = true;
  }
  Commands commands;
  // Each request is one line of standard input, and each answer is one line of standard output, in
  // the same order.
  LineReader requests(STDIN_FILENO, kMaxRequestLineBytes);
  std::string line;
  for (;;) {
    std::string answer;
    switch (requests.next(line)) {
      // A clean end of input ends the session with status 0; a read error ends it with status 1.
      case LineReader::Outcome::kEnd:
        return 0;
      case LineReader::Outcome::kError:
        return fail("Could not read standard input: " + requests.error());
      // An overlong line is answered with an error line and the session goes on with the next
      // line, because LineReader has already skipped past it.
      case LineReader::Outcome::kTooLong:
        answer = session_error_line("This request is longer than " +
                                    std::to_string(kMaxRequestLineBytes / (1024 * 1024)) +
                                    " MB, so it was not read.");
        break;
      case LineReader::Outcome::kLine:
        // Lines of only spaces, tabs or carriage returns get no answer at all, not even an error
        // line.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // not a request
        answer = answer_request_line(commands.dispatcher, line, allow_changes);
        break;
    }
    answer += "\n";
    // A failed write to standard output ends the session at once with status 1.
    if (auto written = write_standard_output(answer); !written) return fail(written.error());
  }
}

// `orvane [--show today|quick] [--automation]`: the desktop app, or the report without a display.
int run_desktop(const std::vector<std::string_view>& args, const DesktopLauncher& launcher) {
  ShowAtStart show = ShowAtStart::kNothing;
  bool automation = false, show_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // --automation and --show are each allowed once and in either order; any other word is a usage
    // error.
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
  // An empty launcher, or one that answers nothing because no display opened, falls back to
  // printing today's report as text.
  if (launcher) {
    if (auto status = launcher(show, automation)) return *status;
  }
  return run_without_display();
}

int dispatch_command_line(const std::vector<std::string_view>& args,
                          const DesktopLauncher& launcher) {
  // Plain orvane and any line starting with --show or --automation go to the desktop path; an
  // option placed after a subcommand is left to that subcommand's own checks.
  if (args.empty() || args.front() == "--show" || args.front() == "--automation") {
    return run_desktop(args, launcher);
  }
  const std::string_view first = args.front();
  const std::vector<std::string_view> rest(args.begin() + 1, args.end());
  // --help and -h print the usage text on standard output with status 0, unlike usage errors,
  // which print it on standard error.
  if (first == "--help" || first == "-h") {
    if (!rest.empty()) return usage_error("--help takes no arguments.");
    return print_and_finish(kUsage);
  }
  if (first == "--version") {
    if (!rest.empty()) return usage_error("--version takes no arguments.");
    return print_and_finish("Orvane " ORVANE_VERSION "\n");
  }
  if (first == "invoke") return run_invoke(rest);
  if (first == "session") return run_session(rest);
  if (first == "report") {
    if (rest.empty()) return run_report(ReportForm::kText);
    if (rest.size() == 1 && rest[0] == "--json") return run_report(ReportForm::kJson);
    return usage_error("report takes only --json.");
  }
  if (first == "history") return run_history_command(rest);
  if (first == "snapshot") {
    if (!rest.empty()) return usage_error("snapshot takes no arguments.");
    return run_snapshot();
  }
  return usage_error("unknown command or option " + std::string(first) + ".");
}

}  // namespace

int run_command_line(int argc, char** argv, const DesktopLauncher& launcher) {
  // These run before dispatch and before any thread starts; default_tools_dir_to_compat_folder
  // changes the environment, which its header requires to happen before threads exist.
  reserve_standard_descriptors();
  raise_open_file_limit();
  default_tools_dir_to_compat_folder();
  // The layout is fixed before anything reads a place or a word, for the whole process.
  const auto layout = platform::layout_from_environment();
  // A layout the environment cannot give stops the program with status 2, before any command runs.
  if (!layout) {
    write_standard_error("orvane: " + layout.error());
    return 2;
  }
  platform::set_layout(layout.value());
  // Whatever escapes a command ends it with one sentence, never with an abort.
  try {
    return dispatch_command_line(std::vector<std::string_view>(argv + 1, argv + argc), launcher);
  } catch (const std::bad_alloc&) {
    return fail("Orvane ran out of memory.");
  } catch (const std::exception& error) {
    return fail("Orvane stopped unexpectedly (" + std::string(error.what()) + ").");
  } catch (...) {
    return fail("Orvane stopped unexpectedly (unknown error).");
  }
}

}  // namespace orvane
