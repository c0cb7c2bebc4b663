#pragma once

// The page's calls as they cross the bridge: the message the page posts, and the reply it gets.
// The page is trusted less than the native side: every message is bounded before it is read.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/command_dispatcher.h"
#include "util/result.h"

namespace orvane {

inline constexpr size_t kMaxPageCallBytes = 1 << 20;

struct PageCall {
  std::string command;
  nlohmann::json arguments;  // an object when the page sent one; checked later by the dispatcher
};

// Reads {"command":NAME,"args":VALUE} as JSON text; a missing "args" is an empty object.
Result<PageCall> parse_page_call(std::string_view message);

// The reply handed to the page as data: {"ok":VALUE} or {"error":"TEXT"}.
std::string page_reply(const CommandAnswer& answer);

}  // namespace orvane
