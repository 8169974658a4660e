// VornC: the companion camera library of the viewer programs. Devices on
// every interface, their GenICam features, streams and buffers, and the GigE
// Vision address operations. Every operation returns a status, 0 on success;
// a status names its module in bits 20-23 and the code in bits 0-15
// (ZunManGetStatusText turns it into texts). Texts come back in the caller's
// buffer, bounded by an in-out size that holds the buffer's capacity before
// the call and the length needed (with the terminating zero) after it.
// Handles are allocated and freed in pairs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZUN_API __attribute__((visibility("default")))

typedef int32_t ZUN_STATUS;
typedef struct ZunDevice_* ZUN_DEVICE;
typedef struct ZunFeature_* ZUN_FEATURE;
typedef struct ZunStream_* ZUN_STREAM;
typedef struct ZunBuffer_* ZUN_BUFFER;
typedef struct ZunEventInfo_* ZUN_EVENT_INFO;

// Modules (bits 20-23 of a status).
enum {
  ZUN_MODULE_ACQUISITION = 1, ZUN_MODULE_BUFFER = 2, ZUN_MODULE_LOG = 3, ZUN_MODULE_MANAGER = 4,
  ZUN_MODULE_STREAM = 5, ZUN_MODULE_PARAMETER = 6, ZUN_MODULE_PORT = 7, ZUN_MODULE_EVENT_INFO = 8,
  ZUN_MODULE_FEATURE = 9, ZUN_MODULE_VIEW = 10, ZUN_MODULE_BOARD = 11
};
// Codes (bits 0-15 of a status).
enum {
  ZUN_OK = 0, ZUN_ERR_INVALID_HANDLE = 1, ZUN_ERR_NO_RESOURCE = 2, ZUN_ERR_BUFFER_TOO_SMALL = 3,
  ZUN_ERR_NOT_INITIALIZED = 5, ZUN_ERR_INVALID_ID = 6, ZUN_ERR_PORT_UNAVAILABLE = 7,
  ZUN_ERR_NO_XML = 8, ZUN_ERR_ACCESS = 9, ZUN_ERR_XML_PARSE = 12, ZUN_ERR_INVALID_PARAMETER = 13,
  ZUN_ERR_INVALID_FEATURE = 14, ZUN_ERR_INCOMPATIBLE_FEATURE = 15, ZUN_ERR_TIMEOUT = 16,
  ZUN_ERR_OUT_OF_RANGE = 18, ZUN_ERR_NOT_IMPLEMENTED = 23, ZUN_ERR_NO_MEMORY = 24,
  ZUN_ERR_STREAM_RUNNING = 26, ZUN_ERR_READ_ONLY = 27, ZUN_ERR_STREAM_OPEN = 28,
  ZUN_ERR_INVALID_ADDRESS = 30, ZUN_ERR_BUSY = 32, ZUN_ERR_DEVICE_NOT_FOUND = 34, ZUN_ERR_WRITE_ONLY = 37,
  ZUN_ERR_IO = 40
};

// Feature kinds (ZunFeatureGetType).
enum {
  ZUN_FEATURE_INT32 = 1, ZUN_FEATURE_INT64 = 2, ZUN_FEATURE_FLOAT = 3, ZUN_FEATURE_DOUBLE = 4,
  ZUN_FEATURE_BOOL = 5, ZUN_FEATURE_ENUM = 6, ZUN_FEATURE_STRING = 7, ZUN_FEATURE_COMMAND = 8,
  ZUN_FEATURE_REGISTER = 9
};
// Access modes (ZunFeatureGetAccessMode): 1 and 3 are writable.
enum { ZUN_ACCESS_RW = 1, ZUN_ACCESS_RO = 2, ZUN_ACCESS_WO = 3, ZUN_ACCESS_NI = 4, ZUN_ACCESS_NA = 5 };
// Representations (ZunFeatureGetRepresentation).
enum {
  ZUN_REPR_LINEAR = 0, ZUN_REPR_LOGARITHMIC = 1, ZUN_REPR_BOOLEAN = 2, ZUN_REPR_PURE_NUMBER = 3,
  ZUN_REPR_HEX = 4, ZUN_REPR_UNDEFINED = 5, ZUN_REPR_IPV4 = 6, ZUN_REPR_MAC = 7
};
// Visibility (ZunFeatureGetVisibility).
enum { ZUN_VISIBILITY_BEGINNER = 1, ZUN_VISIBILITY_EXPERT = 2, ZUN_VISIBILITY_GURU = 3, ZUN_VISIBILITY_INVISIBLE = 4 };

