#pragma once

// Turns the process list of one sample into applications, browsers and the window server.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/system_snapshot.h"

namespace orvane {

// The browser a command belongs to, or nothing.
std::optional<std::string> browser_name(std::string_view command);

// The display name of the application a command belongs to.
std::string normalize_application_name(std::string_view command);

// At most 8 applications of `user` (every user's when none), busiest first. Browsers, this program,
// system processes and anything outside an application folder are left out, as are groups too small
// to matter next to `memory_total_bytes`.
std::vector<ApplicationSnapshot> collect_top_applications(const std::vector<ProcessInfo>& processes,
                                                          uint64_t memory_total_bytes,
                                                          std::optional<std::string_view> user);

// The same for the user the environment names (USER), as on a Mac; every user's when USER is
// unset or not UTF-8.
std::vector<ApplicationSnapshot> collect_top_applications(const std::vector<ProcessInfo>& processes,
                                                          uint64_t memory_total_bytes);

// Every browser found (any user), largest memory first.
BrowserHealthSnapshot collect_browser_health(const std::vector<ProcessInfo>& processes);

// Counts `process` into the browser `name` of `browsers` (appended when new), as a renderer too
// when `renderer`.
void add_browser_process(std::vector<BrowserSnapshot>& browsers, std::string_view name,
                         const ProcessInfo& process, bool renderer);

// Largest memory first; equal ones keep their order.
void sort_browsers(std::vector<BrowserSnapshot>& browsers);

RendererHealthSnapshot summarize_renderer_health(const BrowserHealthSnapshot& browsers);

std::optional<WindowServerSnapshot> find_window_server(const std::vector<ProcessInfo>& processes);

}  // namespace orvane
