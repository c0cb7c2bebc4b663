/*
 * Maps a Linux process to the executable path a macOS ps would print for the same kind of program.
 * macos_command is the entry point: it splits the command line into words, takes the program from
 * the executable link or else the first word, and tries browser_path and then desktop_app_path. If
 * neither matches, it falls back to the raw executable, the first argument or the bracketed kernel
 * name. browser_path recognises browser executables and web engine helpers by file name and builds
 * bundle paths under /Applications, using the same browser table as browser_product.
 * desktop_app_path queries DesktopApps by flatpak id, by interpreter script, by full executable
 * path and by bare file name, in that order.
 */
#include "process_paths.h"

#include <cstdlib>
#include <string_view>

#include "proc_readers.h"
#include "text.h"

namespace compat {
namespace {

// Fixed helper paths; each is returned whole when a Linux web engine helper process is recognised
// by its file name.
constexpr std::string_view kWebContent =
    "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/"
    "com.apple.WebKit.WebContent.xpc/Contents/MacOS/com.apple.WebKit.WebContent";
constexpr std::string_view kWebNetworking =
    "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/"
    "com.apple.WebKit.Networking.xpc/Contents/MacOS/com.apple.WebKit.Networking";
constexpr std::string_view kWebGpu =
    "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/"
    "com.apple.WebKit.GPU.xpc/Contents/MacOS/com.apple.WebKit.GPU";
constexpr std::string_view kWindowServer =
    "/System/Library/PrivateFrameworks/SkyLight.framework/Resources/WindowServer";
constexpr std::string_view kFirefoxMain = "/Applications/Firefox.app/Contents/MacOS/firefox";
constexpr std::string_view kFirefoxContent =
    "/Applications/Firefox.app/Contents/MacOS/plugin-container.app/Contents/MacOS/plugin-container";

// One browser family. product becomes the bundle name, executables are matched against the main
// program's file name, and helpers are all shown as the plain Helper bundle.
struct ChromiumBrowser {
  std::string_view product;
  std::vector<std::string_view> executables;
  std::vector<std::string_view> helpers;  // separate programs shipped beside the browser
};

const std::vector<ChromiumBrowser>& chromium_browsers() {
  // A function-local static, built once on first use and then shared by browser_path and
  // browser_product.
  static const std::vector<ChromiumBrowser> browsers = {
      {"Google Chrome",
       {"chrome", "chromium", "chromium-browser", "google-chrome", "google-chrome-stable",
        "google-chrome-beta", "google-chrome-unstable", "chrome-headless-shell", "headless_shell"},
       {"chrome_crashpad_handler", "chrome-sandbox", "nacl_helper"}},
      {"Microsoft Edge",
       {"msedge", "microsoft-edge", "microsoft-edge-stable", "microsoft-edge-beta",
        "microsoft-edge-dev"},
       {"msedge_crashpad_handler", "msedge-sandbox"}},
  };
  return browsers;
}

bool contains(const std::vector<std::string_view>& list, std::string_view value) {
  for (auto item : list)
    if (item == value) return true;
  return false;
}

// Every word of the command line. A process that rewrote its title (Chromium's zygote children do)
// keeps all its words in the first argument, separated by spaces.
std::vector<std::string_view> command_words(const std::vector<std::string>& arguments) {
  // split_fields splits on whitespace. Arguments {"/x/prog --type=renderer", "--foo"} give three
  // words, so a "--type=" hidden inside a rewritten title is still found.
  std::vector<std::string_view> words;
  for (auto& argument : arguments)
    for (auto word : split_fields(argument)) words.push_back(word);
  return words;
}

// Examples for product P: an empty type gives "/Applications/P.app/Contents/MacOS/P"; "renderer"
// gives "/Applications/P.app/Contents/Frameworks/P Helper (Renderer).app/Contents/MacOS/P Helper
// (Renderer)". Any other type, including "helper", gives plain "P Helper".
std::string chromium_path(std::string_view product, std::string_view process_type) {
  std::string app = "/Applications/" + std::string(product) + ".app/Contents/";
  if (process_type.empty()) return app + "MacOS/" + std::string(product);
  std::string helper = std::string(product) + " Helper";
  if (process_type == "renderer")
    helper += " (Renderer)";
  else if (process_type == "gpu-process")
    helper += " (GPU)";
  else if (process_type == "ppapi" || process_type == "plugin")
    helper += " (Plugin)";
  return app + "Frameworks/" + helper + ".app/Contents/MacOS/" + helper;
}

std::optional<std::string> browser_path(std::string_view file_name, std::string_view folder,
                                        const std::vector<std::string_view>& words) {
  for (auto& browser : chromium_browsers()) {
    if (contains(browser.executables, file_name)) {
      std::string_view process_type;
      // The last "--type=" word wins; without one the type stays empty, which selects the main
      // bundle.
      for (auto word : words)
        if (word.substr(0, 7) == "--type=") process_type = word.substr(7);
      return chromium_path(browser.product, process_type);
    }
    // "helper" matches none of the type cases, so these programs map to the plain Helper bundle.
    if (contains(browser.helpers, file_name)) return chromium_path(browser.product, "helper");
  }
  // A prefix test, so any file name beginning with "firefox" counts, with or without a suffix.
  if (file_name.substr(0, 7) == "firefox") {
    bool content = contains(words, "-contentproc");
    // Only a content process whose words include "tab" is shown as the content container; every
    // other process of this program is shown as the main program.
    return std::string(content && contains(words, "tab") ? kFirefoxContent : kFirefoxMain);
  }
  // Programs shipped beside Firefox (glxtest, pingsender, crash reporter).
  if (base_name(folder).substr(0, 7) == "firefox")
    return "/Applications/Firefox.app/Contents/MacOS/" + std::string(file_name);
  if (file_name == "WebKitWebProcess" || file_name == "WPEWebProcess")
    return std::string(kWebContent);
  if (file_name == "WebKitNetworkProcess" || file_name == "WPENetworkProcess")
    return std::string(kWebNetworking);
  if (file_name == "WebKitGPUProcess") return std::string(kWebGpu);
  if (file_name == "Xorg") return std::string(kWindowServer);
  // No browser match; macos_command then tries the desktop applications.
  return std::nullopt;
}

std::optional<std::string> canonical(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, hence the free below.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

std::optional<std::string> flatpak_app_id(int pid) {
  // The info file is read through the process's own root view, so it is only found when /proc
  // grants access to that root.
  auto info = read_file("/proc/" + std::to_string(pid) + "/root/.flatpak-info");
  if (!info) return std::nullopt;
  // The first line starting with "name=" supplies the id.
  for (auto line : split(*info, '\n'))
    if (line.substr(0, 5) == "name=") return std::string(line.substr(5));
  return std::nullopt;
}

std::string bundle_path(const std::string& app_name, std::string_view file_name) {
  // bundle_folder already ends in '/', so "Contents" joins directly to it.
  return bundle_folder(app_name) + "Contents/MacOS/" + std::string(file_name);
}

std::optional<std::string> desktop_app_path(const ProcessFacts& process,
                                            const std::string& executable,
                                            const DesktopApps& apps) {
  auto file_name = base_name(executable);
  // Only executables under /app/ get the flatpak lookup; if it finds nothing, the checks below
  // still run.
  if (executable.rfind("/app/", 0) == 0) {
    if (auto id = flatpak_app_id(process.pid))
      if (auto* name = apps.find(flatpak_key(*id))) return bundle_path(*name, file_name);
  }
  // For an interpreter the executable names only the interpreter, so the first argument not
  // starting with '-' is taken as the script.
  if (is_interpreter(file_name)) {
    for (size_t i = 1; i < process.arguments.size(); ++i) {
      const std::string& argument = process.arguments[i];
      if (argument.empty() || argument[0] == '-') continue;
      // A relative script path is joined to the process's working directory through /proc, so
      // canonical resolves it as that process sees it.
      std::string script = argument[0] == '/'
                               ? argument
                               : "/proc/" + std::to_string(process.pid) + "/cwd/" + argument;
      if (auto resolved = canonical(script))
        if (auto* name = apps.find(script_key(*resolved)))
          return bundle_path(*name, base_name(*resolved));
      // If the resolved path is not known, the script's file name is tried instead.
      if (auto* name = apps.find(file_name_key(base_name(argument))))
        return bundle_path(*name, base_name(argument));
      // Only the first non-option argument is considered; if neither lookup matches, the process
      // gets no application path.
      return std::nullopt;
    }
    return std::nullopt;
  }
  // The full executable path is looked up before its bare file name.
  if (auto* name = apps.find(executable_key(executable))) return bundle_path(*name, file_name);
  if (auto* name = apps.find(file_name_key(file_name))) return bundle_path(*name, file_name);
  return std::nullopt;
}

}  // namespace

std::string macos_command(const ProcessFacts& process, const DesktopApps& apps) {
  auto words = command_words(process.arguments);
  // An executable link that reads as empty is treated the same as an unknown one.
  bool known_executable = process.executable && !process.executable->empty();
  // Without access to the executable link (another user's process), the first word still tells
  // which program it is.
  std::string program = known_executable ? *process.executable
                        : words.empty()  ? std::string()
                                         : std::string(words[0]);
  if (!program.empty()) {
    auto file_name = base_name(program);
    // folder is the program path minus its file name; the loop below trims trailing slashes but
    // keeps a lone "/".
    auto folder = std::string_view(program).substr(0, program.size() - file_name.size());
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    // Browsers are recognised even from the first word alone, so another user's browser process
    // still gets its bundle path.
    if (auto path = browser_path(file_name, folder, words)) return *path;
    // The desktop lookup runs only when the executable link was read.
    if (known_executable)
      if (auto path = desktop_app_path(process, program, apps)) return *path;
  }
  if (known_executable) return *process.executable;
  if (!process.arguments.empty() && !process.arguments[0].empty()) return process.arguments[0];
  // Without a link or arguments, as for kernel threads, the kernel name is shown in brackets, e.g.
  // "[kthreadd]".
  return "[" + process.short_name + "]";
}

// Only main executables count here; helper programs give no product.
std::optional<std::string_view> browser_product(std::string_view file_name) {
  for (auto& browser : chromium_browsers())
    if (contains(browser.executables, file_name)) return browser.product;
  if (file_name.substr(0, 7) == "firefox") return "Firefox";
  return std::nullopt;
}

std::optional<std::string_view> linux_browser(std::string_view program) {
  struct Named {
    std::string_view key;
    std::string_view name;
  };
  // Main programs by file name; "chrome" and the crash handler by the innermost folder that names
  // a member of the family (/opt/google/chrome, /snap/chromium/..., /opt/brave.com/brave).
  static constexpr Named kPrograms[] = {
      {"google-chrome", "Google Chrome"},
      {"google-chrome-stable", "Google Chrome"},
      {"chromium", "Chromium"},
      {"chromium-browser", "Chromium"},
      {"msedge", "Microsoft Edge"},
      {"microsoft-edge", "Microsoft Edge"},
      {"microsoft-edge-stable", "Microsoft Edge"},
      {"brave", "Brave"},
      {"brave-browser", "Brave"},
      {"vivaldi", "Vivaldi"},
      {"vivaldi-bin", "Vivaldi"},
      {"opera", "Opera"},
      {"epiphany", "GNOME Web"},
      {"epiphany-browser", "GNOME Web"},
  };
  static constexpr Named kFolders[] = {
      {"chromium", "Chromium"}, {"msedge", "Microsoft Edge"}, {"brave", "Brave"},
      {"vivaldi", "Vivaldi"},   {"opera", "Opera"},           {"chrome", "Google Chrome"},
  };
  // A match is the key itself, or the key followed by '-', '.' or '_'. For example, "firefox_x"
  // matches "firefox" but "firefoxy" does not.
  auto named = [](std::string_view word, std::string_view key) {
    return word.substr(0, key.size()) == key &&
           (word.size() == key.size() || word[key.size()] == '-' || word[key.size()] == '.' ||
            word[key.size()] == '_');
  };
  auto file_name = base_name(program);
  if (named(file_name, "firefox")) return "Firefox";
  for (auto& entry : kPrograms)
    if (file_name == entry.key) return entry.name;
  // Only these three file names are worth searching by folder; any other name without an exact
  // table match belongs to no browser.
  if (file_name != "chrome" && file_name != "chrome_crashpad_handler" &&
      file_name != "msedge_crashpad_handler")
    return std::nullopt;
  // The path's folders are searched innermost first, and the first folder that matches any
  // kFolders key decides.
  auto folders = split(program.substr(0, program.size() - file_name.size()), '/');
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    for (auto& entry : kFolders)
      if (named(*folder, entry.key)) return entry.name;
  // When no folder names a family member, the file name alone decides.
  return file_name == "msedge_crashpad_handler" ? "Microsoft Edge" : "Google Chrome";
}

std::string bundle_folder(std::string_view name) {
  // A '/' cannot stand in a bundle name; macOS stores it as ':'.
  std::string bundle(name);
  // Example: "A/B" becomes "/Applications/A:B.app/".
  for (char& c : bundle)
    if (c == '/') c = ':';
  return "/Applications/" + bundle + ".app/";
}

}  // namespace compat
