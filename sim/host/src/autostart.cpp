// Linked into programs and tests that run on the simulated boards: installs
// the device host before main, so the first enumeration or CreateFile starts it.
#include "sim/host/device_host.h"

namespace {
const bool installed = (sim::host::InstallDeviceHost(), true);
}
