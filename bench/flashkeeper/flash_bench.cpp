// Flash programming throughput of the updater on the simulated boards, per
// flash method: KB of firmware file per second from startUpdate to the end of
// the read-back, with the board waits of the methods at scale 0 (what is left
// is the register path: the library, the drivers and the boards). The
// reference is the plain 32-bit register write through the same path
// (`ratio` = method KB/s over register-write KB/s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include "flash_env.h"
#include "flashkeeper_app.h"

namespace {

constexpr size_t kImage = 1u << 20;

// Camera Link methods 0 to 3, then the CoaXPress user image, the mailbox
// and the 10-GigE Vision user image.
const std::vector<flashtest::BoardLine> kBoards = {
    {"cl", "firmware_version = 0x00050A00\nserial = none"},
    {"cl", "firmware_version = 0x0005128C\nserial = none"},
    {"cl", "firmware_version = 0x00041000\nserial = none"},
    {"cl", "firmware_version = 0x000A0100\nserial = none"},
    {"cxp", "model = 0x02\nlinks = 1"},
    {"cxp", "model = 0x03\nfirmware_type = 0\nlinks = 1"},
    {"nlg", "masters = 1\ndescription = Tarsel GigEVision Frame Grabber"},
};
const char* const kNames[] = {"cl_method0", "cl_method1", "cl_method2", "cl_method3",
                              "cxp_user_image", "cxp_mailbox", "gige_user_image"};

struct Rig {
  std::string file;
  double registerKBps = 0;
  flashkeeper::FlashkeeperApp* app = nullptr;
  Rig() {
    static int argc = 1;
    static char name[] = "bench_flashkeeper";
    static char* argv[] = {name, nullptr};
    app = new flashkeeper::FlashkeeperApp(argc, argv);
    flashtest::StartBoards(kBoards);
    std::vector<uint8_t> image(kImage);
    std::mt19937 gen(7);
    for (auto& b : image) b = static_cast<uint8_t>(gen());
    file = flashtest::CaseDir() + "/bench.trfw";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    // The reference: plain register writes on the first board.
    flashkeeper::BoardAccess& access = flashkeeper::FlashkeeperApp::access();
    access.open(0);
    // The best of three rounds, the first one warming the path up.
    constexpr int kWrites = 100000;
    for (int round = 0; round < 3; ++round) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kWrites; ++i) VornWriteRegisterByBar(access.handle(), 1, 0x100, static_cast<unsigned>(i));
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      registerKBps = std::max(registerKBps, kWrites * 4.0 / 1024 / s);
    }
    access.close();
  }
};
Rig& TheRig() {
  static Rig rig;
  return rig;
}

void BM_Program(benchmark::State& state) {
  Rig& rig = TheRig();
  const unsigned index = static_cast<unsigned>(state.range(0));
  double kbps = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const flashtest::Outcome o = flashtest::RunUpdate(index, QString::fromStdString(rig.file));
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!o.succeeded()) state.SkipWithError("update failed");
    kbps = kImage / 1024.0 / s;
    flashkeeper::FlashkeeperApp::access().close();
  }
  state.SetLabel(kNames[index]);
  state.counters["KBps"] = kbps;
  state.counters["register_KBps"] = rig.registerKBps;
  state.counters["ratio"] = kbps / rig.registerKBps;
}
BENCHMARK(BM_Program)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The board waits off, no window system, and a registry and runtime
  // folder of the run's own.
  setenv("VORN_FLASH_TIME_SCALE", "0", 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("VORN_DEVICE_HOST", "none", 0);
  const std::string root = "/tmp/bench_flashkeeper-" + std::to_string(getpid());
  setenv("VORN_REGISTRY_FILE", (root + "/registry.dat").c_str(), 0);
  setenv("VORN_RUNTIME_DIR", (root + "/run").c_str(), 0);
  setenv("VORN_DATA_DIR", (root + "/data").c_str(), 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
