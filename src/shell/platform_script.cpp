#include "shell/platform_script.h"

#include <nlohmann/json.hpp>

namespace orvane {

std::string platform_facts_json(const std::optional<std::string>& given_name,
                                const platform::Words& words, std::string_view start_notice) {
  nlohmann::ordered_json facts;
  facts["givenName"] = given_name.value_or("");
  facts["words"] = {{"computer", words.computer},
                    {"system", words.system},
                    {"fileManager", words.file_manager},
                    {"settings", words.settings}};
  if (!start_notice.empty()) facts["startNotice"] = start_notice;
  // ASCII only, so no line separator or invalid byte can change how the script reads; invalid
  // UTF-8 is replaced rather than thrown over.
  return facts.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string platform_script(const std::string& facts_json) {
  return "(() => {\n"
         "  \"use strict\";\n"
         "  if (Object.prototype.hasOwnProperty.call(window, \"orvanePlatform\")) return;\n"
         "  const facts = " +
         facts_json +
         ";\n"
         "  Object.freeze(facts.words);\n"
         "  Object.defineProperty(window, \"orvanePlatform\", {\n"
         "    value: Object.freeze(facts),\n"
         "    enumerable: true,\n"
         "  });\n"
         "})();\n";
}

namespace {

// A read-only global under a registered symbol, holding `json` (null when it is not JSON). JSON
// dumped with every non-ASCII character escaped is also a JavaScript literal.
std::string frozen_global(const char* symbol, const std::string& json) {
  auto value = nlohmann::json::parse(json, nullptr, false);
  if (value.is_discarded()) value = nullptr;
  return std::string("Object.defineProperty(window, Symbol.for(\"") + symbol + "\"), {\n" +
         "  value: Object.freeze(" +
         value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + "),\n" + "});\n";
}

}  // namespace

std::string restored_view_script(const std::string& state_json) {
  return frozen_global("orvane.restoredView", state_json);
}

std::string last_report_script(const std::string& report_json) {
  // As JSON text the page parses, so the report it draws is its own object to change.
  auto report = nlohmann::json::parse(report_json, nullptr, false);
  if (report.is_discarded()) report = nullptr;
  const nlohmann::json text = report.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  return "Object.defineProperty(window, Symbol.for(\"orvane.lastReport\"), {\n  value: " +
         text.dump(-1, ' ', true) + ",\n});\n";
}

}  // namespace orvane