// Parameters of ZunManSetPrm (stored; the CoaXPress ones only matter to
// board-attached CoaXPress devices).
enum {
  ZUN_MAN_CXP12 = 4, ZUN_MAN_CXP_COMM_TAG = 0x10004, ZUN_MAN_CXP_CONTROL_PACKET = 0x20004,
  ZUN_MAN_CXP_STREAM_PACKET = 0x30004
};
// Parameters of ZunDevGetPrm / ZunDevSetPrm: the heartbeat time-out in ms
// (-1 suspends the heartbeat and the removal check).
enum { ZUN_DEV_HEARTBEAT_TIMEOUT = 4 };
// Stream events (ZunStreamRegisterCallback). Every frame, whole or not (its
// buffer state says which), ends with ZUN_STREAM_END_OF_FRAME; an incomplete
// one is told first by ZUN_STREAM_FRAME_LOST (packets missing) or
// ZUN_STREAM_IMAGE_DATA_ERROR (any other fault).
enum { ZUN_STREAM_END_OF_FRAME = 0, ZUN_STREAM_END_OF_STREAM = 1, ZUN_STREAM_TIMEOUT = 2,
       ZUN_STREAM_FRAME_LOST = 3, ZUN_STREAM_IMAGE_DATA_ERROR = 4 };
// Stream parameters (ZunStreamGetPrm / ZunStreamSetPrm; 64-bit values, but
// ZUN_STREAM_DETECTION_SAVE_PATH, a zero-terminated text of at most 260
// bytes). Counters are read only; the rest are set before the start and take
// effect at it. The resend parameters concern GigE Vision streams: the
// packet resend time-out (ms) is the wait before a missing packet is asked
// again, the inter-packet time-out (ms) the wait after a frame's last packet
// before the frame is given up, and a resend count of 0 asks for no resends;
// the others, and the detection-image parameters (the camera's business),
// are kept and read back. The frame rate (frames per second) and the line
// rate (lines per second: the frame rate times the frames' height) are read
// only, measured on the delivered frames, and come as a 4-byte float in the
// value's first four bytes (the others 0); both are 0 until measured.
enum { ZUN_STREAM_FRAMES_DELIVERED = 1, ZUN_STREAM_FRAMES_LOST = 2, ZUN_STREAM_BYTES_DELIVERED = 3,
       ZUN_STREAM_BUFFER_COUNT = 4, ZUN_STREAM_TIMEOUT_MS = 5,
       ZUN_STREAM_START_MODE = 0x20004, ZUN_STREAM_TRANSFER_MODE = 0x30004,
       ZUN_STREAM_FRAME_RATE = 0x60004, ZUN_STREAM_LINE_RATE = 0xf0004,
       ZUN_STREAM_PACKET_RESEND_MAX_COUNT = 0x70004, ZUN_STREAM_PACKET_RESEND_TIMEOUT = 0x80004,
       ZUN_STREAM_BLOCK_MAX_RESEND_PACKETS = 0x90004, ZUN_STREAM_BLOCK_MAX_WAIT_PACKETS = 0xa0004,
       ZUN_STREAM_RESEND_WINDOW_SIZE = 0xb0004, ZUN_STREAM_PACKET_INTER_TIMEOUT = 0xc0004,
       ZUN_STREAM_DETECTION_SAVE_RATE = 0x110004, ZUN_STREAM_DETECTION_SAVE_PATH = 0x120104,
       ZUN_STREAM_DETECTION_SAVE_COUNT = 0x130004 };
