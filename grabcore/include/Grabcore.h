// Public interface of the frame-grabber library: 42 flat C functions that
// count, open, configure and grab from the boards. Every function but the open
// functions and VornGetLastError returns 1 on success and 0 on failure; the
// status of a failure is kept in the process-wide last-error record.
#ifndef GRABCORE_H
#define GRABCORE_H

#include <stdint.h>

#include "GrabcoreParams.h"

#ifdef __cplusplus
// C linkage keeps the exported names unmangled, so C programs and lookups by plain name can reach
// the functions. It also rules out overloads, which is why variants carry names of their own such
// as ByBar, Async and Ex.
#define VORN_EXTERN_C extern "C"
#else
#define VORN_EXTERN_C
#endif

#ifdef GRABCORE_BUILDING
// Default visibility exports the functions even when the rest of the library is compiled with
// hidden symbols. A function declared below without this macro would then be missing for programs
// that link to the library.
#define VORN_API VORN_EXTERN_C __attribute__((visibility("default")))
#else
// A program that includes the header only declares the functions, so it needs the linkage but no
// visibility attribute.
#define VORN_API VORN_EXTERN_C
#endif

/* Calling-convention keywords of the original platform; empty here. */
#define VORN_STDCALL
#define VORN_CDECL

#define VORN_VERSION 0x02020000u

// Callers get an untyped pointer and see nothing of the board class behind it. Since every object
// pointer converts to void*, the compiler cannot catch a wrong pointer passed as a handle.
typedef void* VORN_BOARD_HANDLE;
// All bits are set, so this value is not null and a test against NULL does not recognise it. The
// cast through intptr_t gives -1 the width of a pointer first.
#define VORN_INVALID_HANDLE ((VORN_BOARD_HANDLE)(intptr_t)-1)

/* Board types: first argument of the count, name and open functions. */
enum {
  VORN_BOARD_TYPE_ALL = 0,
  VORN_BOARD_TYPE_TARSEL_SECOND = 1,
  VORN_BOARD_TYPE_OPENABLE = 2
};

/* Status codes of the last-error record and of every board operation. */
enum {
  // Success is 1 and none of the codes is 0, so a status must be compared with this value. A plain
  // truth test would take every failure for a success.
  VORN_STATUS_SUCCESS = 1,
  VORN_STATUS_INSUFFICIENT_MEMORY = 3,
  // Besides bad arguments this answers a value that does not fit its type, such as VRN_FRAME_SIZE
  // for a frame of 2 GiB or more.
  VORN_STATUS_INVALID_ARGUMENT = 4,
  VORN_STATUS_TIMEOUT = 6,
  VORN_STATUS_FAILURE = 7,
  VORN_STATUS_INVALID_HANDLE = 8,
  VORN_STATUS_FILE_ERROR = 9,
  VORN_STATUS_FILE_REVISION = 10,
  VORN_STATUS_WAIT_IN_EVENT_THREAD = 12,
  VORN_STATUS_INVALID_CONNECTION = 14,
  VORN_STATUS_UNSUPPORTED_BY_FAMILY = 24,
  VORN_STATUS_BUFFER_TOO_SMALL = 29,
  VORN_STATUS_FLASH_ERROR = 33,
  VORN_STATUS_SERIAL_PORT_UNAVAILABLE = 34,
  // Opening a board object that is already open answers this and leaves the running board as it
  // was.
  VORN_STATUS_BOARD_IN_USE = 37,
  VORN_STATUS_NULL_POINTER = 38,
  // Answers a set of a parameter that can only be read. VORN_STATUS_NOT_SUPPORTED answers an id
  // the board does not know at all.
  VORN_STATUS_READ_ONLY = 39,
  VORN_STATUS_BUSY_GRABBING = 40,
  // The 10-GigE Vision board also answers this when its set-up event or its named mutex cannot be
  // made, not just for a thread.
  VORN_STATUS_THREAD_FAILED = 41,
  VORN_STATUS_GRAB_ABORTED = 42,
  VORN_STATUS_REBOOT_REQUIRED = 43,
  VORN_STATUS_DEVICE_NOT_RESPONDING = 44,
  VORN_STATUS_NOT_SUPPORTED = 45,
  // The id 0x10000077, the buffer of the running callback, answers this when it is asked outside
  // that callback.
  VORN_STATUS_WRONG_THREAD = 46,
  VORN_STATUS_WRONG_DEVICE = 47,
  VORN_STATUS_NOT_ACCESSIBLE = 48,
  VORN_STATUS_LOCKED = 49,
  VORN_STATUS_PARTIAL_READ = 50
};

