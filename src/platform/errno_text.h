#pragma once

#include <string>

namespace orvane {

// The words for an errno value in a sentence for the user: the system's own description ("No such
// file or directory"), except that a full disk or a used-up quota says so plainly, since that is
// the one cause the user can act on at once.
std::string errno_sentence(int error);

}  // namespace orvane
