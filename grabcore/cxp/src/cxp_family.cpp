// The CoaXPress family in Grabcore's board table: board count and names from
// the device layer, and a ZunBoard that forwards every operation to the
// CoaXPress board object.
#include <cstring>
#include <memory>

#include "ZunBoard.h"
#include "ZunCore.h"
#include "cl_family.h"
#include "GrabcoreParams.h"
#include "grabcore/cxp/zun_board_cxp_pcie.h"

namespace {
using zun_cxp::CxpParam;

// Board parameter identifiers and the values the CoaXPress board keeps.
struct ParamRow {
  unsigned id;
  CxpParam param;
};
// BitsPerPixel and LineTriggerFrequency have no row, so they cannot be reached by identifier
// through the adapter. A new parameter needs a row here as well as its CxpParam value.
constexpr ParamRow kParamIds[] = {
    {VRN_IMAGE_WIDTH, CxpParam::ImageWidth},
    {VRN_IMAGE_HEIGHT, CxpParam::ImageHeight},
    {VRN_TIME_OUT, CxpParam::TimeOut},
    {VRN_SCAN_TYPE, CxpParam::ScanType},
    {VRN_IMAGE_TYPE, CxpParam::ImageType},
    {VRN_FRAME_BUFFER_COUNT, CxpParam::FrameBufferCount},
    {VRN_TAP_NUMBER, CxpParam::TapNumber},
    {VRN_TAP_ARRANGEMENT, CxpParam::TapArrangement},
    {VRN_BOARD_TRIGGER_MODE, CxpParam::BoardTriggerMode},
    {VRN_THUMBNAIL_SIZE_FACTOR, CxpParam::ThumbnailSizeFactor},
    {VRN_CHUNK_COUNT_MINIMUM, CxpParam::ChunkCountMinimum},
    {VRN_JPEG_COMPRESS_ENABLE, CxpParam::JpegCompressEnable},
    {VRN_CXP_DATA_PACKED_TRANSFER, CxpParam::PackedTransfer},
    {VRN_CENTRAL_LINE_OUTPUT_MODE, CxpParam::CentralLineOutputMode},
    {0x1000000Du, CxpParam::AutoRelease},
    {0x1000000Eu, CxpParam::AsyncStart},
    {0x10000065u, CxpParam::PollPeriod},
};

// The result points into the constant table and stays valid for the whole run. An unknown
// identifier gives null, which both callers turn into status 4.
const ParamRow* FindParam(unsigned id) {
  for (auto& r : kParamIds)
    if (r.id == id) return &r;
  return nullptr;
}

// Translates between the public ZunBoard types and those of the CoaXPress board. Besides
// forwarding, it answers 4 itself for unknown parameters and for some null or oversized arguments,
// before the board is reached.
class ZunBoardCXPAdapter : public ZunBoard {
 public:
  int Open(int type, unsigned index, VORN_OPEN_INFO info) override {
    // Left uninitialised because the memcpy overwrites all of it, which the size check guarantees.
    zun_cxp::VORN_OPEN_INFO words;
    static_assert(sizeof words == sizeof info);
    std::memcpy(&words, &info, sizeof words);
    // The global index counts the Camera Link boards first.
    zun_cxp::ZunBoardCXPPCIe::SetCameraLinkBoardCount(ClCountBoards());
    int s = b_.Open(type, index, words);
    boardType_ = type;
    // Taken from the board after Open, since the global index differs from the argument: behind
    // two Camera Link boards, CoaXPress board 0 becomes 2. These inherited fields are set even
    // when Open fails.
    boardIndex_ = static_cast<int>(b_.GlobalIndex());
    name_ = b_.Name();
    return s;
  }
  int OpenDevice(int type, unsigned index) override {
    VORN_OPEN_INFO info{};
    // Passes through the adapter's own Open, so that the Camera Link count and the inherited
    // fields are set here too.
    return Open(type, index, info);
  }
  int Close() override { return b_.Close(); }
  // A null path has to stop here, because building the board's std::string argument from it would
  // be undefined.
  int LoadConfigurationFromFile(const char* path) override { return path ? b_.LoadConfigurationFromFile(path) : 4; }
  int SaveConfigurationToFile(const char* path) override { return path ? b_.SaveConfigurationToFile(path) : 4; }
  int GetInfo(unsigned id, int* value) override {
    const ParamRow* r = FindParam(id);
    if (!r || !value) return 4;
    // Starts at 0 because the caller's value is written whatever the status is; a failed read that
    // leaves v alone hands back 0.
    uint32_t v = 0;
    int s = b_.GetInfo(r->param, &v);
    *value = static_cast<int>(v);
    return s;
  }
  int SetInfo(unsigned id, int value) override {
    const ParamRow* r = FindParam(id);
    // A negative value wraps, -1 becoming 0xFFFFFFFF, and the cast in GetInfo turns it back into
    // -1.
    return r ? b_.SetInfo(r->param, static_cast<uint32_t>(value)) : 4;
  }
  int RegisterCallback(unsigned type, VORN_CALLBACK callback, void* context) override {
    return b_.RegisterCallback(type, callback, context);
  }
  int UnRegisterCallback(unsigned type) override { return b_.UnRegisterCallback(type); }
  int StartGrab(int count) override { return b_.StartGrab(count); }
  int StopGrab() override { return b_.StopGrab(); }
  int WaitGrab() override { return b_.WaitGrab(); }
  int ClearGrab() override { return b_.ClearGrab(); }
  int GetBufferAddress(int index, void** address) override { return b_.GetBufferAddress(index, address); }
  int SetBufferAddress(int index, void* address) override { return b_.SetBufferAddress(index, address); }
  int GetBufferBusAddress(int index, VORN_BUS_ADDRESS* out) override {
    zun_cxp::CxpBusAddress a{};
    int s = b_.GetBufferBusAddress(index, &a);
    // The caller's structure stays untouched unless the board answers 1.
    if (s == 1) std::memcpy(out, &a, sizeof a);
    return s;
  }
  int SetBufferBusAddress(int index, uint64_t address, uint64_t size) override {
    // The board takes a 32-bit length. Without this check a size of 0x100000010 would be cut to
    // 0x10 and pass as a tiny buffer.
    if (size >= (1ull << 32)) return 4;
    // Splits the address into halves: 0x123456789 goes on as low 0x23456789 and high 0x1. The
    // fourth word is always 0 on this path.
    return b_.SetBufferBusAddress(index, static_cast<uint32_t>(address), static_cast<uint32_t>(address >> 32),
                                  static_cast<uint32_t>(size), 0);
  }
  int GetBufferStatus(int index, VORN_BUFFER_STATUS* status) override { return b_.GetBufferStatus(index, status); }
  int GetBufferStatusEx(int index, VORN_BUFFER_STATUS_EX* status) override {
    static_assert(sizeof(VORN_BUFFER_STATUS_EX) == sizeof(zun_cxp::VORN_BUFFER_STATUS_EX));
    // The board fills the caller's memory directly through the cast, so equal size is not enough:
    // the field offsets of both types have to agree as well.
    return b_.GetBufferStatusEx(index, reinterpret_cast<zun_cxp::VORN_BUFFER_STATUS_EX*>(status));
  }
  int ReleaseBuffer(int index) override { return b_.ReleaseBuffer(index); }
  int GetCameraStatus(unsigned* status) override { return status ? b_.GetCameraStatus(status) : 4; }
  int GetSerialPort(int* port) override { return b_.GetSerialPort(port); }
  int GetFrameRate(double* rate) override { return b_.GetFrameRate(rate); }
  bool IsGrabbing() override { return b_.IsGrabbing(); }
  int ReadCXPUart(char* buffer, unsigned* length) override { return b_.ReadCXPUart(buffer, length); }
  int WriteCXPUart(const char* data, unsigned length) override { return b_.WriteCXPUart(data, length); }
  int WaitCXPUart(unsigned timeoutMs) override { return b_.WaitCXPUart(timeoutMs); }
  int ReadRegisterByBar(unsigned bar, unsigned offset, unsigned* value) override {
    return b_.ReadRegisterByBar(bar, offset, value);
  }
  int ReadRegister(unsigned address, unsigned* value) override { return b_.ReadRegister(address, value); }
  int WriteRegisterByBar(unsigned bar, unsigned offset, unsigned value) override {
    return b_.WriteRegisterByBar(bar, offset, value);
  }
  int WriteRegister(unsigned address, unsigned value) override { return b_.WriteRegister(address, value); }
  int WriteRegisterByBarAsync(unsigned bar, unsigned offset, unsigned value) override {
    return b_.WriteRegisterByBarAsync(bar, offset, value);
  }
  int RegisterAsyncStart() override { return b_.RegisterAsyncStart(); }
  int RegisterSync() override { return b_.RegisterSync(); }
  int GetCentralLine(unsigned* id, void* info, unsigned* count) override {
    // The untyped pointer must lead to an array of _vorn_central_info with room for as many
    // entries as count says on entry.
    return b_.GetCentralLine(id, static_cast<zun_cxp::_vorn_central_info*>(info), count);
  }

 private:
  // Held by value, so the board object lives exactly as long as the adapter.
  zun_cxp::ZunBoardCXPPCIe b_;
};
}  // namespace

// Enumeration and count run under one hold of the list lock, so another thread that takes the lock
// cannot change the list between them.
unsigned CxpCountBoards() {
  std::lock_guard g(zun_cxp::ZunCXPBoard::ListLock());
  zun_cxp::ZunCXPBoard::EnumerateDevices();
  return zun_cxp::ZunCXPBoard::BoardCount();
}

// Takes the same lock as CxpCountBoards, which keeps an enumeration there from changing the list
// during the lookup.
int CxpBoardName(unsigned index, char* name, unsigned* size) {
  std::lock_guard g(zun_cxp::ZunCXPBoard::ListLock());
  return ToBoardStatus(zun_cxp::ZunCXPBoard::GetBoardName(index, name, size));
}

// Creates the object only; no board is opened until the caller uses Open or OpenDevice.
std::shared_ptr<ZunBoard> CxpCreateBoard() { return std::make_shared<ZunBoardCXPAdapter>(); }
