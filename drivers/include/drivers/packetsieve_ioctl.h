// I/O controls of the packet filter's control device "\Device\Packetsieve"
// (opened as "\\.\Packetsieve") and their records. Records are packed
// little-endian without padding; fields marked "network order" are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace packetsieve {

constexpr uint32_t PacketsieveCode(uint32_t function, uint32_t method) {
  return (0x17u << 16) | (function << 2) | method;  // physical-network-card type, any access
}

inline constexpr uint32_t IOCTL_PACKETSIEVE_RESTART_ONE_INSTANCE = 0x170004;
inline constexpr uint32_t IOCTL_PACKETSIEVE_ENUMERATE_INSTANCES = 0x170008;
inline constexpr uint32_t IOCTL_PACKETSIEVE_REGISTER_STREAM = 0x170050;
inline constexpr uint32_t IOCTL_PACKETSIEVE_DEREGISTER_STREAM = 0x170054;
inline constexpr uint32_t IOCTL_PACKETSIEVE_QUERY_STREAM_VALUE = 0x170058;
inline constexpr uint32_t IOCTL_PACKETSIEVE_SET_STREAM_VALUE = 0x17005C;
inline constexpr uint32_t IOCTL_PACKETSIEVE_START_STREAM = 0x170060;
inline constexpr uint32_t IOCTL_PACKETSIEVE_STOP_STREAM = 0x170064;
inline constexpr uint32_t IOCTL_PACKETSIEVE_ALLOCATE_USER_BUFFER = 0x17006A;    // AllocateUserBuffer, out-direct
inline constexpr uint32_t IOCTL_PACKETSIEVE_DEALLOCATE_USER_BUFFER = 0x17006C;  // DealocateUserBuffer
inline constexpr uint32_t IOCTL_PACKETSIEVE_CLEAR_USER_BUFFER = 0x170070;
inline constexpr uint32_t IOCTL_PACKETSIEVE_SET_CAPABILITY = 0x170074;
inline constexpr uint32_t IOCTL_PACKETSIEVE_GET_CAPABILITY = 0x170078;
inline constexpr uint32_t IOCTL_PACKETSIEVE_ALLOCATE_STATUS_BUFFER = 0x17007E;  // AllocateStatusBuffer, out-direct
inline constexpr uint32_t IOCTL_PACKETSIEVE_DEALLOCATE_STATUS_BUFFER = 0x170080; // DealocateStatusBuffer

inline constexpr uint32_t kMaxKernelBuffers = 200;
inline constexpr uint32_t kQueryKindBlockStatus = 1;

#pragma pack(push, 1)
// Kept at 42 bytes as the camera library lays it out for a 32-bit caller:
// the three event handles are 32-bit values of the handle table.
struct RegistrationRecord {
  uint8_t hostMac[6];
  uint8_t cameraMac[6];
  uint32_t hostIp;            // network order
  uint32_t cameraIp;          // network order
  uint16_t hostPort;          // stream destination port, network order
  uint16_t reserved;
  uint16_t resendSourcePort;  // network order
  uint16_t cameraControlPort; // network order
  uint16_t channel;           // host order
  uint32_t newBlockEvent;
  uint32_t blockDataEvent;
  uint32_t lostFrameEvent;
};
static_assert(sizeof(RegistrationRecord) == 42);
static_assert(offsetof(RegistrationRecord, hostIp) == 12 && offsetof(RegistrationRecord, hostPort) == 20);
static_assert(offsetof(RegistrationRecord, cameraControlPort) == 26 && offsetof(RegistrationRecord, newBlockEvent) == 30);

struct CapabilityRecord {
  uint32_t reserved0;
  uint32_t blockSize;             // bytes of each data buffer
  uint32_t payloadPerPacket;
  uint32_t notifyStepLines;
  uint32_t notifyStepPackets;
  uint32_t lineSize;              // tap rearrangement
  uint32_t packetsPerLine;        // two-ended placement
  uint32_t reserved28;
  uint32_t linesPerBlock;
  uint32_t maxPackets;            // packet ids 1..maxPackets
  uint32_t reserved40;
  uint32_t reserved44;
  uint32_t resendWindow;
  uint32_t maxRequestsPerPacket;
  uint32_t maxRequestedPerBlock;  // 0 disables resends
  uint32_t timerPeriodMs;
  int32_t timerDueTime;           // 100-ns units, negative relative
  uint32_t resendTimeoutMs;
  uint32_t blockWaitTimeoutMs;
  uint32_t taps;
  uint32_t rowsPerTap;
  uint32_t lineMode;
  uint32_t lineHeaderSize;
  uint32_t maxPacketsPerRequest;
  uint32_t requestAllRemaining;
  uint32_t singleRequest;
  uint32_t reserved104;
  uint32_t continuousMode;
  uint32_t twoEndedLines;
  uint8_t timersEnabled;
  uint8_t splitPlacement;
  uint8_t splitParts;
  uint8_t reserved119[6];
};
static_assert(sizeof(CapabilityRecord) == 125);
static_assert(offsetof(CapabilityRecord, maxPackets) == 36 && offsetof(CapabilityRecord, resendWindow) == 48);
static_assert(offsetof(CapabilityRecord, timerDueTime) == 64 && offsetof(CapabilityRecord, maxPacketsPerRequest) == 92);
static_assert(offsetof(CapabilityRecord, continuousMode) == 108 && offsetof(CapabilityRecord, timersEnabled) == 116);

struct BlockStatusRecord {
  uint32_t notified;
  uint32_t lastDataOffset;
  uint32_t highestPacketId;
  uint32_t gapFreeCount;
  uint32_t scanPosition;
  uint32_t expectedPackets;
  uint32_t parsePosition;
  uint32_t nextLineThreshold;
  uint32_t linesParsed;
  uint32_t linePacketThreshold;
  uint64_t lastPacketTime;
  uint64_t lastRunTime;
  uint32_t packetsRequested;
  uint32_t requestsSent;
  uint32_t status;
  uint16_t blockId;
  uint32_t processor;
};
static_assert(sizeof(BlockStatusRecord) == 74);
static_assert(offsetof(BlockStatusRecord, lastPacketTime) == 40 && offsetof(BlockStatusRecord, status) == 64);
static_assert(offsetof(BlockStatusRecord, blockId) == 68 && offsetof(BlockStatusRecord, processor) == 70);
#pragma pack(pop)

// Block status codes (BlockStatusRecord::status).
enum : uint32_t {
  kBlockOpen = 0,
  kBlockClearing = 0xFFFF,
  kBlockLineTooLarge = 0xFFFFFFFF,         // -1
  kBlockLineMarkerMissing = 0xFFFFFFFE,    // -2
  kBlockResendLimitPerBlock = 0xFFFFFFFD,  // -3
  kBlockWaitTimeout = 0xFFFFFFFC,          // -4
  kBlockResendLimitPerPacket = 0xFFFFFFFB, // -5
  kBlockEndedByTrailer = 0xFFFFFFFA,       // -6
  kBlockOverflow = 0xFFFFFFF9,             // -7
};

}  // namespace packetsieve
