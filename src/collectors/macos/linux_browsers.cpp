#include "collectors/macos/linux_browsers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>

#include "collectors/macos/parsers.h"
#include "collectors/macos/process_grouping.h"
#include "util/text.h"

namespace orvane {
namespace {

constexpr std::string_view kFirefox = "Firefox";
constexpr std::string_view kChromium = "Chromium";
constexpr std::string_view kChrome = "Google Chrome";
constexpr std::string_view kEdge = "Microsoft Edge";
constexpr std::string_view kBrave = "Brave";
constexpr std::string_view kVivaldi = "Vivaldi";
constexpr std::string_view kOpera = "Opera";
constexpr std::string_view kGnomeWeb = "GNOME Web";

constexpr std::array<std::string_view, 8> kNames{kFirefox, kChromium, kChrome, kEdge,
                                                 kBrave,   kVivaldi,  kOpera,  kGnomeWeb};

struct Program {
  std::string_view file;
  std::string_view name;
};

// The main programs of the Chromium family by file name, as packages, Flatpaks and Snaps install
// them (a wrapper script's name included: the browser keeps it as its first argument).
constexpr std::array<Program, 25> kChromiumPrograms{{
    {"google-chrome", kChrome},
    {"google-chrome-stable", kChrome},
    {"google-chrome-beta", kChrome},
    {"google-chrome-unstable", kChrome},
    {"chromium", kChromium},
    {"chromium-browser", kChromium},
    {"chromium-freeworld", kChromium},
    {"msedge", kEdge},
    {"microsoft-edge", kEdge},
    {"microsoft-edge-stable", kEdge},
    {"microsoft-edge-beta", kEdge},
    {"microsoft-edge-dev", kEdge},
    {"brave", kBrave},
    {"brave-browser", kBrave},
    {"brave-browser-stable", kBrave},
    {"brave-browser-beta", kBrave},
    {"brave-browser-nightly", kBrave},
    {"vivaldi", kVivaldi},
    {"vivaldi-bin", kVivaldi},
    {"vivaldi-stable", kVivaldi},
    {"vivaldi-snapshot", kVivaldi},
    {"opera", kOpera},
    {"opera-beta", kOpera},
    {"opera-developer", kOpera},
    {"opera-stable", kOpera},
}};

// Folder names that say which member of the family a shared file name ("chrome", a crash
// handler) belongs to: /opt/google/chrome, /snap/chromium/…, /app/brave, /opt/microsoft/msedge.
constexpr std::array<Program, 8> kChromiumFolders{{
    {"chromium", kChromium},
    {"msedge", kEdge},
    {"microsoft-edge", kEdge},
    {"brave", kBrave},
    {"vivaldi", kVivaldi},
    {"opera", kOpera},
    {"chrome", kChrome},
    {"google-chrome", kChrome},
}};

// Programs shipped beside a Chromium-family browser, named by its folder; the value is the member
// a folder that names none stands for (a Flatpak's /app/extra).
constexpr std::array<Program, 5> kChromiumHelpers{{
    {"chrome", kChrome},
    {"chrome_crashpad_handler", kChrome},
    {"chrome-sandbox", kChrome},
    {"msedge_crashpad_handler", kEdge},
    {"crashpad_handler", {}},
}};

// Programs shipped beside Firefox, inside its folder.
constexpr std::array<std::string_view, 8> kFirefoxHelpers{
    "glxtest",     "vaapitest",        "pingsender",        "crashreporter",
    "crashhelper", "plugin-container", "minidump-analyzer", "updater"};

// The web engine's helper programs; the web processes render pages.
constexpr std::array<std::string_view, 6> kEngineHelpers{
    "WebKitWebProcess",  "WPEWebProcess",    "WebKitNetworkProcess",
    "WPENetworkProcess", "WebKitGPUProcess", "WPEGPUProcess"};

// Programs that stand between a program and the helper it starts in a sandbox.
constexpr std::string_view kSandboxLauncher = "bwrap";

// A helper is looked for at most this many launchers away from its program.
constexpr int kLauncherDepth = 4;

struct ProgramPath {
  std::string_view folder;  // without the last '/'; empty for a bare name
  std::string_view file;
};

ProgramPath program_of(std::string_view arguments) {
  const std::vector<std::string_view> words = split_whitespace(arguments);
  if (words.empty()) return {};
  const std::string_view program = words.front();
  const size_t slash = program.rfind('/');
  if (slash == std::string_view::npos) return {{}, program};
  return {program.substr(0, slash), program.substr(slash + 1)};
}

bool is_named(std::string_view component, std::string_view key) {
  if (!component.starts_with(key)) return false;
  if (component.size() == key.size()) return true;
  const char next = component[key.size()];
  return next == '-' || next == '.' || next == '_';
}

// The family member the innermost telling folder names, or nothing.
std::optional<std::string_view> chromium_by_folder(std::string_view folder) {
  const std::string lower = to_lower_ascii(folder);
  std::vector<std::string_view> components = split_nonempty(lower, '/');
  for (auto component = components.rbegin(); component != components.rend(); ++component) {
    for (const Program& entry : kChromiumFolders) {
      if (is_named(*component, entry.file)) return entry.name;
    }
  }
  return std::nullopt;
}

bool has_word(std::string_view arguments, std::string_view word) {
  const std::vector<std::string_view> words = split_whitespace(arguments);
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool is_firefox_program(std::string_view lower_file) {
  return is_named(lower_file, "firefox");
}

std::optional<std::string_view> chromium_member(const ProgramPath& program,
                                                std::string_view lower_file) {
  for (const Program& entry : kChromiumPrograms) {
    if (lower_file == entry.file) return entry.name;
  }
  for (const Program& helper : kChromiumHelpers) {
    if (lower_file != helper.file) continue;
    if (auto member = chromium_by_folder(program.folder)) return member;
    if (!helper.name.empty()) return helper.name;
    return std::nullopt;
  }
  return std::nullopt;
}

bool is_engine_helper(std::string_view file) {
  return std::find(kEngineHelpers.begin(), kEngineHelpers.end(), file) != kEngineHelpers.end();
}

// The role of an engine helper: GNOME Web's when the program that started it (past sandbox
// launchers) is GNOME Web.
std::optional<BrowserRole> helper_role(const CommandLine& helper,
                                       const std::unordered_map<int, const CommandLine*>& line_of) {
  const std::string_view file = program_of(helper.arguments).file;
  if (!is_engine_helper(file)) return std::nullopt;
  const CommandLine* owner = &helper;
  for (int step = 0; step < kLauncherDepth; ++step) {
    const auto parent = line_of.find(owner->parent);
    if (parent == line_of.end() || parent->second == owner) return std::nullopt;
    owner = parent->second;
    if (program_of(owner->arguments).file == kSandboxLauncher) continue;
    const auto role = browser_role(owner->arguments);
    if (!role || role->name != kGnomeWeb) return std::nullopt;
    return BrowserRole{kGnomeWeb, file.ends_with("WebProcess")};
  }
  return std::nullopt;
}

}  // namespace

std::vector<CommandLine> read_command_lines(std::string_view ps_output) {
  std::vector<CommandLine> lines;
  for (std::string_view text : split_lines(ps_output)) {
    const auto tokens = split_whitespace(text);
    if (tokens.size() < 4) continue;  // three columns and at least the program
    CommandLine line;
    for (auto [token, id] : {std::pair{tokens[0], &line.pid}, std::pair{tokens[1], &line.parent}}) {
      int value = 0;
      const auto parsed = std::from_chars(token.data(), token.data() + token.size(), value);
      if (parsed.ec == std::errc{} && parsed.ptr == token.data() + token.size() && value > 0) {
        *id = value;
      }
    }
    line.user = std::string(tokens[2]);
    line.arguments =
        std::string(trim(text.substr(static_cast<size_t>(tokens[3].data() - text.data()))));
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<BrowserRole> browser_role(std::string_view arguments) {
  const ProgramPath program = program_of(arguments);
  if (program.file.empty()) return std::nullopt;
  const std::string file = to_lower_ascii(program.file);
  if (is_firefox_program(file)) {
    return BrowserRole{kFirefox, has_word(arguments, "-contentproc") && has_word(arguments, "tab")};
  }
  const std::string_view folder_name = program.folder.substr(
      program.folder.rfind('/') == std::string_view::npos ? 0 : program.folder.rfind('/') + 1);
  if (is_firefox_program(to_lower_ascii(folder_name)) &&
      std::find(kFirefoxHelpers.begin(), kFirefoxHelpers.end(), file) != kFirefoxHelpers.end()) {
    return BrowserRole{kFirefox, false};
  }
  if (file == "epiphany" || file == "epiphany-browser") return BrowserRole{kGnomeWeb, false};
  if (auto member = chromium_member(program, file)) {
    return BrowserRole{*member, has_word(arguments, "--type=renderer")};
  }
  return std::nullopt;
}

bool is_linux_browser_name(std::string_view name) {
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

LinuxBrowsers collect_linux_browsers(const std::vector<ProcessInfo>& processes,
                                     const std::vector<CommandLine>& lines) {
  std::unordered_map<int, const CommandLine*> line_of;
  for (const CommandLine& line : lines) {
    if (line.pid > 0) line_of.emplace(line.pid, &line);
  }
  LinuxBrowsers found;
  for (const ProcessInfo& process : processes) {
    const auto line = line_of.find(process.pid);
    if (process.pid <= 0 || line == line_of.end()) continue;
    auto role = browser_role(line->second->arguments);
    if (!role) role = helper_role(*line->second, line_of);
    if (!role) continue;
    add_browser_process(found.health.browsers, role->name, process, role->renderer);
    found.browser_pids.insert(process.pid);
  }
  sort_browsers(found.health.browsers);
  return found;
}

}  // namespace orvane
