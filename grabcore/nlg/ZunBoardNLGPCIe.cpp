// Open, close, parameters, register programming and configuration storage of
// a 10-GigE Vision board.
#include <chrono>
#include <cstring>
#include <filesystem>

#include "GrabcoreParams.h"
#include "ZunCore.h"
#include "ZunLogger.h"
#include "cl_program.h"
#include "cxp_config_record.h"
#include "ZunBoardNLGPCIe.h"
#include "pcie_flash.h"
#include "win32/base.h"

namespace zun_nlg {
using namespace win32;
// The manager's derived image values are those the Camera Link family keeps.
using grabcore::cl::ChannelsOfImageType;
using grabcore::cl::DerivePixelInfo;
using grabcore::cl::FrameSizeBytes;

namespace {
constexpr const char* kFile = "ZunBoardNLGPCIe";
// The restore and the store of the configuration record are shared with the CoaXPress board; this
// makes their log lines carry the names of this one.
constexpr zun_cxp::RecordLog kRecordLog{kFile, "ZunNLGBoard", true};
// Guards g_configFolder, which is one setting for the whole process and can be read by several
// boards at the same time.
std::mutex g_pathLock;
std::string g_configFolder;

// The steady clock does not jump when the system time is set, so a measured duration cannot turn
// negative.
double ElapsedMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

// Boards that are already open follow the change too: they ask for the folder again at each load
// and save, so a board may load from one folder and save to another.
void ZunBoardNLGPCIe::SetConfigFolder(std::string folder) {
  std::lock_guard g(g_pathLock);
  g_configFolder = std::move(folder);
}

// Returns a copy made under the lock, so the caller holds nothing that a later SetConfigFolder
// could change. An empty setting means the folder below the data directory.
std::string ZunBoardNLGPCIe::DefaultConfigFolder() {
  std::lock_guard g(g_pathLock);
  return g_configFolder.empty() ? DataDirectory() + "/Dededaz_O/Grabber/Config" : g_configFolder;
}

// The producer and the consumer are two ends of the same queue of 1024 entries and keep referring
// to it, so the queue has to be built before them.
ZunBoardNLGPCIe::ZunBoardNLGPCIe() : queue_(1024), producer_(queue_), consumer_(queue_) {
  // Each of these events gets its context here, before any callback can be registered. An event
  // type left out of the list has no entry after construction.
  for (uint32_t t : {kEvGrabStart, kEvFrameReady, kEvGrabStop, kEvFrameLost, kEvTimeOut, kEvCameraConnected,
                     kEvCameraDisconnected, kEvFrameIncomplete, kEvCrcError, kEvFpgaFrameStart, kEvFpgaFrameEnd})
    callbacks_[t] = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
  S().kernelBlockSize = 240;  // DDR size units of the buffer set-up
  grabStartNs_ = std::chrono::steady_clock::now().time_since_epoch().count();
}

// Close does the orderly shutdown, with the configuration saved, if the board is open. The release
// then runs in any case: it joins the camera thread that a Close from a connection callback left
// running, and has to accept resources that are already gone.
ZunBoardNLGPCIe::~ZunBoardNLGPCIe() {
  Close();
  ReleaseOpenResources();
}

// A failed read looks like a register that holds 0. Where the difference matters, as for the
// firmware word in Open, the code calls device_.ReadRegister and checks the status.
uint32_t ZunBoardNLGPCIe::Read(uint32_t offset) {
  uint32_t v = 0;
  return device_.ReadRegister(2, offset, &v) == VORN_STATUS_SUCCESS ? v : 0;
}

// Worked out from the settings on each call, so it follows a changed width, height or pixel depth
// at once. The result has 64 bits because a frame may exceed 4 GiB.
uint64_t ZunBoardNLGPCIe::FrameSize() const { return FrameSizeBytes(S()); }

int ZunBoardNLGPCIe::OpenDevice(int type, unsigned index) {
  // The information is all zero, so a plain open takes master 0.
  VORN_OPEN_INFO info{};
  return Open(type, index, info);
}

// What an open creates before it marks the board open; a failed open and
// the destructor release it.
void ZunBoardNLGPCIe::ReleaseOpenResources() {
  opened_ = false;
  // Not joinable when the open failed before the thread was made or when Close has already joined
  // it.
  if (cameraThread_.joinable()) cameraThread_.join();
  // All six are stopped, although a failed open may have initialised only some of them or none, so
  // Stop has to accept a worker that never ran. Their jobs are methods of this board and use its
  // device, which is therefore closed afterwards.
  for (ZunEventMonitor* w : {&frameWorker_, &messageWorker_, &lostWorker_, &incompleteWorker_, &startWorker_,
                             &setupWorker_})
    w->Stop();
  device_.Close();
  setupMutex_.Release();
  if (setupEvent_) CloseHandle(setupEvent_);
  // Cleared so that a second release, as after Close and then the destructor, does not close the
  // handle twice.
  setupEvent_ = nullptr;
}

int ZunBoardNLGPCIe::Open(int type, unsigned index, VORN_OPEN_INFO info) {
  // Returns before the undo object exists; otherwise a second open would tear down the board that
  // is running.
  if (opened_) return VORN_STATUS_BOARD_IN_USE;
  const uint32_t master = info.words[1];
  // Every failure from here on releases what this open created.
  struct Undo {
    ZunBoardNLGPCIe* b;
    // Stays false through every early return below, so each of them releases what was made so far.
    // It turns true once the camera thread runs.
    bool keep = false;
    ~Undo() {
      if (!keep) b->ReleaseOpenResources();
    }
  } undo{this};
  // An unnamed auto-reset event that starts unsignalled: each signal lets one waiter through and
  // the event then resets itself.
  setupEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!setupEvent_) return VORN_STATUS_THREAD_FAILED;
  // The name carries board index and master, so only users of the same port share the mutex. Index
  // 0 with master 1 gives "Grabcore_NLG_SET_BUFFER_Index:0_Port:1". A result other than 0 is the
  // error code.
  if (int e = setupMutex_.SetName("Grabcore_NLG_SET_BUFFER_Index:" + std::to_string(index) + "_Port:" +
                                  std::to_string(master))) {
    ZLOG_ERROR(kFile, "Grabcore => Open fail to create mutex, {}.", e);
    return VORN_STATUS_THREAD_FAILED;
  }
  // Filled before device_.Open, so that the record is complete when the device is opened.
  device_.NetworkRecord()[0] = info.words[0];
  device_.NetworkRecord()[1] = master;
  if (int s = device_.Open(index, master); s != VORN_STATUS_SUCCESS) return s;
  uint32_t id = 0;
  if (int s = device_.GetCameraId(&id); s != VORN_STATUS_SUCCESS) {
    ZLOG_ERROR(kFile, "ZunBoardNLGPCIe => fail to get cam id, ret: {}.", s);
    return s;
  }
  cameraId_ = static_cast<int32_t>(id);
  ZLOG_INFO(kFile, "ZunBoardNLGPCIe => allocate camera master: {}, id: {}.", master, cameraId_);
  if (int s = device_.SetCameraId(id); s != VORN_STATUS_SUCCESS) {
    ZLOG_ERROR(kFile, "ZunBoardNLGPCIe => fail to set cam id, ret: {}.", s);
    return s;
  }
  if (int s = device_.ReadRegister(2, 0xD8, &firmwareWord_); s != VORN_STATUS_SUCCESS) return s;
  master_ = master;
  familyIndex_ = index;
  boardType_ = type;
  // Two indices are kept: this one adds the family's offset and appears in the board name, while
  // familyIndex_ stays relative to the family and names the default configuration file.
  boardIndex_ = static_cast<int>(familyOffset_ + index);
  name_ = fmt::format("KWB-{}-{}", boardIndex_, master);
  S().boardFamily = ZUN_FAMILY_NLG;
  S().boardInformation = static_cast<int32_t>(firmwareWord_);
  // The firmware type is the top byte of the word: 0x04030201 gives 4.
  S().firmwareType = static_cast<int32_t>(firmwareWord_ >> 24);
  ZLOG_INFO(kFile, "ZunBoardNLGBPCIe => version: {:#x}, firmware_type: {}, board: {}.", firmwareWord_,
            firmwareWord_ >> 24, name_);
  if (int s = Write(0x100000 * K() + 0x100060, master); s != VORN_STATUS_SUCCESS) return s;
  if (int s = device_.GetPCIeLinkState(&linkState_); s != VORN_STATUS_SUCCESS) return s;
  S().pcieLinkState = static_cast<int32_t>(linkState_);
  if (int s = device_.ReadRegister(2, 0x88, &fpgaVersion_); s != VORN_STATUS_SUCCESS) return s;
  // Spreads the packed version over separate bytes: the second byte moves up to bits 16 to 23, and
  // the two halves of the low byte get a byte each. A raw 0x1234 becomes 0x120000 + 0x300 + 0x4 =
  // 0x120304. Firmware word 0x04030201 keeps the version as read.
  if (firmwareWord_ != 0x04030201)
    fpgaVersion_ = ((fpgaVersion_ & 0xFF00) << 8) + ((fpgaVersion_ & 0xF0) << 4) + (fpgaVersion_ & 0xF);
  S().firmwareVersion = static_cast<int32_t>(fpgaVersion_);
  uint32_t ready = 0;
  // Fetches the serial number in two words, at byte addresses 0 and 4. Each request is started by
  // the write to 0xC8, and bit 0 of 0xCC then reports that it is done. The wait is limited to ten
  // polls of 2 ms, so a silent board holds up the open for about 20 ms per word. The last poll
  // value goes into the log line below.
  for (uint32_t w = 0; w < 2; ++w) {
    Write(0xC4, 4 * w);
    Write(0xC0, 0);
    Write(0xC8, 1);
    for (int i = 0; i < 10; ++i) {
      Sleep(2);
      ready = Read(0xCC);
      if (ready & 1) break;
    }
    if (int s = device_.ReadRegister(2, 0xD0, &serial_[w]); s != VORN_STATUS_SUCCESS) return s;
  }
  S().serialNumber = static_cast<int32_t>(serial_[0]);
  ZLOG_INFO(kFile, "ZunBoardNLGBPCIe => read board serial done: {:#x} ,value: {:#x}-{:#x}, board: {}.", ready,
            serial_[0], serial_[1], index);
  // Pairs a worker with its job. The jobs capture nothing and get the board back from the pointer
  // handed to Init, and only the frame worker has something to do on a timeout.
  struct Job {
    ZunEventMonitor* worker;
    ZunEventMonitor::WorkFunction work;
    ZunEventMonitor::TimeoutFunction timeout;
  };
  auto* self = this;
  const Job jobs[] = {
      {&frameWorker_, [](void* b) { return static_cast<ZunBoardNLGPCIe*>(b)->ProcessFrames(); },
       [](void* b) { static_cast<ZunBoardNLGPCIe*>(b)->OnFrameTimeout(); }},
      {&messageWorker_, [](void* b) { return static_cast<ZunBoardNLGPCIe*>(b)->ProcessMessages(); }, nullptr},
      {&lostWorker_, [](void* b) { return static_cast<ZunBoardNLGPCIe*>(b)->OnFrameLost(); }, nullptr},
      {&incompleteWorker_, [](void* b) { return static_cast<ZunBoardNLGPCIe*>(b)->OnFrameIncomplete(); }, nullptr},
      {&startWorker_, [](void* b) { return static_cast<ZunBoardNLGPCIe*>(b)->OnStartOfFrame(); }, nullptr},
      {&setupWorker_, [](void* b) { return static_cast<ZunBoardNLGPCIe*>(b)->SetBufferWorkerJob(); }, nullptr},
  };
  for (const Job& j : jobs)
    if (int s = j.worker->Init(j.work, j.timeout, self); s != VORN_STATUS_SUCCESS) return s;
  // Takes the present connection state before the camera thread starts. The master registers lie
  // 0x10000 apart, so master 1 is read at 0x20028.
  cameraConnected_ = (Read(0x10000 * master_ + 0x10028) >> 4) & 1;
  pollPeriod_ = static_cast<uint32_t>(S().cameraStatusInterval);
  // Set before the thread starts, so the thread finds the board open from its first step. Close
  // and the release clear it before they join.
  opened_ = true;
  cameraThreadExit_ = -1;
  // std::thread reports a failed creation by throwing; this turns it into a status, and the undo
  // object then stops the workers.
  try {
    cameraThread_ = std::thread([this] { CameraStatusThread(); });
  } catch (const std::system_error&) {
    return VORN_STATUS_THREAD_FAILED;
  }
  // Nothing after this line can fail the open. Trouble with the default configuration is only
  // logged, and the board stays open with the settings it has.
  undo.keep = true;
  LoadDefaultConfig();
  Write(0x100000 * K() + 0x1000B0, 0x45);
  ZLOG_INFO(kFile, "Open NLGBoard, index:{}, master:{}, link state:{:#x}, cam:{}.", index, master, linkState_,
            cameraId_);
  return VORN_STATUS_SUCCESS;
}

int ZunBoardNLGPCIe::Close() {
  // Closing twice, or closing a board whose open failed, counts as success and touches nothing.
  if (!opened_) return VORN_STATUS_SUCCESS;
  opened_ = false;
  // Puts 0 in the register that Open set as its last step, while the device is still open.
  Write(0x100000 * K() + 0x1000B0, 0);
  // Closed from a connection callback: the destructor joins the thread.
  if (cameraThread_.joinable() && cameraThread_.get_id() != std::this_thread::get_id()) cameraThread_.join();
  // Grabbing ends before the settings are saved, and both come before device_.Close, because
  // storing the record in flash goes through the device's registers.
  StopGrab();
  SaveDefaultConfig();
  // Only this status reaches the caller; a default configuration that could not be saved shows up
  // in the log alone.
  int status = device_.Close();
  for (ZunEventMonitor* w : {&frameWorker_, &messageWorker_, &lostWorker_, &incompleteWorker_, &startWorker_})
    w->Stop();
  setupWorker_.StopThread();
  setupWorker_.Stop();
  setupMutex_.Release();
  if (setupEvent_) CloseHandle(setupEvent_);
  setupEvent_ = nullptr;
  boardType_ = -1;
  boardIndex_ = 0;
  return status;
}

// --- Parameters ---------------------------------------------------------------

int ZunBoardNLGPCIe::CheckImageSize() {
  const auto& s = S();
  const uint32_t W = static_cast<uint32_t>(s.imageWidth), H = static_cast<uint32_t>(s.imageHeight);
  // A light count below 1 counts as 1, which also keeps the remainder below from dividing by zero.
  const uint32_t m = static_cast<uint32_t>(std::max(s.multipleLightCount, 1));
  // The width has to be a multiple of 8, and of 64 with several lights; the height has to divide
  // evenly among the lights. A width of 1032 passes with one light (8 * 129) but not with two,
  // since 1032 leaves 8 when divided by 64.
  if (W == 0 || H == 0 || W % 8 || H % m || (m != 1 && W % 64) || FrameSize() == 0) return VORN_STATUS_INVALID_ARGUMENT;
  return VORN_STATUS_SUCCESS;
}

int ZunBoardNLGPCIe::WriteImageSize() {
  // Writes the stored settings without checking them again; SetInfo checks a width or height when
  // it is set.
  if (int s = Write(0x100000 * master_ + 0x100048, static_cast<uint32_t>(S().imageWidth)); s != 1) return s;
  return Write(0x100000 * master_ + 0x10004C, static_cast<uint32_t>(S().imageHeight));
}

int ZunBoardNLGPCIe::WriteLightLayout() {
  const uint32_t m = static_cast<uint32_t>(std::max(S().multipleLightCount, 1));
  // Taken as at least 1, because the height is divided by it below.
  const uint32_t c = std::max<uint32_t>(chunkCount_, 1);
  const uint32_t base = 0x100000 * K();
  if (int s = Write(base + 0x100024, m); s != 1) return s;
  // Lines per light and chunk, in whole numbers: 1024 lines with 4 lights and 2 chunks give 128.
  // Because the result depends on height, lights and chunks, the layout has to be written again
  // after a change to one of them.
  if (int s = Write(base + 0x100028, static_cast<uint32_t>(S().imageHeight) / m / c); s != 1) return s;
  return Write(base + 0x10002C,
               static_cast<uint32_t>(S().imageWidth) * static_cast<uint32_t>(DerivePixelInfo(S()).bufferBitsPerPixel));
}

int ZunBoardNLGPCIe::ConfigureCard() {
  // Brings the registers in line with the settings after a configuration came from the flash
  // record, since storing settings alone does not program them.
  if (int s = WriteImageSize(); s != 1) return s;
  if (int s = WriteLightLayout(); s != 1) return s;
  Write(0x100000 * K() + 0x100068, static_cast<uint32_t>(S().dataPackedTransfer));
  return VORN_STATUS_SUCCESS;
}

int ZunBoardNLGPCIe::GetInfo(unsigned id, int* value) {
  // A null pointer is refused before anything is read. An unknown id leaves the caller's value
  // unchanged.
  if (!value) return VORN_STATUS_INVALID_ARGUMENT;
  auto& s = S();
  // Keeps the low 32 bits and hands them over as a signed value, so 0x80000000 arrives as a
  // negative number. Wider values need a second id that shifts the upper half down.
  auto u = [&](uint64_t v) -> int {
    *value = static_cast<int>(static_cast<uint32_t>(v));
    return VORN_STATUS_SUCCESS;
  };
  switch (id) {
    case VRN_IMAGE_WIDTH: return u(s.imageWidth);
    case VRN_IMAGE_HEIGHT: return u(s.imageHeight);
    case VRN_DATA_FORMAT: return u(DerivePixelInfo(s).bitsPerComponent);
    case VRN_BUFFER_BITS_PER_PIXEL: return u(DerivePixelInfo(s).bufferBitsPerPixel);
    case VRN_TIME_OUT: return u(s.timeout);
    case VRN_SCAN_TYPE: return u(s.scanType);
    case VRN_FPGA_VERSION: return u(fpgaVersion_);
    case VRN_FRAME_SIZE:
      // A size from 2 GiB on would turn negative in an int, so it is refused with output 0. 32768
      // x 16383 pixels of 4 bytes, 2147352576, still pass; one more line gives exactly 0x80000000.
      // The low and high word ids answer at any size.
      if (FrameSize() >= 0x80000000ull) {
        *value = 0;
        return VORN_STATUS_INVALID_ARGUMENT;
      }
      return u(FrameSize());
    case VRN_IMAGE_TYPE: return u(s.imageType);
    case VRN_FRAME_BUFFER_COUNT: return u(SlotCount());
    case 0x1000000C: return u(transferMode_);
    case 0x1000000D: return u(autoRelease_);
    case 0x1000000E: return u(nonBlockingStart_);
    // Low half of the 64-bit time stamp; the next id gives the high half.
    case 0x1000000F: return u(lastFrameTimeStamp_.load());
    case 0x10000010: return u(lastFrameTimeStamp_.load() >> 32);
    case VRN_BAYER_PATTERN: return u(s.bayerPattern);
    case 0x10000045: return u(firmwareWord_);
    case 0x10000063: return u(IsGrabbing() ? 1 : 0);
    case 0x10000065: return u(s.cameraStatusInterval);
    case VRN_FRAME_SIZE_LOW: return u(FrameSize());
    case VRN_FRAME_SIZE_HIGH: return u(FrameSize() >> 32);
    case 0x10000077:
      // The buffer index has a meaning only while a callback runs, so the caller must be on the
      // message thread and a callback must have set a buffer; a negative index stands for none.
      if (std::this_thread::get_id() != messageThread_.load() || currentCallbackBuffer < 0) return VORN_STATUS_WRONG_THREAD;
      return u(static_cast<uint32_t>(currentCallbackBuffer));
    case VRN_MULTIPLE_LIGHT_COUNT: return u(s.multipleLightCount);
    case VRN_FPGA_SERIAL_NUMBER: return u(serial_[0]);
    case 0x20000002: return u(linkState_);
    // Compares the whole link word: 0x1082 alone answers 0, and a word that differs in a single
    // bit answers 1.
    case 0x20000003: return u(linkState_ != 0x1082 ? 1 : 0);
    case 0x20000019: return u(serial_[1]);
    case VRN_KWB_FIRMWARE_TYPE: return u(firmwareWord_ >> 24);
    case VRN_CXP_TEMPERATURE: {
      // Scales the raw reading in whole numbers: 449 * 693 = 311157, shifted right by 10 gives
      // 303, minus 265 is 38. The shift drops the fraction before the offset is taken off. A
      // failed read counts as 0 and shows as -265.
      uint32_t t = Read(0x8C);
      *value = static_cast<int>((t * 693u) >> 10) - 265;
      return VORN_STATUS_SUCCESS;
    }
    case VRN_CXP_DATA_PACKED_TRANSFER: return u(s.dataPackedTransfer);
    default: return VORN_STATUS_NOT_SUPPORTED;
  }
}

int ZunBoardNLGPCIe::SetInfo(unsigned id, int value) {
  // Most values are only stored in the settings. Width and height reach the registers through
  // WriteImageSize, here when the buffer count is set, while the light count and packed transfer
  // are programmed at once.
  auto& s = S();
  // Stores a geometry value and checks the image size; a refused value is
  // restored.
  auto checked = [&](int32_t& field) -> int {
    const int32_t old = field;
    // The check reads the settings, so the new value has to be in place before it runs.
    field = value;
    if (int r = CheckImageSize(); r != VORN_STATUS_SUCCESS) {
      field = old;
      return r;
    }
    return VORN_STATUS_SUCCESS;
  };
  auto oneOf = [&](uint32_t& field, int limit) -> int {
    // The limit itself is allowed. The test is made on the signed value, because a negative one
    // would become a huge number after the cast.
    if (value < 0 || value > limit) return VORN_STATUS_INVALID_ARGUMENT;
    field = static_cast<uint32_t>(value);
    return VORN_STATUS_SUCCESS;
  };
  switch (id) {
    case VRN_IMAGE_WIDTH: return checked(s.imageWidth);
    case VRN_IMAGE_HEIGHT: {
      // Kept because checked overwrites the field. Only a height that really changed marks the
      // buffer set-up as outdated; setting the same height again keeps it.
      const int32_t old = s.imageHeight;
      int r = checked(s.imageHeight);
      if (r == VORN_STATUS_SUCCESS && old != value) bufferSetupValid = 0;
      return r;
    }
    case VRN_DATA_FORMAT: {
      if (value != 8 && value != 10 && value != 12 && value != 14 && value != 16) return VORN_STATUS_INVALID_ARGUMENT;
      const int32_t old = s.pixelDepth;
      // The caller gives bits per component, but the setting holds bits per pixel: 10 bits with a
      // four-channel type are stored as 40.
      s.pixelDepth = ChannelsOfImageType(s.imageType) * value;
      if (CheckImageSize() != VORN_STATUS_SUCCESS) {
        s.pixelDepth = old;
        return VORN_STATUS_INVALID_ARGUMENT;
      }
      return VORN_STATUS_SUCCESS;
    }
    case VRN_TIME_OUT: s.timeout = value; return VORN_STATUS_SUCCESS;
    case VRN_SCAN_TYPE:
      if (value != 0 && value != 1) return VORN_STATUS_INVALID_ARGUMENT;
      return checked(s.scanType);
    case VRN_IMAGE_TYPE: {
      if (value < 0 || value > 5) return VORN_STATUS_INVALID_ARGUMENT;
      const int32_t oldType = s.imageType, oldDepth = s.pixelDepth;
      // Has to come before the new type is stored, because the bits per component are derived from
      // the old type and depth. Going from one 8-bit channel to four keeps the 8 bits and stores a
      // depth of 32. Both old values are kept, so a refusal restores them as a pair.
      s.pixelDepth = ChannelsOfImageType(value) * DerivePixelInfo(s).bitsPerComponent;
      s.imageType = value;
      if (CheckImageSize() != VORN_STATUS_SUCCESS) {
        s.imageType = oldType;
        s.pixelDepth = oldDepth;
        return VORN_STATUS_INVALID_ARGUMENT;
      }
      return VORN_STATUS_SUCCESS;
    }
    case VRN_FRAME_BUFFER_COUNT: {
      if (int r = SetBufferCount(value); r != VORN_STATUS_SUCCESS) return r;
      // Follows only a buffer count that was accepted, and its status becomes the result of the
      // set.
      return WriteImageSize();
    }
    case 0x1000000C: return oneOf(transferMode_, 2);
    case 0x1000000D:
      // Checked before the range, so while the board grabs even an invalid value is answered as
      // busy.
      if (IsGrabbing()) return VORN_STATUS_BUSY_GRABBING;
      return oneOf(autoRelease_, 1);
    case 0x1000000E: return oneOf(nonBlockingStart_, 1);
    case VRN_BAYER_PATTERN:
      if (value < 0 || value > 4) return VORN_STATUS_INVALID_ARGUMENT;
      s.bayerPattern = value;
      return VORN_STATUS_SUCCESS;
    case 0x10000065:
      s.cameraStatusInterval = value;
      // The interval is held twice: the setting is what gets saved, and this copy has to follow it
      // at each change.
      pollPeriod_ = static_cast<uint32_t>(value);
      return VORN_STATUS_SUCCESS;
    case VRN_MULTIPLE_LIGHT_COUNT: {
      // Packed transfer and several lights exclude each other. The packed-transfer case makes the
      // same test from its side, so neither order of calls can combine them.
      if (value < 1 || (s.dataPackedTransfer && value != 1)) return VORN_STATUS_INVALID_ARGUMENT;
      s.multipleLightCount = value;
      if (int r = WriteLightLayout(); r != VORN_STATUS_SUCCESS) return r;
      // Reached only when the new layout was written; the buffers then have to be set up again for
      // it.
      bufferSetupValid = 0;
      return VORN_STATUS_SUCCESS;
    }
    case VRN_CXP_DATA_PACKED_TRANSFER:
      if ((value != 0 && value != 1) || (value == 1 && s.multipleLightCount != 1)) return VORN_STATUS_INVALID_ARGUMENT;
      s.dataPackedTransfer = value;
      Write(0x100000 * K() + 0x100068, static_cast<uint32_t>(value));
      return VORN_STATUS_SUCCESS;
    // GetInfo answers each of these ids. An id added there as read-only belongs in this list too,
    // or a set would answer that it is not supported.
    case VRN_BUFFER_BITS_PER_PIXEL: case VRN_FPGA_VERSION: case VRN_FRAME_SIZE: case 0x1000000F: case 0x10000010:
    case 0x10000045: case 0x10000063: case VRN_FRAME_SIZE_LOW: case VRN_FRAME_SIZE_HIGH: case 0x10000077:
    case VRN_FPGA_SERIAL_NUMBER: case 0x20000002: case 0x20000003: case 0x20000019: case VRN_KWB_FIRMWARE_TYPE:
    case VRN_CXP_TEMPERATURE:
      return VORN_STATUS_READ_ONLY;
    default:
      return VORN_STATUS_NOT_SUPPORTED;
  }
}

// --- Configuration storage -----------------------------------------------------

int ZunBoardNLGPCIe::LoadConfigurationFromFile(const char* path) {
  if (!path) return VORN_STATUS_INVALID_ARGUMENT;
  // A file sets the frame size, which the frame worker divides the slots by
  // while the board grabs: refused then, as the CoaXPress board does.
  if (IsGrabbing()) return VORN_STATUS_BUSY_GRABBING;
  int s = prmManager_.LoadConfiguration(path);
  // Refreshed even after a failed load, so the copy matches whatever the settings hold by then.
  pollPeriod_ = static_cast<uint32_t>(S().cameraStatusInterval);
  return s;
}

int ZunBoardNLGPCIe::SaveConfigurationToFile(const char* path) {
  return path ? prmManager_.SaveConfiguration(path) : VORN_STATUS_INVALID_ARGUMENT;
}

bool ZunBoardNLGPCIe::DefaultConfigPath(std::string* path) const {
  std::string folder = DefaultConfigFolder();
  std::error_code ec;
  // The error code only keeps this call from throwing. Whether the folder can be used is decided
  // by the next test, which also accepts one that existed before.
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder)) return false;
  *path = fmt::format("{}/nlgb_default(board#{}_master#{}).trcf", folder, familyIndex_, master_);
  return true;
}

