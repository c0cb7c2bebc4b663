/*
 * Reads a volume's space with statvfs and converts its block counts to bytes through
 * saturating_mul.
 */
#include "platform/volume.h"

#include <sys/statvfs.h>

#include "util/saturating.h"

namespace orvane::platform {

std::optional<VolumeSpace> volume_space(const std::string& path) {
  struct statvfs status {};
  if (statvfs(path.c_str(), &status) != 0) return std::nullopt;
  // f_frsize is the unit of the counts; f_bsize stands in when it is 0.
  const uint64_t unit = status.f_frsize != 0 ? status.f_frsize : status.f_bsize;
  return VolumeSpace{saturating_mul(uint64_t{status.f_bavail}, unit),
                     saturating_mul(uint64_t{status.f_blocks}, unit)};
}

}  // namespace orvane::platform
