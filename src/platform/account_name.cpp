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

namespace {

// The passwd entry of this process's account, with the buffer its strings live in.
struct OwnEntry {
  std::vector<char> buffer;
  passwd entry{};
  passwd* found = nullptr;
};

void read_own_entry(OwnEntry& own) {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  own.buffer.resize(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  // Entries from a directory service can be longer than the suggested size.
  while (getpwuid_r(getuid(), &own.entry, own.buffer.data(), own.buffer.size(), &own.found) ==
             ERANGE &&
         own.buffer.size() < (1u << 20)) {
    own.buffer.resize(own.buffer.size() * 2);
  }
}

}  // namespace

std::optional<std::string> given_name() {
  OwnEntry own;
  read_own_entry(own);
  if (own.found == nullptr || own.found->pw_gecos == nullptr) return std::nullopt;
  return given_name_from_comment(own.found->pw_gecos);
}

std::string account_name() {
  OwnEntry own;
  read_own_entry(own);
  if (own.found == nullptr || own.found->pw_name == nullptr || *own.found->pw_name == '\0')
    return std::to_string(getuid());
  std::string name = own.found->pw_name;
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

}  // namespace orvane::platform