zun_cxp::FlashAccess ZunBoardNLGPCIe::FlashOps() {
  // The three functions reach the flash through this board, so the result must not outlive it. The
  // register access is built anew for each call.
  return {[this](uint32_t a, uint8_t* b, uint32_t n) { return zun_util::ReadDataFromFlash(Flash(), a, b, n); },
          [this](uint32_t a, const uint8_t* d, uint32_t n) { return zun_util::WriteDataToFlash(Flash(), a, d, n); },
          [this](uint32_t a) { return zun_util::EraseFlashSector(Flash(), a); }};
}

zun_util::FlashRegisters ZunBoardNLGPCIe::Flash() {
  // Reads go to bar 2 of the device and keep their status, unlike Read; writes take the board's
  // own Write.
  return {[this](uint32_t o, uint32_t* v) { return device_.ReadRegister(2, o, v); },
          [this](uint32_t o, uint32_t v) { return Write(o, v); }};
}

void ZunBoardNLGPCIe::LoadDefaultConfig() {
  auto start = std::chrono::steady_clock::now();
  std::string file;
  if (!DefaultConfigPath(&file)) {
    ZLOG_ERROR(kFile, "ZunNLGBoard => fail to load default config for create file.");
    return;
  }
  ZLOG_INFO(kFile, "Load default: {}, board: {}.", file, name_);
  // A failure is only a warning, as on a first start without a file, because the flash record may
  // still supply the configuration.
  if (int r = LoadConfigurationFromFile(file.c_str()); r != 1)
    ZLOG_WARN(kFile, "ZunNLGBoard => fail to load default config err: {}, board: {}.", r, name_);
  // Any result but 1 ends here with what the first load gave. After a 1 the same file is loaded
  // once more and the card is programmed from it.
  if (zun_cxp::RestoreConfigRecord(FlashOps(), FlashRecord(), file, kRecordLog) != 1) return;
  if (int r = LoadConfigurationFromFile(file.c_str()); r != 1) {
    ZLOG_ERROR(kFile, "ZunNLGBoard => fail to reload default config err: {}, board: {}.", r, name_);
    return;
  }
  ZLOG_INFO(kFile, "ZunNLGBoard => load file to fpga Flash successfully, time: {} ms.", ElapsedMs(start));
  if (int r = ConfigureCard(); r != 1)
    ZLOG_ERROR(kFile, "ZunNLGBoard => fail to configure NLG card err: {}, board: {}.", r, name_);
}

