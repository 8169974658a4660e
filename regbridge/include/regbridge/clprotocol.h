// Exports of the CLProtocol module and the host's serial port object.
#pragma once

#include <cstdarg>
#include <cstdint>

#define CLP_CALL
#if defined(REGBRIDGE_BUILD)
// Default visibility keeps the entry points exported even when the module is built with hidden
// symbols, and extern "C" leaves their names unmangled so that a host can look them up by plain
// name.
#define CLP_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define CLP_EXPORT extern "C"
#endif

// The host's serial port. Its table of virtual operations holds exactly these
// four, in this order (no destructor slot), so any host can lay it out.
class ClpSerialInterface {
 public:
  // count: in, bytes wanted; out, bytes delivered (0 when none came in time).
  virtual int32_t CLP_CALL Read(uint8_t* buffer, uint32_t* count, uint32_t timeout_ms) = 0;
  // The raw path of WriteRegister in camera.cpp passes the byte count through a local variable and
  // returns this result unchanged.
  virtual int32_t CLP_CALL Write(const uint8_t* buffer, uint32_t* count, uint32_t timeout_ms) = 0;
  // Fills a bit mask, one bit per Camera Link baud flag. The camera code ANDs it with the mask
  // from the description and passes a nonzero result on as an error.
  virtual int32_t CLP_CALL GetSupportedBaudRates(uint32_t* flags) = 0;
  // Takes a single flag and not a rate: 16 stands for 115200 bit/s in the table of camera.cpp.
  virtual int32_t CLP_CALL SetBaudRate(uint32_t flag) = 0;

 protected:
  // Being protected, it stops code that holds only an interface pointer from deleting the port, so
  // ownership stays with whoever created the object.
  ~ClpSerialInterface() = default;
};

using ClpLogCallback = void (*)(uint32_t level, const char* format, va_list args);

CLP_EXPORT int32_t CLP_CALL clpGetErrorText(int32_t code, char* text, uint32_t* size);
// The callback gets a va_list and not the arguments themselves, so it has to format them with a
// function of the vsnprintf kind before it returns.
CLP_EXPORT int32_t CLP_CALL clpInitLib(ClpLogCallback callback, uint32_t level);
CLP_EXPORT int32_t CLP_CALL clpCloseLib();
CLP_EXPORT int32_t CLP_CALL clpGetShortDeviceIDTemplates(char* buffer, uint32_t* size);
CLP_EXPORT int32_t CLP_CALL clpProbeDevice(ClpSerialInterface* port, const char* id_template,
                                           char* device_id, uint32_t* size, uint32_t* cookie,
                                           uint32_t timeout_ms);
CLP_EXPORT int32_t CLP_CALL clpGetXMLIDs(ClpSerialInterface* port, uint32_t cookie, char* buffer,
                                         uint32_t* size);
CLP_EXPORT int32_t CLP_CALL clpGetXMLDescription(ClpSerialInterface* port, uint32_t cookie,
                                                 char* buffer, uint32_t* size, uint32_t timeout_ms);
CLP_EXPORT int32_t CLP_CALL clpContinueWriteRegister(ClpSerialInterface* port, uint32_t cookie,
                                                     uint8_t proceed, uint32_t timeout_ms);
// Address and length are signed. ReadRegister in camera.cpp, which takes the same values, reads a
// zero or negative address as raw port access and rejects a negative length.
CLP_EXPORT int32_t CLP_CALL clpReadRegister(ClpSerialInterface* port, uint32_t cookie, int64_t address,
                                            char* buffer, int64_t length, uint32_t timeout_ms);
CLP_EXPORT int32_t CLP_CALL clpWriteRegister(ClpSerialInterface* port, uint32_t cookie, int64_t address,
                                             const char* buffer, int64_t length, uint32_t timeout_ms);
CLP_EXPORT int32_t CLP_CALL clpWriteHeartBeat(ClpSerialInterface* port, uint32_t cookie, uint32_t timeout_ms);
CLP_EXPORT int32_t CLP_CALL clpDisconnect(uint32_t cookie);
CLP_EXPORT int32_t CLP_CALL clpGetCLProtocolVersion(uint32_t* major, uint32_t* minor);
CLP_EXPORT int32_t CLP_CALL clpGetParam(ClpSerialInterface* port, int32_t id, uint32_t cookie, void* value,
                                        int64_t size, uint32_t timeout_ms);
CLP_EXPORT int32_t CLP_CALL clpSetParam(ClpSerialInterface* port, int32_t id, uint32_t cookie,
                                        const void* value, int64_t size, uint32_t timeout_ms);
CLP_EXPORT int32_t CLP_CALL clpIsParamSupported(int32_t id);
CLP_EXPORT int32_t CLP_CALL clpGetUpdateAccessMode(uint32_t cookie, int64_t address, int32_t* mode);
CLP_EXPORT int32_t CLP_CALL clpGetEventData(ClpSerialInterface* port, uint32_t cookie, char* buffer,
                                            uint32_t* size, uint32_t timeout_ms);
