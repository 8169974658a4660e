// One feature of the viewer's open camera, freed when it goes out of scope.
#pragma once

#include <QByteArray>
#include <cstdint>

#include "ViewerGlobals.h"
#include "ZunFeatureStruct.h"

class CameraFeature {
 public:
  // A feature that only some variants of a routine use is not allocated
  // when not `needed`, and counts as present.
  explicit CameraFeature(const char* name, bool needed = true) : name_(name), needed_(needed) {
    if (needed && ZunDevAllocFeature(g_deviceHandle, name, &handle_) != 0) handle_ = nullptr;
  }
  CameraFeature(const CameraFeature&) = delete;
  CameraFeature& operator=(const CameraFeature&) = delete;
  ~CameraFeature() { reset(); }
  void reset() {
    if (handle_) ZunDevFreeFeature(handle_);
    handle_ = nullptr;
  }
  explicit operator bool() const { return !needed_ || handle_ != nullptr; }
  // Through the camera panel's integer setter.
  bool set(int64_t value) const { return setFeatureInt64(handle_, name_, value) == 0; }
  bool setDirect(int64_t value) const { return ZunFeatureSetInt64(handle_, value) == 0; }
  bool get(int64_t* value) const { return ZunFeatureGetInt64(handle_, value) == 0; }
  bool maximum(int64_t* value) const { return ZunFeatureGetInt64Max(handle_, value) == 0; }
  bool execute() const { return ZunFeatureExecuteCommand(handle_) == 0; }
  bool setBool(bool value) const { return setFeatureBool(handle_, name_, value) == 0; }
  bool fromText(const QByteArray& text) const { return ZunFeatureFromString(handle_, text.constData()) == 0; }
  int32_t type() const {
    int32_t t = 0;
    return ZunFeatureGetType(handle_, &t) == 0 ? t : 0;
  }
  bool writable() const {
    int32_t mode = 0;
    return ZunFeatureGetAccessMode(handle_, &mode) == 0 && (mode == ZUN_ACCESS_RW || mode == ZUN_ACCESS_WO);
  }
  ZUN_FEATURE handle() const { return handle_; }
  bool toText(char* buffer, uint32_t size) const {
    uint32_t length = size;
    const bool ok = ZunFeatureToString(handle_, buffer, &length) == 0;
    buffer[size - 1] = 0;
    return ok;
  }

 private:
  QByteArray name_;
  bool needed_;
  ZUN_FEATURE handle_ = nullptr;
};
