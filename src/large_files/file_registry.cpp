#include "large_files/file_registry.h"

namespace orvane {

FileRegistry& files() {
  static FileRegistry registry;  // lives until the process ends
  return registry;
}

}  // namespace orvane
