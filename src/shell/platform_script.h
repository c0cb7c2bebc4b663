#pragma once

// The facts about this desktop that the page reads once when it starts: the person's given name
// and the layout's words. They reach the page as data inside a fixed script.

#include <optional>
#include <string>

#include "platform/words.h"

namespace orvane {

// The JSON object {"givenName":..., "words":{"computer":..., "system":..., "fileManager":...,
// "settings":...}}, every text escaped (non-ASCII as \u escapes); givenName is "" when unknown.
std::string platform_facts_json(const std::optional<std::string>& given_name,
                                const platform::Words& words);

// Defines a frozen, read-only window.orvanePlatform holding `facts_json` before the page's own
// script runs.
std::string platform_script(const std::string& facts_json);

}  // namespace orvane