// Buffer parameters (ZunBufferGetPrm; value of the id's size: 8 bytes
// except ZUN_BUFFER_DATA, a pointer, and ZUN_BUFFER_EXTENDED_DATA, the 528
// bytes of extended data a line-detecting camera sends with each frame).
enum { ZUN_BUFFER_WIDTH = 1, ZUN_BUFFER_HEIGHT = 2, ZUN_BUFFER_FORMAT = 3, ZUN_BUFFER_SIZE = 4,
       ZUN_BUFFER_FILLED = 5, ZUN_BUFFER_FRAME_ID = 6, ZUN_BUFFER_TIMESTAMP = 7, ZUN_BUFFER_STATE = 8,
       ZUN_BUFFER_DATA = 9, ZUN_BUFFER_EXTENDED_DATA = 10, ZUN_BUFFER_INCOMPLETE_REASON = 11,
       ZUN_BUFFER_RESENT_PACKETS = 12, ZUN_BUFFER_LOST_PACKETS = 13 };
// Buffer state (ZUN_BUFFER_STATE): 2 complete.
enum { ZUN_BUFFER_EMPTY = 0, ZUN_BUFFER_INCOMPLETE = 1, ZUN_BUFFER_COMPLETE = 2 };
// Why a frame is incomplete (ZUN_BUFFER_INCOMPLETE_REASON; 0 for a whole one).
enum { ZUN_INCOMPLETE_NONE = 0, ZUN_INCOMPLETE_OTHER = -9, ZUN_INCOMPLETE_OVERFLOW = -7,
       ZUN_INCOMPLETE_INTER_TIMEOUT = -4, ZUN_INCOMPLETE_RESEND_LIMIT = -3 };
// Event information parameter: the name of the feature an event concerns.
enum { ZUN_EVENT_FEATURE_NAME = 0x10080 };

// General device information, 512 bytes of zero-terminated texts.
typedef struct ZUN_DEVICE_INFO {
  char deviceId[64];       // 0: the device's identifier within the library
  char interfaceType[64];  // 64: "GigEVision", "USB3Vision", "CameraLink", "CoaXPress", ...
  char manufacturer[64];   // 128
  char model[64];          // 192
  char serial[64];         // 256
  char name[128];          // 320: the device's name
  char userName[64];       // 448
} ZUN_DEVICE_INFO;

// GigE Vision device information, 776 bytes of zero-terminated texts.
typedef struct ZUN_GIGE_DEVICE_INFO {
  char mac[32];            // 0: camera MAC, "00-11-22-33-44-55"
  char ip[32];             // 32
  char mask[32];           // 64
  char gateway[32];        // 96
  char hostMac[32];        // 128
  char hostIp[32];         // 160
  char hostMask[32];       // 192
  char hostGateway[32];    // 224
  uint32_t ipConfigCurrent;     // 256: bits 0 LLA, 1 DHCP, 2 persistent (current configuration)
  uint32_t ipConfigSupported;   // 260
  char reserved[252];      // 264
  char netInterface[260];  // 516: host adapter name
} ZUN_GIGE_DEVICE_INFO;

// Camera Link camera information (a camera behind a board's serial port).
typedef struct ZUN_CL_DEVICE_INFO {
  int32_t boardIndex;      // the board's index in the board library, -1 for a COM camera
  int32_t connection;      // 0 serial port of a board or COM port
  char portName[64];       // the serial library's port identifier
  uint32_t portIndex;      // index in the serial library's port table
  uint32_t baudRate;
  char reserved[176];
} ZUN_CL_DEVICE_INFO;

// Board-attached CoaXPress and GigE Vision board cameras: laid out as the
// board library's open block (74 32-bit words).
typedef struct ZUN_BOARD_DEVICE_INFO {
  uint32_t words[74];  // 0 board index, 1 link number, 2 link count, 3.. links
} ZUN_BOARD_DEVICE_INFO;
typedef ZUN_BOARD_DEVICE_INFO ZUN_CXP_DEVICE_INFO;
typedef ZUN_BOARD_DEVICE_INFO ZUN_KWB_DEVICE_INFO;

typedef struct ZUN_U3V_DEVICE_INFO {
  uint32_t usbVersion;  // 1, 2 or 3
  char guid[64];
  char reserved[188];
} ZUN_U3V_DEVICE_INFO;

typedef void (*ZUN_STREAM_CALLBACK)(ZUN_BUFFER buffer, void* context);
typedef void (*ZUN_EVENT_CALLBACK)(void* context, ZUN_EVENT_INFO info);