void ZunBoardNLGPCIe::SaveDefaultConfig() {
  auto start = std::chrono::steady_clock::now();
  std::string file;
  if (!DefaultConfigPath(&file)) {
    ZLOG_ERROR(kFile, "fail to save default config for get file name.");
    return;
  }
  ZLOG_INFO(kFile, "Save default: {}, board: {}.", file, name_);
  // The file comes first because the flash record is stored from its path. If it cannot be
  // written, the flash keeps its earlier record.
  if (int r = SaveConfigurationToFile(file.c_str()); r != 1) {
    ZLOG_ERROR(kFile, "ZunNLGBoard => fail to save default config err: {}, board: {}.", r, name_);
    return;
  }
  if (zun_cxp::StoreConfigRecord(FlashOps(), FlashRecord(), file, kRecordLog) != 1) return;
  ZLOG_INFO(kFile, "ZunNLGBoard => save file to fpga Flash successfully, time: {}.", ElapsedMs(start));
}

// --- Register access -------------------------------------------------------------

int ZunBoardNLGPCIe::ReadRegisterByBar(unsigned bar, unsigned offset, unsigned* value) {
  return device_.ReadRegister(static_cast<uint16_t>(bar), offset, value);
}
// Fixes the bar at 2, the one the board's own registers are read from; the ByBar variant leaves
// the choice to the caller.
int ZunBoardNLGPCIe::ReadRegister(unsigned address, unsigned* value) { return device_.ReadRegister(2, address, value); }
int ZunBoardNLGPCIe::WriteRegisterByBar(unsigned bar, unsigned offset, unsigned value) {
  return device_.WriteRegister(static_cast<uint16_t>(bar), offset, value);
}
int ZunBoardNLGPCIe::WriteRegister(unsigned address, unsigned value) { return Write(address, value); }
int ZunBoardNLGPCIe::WriteRegisterByBarAsync(unsigned bar, unsigned offset, unsigned value) {
  // Adds the write to the batch that RegisterAsyncStart begins and RegisterSync completes, so the
  // call belongs between those two.
  return device_.AddMulWriteReg(static_cast<uint16_t>(bar), offset, value);
}
int ZunBoardNLGPCIe::RegisterAsyncStart() { return device_.StartMulReadWriteReg(1024); }
int ZunBoardNLGPCIe::RegisterSync() { return device_.FinishMulReadWriteReg(); }
// This board offers no serial port; the caller's variable is left untouched.
int ZunBoardNLGPCIe::GetSerialPort(int*) { return VORN_STATUS_SERIAL_PORT_UNAVAILABLE; }

}  // namespace zun_nlg
