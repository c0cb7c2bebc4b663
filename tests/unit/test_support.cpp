#include "test_support.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvane::testing {

std::string read_fixture(std::string_view relative) {
  const std::string path = std::string(ORVANE_FIXTURES_DIR) + "/" + std::string(relative);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ScratchFolder::ScratchFolder() {
  std::string pattern = std::filesystem::temp_directory_path() / "orvane-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(std::string_view name, std::string_view content, bool executable) const {
  const std::string file = path_ + "/" + std::string(name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  ::chmod(file.c_str(), executable ? 0755 : 0644);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = ::getenv(name)) {
    had_value_ = true;
    old_value_ = old;
  }
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_value_) {
    ::setenv(name_.c_str(), old_value_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

void RecordedMacTools::install() {
  const std::string fixtures = std::string(ORVANE_FIXTURES_DIR) + "/macos/";
  replace("top", "/bin/cat '" + fixtures + "top.txt'\n");
  replace("sysctl", "if [ \"$1\" = -n ]; then /bin/cat '" + fixtures +
                        "sysctl_memsize.txt'; else /bin/cat '" + fixtures +
                        "sysctl_swapusage.txt'; fi\n");
  replace("vm_stat", "/bin/cat '" + fixtures + "vm_stat.txt'\n");
  replace("df", "/bin/cat '" + fixtures + "df.txt'\n");
  replace("iostat", "/bin/cat '" + fixtures + "iostat.txt'\n");
  replace("ps", "/bin/cat '" + fixtures + "ps.txt'\n");
}

void RecordedMacTools::replace(const std::string& name, const std::string& body) {
  ::unlink((path() + "/ran-" + name).c_str());
  folder_.write(name, "#!/bin/sh\n/usr/bin/touch '" + path() + "/ran-" + name + "'\n" + body, true);
}

void RecordedMacTools::remove(const std::string& name) {
  ::unlink((path() + "/" + name).c_str());
}

bool RecordedMacTools::ran(const std::string& name) const {
  return std::filesystem::exists(path() + "/ran-" + name);
}

}  // namespace orvane::testing
