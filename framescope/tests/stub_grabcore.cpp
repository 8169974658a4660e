// A board library with two exports only, for the binding's tests: the board
// count names the library, and VornGetCentralLine is missing.
#include <Grabcore.h>

extern "C" __attribute__((visibility("default"))) int VornGetBoardCount(int, unsigned* count) {
  *count = 77;
  return 1;
}

extern "C" __attribute__((visibility("default"))) void VornGetLastError(VORN_LAST_ERROR* error, int) {
  if (error) *error = VORN_LAST_ERROR{5, 6, 7};
}