/* Callback event types and event classes. */
enum {
  // The plain events count up from 0 to 15. From 0x100000 on each value is one single bit above
  // them, so such a bit and a small number can share a word without overlapping.
  VORN_EVENT_GRAB_START = 0,
  VORN_EVENT_FRAME_READY = 1,
  VORN_EVENT_GRAB_STOP = 2,
  VORN_EVENT_FRAME_LOST = 3,
  VORN_EVENT_TIME_OUT = 4,
  VORN_EVENT_CAMERA_CONNECTED = 5,
  VORN_EVENT_CAMERA_DISCONNECTED = 6,
  VORN_EVENT_TRIGGER_IGNORED = 7,
  VORN_EVENT_OVER_CURRENT = 8,
  VORN_EVENT_CRC_ERROR = 9,
  VORN_EVENT_TRANSFER_ERROR = 10,
  VORN_EVENT_CL_FRAME_INCOMPLETE = 11,
  VORN_EVENT_FRAME_INCOMPLETE = 12,
  VORN_EVENT_GVSP_FRAME_INCOMPLETE = 13,
  VORN_EVENT_GVSP_CRC_ERROR = 14,
  VORN_EVENT_FRAME_START = 15,
  VORN_EVENT_CENTRAL_LINE = 0x1000,
  VORN_EVENT_LINE_COUNT_CLASS = 0x100000,
  VORN_EVENT_LINE_CLASS = 0x200000,
  VORN_EVENT_INPUT_RISING_CLASS = 0x400000,
  VORN_EVENT_INPUT_FALLING_CLASS = 0x800000,
  VORN_EVENT_FPGA_FRAME_START = 0x1000000,
  VORN_EVENT_FPGA_FRAME_END = 0x2000000,
  VORN_EVENT_BUFFER_READY_CLASS = 0x4000000
};

// The context pointer is all the callback receives: neither the event type nor a buffer index
// comes with it. A program that uses one function for several events has to tell them apart
// through the context it registered.
typedef void(VORN_STDCALL* VORN_CALLBACK)(void* context);

/* Board type, global board index and status of the last failure. */
typedef struct VORN_LAST_ERROR {
  int32_t type;
  int32_t index;
  int32_t status;
} VORN_LAST_ERROR;

/* Open information: 74 words, passed by value to VornOpenCXP and VornOpenKWB. */
typedef struct VORN_OPEN_INFO {
  // 74 words of 4 bytes make the 296 bytes asserted below. The 10-GigE Vision board takes its
  // master, the camera port, from words[1].
  uint32_t words[74];
} VORN_OPEN_INFO;

typedef struct VORN_BUFFER_STATUS {
  uint32_t full;
  uint32_t empty;
  uint32_t transfer;
  uint32_t overwritten;
  uint32_t lines;
} VORN_BUFFER_STATUS;

typedef struct VORN_BUFFER_STATUS_EX {
  // The plain status comes first, so the first 20 bytes read the same through either structure.
  VORN_BUFFER_STATUS status;
  // Fills bytes 20 to 23, so that the 64-bit compressedSize starts at 24 without padding put in by
  // the compiler.
  uint32_t reserved0;
  uint64_t compressedSize;
  uint64_t timestamp;
  double frameRate;
  uint32_t integrationSignal1Count;
  // Fills bytes 52 to 55 and brings thumbnailSize to offset 56.
  uint32_t reserved1;
  uint64_t thumbnailSize;
  uint32_t reserved2[2];
  uint32_t incomplete; /* Camera Link: 1 for a frame that ended before its buffer was full */
  // Starts at byte 76, and 76 + 220 gives 296. That is a multiple of 8, so nothing is added at the
  // end; a new field has to be taken out of these bytes to keep the size.
  uint8_t reserved3[220];
} VORN_BUFFER_STATUS_EX;

