#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// ASCII white space (space, tab, CR, LF, vertical tab, form feed).
constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

// Fields separated by runs of white space; leading and trailing white space yields no field.
std::vector<std::string_view> split_whitespace(std::string_view text);

// The parts between `separator`s, empty ones left out ("/a//b/" gives "a" and "b").
std::vector<std::string_view> split_nonempty(std::string_view text, char separator);

// ASCII lower case; other bytes (UTF-8 sequences included) stay as they are.
std::string to_lower_ascii(std::string_view text);

bool contains(std::string_view text, std::string_view part);

// The count and the noun that agrees with it: "1 file", "0 files", "2 files".
std::string count_of(uint64_t count, std::string_view one, std::string_view many);

}  // namespace orvane
