// A network of the test's own for the simulated GigE Vision camera, made by
// the installation's script (scripts/gige-network.sh) under names no other
// test uses: the namespace kNamespace with the camera's interface, and the
// host's adapter kHostInterface of this machine. A simulation file naming it
// makes the device host serve the camera there. Without the right to make
// interfaces, ok() is false and why() says so.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace simnet {

inline constexpr const char* kNamespace = "vornsimtest";
inline constexpr const char* kHostInterface = "vst0";
inline constexpr const char* kCameraInterface = "vst1";
inline constexpr const char* kHostAddress = "169.254.209.1";
inline constexpr const char* kCameraAddress = "169.254.209.20";
inline constexpr const char* kSerial = "VORNSIMT1";

class Network {
 public:
  Network() {
    remove();  // a run that was stopped left it
    ok_ = run("make " + std::string(kNamespace) + " " + kHostInterface + " " + kCameraInterface + " " + kHostAddress +
              " " + kCameraAddress) == 0;
  }
  ~Network() { remove(); }
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;
  bool ok() const { return ok_; }
  static const char* why() { return "no right to make a network namespace and a veth pair here"; }

  // A simulation file with only the camera on this network, named by VORN_SIM_FILE.
  static void UseSimulationFile(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "[gige]\ninterface = " << kCameraInterface << "\nnamespace = " << kNamespace
                        << "\nserial = " << kSerial << "\n";
    setenv("VORN_SIM_FILE", path.c_str(), 1);
  }
  // The camera interface's IPv4 address inside its namespace.
  static std::string CameraAddress() {
    const std::string command = std::string("ip -4 -o -n ") + kNamespace + " addr show dev " + kCameraInterface +
                                " | awk '{print $4}' | cut -d/ -f1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char line[64] = {};
      if (fgets(line, sizeof line, p)) out = line;
      pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

 private:
  static int run(const std::string& arguments) {
    const char* source = std::getenv("VORN_SOURCE_DIR");
    const std::string command =
        "bash " + std::string(source ? source : ".") + "/scripts/gige-network.sh " + arguments + " 2>/dev/null";
    return std::system(command.c_str());
  }
  void remove() { run("remove " + std::string(kNamespace) + " " + kHostInterface); }
  bool ok_ = false;
};

}  // namespace simnet
