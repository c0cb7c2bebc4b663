// Prints the path Orvane gives for the running program, after doing to its own file what its
// first argument says: "keep", "remove" (unlink it) or "replace" (rename the file named by the
// second argument over it, as a package upgrade does). Its own path comes in argv[0].

#include <cstdio>
#include <string_view>

#include "platform/user_folders.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string_view action = argv[1];
  if (action == "remove" && std::remove(argv[0]) != 0) return 3;
  if (action == "replace" && (argc < 3 || std::rename(argv[2], argv[0]) != 0)) return 3;
  std::printf("%s\n", orvane::platform::own_program_path().c_str());
  return 0;
}
