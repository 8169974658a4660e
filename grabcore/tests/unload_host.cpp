// A program of its own against libGrabcore.so: opens the first board whose
// name starts with the given text, grabs until a few frames have arrived and
// leaves the board grabbing when it ends. Built twice: linked to the library,
// and loading it at run time as the viewer's and the configuration program's
// loaders do.
//   unload_host board-name-prefix [close] [dlclose]
// close: closes the board before the end; dlclose (loaded build only):
// unloads the library before the end. Any crash or abort at exit is the
// failure; the exit code is 0 otherwise.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Grabcore.h"
#include "GrabcoreParams.h"

namespace {

struct Api {
  decltype(&VornGetBoardCount) count;
  decltype(&VornGetBoardName) name;
  decltype(&VornOpen) open;
  decltype(&VornClose) close;
  decltype(&VornSetInfo) setInfo;
  decltype(&VornRegisterCallback) registerCallback;
  decltype(&VornStartGrab) startGrab;
};

#ifdef UNLOAD_HOST_LOADED
template <class F>
bool Bind(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
  if (!f) std::fprintf(stderr, "missing %s\n", name);
  return f != nullptr;
}
#endif

void OnFrame(void* context) {
  auto* frames = static_cast<std::atomic<int>*>(context);
  frames->fetch_add(1);
}

int Fail(const char* what) {
  std::fprintf(stderr, "unload_host: %s\n", what);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool close = false, unload = false;
  if (argc < 2) return Fail("no board name");
  const char* prefix = argv[1];
  for (int i = 2; i < argc; ++i) {
    close |= std::strcmp(argv[i], "close") == 0;
    unload |= std::strcmp(argv[i], "dlclose") == 0;
  }
  Api api{};
  void* library = nullptr;
#ifdef UNLOAD_HOST_LOADED
  library = dlopen(GRABCORE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) return Fail(dlerror());
  if (!Bind(library, "VornGetBoardCount", api.count) || !Bind(library, "VornGetBoardName", api.name) ||
      !Bind(library, "VornOpen", api.open) ||
      !Bind(library, "VornClose", api.close) || !Bind(library, "VornSetInfo", api.setInfo) ||
      !Bind(library, "VornRegisterCallback", api.registerCallback) ||
      !Bind(library, "VornStartGrab", api.startGrab))
    return 2;
#else
  api = {VornGetBoardCount, VornGetBoardName, VornOpen, VornClose, VornSetInfo, VornRegisterCallback, VornStartGrab};
#endif
  unsigned count = 0;
  if (!api.count(VORN_BOARD_TYPE_OPENABLE, &count)) return Fail("no board");
  unsigned index = 0;
  for (char name[256]; index < count; ++index) {
    unsigned size = sizeof name;
    if (api.name(VORN_BOARD_TYPE_OPENABLE, index, name, &size) && std::strncmp(name, prefix, std::strlen(prefix)) == 0)
      break;
  }
  if (index == count) return Fail("no such board");
  VORN_BOARD_HANDLE h = api.open(VORN_BOARD_TYPE_OPENABLE, index);
  if (h == VORN_INVALID_HANDLE) return Fail("open failed");
  static std::atomic<int> frames{0};
  const struct {
    unsigned id;
    int value;
  } settings[] = {{VRN_IMAGE_TYPE, 0},   {VRN_DATA_FORMAT, 8},         {VRN_IMAGE_WIDTH, 256},
                  {VRN_IMAGE_HEIGHT, 64}, {VRN_SCAN_TYPE, 1},           {VRN_FRAME_BUFFER_COUNT, 4},
                  {0x1000000Eu, 1}};
  for (const auto& s : settings)
    if (!api.setInfo(h, s.id, s.value)) return Fail("setting refused");
  api.registerCallback(h, VORN_EVENT_FRAME_READY, OnFrame, &frames);
  if (!api.startGrab(h, 0)) return Fail("grab did not start");
  for (int i = 0; i < 5000 && frames < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (frames < 5) return Fail("no frames");
  if (close && !api.close(h)) return Fail("close failed");
  if (unload && library && dlclose(library) != 0) return Fail(dlerror());
  return 0;
}