/* Bus address and size of a program-provided buffer (CoaXPress, 10-GigE Vision). */
typedef struct VORN_BUS_ADDRESS {
  uint64_t address;
  uint64_t size;
} VORN_BUS_ADDRESS;

#ifdef __cplusplus
// These records cross the library boundary, so a changed size or offset would break programs
// already built. The checks run in C++ builds only; a C program compiles the same structures
// without them.
static_assert(sizeof(VORN_LAST_ERROR) == 12, "last-error record is 12 bytes");
static_assert(sizeof(VORN_OPEN_INFO) == 296, "open information is 296 bytes");
static_assert(sizeof(VORN_BUFFER_STATUS) == 20, "buffer status is 20 bytes");
static_assert(sizeof(VORN_BUFFER_STATUS_EX) == 296, "extended buffer status is 296 bytes");
static_assert(__builtin_offsetof(VORN_BUFFER_STATUS_EX, compressedSize) == 24, "layout");
static_assert(__builtin_offsetof(VORN_BUFFER_STATUS_EX, timestamp) == 32, "layout");
static_assert(__builtin_offsetof(VORN_BUFFER_STATUS_EX, frameRate) == 40, "layout");
static_assert(__builtin_offsetof(VORN_BUFFER_STATUS_EX, integrationSignal1Count) == 48, "layout");
static_assert(__builtin_offsetof(VORN_BUFFER_STATUS_EX, thumbnailSize) == 56, "layout");
static_assert(__builtin_offsetof(VORN_BUFFER_STATUS_EX, reserved2) == 64, "layout");
static_assert(__builtin_offsetof(VORN_BUFFER_STATUS_EX, incomplete) == 72, "layout");
static_assert(sizeof(VORN_BUS_ADDRESS) == 16, "bus-address record is 16 bytes");
#endif

VORN_API int VORN_STDCALL VornGetBoardCount(int type, unsigned* count);
VORN_API int VORN_STDCALL VornGetBoardName(int type, unsigned index, char* name, unsigned* size);
VORN_API VORN_BOARD_HANDLE VORN_STDCALL VornOpen(int type, unsigned index);
// The open information is copied into the call, so the caller may change or drop its own structure
// as soon as the function returns.
VORN_API VORN_BOARD_HANDLE VORN_STDCALL VornOpenCXP(int type, unsigned index, VORN_OPEN_INFO info);
VORN_API VORN_BOARD_HANDLE VORN_STDCALL VornOpenKWB(int type, unsigned index, VORN_OPEN_INFO info);
VORN_API int VORN_STDCALL VornClose(VORN_BOARD_HANDLE board);
VORN_API int VORN_STDCALL VornLoadConfigurationFromFile(VORN_BOARD_HANDLE board, const char* path);
VORN_API int VORN_STDCALL VornSaveConfigurationToFile(VORN_BOARD_HANDLE board, const char* path);
// Values are signed 32-bit. Unsigned ones such as VRN_FRAME_SIZE_LOW have to be cast back: a frame
// of 0x80000000 bytes reads as -2147483648 in the low word and 0 in the high word.
VORN_API int VORN_STDCALL VornGetInfo(VORN_BOARD_HANDLE board, unsigned id, int* value);
VORN_API int VORN_STDCALL VornSetInfo(VORN_BOARD_HANDLE board, unsigned id, int value);
VORN_API int VORN_STDCALL VornRegisterCallback(VORN_BOARD_HANDLE board, unsigned eventType,
                                               VORN_CALLBACK callback, void* context);
