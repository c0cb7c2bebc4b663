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

std::string restored_view_script(const std::string& state_json) {
  auto state = nlohmann::json::parse(state_json, nullptr, false);
  if (state.is_discarded()) state = nullptr;
  return "Object.defineProperty(window, Symbol.for(\"orvane.restoredView\"), {\n"
         "  value: Object.freeze(" +
         state.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) +
         "),\n"
         "});\n";
}

}  // namespace orvane