// Manager.
ZUN_API ZUN_STATUS ZunManInitialize(void);
ZUN_API ZUN_STATUS ZunManTerminate(void);
ZUN_API ZUN_STATUS ZunManSetPrm(uint32_t id, uint64_t value);
ZUN_API ZUN_STATUS ZunManGetDeviceCount(uint32_t* count);
ZUN_API ZUN_STATUS ZunManGetDeviceInfo(uint32_t index, ZUN_DEVICE_INFO* info);
ZUN_API ZUN_STATUS ZunManGetCLDeviceInfo(uint32_t index, ZUN_CL_DEVICE_INFO* info);
ZUN_API ZUN_STATUS ZunManGetCXPDeviceInfo(uint32_t index, ZUN_CXP_DEVICE_INFO* info);
ZUN_API ZUN_STATUS ZunManGetKWBDeviceInfo(uint32_t index, ZUN_KWB_DEVICE_INFO* info);
ZUN_API ZUN_STATUS ZunManGetGigEDeviceInfo(uint32_t index, ZUN_GIGE_DEVICE_INFO* info);
ZUN_API ZUN_STATUS ZunManGetU3VDeviceInfo(uint32_t index, ZUN_U3V_DEVICE_INFO* info);
ZUN_API ZUN_STATUS ZunManGetStatusText(ZUN_STATUS status, char* name, uint32_t* nameSize, char* description,
                                       uint32_t* descriptionSize, char* module, uint32_t* moduleSize);

// Device.
ZUN_API ZUN_STATUS ZunDevOpen(uint32_t index, uint32_t accessMode, ZUN_DEVICE* device);
ZUN_API ZUN_STATUS ZunDevClose(ZUN_DEVICE device);
ZUN_API ZUN_STATUS ZunDevGetPrm(ZUN_DEVICE device, uint32_t id, int64_t* value);
ZUN_API ZUN_STATUS ZunDevSetPrm(ZUN_DEVICE device, uint32_t id, int64_t value);
ZUN_API ZUN_STATUS ZunDevGetBool(ZUN_DEVICE device, const char* name, uint8_t* value);
ZUN_API ZUN_STATUS ZunDevGetInt64(ZUN_DEVICE device, const char* name, int64_t* value);
ZUN_API ZUN_STATUS ZunDevGetInt64Max(ZUN_DEVICE device, const char* name, int64_t* value);
ZUN_API ZUN_STATUS ZunDevToString(ZUN_DEVICE device, const char* name, char* text, uint32_t* size);
ZUN_API ZUN_STATUS ZunDevGetFeatureCount(ZUN_DEVICE device, uint32_t* count);
ZUN_API ZUN_STATUS ZunDevGetFeatureName(ZUN_DEVICE device, uint32_t index, char* name, uint32_t* size);
ZUN_API ZUN_STATUS ZunDevLoadConfigurationFromFile(ZUN_DEVICE device, const char* path);
ZUN_API ZUN_STATUS ZunDevSaveConfigurationToFile(ZUN_DEVICE device, const char* path);
ZUN_API ZUN_STATUS ZunDevPortRead(ZUN_DEVICE device, void* buffer, uint64_t address, uint32_t size);
ZUN_API ZUN_STATUS ZunDevPortWrite(ZUN_DEVICE device, const void* buffer, uint64_t address, uint32_t size);
ZUN_API ZUN_STATUS ZunDevSerialPortRead(ZUN_DEVICE device, char* buffer, uint32_t* size, uint32_t timeoutMs);
ZUN_API ZUN_STATUS ZunDevSerialPortWrite(ZUN_DEVICE device, const char* data, uint32_t size, uint32_t timeoutMs);

