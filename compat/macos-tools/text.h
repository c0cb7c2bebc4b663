#pragma once

// Small text helpers shared by the tools: formatting into a buffer, field splitting, numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compat {

// printf into the end of `out`.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes all of `text` to standard output; false when the output is gone.
bool write_stdout(std::string_view text);

// Prints "{tool}: {message}" and a line feed on standard error.
void complain(std::string_view tool, std::string_view message);

// Splits at runs of white space; no empty fields.
std::vector<std::string_view> split_fields(std::string_view text);

// Splits at `separator`; keeps empty pieces.
std::vector<std::string_view> split(std::string_view text, char separator);

// Whole text as an unsigned decimal; nothing on any other character or on overflow.
std::optional<uint64_t> parse_u64(std::string_view text);

// The last path component.
std::string_view base_name(std::string_view path);

// Text that is safe as one output field: invalid UTF-8 and control characters become '?', so a
// strange file or process name can never make a reader reject the whole output.
std::string printable(std::string_view text);

// Bytes the way macOS top prints sizes: a whole number and one unit letter (B, K, M, G, T); the
// unit steps up once the number would exceed 9999.
std::string top_size(uint64_t bytes);

// a - b, or 0 when b is larger (counters may be reset or sampled out of order).
inline uint64_t minus(uint64_t a, uint64_t b) {
  return a > b ? a - b : 0;
}

}  // namespace compat
