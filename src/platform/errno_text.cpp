#include "platform/errno_text.h"

#include <cerrno>
#include <system_error>

namespace orvane {

std::string errno_sentence(int error) {
  switch (error) {
    case ENOSPC:
      return "the disk is full";
    case EDQUOT:
      return "the disk is full for this user (the quota is used up)";
    default:
      // Unlike strerror, safe on any thread.
      return std::error_code(error, std::generic_category()).message();
  }
}

}  // namespace orvane
