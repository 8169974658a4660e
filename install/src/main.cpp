// vorn_install [--root DIR] [--force] [--remove]: installs the built system
// (or removes the installation) and prints what it changed. Exit code 0 done,
// 1 something was left as another hand set it, 2 a write failed or bad usage.
#include <cstdio>
#include <cstring>

#include "installation.h"

int main(int argc, char** argv) {
  vorn::installation::Options options;
  bool remove = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--force")) {
      options.force = true;
    } else if (!std::strcmp(argv[i], "--remove")) {
      remove = true;
    } else if (!std::strcmp(argv[i], "--root") && i + 1 < argc) {
      options.root = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--root DIR] [--force] [--remove]\n", argv[0]);
      return 2;
    }
  }
  vorn::installation::Report report =
      remove ? vorn::installation::Remove(options) : vorn::installation::Install(options);
  for (const std::string& line : report.lines) std::printf("install: %s\n", line.c_str());
  return report.failed ? 2 : report.refused ? 1 : 0;
}
