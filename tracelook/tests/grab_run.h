// Runs the grab example (its path in TRACELOOK_GRAB) with a registry, data
// and runtime folder below root, so that the library writes its log to
// root/data/Dededaz_O/Grabber/Logs0.txt.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tracelook {

inline std::filesystem::path GrabLogFolder(const std::filesystem::path& root) {
  return root / "data" / "Dededaz_O" / "Grabber";
}

// The registry file is root's own unless one is given.
inline int RunGrab(const std::filesystem::path& root, const std::string& registry = {}) {
  std::string command = "env -u VORN_DEVICE_HOST VORN_REGISTRY_FILE=" +
                        (registry.empty() ? (root / "registry.dat").string() : registry) +
                        " VORN_RUNTIME_DIR=" + (root / "run").string() + " VORN_DATA_DIR=" + (root / "data").string() +
                        " " + std::getenv("TRACELOOK_GRAB") + " -n 3 -o " + (root / "last.png").string() + " > /dev/null";
  return std::system(command.c_str());
}

}  // namespace tracelook
