#pragma once

// Helpers shared by the unit tests: fixture files, scratch folders and fixture tool folders.

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace orvane::testing {

// The text of tests/fixtures/{relative}.
std::string read_fixture(std::string_view relative);

// A fresh private folder (mkdtemp), removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }
  // Writes `content` to {path}/{name}; `executable` sets mode 0755.
  void write(std::string_view name, std::string_view content, bool executable = false) const;

 private:
  std::string path_;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);  // null value unsets
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_value_ = false;
  std::string old_value_;
};

// Sets the process's layout (and, for the linux layout, the file manager's name) for the life of
// the object, then puts back the macOS layout, which every unit test starts with: the sentences
// the tests pin are the macOS layout's unless a test chooses the linux layout.
class ScopedLayout {
 public:
  explicit ScopedLayout(platform::Layout layout, std::string file_manager = "Files");
  ~ScopedLayout();
  ScopedLayout(const ScopedLayout&) = delete;
  ScopedLayout& operator=(const ScopedLayout&) = delete;
};

// A folder of fixture tools named like the macOS sampling tools: each prints a recorded macOS
// output from tests/fixtures/macos/ and leaves a mark that it ran. The scripts name their own
// helpers by full path, so PATH can point nowhere and no real tool answers in their place.
class RecordedMacTools {
 public:
  RecordedMacTools() { install(); }
  // (Re)writes all six tools with their recorded outputs.
  void install();
  // Replaces one tool with a script body (sh).
  void replace(const std::string& name, const std::string& body);
  void remove(const std::string& name);
  bool ran(const std::string& name) const;
  const std::string& path() const { return folder_.path(); }

 private:
  ScratchFolder folder_;
};

// Runs `program` with standard output opened on `output_path` for writing, or closed when the
// path is empty, and standard input from `input_path`. Standard error is captured.
struct RedirectedRun {
  int exit_status = -1;  // -1 when a signal ended it
  std::string standard_error;
};
RedirectedRun run_with_output_to(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& output_path,
                                 const std::string& input_path = "/dev/null");

}  // namespace orvane::testing