// Features.
ZUN_API ZUN_STATUS ZunDevAllocFeature(ZUN_DEVICE device, const char* name, ZUN_FEATURE* feature);
ZUN_API ZUN_STATUS ZunDevFreeFeature(ZUN_FEATURE feature);
ZUN_API ZUN_STATUS ZunFeatureGetType(ZUN_FEATURE feature, int32_t* type);
ZUN_API ZUN_STATUS ZunFeatureGetAccessMode(ZUN_FEATURE feature, int32_t* mode);
ZUN_API ZUN_STATUS ZunFeatureGetVisibility(ZUN_FEATURE feature, int32_t* visibility);
ZUN_API ZUN_STATUS ZunFeatureGetRepresentation(ZUN_FEATURE feature, int32_t* representation);
ZUN_API ZUN_STATUS ZunFeatureGetPollingTime(ZUN_FEATURE feature, int64_t* milliseconds);
ZUN_API ZUN_STATUS ZunFeatureGetCategory(ZUN_FEATURE feature, char* text, uint32_t* size);
ZUN_API ZUN_STATUS ZunFeatureGetDisplayName(ZUN_FEATURE feature, char* text, uint32_t* size);
ZUN_API ZUN_STATUS ZunFeatureGetInt32(ZUN_FEATURE feature, int32_t* value);
ZUN_API ZUN_STATUS ZunFeatureGetInt32Min(ZUN_FEATURE feature, int32_t* value);
ZUN_API ZUN_STATUS ZunFeatureGetInt32Max(ZUN_FEATURE feature, int32_t* value);
ZUN_API ZUN_STATUS ZunFeatureGetInt32Inc(ZUN_FEATURE feature, int32_t* value);
ZUN_API ZUN_STATUS ZunFeatureGetInt64(ZUN_FEATURE feature, int64_t* value);
ZUN_API ZUN_STATUS ZunFeatureGetInt64Min(ZUN_FEATURE feature, int64_t* value);
ZUN_API ZUN_STATUS ZunFeatureGetInt64Max(ZUN_FEATURE feature, int64_t* value);
ZUN_API ZUN_STATUS ZunFeatureGetInt64Inc(ZUN_FEATURE feature, int64_t* value);
ZUN_API ZUN_STATUS ZunFeatureGetDouble(ZUN_FEATURE feature, double* value);
ZUN_API ZUN_STATUS ZunFeatureGetDoubleMin(ZUN_FEATURE feature, double* value);
ZUN_API ZUN_STATUS ZunFeatureGetDoubleMax(ZUN_FEATURE feature, double* value);
ZUN_API ZUN_STATUS ZunFeatureGetDoubleInc(ZUN_FEATURE feature, double* value);
ZUN_API ZUN_STATUS ZunFeatureGetDoublePrecision(ZUN_FEATURE feature, int64_t* precision);
ZUN_API ZUN_STATUS ZunFeatureGetBool(ZUN_FEATURE feature, uint8_t* value);
ZUN_API ZUN_STATUS ZunFeatureGetEnumCount(ZUN_FEATURE feature, uint32_t* count);
ZUN_API ZUN_STATUS ZunFeatureGetEnumString(ZUN_FEATURE feature, uint32_t index, char* text, uint32_t* size);
ZUN_API ZUN_STATUS ZunFeatureToString(ZUN_FEATURE feature, char* text, uint32_t* size);
ZUN_API ZUN_STATUS ZunFeatureFromString(ZUN_FEATURE feature, const char* text);
ZUN_API ZUN_STATUS ZunFeatureSetInt32(ZUN_FEATURE feature, int32_t value);
ZUN_API ZUN_STATUS ZunFeatureSetInt64(ZUN_FEATURE feature, int64_t value);
ZUN_API ZUN_STATUS ZunFeatureSetDouble(ZUN_FEATURE feature, double value);
ZUN_API ZUN_STATUS ZunFeatureSetBool(ZUN_FEATURE feature, uint8_t value);
ZUN_API ZUN_STATUS ZunFeatureExecuteCommand(ZUN_FEATURE feature);
ZUN_API ZUN_STATUS ZunFeatureIsSelector(ZUN_FEATURE feature, uint8_t* selector);
ZUN_API ZUN_STATUS ZunFeatureGetSelectedFeatureCounts(ZUN_FEATURE feature, uint32_t* count);
ZUN_API ZUN_STATUS ZunFeatureGetSelectedFeatureName(ZUN_FEATURE feature, uint32_t index, char* text, uint32_t* size);

// Device events (GenICam event nodes the device offers).
ZUN_API ZUN_STATUS ZunDevGetEventCount(ZUN_DEVICE device, uint32_t* count);
ZUN_API ZUN_STATUS ZunDevGetEventName(ZUN_DEVICE device, uint32_t index, char* name, uint32_t* size);
ZUN_API ZUN_STATUS ZunDevIsEventAvailable(ZUN_DEVICE device, const char* name, uint8_t* available);
ZUN_API ZUN_STATUS ZunDevRegisterCallback(ZUN_DEVICE device, const char* name, ZUN_EVENT_CALLBACK callback,
                                          void* context);
