#include "large_files/file_registry.h"

namespace orvane {

FileRegistry& file_registry() {
  static FileRegistry registry;  // lives until the process ends
  return registry;
}

}  // namespace orvane
