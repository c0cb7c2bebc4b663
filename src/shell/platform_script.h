#pragma once

// The facts about this desktop that the page reads once when it starts: the person's given name,
// the layout's words and a notice about this start. They reach the page as data inside a fixed
// script.

#include <optional>
#include <string>
#include <string_view>

#include "platform/words.h"

namespace orvane {

// The JSON object {"givenName":..., "words":{"computer":..., "system":..., "fileManager":...,
// "settings":...}}, every text escaped (non-ASCII as \u escapes); givenName is "" when unknown.
// A `start_notice` (something the user should hear once about this start, such as how the last
// one ended) is added as "startNotice" when there is one.
std::string platform_facts_json(const std::optional<std::string>& given_name,
                                const platform::Words& words, std::string_view start_notice = {});

// Defines a frozen, read-only window.orvanePlatform holding `facts_json` before the page's own
// script runs.
std::string platform_script(const std::string& facts_json);

// Defines window[Symbol.for("orvane.restoredView")], the view state the last window's page handed
// over, before the page's own script runs. `state_json` is any JSON text; it is re-encoded here
// (ASCII only) so it reaches the page as data.
std::string restored_view_script(const std::string& state_json);

// The script that gives the page the newest report the app measured, as the JSON text
// window[Symbol.for("orvane.lastReport")] ("null" when `report_json` is not JSON).
std::string last_report_script(const std::string& report_json);

}  // namespace orvane