ZUN_API ZUN_STATUS ZunDevUnregisterCallback(ZUN_DEVICE device, const char* name);
ZUN_API ZUN_STATUS ZunEventInfoGetPrm(ZUN_EVENT_INFO info, uint32_t id, void* buffer, uint32_t* size);

// Streams.
ZUN_API ZUN_STATUS ZunDevGetStreamCount(ZUN_DEVICE device, uint32_t* count);
ZUN_API ZUN_STATUS ZunDevAllocStream(ZUN_DEVICE device, uint32_t index, ZUN_BUFFER firstBuffer, ZUN_STREAM* stream);
ZUN_API ZUN_STATUS ZunDevFreeStream(ZUN_STREAM stream);
ZUN_API ZUN_STATUS ZunStreamAddBuffer(ZUN_STREAM stream, ZUN_BUFFER buffer);
ZUN_API ZUN_STATUS ZunStreamRemoveBuffer(ZUN_STREAM stream, ZUN_BUFFER buffer);
ZUN_API ZUN_STATUS ZunStreamRegisterCallback(ZUN_STREAM stream, uint32_t event, ZUN_STREAM_CALLBACK callback,
                                             void* context);
ZUN_API ZUN_STATUS ZunStreamUnregisterCallback(ZUN_STREAM stream, uint32_t event);
ZUN_API ZUN_STATUS ZunStreamStart(ZUN_STREAM stream, uint32_t frameCount);  // 0xFFFFFFFF: continuous
ZUN_API ZUN_STATUS ZunStreamStop(ZUN_STREAM stream);
ZUN_API ZUN_STATUS ZunStreamGetPrm(ZUN_STREAM stream, uint32_t id, int64_t* value);
ZUN_API ZUN_STATUS ZunStreamSetPrm(ZUN_STREAM stream, uint32_t id, const void* value);
// The detection-image folder set with ZUN_STREAM_DETECTION_SAVE_PATH ("" unset).
ZUN_API ZUN_STATUS ZunStreamGetText(ZUN_STREAM stream, uint32_t id, char* text, uint32_t* size);
ZUN_API ZUN_STATUS ZunStreamGetAffinity(ZUN_STREAM stream, uint8_t* enabled, uint64_t* cpuMask);

// Buffers: width x height pixels of a format whose byte 1 (bits 8 to 15) is
// the bits one pixel occupies, e.g. 0x00080801 for 8-bit mono.
ZUN_API ZUN_STATUS ZunBufferNew(int64_t width, int64_t height, uint32_t format, ZUN_BUFFER* buffer);
ZUN_API ZUN_STATUS ZunBufferFree(ZUN_BUFFER buffer);
ZUN_API ZUN_STATUS ZunBufferGetPrm(ZUN_BUFFER buffer, uint32_t id, void* value);
ZUN_API ZUN_STATUS ZunBufferRead(ZUN_BUFFER buffer, uint64_t offset, void* destination, uint64_t size);

// Interfaces.
ZUN_API ZUN_STATUS ZunGigEDevForceIp(const char* mac, const char* ip, const char* mask, const char* gateway);
ZUN_API ZUN_STATUS ZunGigEDevSetPersistentIpAddress(ZUN_DEVICE device, const char* ip, const char* mask,
                                                    const char* gateway);
ZUN_API ZUN_STATUS ZunU3VDevWriteFirmware(ZUN_DEVICE device, const void* block, uint32_t index);

#ifdef __cplusplus
}

static_assert(sizeof(ZUN_DEVICE_INFO) == 512);
static_assert(sizeof(ZUN_GIGE_DEVICE_INFO) == 776);
static_assert(offsetof(ZUN_GIGE_DEVICE_INFO, hostMask) == 192);
static_assert(offsetof(ZUN_GIGE_DEVICE_INFO, netInterface) == 516);
static_assert(sizeof(ZUN_BOARD_DEVICE_INFO) == 296);
#endif
