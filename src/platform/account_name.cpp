#include "platform/account_name.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "util/text.h"
#include "util/utf8.h"

namespace orvane::platform {

std::optional<std::string> given_name_from_comment(std::string_view comment) {
  const std::string_view full_name = comment.substr(0, comment.find(','));
  const std::vector<std::string_view> words = split_whitespace(full_name);
  if (words.empty()) return std::nullopt;
  const std::string_view word = words.front();
  if (word.size() > kGivenNameLimit || describe_invalid_utf8(word)) return std::nullopt;
  // terminal_safe changes exactly the control characters, and a name holds none.
  if (terminal_safe(word) != word) return std::nullopt;
  return std::string(word);
}

std::optional<std::string> given_name() {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // Entries from a directory service can be longer than the suggested size.
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_gecos == nullptr) return std::nullopt;
  return given_name_from_comment(found->pw_gecos);
}

}  // namespace orvane::platform
