#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Whether Debian's package manager has a package installed, for the installers in Downloads.
namespace orvane::platform {

// The package an installer file "NAME_VERSION_ARCH.deb" holds: the part before the first '_'
// (the whole stem when there is none), when it is a valid package name (lower-case letters,
// digits, "+-.", starting with a letter or digit, at least two and at most 128 characters).
std::optional<std::string> deb_package_name(std::string_view file_name);

// The packages of `names` (valid package names) that `dpkg_query` reports as installed. Empty
// when there is no query program or it cannot run: then nothing counts as installed.
std::set<std::string> installed_packages(const std::vector<std::string>& names,
                                         const std::string& dpkg_query);

// The installed packages in the query's output, lines "NAME<TAB>STATUS" where a status whose
// second letter is 'i' means installed.
std::set<std::string> parse_package_states(std::string_view output);

}  // namespace orvane::platform
