// Grabs frames from a frame-grabber board through the public interface:
// counts the boards, opens the one asked for (the first by default), loads a board configuration
// file when one is given, grabs N frames with a frame callback, prints the
// frames received and lost and the measured frame rate, and saves the last
// frame.
//
//   grab [-b board] [-n frames] [-c board.trcf] [-o last.png]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "Grabcore.h"

namespace {

struct Grab {
  VORN_BOARD_HANDLE board = nullptr;
  std::atomic<int> frames{0};
  std::atomic<int> lost{0};
  std::atomic<int> lastBuffer{-1};
  std::atomic<bool> stopped{false};
  std::mutex mutex;
  std::chrono::steady_clock::time_point first, last;
};

void OnFrame(void* context) {
  auto* g = static_cast<Grab*>(context);
  int index = -1;
  // The buffer in delivery is known on the callback's own thread only.
  if (VornGetInfo(g->board, 0x10000077u, &index)) g->lastBuffer = index;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard l(g->mutex);
  if (g->frames++ == 0) g->first = now;
  g->last = now;
}
void OnLost(void* context) { ++static_cast<Grab*>(context)->lost; }
void OnStopped(void* context) { static_cast<Grab*>(context)->stopped = true; }

int Fail(const char* what) {
  VORN_LAST_ERROR e{};
  VornGetLastError(&e, 0);
  std::fprintf(stderr, "grab: %s failed (status %d)\n", what, e.status);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 10;
  unsigned index = 0;
  std::string config, output = "last.png";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "-n")) count = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "-b")) index = static_cast<unsigned>(std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "-c")) config = argv[i + 1];
    else if (!std::strcmp(argv[i], "-o")) output = argv[i + 1];
  }
  unsigned boards = 0;
  if (!VornGetBoardCount(2, &boards)) return Fail("VornGetBoardCount");
  std::printf("boards: %u\n", boards);
  if (index >= boards) {
    std::printf("no board %u to open\n", index);
    return 1;
  }
  char name[128];
  unsigned size = sizeof(name);
  if (VornGetBoardName(2, index, name, &size)) std::printf("opening board %u: %s\n", index, name);
  Grab g;
  g.board = VornOpen(2, index);
  if (g.board == VORN_INVALID_HANDLE) return Fail("VornOpen");
  if (!config.empty() && !VornLoadConfigurationFromFile(g.board, config.c_str()))
    return Fail("VornLoadConfigurationFromFile");
  VornRegisterCallback(g.board, 1, OnFrame, &g);
  VornRegisterCallback(g.board, 3, OnLost, &g);
  VornRegisterCallback(g.board, 2, OnStopped, &g);
  // Four buffers; each is released after its callback, except the last one
  // of a counted grab, which stays for saving.
  VornSetInfo(g.board, VRN_FRAME_BUFFER_COUNT, 4);
  VornSetInfo(g.board, 0x1000000Eu, 0);  // VornStartGrab returns after the grab
  const auto start = std::chrono::steady_clock::now();
  if (!VornStartGrab(g.board, count)) return Fail("VornStartGrab");
  for (int i = 0; i < 1000 && !g.stopped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double measured = 0;
  {
    std::lock_guard l(g.mutex);
    const double span = std::chrono::duration<double>(g.last - g.first).count();
    if (g.frames > 1 && span > 0) measured = (g.frames - 1) / span;
  }
  double boardRate = 0;
  VornGetFrameRate(g.board, &boardRate);
  std::printf("frames received: %d\nframes lost: %d\nmeasured frame rate: %.1f fps (board: %.1f fps, %.3f s)\n",
              g.frames.load(), g.lost.load(), measured, boardRate, seconds);
  if (g.lastBuffer >= 0) {
    if (VornSaveBuffer(g.board, g.lastBuffer, output.c_str(), 0)) std::printf("saved last frame to %s\n", output.c_str());
    else Fail("VornSaveBuffer");
  }
  VornClose(g.board);
  return g.frames == count ? 0 : 1;
}
