// The universal serial library, loaded at run time from the camera library's
// installation folder and bound by name.
#pragma once

#include "serial/clserial.h"
#include "win32/system.h"

namespace linkpicker {

class SerialLibrary {
 public:
  using NumPortsFn = CLINT32 (*)(CLUINT32*);
  using PortInfoFn = CLINT32 (*)(CLUINT32, CLINT8*, CLUINT32*, CLINT8*, CLUINT32*, CLUINT32*);
  using ErrorTextFn = CLINT32 (*)(const CLINT8*, CLINT32, CLINT8*, CLUINT32*);

  SerialLibrary() = default;
  ~SerialLibrary() { Unbind(); }
  SerialLibrary(const SerialLibrary&) = delete;
  SerialLibrary& operator=(const SerialLibrary&) = delete;

  // Loads "Wirehub.dll" from "<VORNC_ROOT>\Bin\Com\Win32\" and binds its 11
  // functions: 0, -10010 without the folder or the library, -10099 when a
  // function is missing (the library then stays loaded but unbound).
  CLINT32 Bind();
  // Forgets the functions and frees the library.
  void Unbind();
  bool Bound() const { return bound_; }

  // The bound functions; all null while unbound.
  struct Functions {
    clserial::FlushPortFn clFlushPort = nullptr;
    ErrorTextFn clGetErrorText = nullptr;
    clserial::CountOutFn clGetNumBytesAvail = nullptr;
    NumPortsFn clGetNumPorts = nullptr;
    PortInfoFn clGetPortInfo = nullptr;
    clserial::CountOutFn clGetSupportedBaudRates = nullptr;
    clserial::SerialCloseFn clSerialClose = nullptr;
    clserial::SerialInitFn clSerialInit = nullptr;
    clserial::SerialIoFn clSerialRead = nullptr;
    clserial::SerialIoFn clSerialWrite = nullptr;
    clserial::SetBaudRateFn clSetBaudRate = nullptr;
  };
  const Functions& Fn() const { return fn_; }

 private:
  Functions fn_;
  win32::HMODULE module_ = nullptr;
  bool bound_ = false;
};

}  // namespace linkpicker
