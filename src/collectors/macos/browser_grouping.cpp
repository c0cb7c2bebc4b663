/*
 * Groups browser processes by the browser their command names, then sums each browser's memory,
 * CPU, process count and renderer figures. collect_browser_health finds each process's browser
 * with browser_name and its renderer role with is_renderer. It folds the process into the
 * browser's snapshot with add_browser_process, then sorts the browsers by memory.
 * summarize_renderer_health reads that result to total the renderers and pick the busiest browser.
 * find_window_server separately returns the figures of the first process whose command names
 * WindowServer.
 */
#include <algorithm>

#include "collectors/macos/process_grouping.h"
#include "util/saturating.h"
#include "util/text.h"

namespace orvane {
namespace {

bool is_renderer(std::string_view lower_command) {
  // Chrome and Edge helpers count only when "renderer" is also in the command; Firefox needs "web
  // content" or "plugin-container".
  if (contains(lower_command, "google chrome helper") && contains(lower_command, "renderer"))
    return true;
  if (contains(lower_command, "microsoft edge helper") && contains(lower_command, "renderer"))
    return true;
  if (contains(lower_command, "webkit.webcontent") ||
      contains(lower_command, "safari web content")) {
    return true;
  }
  return contains(lower_command, "firefox") &&
         (contains(lower_command, "web content") || contains(lower_command, "plugin-container"));
}

bool names_window_server(std::string_view lower_command) {
  return lower_command.ends_with("windowserver") || contains(lower_command, "/windowserver");
}

}  // namespace

std::optional<std::string> browser_name(std::string_view command) {
  const std::string lower = to_lower_ascii(command);
  // The tests run in order, so a command containing both "google chrome" and "safari" is counted
  // as Google Chrome.
  if (contains(lower, "google chrome")) return "Google Chrome";
  if (contains(lower, "microsoft edge")) return "Microsoft Edge";
  if (contains(lower, "firefox")) return "Firefox";
  if (contains(lower, "safari") || contains(lower, "webkit.webcontent")) return "Safari";
  return std::nullopt;
}

void add_browser_process(std::vector<BrowserSnapshot>& browsers, std::string_view name,
                         const ProcessInfo& process, bool renderer) {
  // Browsers are found by a linear search on name; a new name is appended, which keeps the order
  // of first appearance.
  auto found = std::find_if(browsers.begin(), browsers.end(),
                            [&](const BrowserSnapshot& b) { return b.name == name; });
  if (found == browsers.end()) {
    BrowserSnapshot fresh;
    fresh.name = std::string(name);
    browsers.push_back(std::move(fresh));
    found = browsers.end() - 1;
  }
  BrowserSnapshot& browser = *found;
  browser.memory_bytes = saturating_add(browser.memory_bytes, process.rss_bytes);
  browser.cpu_percent += process.cpu_percent;
  browser.process_count = saturating_add(browser.process_count, uint32_t{1});
  // Processes without an elapsed time leave the oldest age unchanged, and value_or(0) lets the
  // first known age set it.
  if (process.elapsed_seconds) {
    browser.oldest_process_seconds =
        std::max(browser.oldest_process_seconds.value_or(0), *process.elapsed_seconds);
  }
  if (renderer) {
    browser.renderer_count = saturating_add(browser.renderer_count, uint32_t{1});
    browser.renderer_memory_bytes =
        saturating_add(browser.renderer_memory_bytes, process.rss_bytes);
    // A process counts toward the renderer figures only when the caller marks it as a renderer.
    browser.largest_renderer_bytes = std::max(browser.largest_renderer_bytes, process.rss_bytes);
  }
}

void sort_browsers(std::vector<BrowserSnapshot>& browsers) {
  // Ties in memory keep their order of first appearance.
  std::stable_sort(browsers.begin(), browsers.end(),
                   [](const auto& a, const auto& b) { return a.memory_bytes > b.memory_bytes; });
}

BrowserHealthSnapshot collect_browser_health(const std::vector<ProcessInfo>& processes) {
  BrowserHealthSnapshot health;  // browsers in order of first appearance until sorted
  for (const auto& process : processes) {
    auto name = browser_name(process.command);
    if (!name) continue;
    add_browser_process(health.browsers, *name, process,
                        is_renderer(to_lower_ascii(process.command)));
  }
  sort_browsers(health.browsers);
  return health;
}

RendererHealthSnapshot summarize_renderer_health(const BrowserHealthSnapshot& health) {
  RendererHealthSnapshot renderers;
  const BrowserSnapshot* busiest = nullptr;
  for (const auto& browser : health.browsers) {
    // Totals saturate instead of wrapping around.
    renderers.total_renderer_count =
        saturating_add(renderers.total_renderer_count, browser.renderer_count);
    renderers.total_renderer_memory_bytes =
        saturating_add(renderers.total_renderer_memory_bytes, browser.renderer_memory_bytes);
    // Most renderers, then most memory; a full tie goes to the later browser in the list.
    if (busiest == nullptr || browser.renderer_count > busiest->renderer_count ||
        (browser.renderer_count == busiest->renderer_count &&
         browser.memory_bytes >= busiest->memory_bytes)) {
      busiest = &browser;
    }
  }
  // With no browsers the busiest fields keep their defaults.
  if (busiest != nullptr) {
    renderers.busiest_browser = busiest->name;
    renderers.busiest_browser_label = busiest->name;
    renderers.busiest_renderer_count = busiest->renderer_count;
    renderers.busiest_largest_renderer_bytes = busiest->largest_renderer_bytes;
  }
  return renderers;
}

std::optional<WindowServerSnapshot> find_window_server(const std::vector<ProcessInfo>& processes) {
  // Only the first matching process is reported, even if several commands name WindowServer.
  for (const auto& process : processes) {
    if (names_window_server(to_lower_ascii(process.command))) {
      return WindowServerSnapshot{process.elapsed_seconds, process.rss_bytes, process.cpu_percent};
    }
  }
  return std::nullopt;
}

}  // namespace orvane
