/*
 * Holds the process-wide platform layout, which starts as the build target's and can be replaced
 * through set_layout, for instance with what layout_from_environment reads from ORVANE_PLATFORM.
 */
#include <atomic>
#include <cstdlib>

#include "platform/platform.h"

namespace orvane::platform {
namespace {

constexpr Layout kBuildLayout =
#if defined(__APPLE__)
    Layout::kMacos;
#else
    Layout::kLinux;
#endif

std::atomic<Layout> current_layout{kBuildLayout};

}  // namespace

Result<Layout> layout_from_environment() {
  const char* value = std::getenv("ORVANE_PLATFORM");
  // An unset or empty variable keeps the build's layout; any value other than the two names is a
  // failure.
  if (value == nullptr || value[0] == '\0') return kBuildLayout;
  const std::string_view name(value);
  if (name == "macos") return Layout::kMacos;
  if (name == "linux") return Layout::kLinux;
  return Failure{"ORVANE_PLATFORM must be \"macos\" or \"linux\"."};
}

Layout layout() {
  // Relaxed ordering, as only this one value is read and written here.
  return current_layout.load(std::memory_order_relaxed);
}

void set_layout(Layout layout) {
  current_layout.store(layout, std::memory_order_relaxed);
}

std::string_view layout_name(Layout layout) {
  return layout == Layout::kMacos ? "macos" : "linux";
}

}  // namespace orvane::platform
