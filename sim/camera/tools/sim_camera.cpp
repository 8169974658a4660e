// sim_camera TYPEFILE [--link PATH] [--log FILE] [--baud RATE] [--echo]
//            [--silent] [--garbage] [--split N] [--busy] [--model TEXT]
//            [--serial TEXT]
// --model and --serial give the camera another model text and serial number
// of its family (one type file serves every model of a family).
// Serves a simulated camera on a pty until stdin closes or SIGTERM; prints the
// slave path on the first line of stdout.
#include <sim/command_camera.h>
#include <sim/pty_line.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sim_camera TYPEFILE [--link PATH] [--log FILE] [--baud RATE] "
                         "[--echo] [--silent] [--garbage] [--split N] [--busy] [--model TEXT] [--serial TEXT]\n");
    return 2;
  }
  std::string error;
  auto type = sim::CameraType::Load(argv[1], &error);
  if (!type) {
    std::fprintf(stderr, "sim_camera: %s\n", error.c_str());
    return 2;
  }
  std::string link, log;
  sim::CommandCamera::Switches switches;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--link" && more) link = argv[++i];
    else if (a == "--log" && more) log = argv[++i];
    else if (a == "--baud" && more) type->baud = static_cast<uint32_t>(std::atoi(argv[++i]));
    else if (a == "--split" && more) switches.split = static_cast<size_t>(std::atoi(argv[++i]));
    else if (a == "--model" && more) type->type = argv[++i];
    else if (a == "--serial" && more) type->serial = argv[++i];
    else if (a == "--busy") switches.busy = true;
    else if (a == "--echo") type->echo = true;
    else if (a == "--silent") switches.silent = true;
    else if (a == "--garbage") switches.garbage = true;
    else {
      std::fprintf(stderr, "sim_camera: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  sim::CommandCamera camera(*type);
  camera.SetSwitches(switches);
  if (!log.empty()) camera.SetLogFile(log);
  sim::PtyLine line(camera);
  if (!link.empty()) {
    unlink(link.c_str());
    if (symlink(line.SlavePath().c_str(), link.c_str()) != 0) {
      std::perror("sim_camera: symlink");
      return 1;
    }
  }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::printf("%s\n", line.SlavePath().c_str());
  std::fflush(stdout);
  char c;
  while (!g_stop) {
    ssize_t n = read(0, &c, 1);  // stdin closing ends the camera
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  if (!link.empty()) unlink(link.c_str());
  return 0;
}
