// The Camera Link serial API: result codes, baud-rate codes and the function
// set of universal and vendor libraries (C linkage, caller-cleaned stack).
#pragma once

#include <cstdint>

#define CLSER_CALL  // the standard's calling convention is the default one here

using CLINT32 = int32_t;
using CLUINT32 = uint32_t;
using CLINT8 = char;

inline constexpr CLINT32 CL_ERR_NO_ERR = 0;
inline constexpr CLINT32 CL_ERR_BUFFER_TOO_SMALL = -10001;
inline constexpr CLINT32 CL_ERR_MANU_DOES_NOT_EXIST = -10002;
inline constexpr CLINT32 CL_ERR_PORT_IN_USE = -10003;
inline constexpr CLINT32 CL_ERR_TIMEOUT = -10004;
inline constexpr CLINT32 CL_ERR_INVALID_INDEX = -10005;
inline constexpr CLINT32 CL_ERR_INVALID_REFERENCE = -10006;
inline constexpr CLINT32 CL_ERR_ERROR_NOT_FOUND = -10007;
inline constexpr CLINT32 CL_ERR_BAUD_RATE_NOT_SUPPORTED = -10008;
inline constexpr CLINT32 CL_ERR_OUT_OF_MEMORY = -10009;
inline constexpr CLINT32 CL_ERR_REGISTRY_KEY_NOT_FOUND = -10010;
inline constexpr CLINT32 CL_ERR_INVALID_PTR = -10011;
inline constexpr CLINT32 CL_ERR_UNABLE_TO_LOAD_DLL = -10098;
inline constexpr CLINT32 CL_ERR_FUNCTION_NOT_FOUND = -10099;

inline constexpr CLUINT32 CL_BAUDRATE_9600 = 1;
inline constexpr CLUINT32 CL_BAUDRATE_19200 = 2;
inline constexpr CLUINT32 CL_BAUDRATE_38400 = 4;
inline constexpr CLUINT32 CL_BAUDRATE_57600 = 8;
inline constexpr CLUINT32 CL_BAUDRATE_115200 = 16;
inline constexpr CLUINT32 CL_BAUDRATE_230400 = 32;
inline constexpr CLUINT32 CL_BAUDRATE_460800 = 64;
inline constexpr CLUINT32 CL_BAUDRATE_921600 = 128;

// Version codes a vendor library reports.
inline constexpr CLUINT32 CL_DLL_VERSION_1_0 = 2;
inline constexpr CLUINT32 CL_DLL_VERSION_1_1 = 3;

// The file name of the family's vendor library, as built, installed and removed.
inline constexpr const char kWiremakerLibraryName[] = "clsergen.dll";

extern "C" {
// Shared by universal and vendor libraries.
CLINT32 CLSER_CALL clSerialInit(CLUINT32 serialIndex, void** serialRef);
CLINT32 CLSER_CALL clSerialRead(void* serialRef, CLINT8* buffer, CLUINT32* bufferSize,
                                CLUINT32 serialTimeout);
CLINT32 CLSER_CALL clSerialWrite(void* serialRef, CLINT8* buffer, CLUINT32* bufferSize,
                                 CLUINT32 serialTimeout);
void CLSER_CALL clSerialClose(void* serialRef);
CLINT32 CLSER_CALL clFlushPort(void* serialRef);
CLINT32 CLSER_CALL clGetNumBytesAvail(void* serialRef, CLUINT32* numBytes);
CLINT32 CLSER_CALL clGetSupportedBaudRates(void* serialRef, CLUINT32* baudRates);
CLINT32 CLSER_CALL clSetBaudRate(void* serialRef, CLUINT32 baudRate);
CLINT32 CLSER_CALL clGetPortInfo(CLUINT32 serialIndex, CLINT8* manufacturerName,
                                 CLUINT32* nameBytes, CLINT8* portId, CLUINT32* idBytes,
                                 CLUINT32* version);
#ifndef CLSERIAL_VENDOR_LIBRARY
// Universal library only; a vendor library defines CLSERIAL_VENDOR_LIBRARY
// and gets its own set below.
CLINT32 CLSER_CALL clGetNumPorts(CLUINT32* numPorts);
CLINT32 CLSER_CALL clGetErrorText(const CLINT8* manuName, CLINT32 errorCode, CLINT8* errorText,
                                  CLUINT32* errorTextSize);
#else
CLINT32 CLSER_CALL clGetNumSerialPorts(CLUINT32* numSerialPorts);
CLINT32 CLSER_CALL clGetSerialPortIdentifier(CLUINT32 serialIndex, CLINT8* portId,
                                             CLUINT32* bufferSize);
CLINT32 CLSER_CALL clGetManufacturerInfo(CLINT8* manufacturerName, CLUINT32* bufferSize,
                                         CLUINT32* version);
CLINT32 CLSER_CALL clGetErrorText(CLINT32 errorCode, CLINT8* errorText, CLUINT32* errorTextSize);
#endif
}

// Vendor-library function types (looked up by name in each vendor library).
namespace clserial {
using SerialInitFn = CLINT32 (*)(CLUINT32, void**);
using SerialIoFn = CLINT32 (*)(void*, CLINT8*, CLUINT32*, CLUINT32);
using SerialCloseFn = void (*)(void*);
using FlushPortFn = CLINT32 (*)(void*);
using CountOutFn = CLINT32 (*)(void*, CLUINT32*);
using SetBaudRateFn = CLINT32 (*)(void*, CLUINT32);
using VendorErrorTextFn = CLINT32 (*)(CLINT32, CLINT8*, CLUINT32*);
using ManufacturerInfoFn = CLINT32 (*)(CLINT8*, CLUINT32*, CLUINT32*);
using NumSerialPortsFn = CLINT32 (*)(CLUINT32*);
using PortIdentifierFn = CLINT32 (*)(CLUINT32, CLINT8*, CLUINT32*);
}  // namespace clserial
