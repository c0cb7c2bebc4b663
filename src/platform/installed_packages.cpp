/*
 * Finds which package names the system's package database reports as installed, by running the
 * given query program. Names are checked by is_package_name before they reach its command line,
 * sent in batches of kNamesPerQuery, and each batch's printed lines are parsed into a set merged
 * into the result. A batch that cannot run, exceeds the output limit or exits above 1 is skipped,
 * so its names count as not installed.
 */
#include "platform/installed_packages.h"

#include <algorithm>

#include "platform/process.h"
#include "util/text.h"

namespace orvane::platform {
namespace {

constexpr size_t kMaxPackageName = 128;
// Names asked about in one run of the query; more are asked in further runs.
constexpr size_t kNamesPerQuery = 200;

// "libc6" and "g++" pass; "a", "Foo" and "-x" fail.
bool is_package_name(std::string_view name) {
  if (name.size() < 2 || name.size() > kMaxPackageName) return false;
  const auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!alnum(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return alnum(c) || c == '+' || c == '-' || c == '.'; });
}

}  // namespace

std::optional<std::string> deb_package_name(std::string_view file_name) {
  std::string_view stem = file_name;
  // Only the last extension is dropped: "foo_1.0_amd64.deb" gives stem "foo_1.0_amd64", then name
  // "foo"; "foo.deb" gives "foo".
  if (const size_t dot = stem.rfind('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
  const std::string_view name = stem.substr(0, stem.find('_'));
  if (!is_package_name(name)) return std::nullopt;
  return std::string(name);
}

std::set<std::string> parse_package_states(std::string_view output) {
  std::set<std::string> installed;
  for (std::string_view line : split_nonempty(output, '\n')) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, tab);
    const std::string_view status = line.substr(tab + 1);
    // The second letter of the abbreviated status is the current state: "ii" counts as installed,
    // "rc" does not.
    if (is_package_name(name) && status.size() >= 2 && status[1] == 'i') {
      installed.emplace(name);
    }
  }
  return installed;
}

std::set<std::string> installed_packages(const std::vector<std::string>& names,
                                         const std::string& dpkg_query) {
  std::set<std::string> installed;
  if (dpkg_query.empty()) return installed;
  std::vector<std::string> valid;
  for (const std::string& name : names) {
    if (is_package_name(name)) valid.push_back(name);
  }
  for (size_t start = 0; start < valid.size(); start += kNamesPerQuery) {
    // Each output line is a name, a tab and the abbreviated status, the form parse_package_states
    // reads.
    std::vector<std::string> arguments{"-W", "-f=${Package}\t${db:Status-Abbrev}\n", "--"};
    const size_t end = std::min(valid.size(), start + kNamesPerQuery);
    arguments.insert(arguments.end(), valid.begin() + static_cast<ptrdiff_t>(start),
                     valid.begin() + static_cast<ptrdiff_t>(end));
    // Exit status 1 only says some names are unknown; what it printed still holds.
    const auto output = run_process(dpkg_query, arguments);
    // Output over the limit may be cut short, so it is not parsed at all.
    if (!output || output->output_over_limit) continue;
    if (output->exit_status != 0 && output->exit_status != 1) continue;
    installed.merge(parse_package_states(output->standard_output));
  }
  return installed;
}

}  // namespace orvane::platform
