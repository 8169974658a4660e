// Entry of the device host library: the user-mode layer calls it after
// loading the library, and the host starts from the simulation file on the
// first enumeration or CreateFile.
#include "sim/host/device_host.h"

extern "C" __attribute__((visibility("default"))) void VornDeviceHostInstall() {
  sim::host::InstallDeviceHost();
}
