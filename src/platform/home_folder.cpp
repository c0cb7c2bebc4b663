/*
 * HOME when it holds an absolute path; unset or relative values give nothing.
 */
#include <cstdlib>

#include "platform/platform.h"

namespace orvane::platform {

std::optional<std::string> home_folder() {
  const char* value = std::getenv("HOME");
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

}  // namespace orvane::platform