VORN_API int VORN_STDCALL VornUnRegisterCallback(VORN_BOARD_HANDLE board, unsigned eventType);
VORN_API int VORN_STDCALL VornStartGrab(VORN_BOARD_HANDLE board, int imageCount);
VORN_API int VORN_STDCALL VornStopGrab(VORN_BOARD_HANDLE board);
VORN_API int VORN_STDCALL VornWaitGrab(VORN_BOARD_HANDLE board);
VORN_API int VORN_STDCALL VornClearGrab(VORN_BOARD_HANDLE board);
VORN_API int VORN_STDCALL VornGetBufferAddress(VORN_BOARD_HANDLE board, int index, void** address);
VORN_API int VORN_STDCALL VornSetBufferAddress(VORN_BOARD_HANDLE board, int index, void* address);
VORN_API int VORN_STDCALL VornGetBufferBusAddress(VORN_BOARD_HANDLE board, int index,
                                                  VORN_BUS_ADDRESS* out);
VORN_API int VORN_STDCALL VornSetBufferBusAddress(VORN_BOARD_HANDLE board, int index,
                                                  uint64_t busAddress, uint64_t size);
VORN_API int VORN_STDCALL VornGetBufferStatus(VORN_BOARD_HANDLE board, int index,
                                              VORN_BUFFER_STATUS* status);
VORN_API int VORN_STDCALL VornGetBufferStatusEx(VORN_BOARD_HANDLE board, int index,
                                                VORN_BUFFER_STATUS_EX* status);
VORN_API int VORN_STDCALL VornReleaseBuffer(VORN_BOARD_HANDLE board, int index);
VORN_API int VORN_STDCALL VornGetCameraStatus(VORN_BOARD_HANDLE board, unsigned* status);
// Returns nothing, so it has no failure of its own that would need a place in the record it
// reports.
VORN_API void VORN_STDCALL VornGetLastError(VORN_LAST_ERROR* out, int reset);
VORN_API int VORN_STDCALL VornGetSerialPort(VORN_BOARD_HANDLE board, int* port);
VORN_API int VORN_STDCALL VornGetFrameRate(VORN_BOARD_HANDLE board, double* rate);
VORN_API int VORN_STDCALL VornReadCXPUart(VORN_BOARD_HANDLE board, char* buffer, unsigned* length);
VORN_API int VORN_STDCALL VornWriteCXPUart(VORN_BOARD_HANDLE board, const char* data, unsigned length);
VORN_API int VORN_STDCALL VornWaitCXPUart(VORN_BOARD_HANDLE board, unsigned timeoutMs);
VORN_API int VORN_STDCALL VornSaveBuffer(VORN_BOARD_HANDLE board, int index, const char* path, int flag);
VORN_API int VORN_STDCALL VornLoadBuffer(VORN_BOARD_HANDLE board, int index, const char* path);
VORN_API int VORN_STDCALL VornWriteRegister(VORN_BOARD_HANDLE board, unsigned address, unsigned value);
VORN_API int VORN_STDCALL VornWriteRegisterByBar(VORN_BOARD_HANDLE board, unsigned bar,
                                                 unsigned offset, unsigned value);
VORN_API int VORN_STDCALL VornWriteRegisterByBarAsync(VORN_BOARD_HANDLE board, unsigned bar,
                                                      unsigned offset, unsigned value);
VORN_API int VORN_STDCALL VornReadRegister(VORN_BOARD_HANDLE board, unsigned address, unsigned* value);
VORN_API int VORN_STDCALL VornReadRegisterByBar(VORN_BOARD_HANDLE board, unsigned bar,
                                                unsigned offset, unsigned* value);
VORN_API int VORN_STDCALL VornReadRegisterByBarAsync(VORN_BOARD_HANDLE board, unsigned bar,
                                                     unsigned offset, unsigned* value);
VORN_API int VORN_STDCALL VornRegisterAsyncStart(VORN_BOARD_HANDLE board);
VORN_API int VORN_STDCALL VornRegisterSync(VORN_BOARD_HANDLE board);
VORN_API int VORN_STDCALL VornPrepareGrab(VORN_BOARD_HANDLE board);
// The calling-convention word differs from the other functions but is empty as well, so the
// declarations compile alike.
VORN_API int VORN_CDECL VornGetCentralLine(VORN_BOARD_HANDLE board, unsigned* id, void* info,
                                           unsigned* count);

#endif /* GRABCORE_H */
