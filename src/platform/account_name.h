#pragma once

#include <optional>
#include <string>
#include <string_view>

// The name the greeting uses for the person at the computer, and the account Orvane runs as.
namespace orvane::platform {

// The longest given name used, in bytes; a longer first word is taken as something other than a
// name and none is used.
inline constexpr size_t kGivenNameLimit = 64;

// The first word of the full name in a passwd comment field (the text up to the first comma):
// "Alex Morgan,,," gives "Alex". None when the field has no word, the word is longer than
// kGivenNameLimit, is not UTF-8 or holds a control character.
std::optional<std::string> given_name_from_comment(std::string_view comment);

// The given name of the account this process runs as, from its passwd entry; none when the entry
// cannot be read or names nobody.
std::optional<std::string> given_name();

// The login name of the account this process runs as, written as the process list writes a
// process's user (a space as '_'); the id in decimal when the account has no passwd entry.
std::string account_name();

}  // namespace orvane::platform
