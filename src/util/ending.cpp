/*
 * One process-wide atomic flag: begin_ending sets it, ending reads it, forget_ending clears it.
 */
#include "util/ending.h"

#include <atomic>

namespace orvane {
namespace {

std::atomic<bool> g_ending{false};

}  // namespace

void begin_ending() {
  g_ending = true;
}

bool ending() {
  return g_ending;
}

void forget_ending() {
  g_ending = false;
}

}  // namespace orvane
