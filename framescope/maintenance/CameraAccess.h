// The open camera as the maintenance tools reach it: register port, USB3
// Vision firmware blocks, features read and written, the serial port, and the
// waits. The default reaches the open camera through VornC; tests give one of
// their own (a receiver, an injected fault, waits that take no time).
#pragma once

#include <cstdint>
#include <string>

class CameraAccess {
 public:
  virtual ~CameraAccess() = default;
  // Each returns the camera library's status: 0 success.
  virtual int portWrite(uint64_t address, const void* data, uint32_t size);
  virtual int portRead(uint64_t address, void* data, uint32_t size);
  virtual int writeUsb3Block(const void* block, uint32_t index);
  virtual int getInt64(const char* name, int64_t* value);
  // A text feature read through the device (in-out size as the library's).
  virtual int deviceText(const char* name, char* text, uint32_t* size);
  // A feature read or written as text through an allocated feature handle.
  virtual int featureText(const char* name, std::string* text);
  virtual int setFeatureText(const char* name, const char* text);
  virtual int serialWrite(const char* data, uint32_t size, uint32_t timeoutMs);
  virtual int serialRead(char* buffer, uint32_t* size, uint32_t timeoutMs);
  virtual void sleepMs(int ms);
};
