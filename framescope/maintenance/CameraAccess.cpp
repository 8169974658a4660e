/*
 * Forwards each camera operation to the VornC library on the device handle held in g_deviceHandle.
 * The handle is read anew at every call, so the object stores no camera of its own and follows a
 * change of the global. Library statuses go back to the caller unchanged; nothing is retried here.
 */
#include "CameraAccess.h"

#include <QThread>

#include "ViewerGlobals.h"

int CameraAccess::portWrite(uint64_t address, const void* data, uint32_t size) {
  return ZunDevPortWrite(g_deviceHandle, data, address, size);
}

int CameraAccess::portRead(uint64_t address, void* data, uint32_t size) {
  return ZunDevPortRead(g_deviceHandle, data, address, size);
}

int CameraAccess::writeUsb3Block(const void* block, uint32_t index) {
  return ZunU3VDevWriteFirmware(g_deviceHandle, block, index);
}

int CameraAccess::getInt64(const char* name, int64_t* value) { return ZunDevGetInt64(g_deviceHandle, name, value); }

int CameraAccess::deviceText(const char* name, char* text, uint32_t* size) {
  return ZunDevToString(g_deviceHandle, name, text, size);
}

namespace {
// A feature handle freed when the scope ends.
struct FeatureHandle {
  // The allocation status is kept so that callers can return it and the destructor frees only what
  // was allocated. Copying is deleted because two copies would free one feature twice.
  explicit FeatureHandle(const char* name) { status = ZunDevAllocFeature(g_deviceHandle, name, &feature); }
  ~FeatureHandle() {
    if (status == 0 && feature) ZunDevFreeFeature(feature);
  }
  FeatureHandle(const FeatureHandle&) = delete;
  FeatureHandle& operator=(const FeatureHandle&) = delete;
  ZUN_FEATURE feature = nullptr;
  int status = -1;
};
}  // namespace

int CameraAccess::featureText(const char* name, std::string* text) {
  FeatureHandle handle(name);
  if (handle.status != 0) return handle.status;
  char buffer[128] = {};
  uint32_t size = sizeof buffer;
  const int status = ZunFeatureToString(handle.feature, buffer, &size);
  // The text is taken up to the first zero or the end of the 128 bytes; on failure the caller's
  // string stays as it was.
  if (status == 0) text->assign(buffer, strnlen(buffer, sizeof buffer));
  return status;
}

int CameraAccess::setFeatureText(const char* name, const char* text) {
  FeatureHandle handle(name);
  return handle.status != 0 ? handle.status : ZunFeatureFromString(handle.feature, text);
}

int CameraAccess::serialWrite(const char* data, uint32_t size, uint32_t timeoutMs) {
  return ZunDevSerialPortWrite(g_deviceHandle, data, size, timeoutMs);
}

int CameraAccess::serialRead(char* buffer, uint32_t* size, uint32_t timeoutMs) {
  return ZunDevSerialPortRead(g_deviceHandle, buffer, size, timeoutMs);
}

void CameraAccess::sleepMs(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }
