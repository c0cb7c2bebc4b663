/*
 * Builds, parses, writes and deletes freedesktop Trash records. Percent-encoding and the local
 * date feed trash_info_text, and create_trash_info writes that text into a new file under an
 * already open info folder. parse_trash_info reverses the encoding, reading lines through
 * key_file_lines and split_key_value. Both file operations work relative to the folder descriptor,
 * so the caller opens the folder first and passes only the item's name, to which record_name adds
 * the suffix.
 */
#include "platform/trash_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_text.h"
#include "platform/key_file.h"
#include "util/text.h"

namespace orvane::platform {
namespace {

// Every other byte is escaped, including each byte of a multibyte UTF-8 character.
bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

// Any character other than a hex digit gives -1, and percent_decode then refuses the whole text.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string record_name(std::string_view name) {
  std::string file(name);
  file += kTrashInfoSuffix;
  return file;
}

}  // namespace

// Each escaped byte is split into its high and low nibbles: a space (0x20) becomes "%20" and the
// byte 0xC3 becomes "%C3".
std::string percent_encode_path(std::string_view path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(path.size());
  for (const char c : path) {
    // Unsigned, so a byte above 0x7F shifts to an index from 8 to 15 instead of a negative one.
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // The two digits must sit at i+1 and i+2, both inside the text, so a trailing "%" or "%4"
    // gives nothing.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%2F" gives 2*16+15 = 47, which is '/'.
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // "%00" is refused, so the decoded path holds no NUL and can be passed on as a C string.
  if (decoded.find('\0') != std::string::npos) return std::nullopt;
  return decoded;
}

std::string deletion_date(std::time_t when) {
  std::tm local{};
  // When local time cannot be worked out, the epoch is written, so DeletionDate still has the
  // expected form.
  if (::localtime_r(&when, &local) == nullptr) return "1970-01-01T00:00:00";
  char text[32];
  // strftime returns 0 when the text does not fit in the buffer, which leaves the date empty.
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(text, length);
}

// "/home/u/a b" gives the line "Path=/home/u/a%20b".
std::string trash_info_text(std::string_view original_path, std::time_t when) {
  return "[Trash Info]\nPath=" + percent_encode_path(original_path) +
         "\nDeletionDate=" + deletion_date(when) + "\n";
}

// in_group is true only inside the first group; seen_group says that some group header has
// appeared.
std::optional<TrashInfo> parse_trash_info(std::string_view text) {
  bool in_group = false, seen_group = false;
  std::optional<std::string> path;
  TrashInfo info;
  for (const std::string_view line : key_file_lines(text)) {
    if (line.starts_with('[')) {
      // The record's own group must come first; later groups are ignored.
      if (!seen_group && line != "[Trash Info]") return std::nullopt;
      // A later header sets in_group to false for good, since seen_group is already set.
      in_group = !seen_group;
      seen_group = true;
      continue;
    }
    // A key line before any group header makes the record malformed.
    if (!seen_group) return std::nullopt;
    if (!in_group) continue;
    const auto pair = split_key_value(line);
    // Any line in the first group that split_key_value cannot split rejects the whole record.
    if (!pair) return std::nullopt;
    // The first Path wins and later ones are skipped; a later DeletionDate counts only while the
    // held one is still empty.
    if (pair->key == "Path" && !path) {
      auto decoded = percent_decode(pair->value);
      // The absolute test runs after decoding, so "%2Fhome" decodes to "/home" and is accepted.
      if (!decoded || !decoded->starts_with('/')) return std::nullopt;
      path = std::move(*decoded);
    } else if (pair->key == "DeletionDate" && info.deletion_date.empty()) {
      info.deletion_date = std::string(pair->value);
    }
  }
  // DeletionDate alone is not enough: a record without Path is refused.
  if (!path) return std::nullopt;
  info.path = std::move(*path);
  return info;
}

Status create_trash_info(int info_folder, std::string_view name, std::string_view original_path,
                         std::time_t when) {
  const std::string file = record_name(name);
  // O_EXCL makes the call fail with EEXIST when the name is already taken, and O_NOFOLLOW refuses
  // a symbolic link there.
  const int fd = ::openat(info_folder, file.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return Failure{errno_sentence(errno)};
  const std::string text = trash_info_text(original_path, when);
  size_t written = 0;
  int error = 0;
  // write may take fewer bytes than asked, so it is called again from where it stopped; EINTR just
  // retries.
  while (written < text.size()) {
    const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    // A write that takes zero bytes is reported as EIO, so the loop cannot spin forever.
    if (count <= 0) {
      error = count < 0 ? errno : EIO;
      break;
    }
    written += static_cast<size_t>(count);
  }
  // The first error is the one kept: a close failure counts only when writing went well, and EINTR
  // from close is ignored.
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) {
    (void)::unlinkat(info_folder, file.c_str(), 0);  // no half record is left behind
    return Failure{errno_sentence(error)};
  }
  return Done{};
}

Status remove_trash_info(int info_folder, std::string_view name) {
  const std::string file = record_name(name);
  // ENOENT counts as done, so removing the same record twice is harmless.
  if (::unlinkat(info_folder, file.c_str(), 0) != 0 && errno != ENOENT) {
    return Failure{errno_sentence(errno)};
  }
  return Done{};
}

}  // namespace orvane::platform
