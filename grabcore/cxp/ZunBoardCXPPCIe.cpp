// Open, close, parameters, register programming, direct register and UART
// access, central-line hand-over and configuration storage of a CoaXPress
// board.
#include "ZunBoardCXPPCIe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "cxp_config_record.h"
#include "CXPK20MailBoxController.h"
#include "cxp_internal.h"
#include "pcie_flash.h"
#include "cxp_log.h"

namespace zun_cxp {
using namespace win32;

namespace {
constexpr const char* kLogTag = "ZunBoardCXPPCIe";
constexpr RecordLog kRecordLog{kLogTag, "ZunCXPBoard", false};
}  // namespace

namespace {
// Offset of the board numbers: CXP boards are numbered after this many Camera Link boards.
std::atomic<uint32_t> g_clCount{0};
std::atomic<int64_t> g_pollMs{2000};
// Guards the two folder strings below.
std::mutex g_pathLock;
std::string g_configFolder, g_libraryDir;
std::unique_ptr<CentralLineController> NewCentralLineStore() { return std::make_unique<CentralLineController>(); }
std::atomic<ZunBoardCXPPCIe::CentralLineFactory> g_centralLineFactory{NewCentralLineStore};

}  // namespace

// A null factory brings back the built-in one.
void ZunBoardCXPPCIe::SetCentralLineFactory(CentralLineFactory factory) {
  g_centralLineFactory = factory ? factory : NewCentralLineStore;
}

int64_t PollLimitMs() { return g_pollMs.load(); }

// Cross-process lock by name: an advisory lock on a file below the runtime
// folder. Separate opens conflict, so two objects of one process exclude
// each other as two processes do.
FileLock::~FileLock() { Release(); }
// Drops a lock still held under the old name first. Of the name just the part after the last slash
// or backslash counts, so "a\b\x.lock" becomes x.lock in the runtime folder, whatever folder the
// caller put before it.
int FileLock::SetName(const std::string& name) {
  std::lock_guard g(lock_);
  ReleaseHeld();
  auto slash = name.find_last_of("/\\");
  // Without the runtime folder every TryLock would fail, and a wait for the
  // lock would run into its time-out.
  std::error_code ec;
  std::filesystem::create_directories(RuntimeDirectory(), ec);
  path_ = RuntimeDirectory() + "/" + (slash == std::string::npos ? name : name.substr(slash + 1));
  // A trial open that creates the file, so that a bad path is reported here with its errno and not
  // at the first lock attempt.
  const int f = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (f < 0) return errno;
  ::close(f);
  return 0;
}
namespace {
// 0 with the lock taken into *fd, EWOULDBLOCK while another holder has it,
// any other errno when the lock file cannot be opened or locked.
int TakeFileLock(const std::string& path, int* fd) {
  // O_CLOEXEC matters because the lock belongs to the open file: a program started by this process
  // would otherwise inherit the descriptor and keep the lock alive.
  int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (f < 0) return errno;
  if (flock(f, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may change errno.
    const int error = errno;
    ::close(f);
    return error;
  }
  *fd = f;
  return 0;
}
}  // namespace

// True as well when this object already holds the lock. Holds are not counted, so one Release
// frees it.
bool FileLock::TryLock() {
  std::lock_guard g(lock_);
  return fd_ >= 0 || TakeFileLock(path_, &fd_) == 0;
}
FileLock::Wait FileLock::Lock(std::chrono::milliseconds limit) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    int error;
    {
      // The mutex covers one attempt and not the sleep, so Release and Held in other threads are
      // not blocked for the whole wait.
      std::lock_guard g(lock_);
      if (fd_ >= 0) return Wait::acquired;
      error = TakeFileLock(path_, &fd_);
    }
    if (error == 0) return Wait::acquired;
    // EWOULDBLOCK is the one error worth waiting on. Others end the wait at once, with errno set
    // again for the caller's log.
    if (error != EWOULDBLOCK) {
      errno = error;
      return Wait::failed;
    }
    if (std::chrono::steady_clock::now() - start > limit) return Wait::timeout;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
bool FileLock::Release() {
  std::lock_guard g(lock_);
  return ReleaseHeld();
}
// The caller holds lock_. Closing the descriptor is what frees the lock; fd_ is cleared first, so
// a failed close is not tried again on a number that may be reused. With no lock held the result
// is true.
bool FileLock::ReleaseHeld() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0;
}
// status_ tells how the wait for the lock ended: 1 acquired, 6 timed out after 20 seconds, 7
// failed. The destructor releases the lock just for status 1, so a hold that did not get it leaves
// it alone.
SetupLockHold::SetupLockHold(FileLock& lock, const char* tag) : lock_(lock), tag_(tag), status_(1) {
  switch (lock.Lock(std::chrono::milliseconds(20000))) {
    case FileLock::Wait::acquired: break;
    case FileLock::Wait::timeout: ZUN_LOG_AS(tag, warn, "Add buffer fail to wait lock timeout."); status_ = 6; break;
    case FileLock::Wait::failed: ZUN_LOG_AS(tag, warn, "Add buffer to wait for error: {}.", errno); status_ = 7; break;
  }
}
SetupLockHold::~SetupLockHold() {
  if (status_ == 1 && !lock_.Release()) ZUN_LOG_AS(tag_, warn, "Add buffer fail to release mutex: {}.", errno);
}
// Turns any exception of the set-up into status 3, so none reaches the caller.
int RunBufferSetupCaught(const std::function<int()>& setup) {
  try {
    return setup();
  } catch (...) {
    return 3;
  }
}

bool FileLock::Held() const {
  std::lock_guard g(lock_);
  return fd_ >= 0;
}

// Read when a board is opened, so it must be set before that to count in the board's number and
// name.
void ZunBoardCXPPCIe::SetCameraLinkBoardCount(uint32_t count) { g_clCount = count; }
// The limit is kept in three places, here, in the board batches and in the mailbox controller;
// setting it through this method keeps them equal.
void ZunBoardCXPPCIe::SetPollLimit(std::chrono::milliseconds limit) {
  g_pollMs = limit.count();
  ZunCXPBoard::SetBatchWait(limit);
  CXPK20MailBoxController::SetPollLimit(limit);
}
void ZunBoardCXPPCIe::SetConfigFolder(std::string folder) {
  std::lock_guard g(g_pathLock);
  g_configFolder = std::move(folder);
}
void ZunBoardCXPPCIe::SetLibraryDirectory(std::string dir) {
  std::lock_guard g(g_pathLock);
  g_libraryDir = std::move(dir);
}
std::string ZunBoardCXPPCIe::DefaultConfigFolder() {
  std::lock_guard g(g_pathLock);
  if (!g_configFolder.empty()) return g_configFolder;
  return DataDirectory() + "/Dededaz_O/Grabber/Config";
}

ZunBoardCXPPCIe::ZunBoardCXPPCIe()
    : queue_(65 * VornQueueDefaultTraits::BLOCK_SIZE), producer_(queue_), consumer_(queue_) {
  // The central-line store exists while its named parameter is not 0; each
  // write of 1 makes a new, empty one (the mode is locked while grabbing). A
  // store that cannot be had is refused and the mode stays as it was.
  prmManager_.SetApplyHook(VRN_CENTRAL_LINE_OUTPUT_MODE, [this](uint32_t raw) {
    if (!raw) {
      central_.reset();
      return 1;
    }
    try {
      // The old store is replaced after the factory has returned, so a throw leaves it in place.
      central_ = g_centralLineFactory.load()();
    } catch (const std::bad_alloc&) {
      return 41;
    }
    return 1;
  });
  for (int i = 0; i < 4; ++i) ddrSlots_.push_back(std::make_unique<FileLock>());
  for (uint32_t t : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 12u, 15u, 0x1000000u, 0x2000000u, 4096u})
    main_[t] = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
  // One rising and one falling context for each of the eight input bits, 1 to 128.
  for (uint32_t m = 1; m <= 128; m <<= 1) {
    main_[VORN_EVENT_INPUT_RISING_CLASS | m] = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
    main_[VORN_EVENT_INPUT_FALLING_CLASS | m] = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
  }
}

// Close does nothing for a board that is not open, so the workers are stopped again here for an
// open that failed halfway. The join covers a Close made from the connection thread, which could
// not join itself; a std::thread destroyed while joinable ends the process.
ZunBoardCXPPCIe::~ZunBoardCXPPCIe() {
  Close();
  for (auto* m : {&frameWorker_, &lostWorker_, &incompleteWorker_, &setupWorker_, &ioWorker_, &statusWorker_}) {
    m->Stop();
    m->Terminate();
  }
  messageWorker_.Stop();
  releaseWorker_.Stop();
  if (connectionThread_.joinable()) connectionThread_.join();
}

// A failed read gives 0, which callers cannot tell from a register that holds 0. Where that
// matters, ReadRegister with its status is used.
uint32_t ZunBoardCXPPCIe::Read(uint32_t offset) {
  uint32_t v = 0;
  if (master_.ReadRegister(2, offset, &v) != kDevOk) return 0;
  return v;
}

// Firmware type 0 has one register set at 0. Others have a block per camera: id 0 starts at
// 0x100000 and id 2 at 0x300000.
uint32_t ZunBoardCXPPCIe::CameraBlock() const {
  return identity_.firmwareType == 0 ? 0 : 0x100000 * (cameraId_ + 1);
}

// With firmware type 7 two neighbouring camera ids share an event: ids 2 and 3 both give 5, where
// other types give 6 and 7.
uint32_t ZunBoardCXPPCIe::FrameEventIndex() const {
  return 4 + (identity_.firmwareType == 7 ? cameraId_ / 2 : cameraId_);
}

int ZunBoardCXPPCIe::OpenDevice(int boardType, unsigned boardIndex) {
  VORN_OPEN_INFO info{};
  return Open(boardType, boardIndex, info);
}

// A failed open leaves no set-up event behind (Close runs only after an open
// that succeeded).
int ZunBoardCXPPCIe::Open(int boardType, unsigned boardIndex, VORN_OPEN_INFO info) {
  int s = OpenSteps(boardType, boardIndex, info);
  if (s != 1 && setupEvent_) {
    CloseHandle(setupEvent_);
    setupEvent_ = nullptr;
  }
  return s;
}

// Of info, words[1] is the master port, the low two bits of words[2] the number of extension ports
// (0 to 3), and words[3] onward those ports. Calls on master_ give 0 for success and pass through
// Dev on failure, while the board's own calls give 1 for success; the two kinds of test must not
// be mixed up.
int ZunBoardCXPPCIe::OpenSteps(int boardType, unsigned boardIndex, VORN_OPEN_INFO info) {
  info_ = info;
  uint32_t extensions = info.words[2] & 3;
  uint32_t masterPort = info.words[1];
  setupEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!setupEvent_) return 41;
  // Four ports form a group: ports 0 to 3 are group 0, 4 to 7 group 1. The set-up lock is shared
  // by all users of one group on one board.
  uint32_t group = masterPort >> 2;
  if (int e = setBufferLock_.SetName("Grabcore_CXP_SET_BUFFER_Index:" + std::to_string(boardIndex) + "_Group:" +
                                     std::to_string(group))) {
    ZUN_LOG(error, "Grabcore => Open fail to create mutex, {}.", e);
    return 41;
  }
  std::string dir;
  {
    std::lock_guard g(g_pathLock);
    dir = g_libraryDir;
  }
  for (size_t i = 0; i < 4; ++i)
    ddrSlots_[i]->SetName(fmt::format("{}\\Configuration\\CxpDdrUsedIndex{}Group{}DsrId{}.lock", dir, boardIndex,
                                      group, i));
  if (int r = master_.Open(boardIndex, masterPort, false)) return Dev(r);
  if (int r = master_.GetCameraId(&cameraId_)) {
    ZUN_LOG(error, "ZunBoardCXPPCIe => fail to get cam id, ret: {}.", r);
    return Dev(r);
  }
  // GetCameraId can succeed and still hand out no id, which this value marks.
  if (cameraId_ == 0xFFFFFFFF) {
    ZUN_LOG(error, "ZunBoardCXPPCIe => fail to allocate cam id.");
    return 41;
  }
  ZUN_LOG(info, "ZunBoardCXPPCIe => allocate camera master: {}, id: {}.", masterPort, cameraId_);
  uint32_t version = 0;
  if (int r = master_.ReadRegister(2, 0xD8, &version)) return Dev(r);
  identity_ = {master_.ProtocolVersion(), master_.FirmwareType()};
  identity_.version = version;
  port_ = masterPort;
  boardType_ = boardType;
  cxpIndex_ = boardIndex;
  // With 2 Camera Link boards, CXP board 1 gets number 3. cxpIndex_ keeps the plain index for the
  // configuration file name.
  boardIndex_ = static_cast<int>(g_clCount + boardIndex);
  name_ = fmt::format("CXP-{}-{}", boardIndex_, masterPort);
  prmManager_.settings.boardFamily = ZUN_FAMILY_CXP;
  prmManager_.settings.firmwareType = static_cast<int32_t>(identity_.firmwareType);
  prmManager_.settings.boardIdWord = static_cast<int32_t>(version);
  prmManager_.hardwareWord = version;
  ZUN_LOG(info, "ZunBoardCXPPCIe => version: {:#x}, type: {:#x}, board: {}.", version, identity_.firmwareType, name_);
  ddrSize_ = identity_.DdrSize();

  int s = 1;
  if (identity_.firmwareType == 0) {
    if ((s = Write(0x7C, info.words[11])) != 1 || (s = Write(0x5C, masterPort)) != 1) return s;
  } else {
    uint32_t base = cameraId_ * 0x100000;
    // One bit for each port of the camera, counted within its group: master 5 with extension 6
    // gives 2 + 4 = 6. The bits are added, so the ports must differ.
    uint32_t mask = 1u << (masterPort & 3);
    for (uint32_t i = 0; i < extensions; ++i) mask += 1u << (info.words[3 + i] & 3);
    if ((s = Write(base + 0x10007C, info.words[11])) != 1 || (s = Write(base + 0x10005C, mask)) != 1 ||
        (s = Write(base + 0x100060, masterPort)) != 1)
      return s;
  }
  if (int r = master_.GetPCIeLinkState(&pcieLinkState_)) return Dev(r);
  if (int r = master_.ReadRegister(2, 0x88, &fpgaVersion_)) return Dev(r);
  // Spreads the low 16 bits over separate bytes: 0x1234 becomes 0x120304.
  if (version != 0x04030201)
    fpgaVersion_ = (fpgaVersion_ & 0xFF00) << 8 | (fpgaVersion_ & 0xF0) << 4 | (fpgaVersion_ & 0xF);
  // Serial number: each word is polled at most ten times.
  uint32_t ready = 0;
  // Each word is requested by its byte offset, 0 and then 4, and polled for about 20 ms at least
  // before the tries run out. The value is read after the loop in either case; ready, which goes
  // into the log, shows whether bit 0 came up for the last word.
  for (uint32_t w = 0; w < 2; ++w) {
    Write(0xC4, 4 * w);
    Write(0xC0, 0);
    Write(0xC8, 1);
    for (int i = 0; i < 10; ++i) {
      Sleep(2);
      ready = Read(0xCC);
      if (ready & 1) break;
    }
    if (int r = master_.ReadRegister(2, 0xD0, &serial_[w])) return Dev(r);
  }
  ZUN_LOG(info, "ZunBoardCXPPCIe => read board serial done: {:#x} ,value: {:#x}-{:#x}, board: {}.", ready, serial_[0],
          serial_[1], boardIndex);
  // An open that failed later than this may have left channels behind.
  extensions_.clear();
  for (uint32_t i = 0; i < extensions; ++i) {
    auto ch = std::make_shared<ZunCXPBoard>();
    if (int r = ch->Open(boardIndex, info.words[3 + i], false)) return Dev(r);
    extensions_.push_back(ch);
  }
  StopIoEvent(0xFFFFFFFF);
  InitIoCounters();
  // The link registers lie at 0x64 for firmware type 0 and otherwise in the camera's block, at
  // 0x200094 for camera 1.
  uint32_t linkBase = identity_.firmwareType == 0 ? 0x64 : cameraId_ * 0x100000 + 0x100094;
  if ((s = Write(linkBase + 4, 1)) != 1) return s;
  if (int r = master_.ReadRegister(2, linkBase, &linkState_)) return Dev(r);
  // Takes the starting link values of the ports this camera uses, master and extensions; the
  // others stay 0. The write of 1 comes before the reads of its port.
  for (uint32_t p = 0; p < 8; ++p) {
    linkValue_[0][p] = linkValue_[1][p] = linkValue_[2][p] = 0;
    bool ours = p == masterPort;
    for (uint32_t i = 0; i < extensions; ++i) ours |= p == info.words[3 + i];
    if (!ours) continue;
    Write(p * 0x10000 + 0x100E8, 1);
    linkValue_[0][p] = Read(p * 0x10000 + 0x100E8);
    linkValue_[1][p] = Read(p * 0x10000 + 0x100EC);
    if (identity_.HasThirdLinkValue()) linkValue_[2][p] = Read(p * 0x10000 + 0x100F0);
  }
  // The workers are initialised before the configuration is loaded. Just the I/O and status
  // workers start now, on kernel events 1 and 2; the rest are merely prepared.
  if ((s = frameWorker_.Init([this] { return OnFrameInterrupt(); }, [this] { OnTimeout(); })) != 1) return s;
  if ((s = messageWorker_.Init([](void* b) { return static_cast<ZunBoardCXPPCIe*>(b)->ProcessMessages(); }, nullptr,
                                this)) != 1)
    return s;
  if ((s = releaseWorker_.Init([](void* b) { return static_cast<ZunBoardCXPPCIe*>(b)->ReleaseWriterJob(); }, nullptr,
                                this)) != 1)
    return s;
  if ((s = lostWorker_.Init([this] { return OnFrameLost(); }, nullptr)) != 1) return s;
  if ((s = incompleteWorker_.Init([this] { return OnFrameIncomplete(); }, nullptr)) != 1) return s;
  if ((s = setupWorker_.Init([this] { return BufferSetupJob(); }, nullptr)) != 1) return s;
  if ((s = ioWorker_.Init([this] { return OnIOInterrupt(); }, nullptr)) != 1) return s;
  ioWorker_.Start(INFINITE, master_.KernelEvent(1), 0);
  if ((s = statusWorker_.Init([this] { return OnStatusInterrupt(); }, nullptr)) != 1) return s;
  statusWorker_.Start(INFINITE, master_.KernelEvent(2), 0);
  // Needs identity_, port_ and name_ set above. A failure is logged and does not stop the open.
  LoadDefaultConfig();
  master_.SetCameraId(cameraId_);
  for (auto& e : extensions_) e->SetCameraId(cameraId_);
  if (identity_.UseSeperatedDspt())
    Write(cameraId_ * 0x100000 + 0x1000B0,
          (identity_.IsModel80() || identity_.IsSfpModel()) && identity_.firmwareType == 2 ? 0x23 : 0x45);
  // Set before the thread is started, because the Close in the catch below returns at once while
  // open_ is false.
  open_ = true;
  connected_ = (Read(port_ * 0x10000 + 0x10028) >> 4) & 1;
  try {
    connectionThread_ = std::thread([this] { CameraStatusThread(); });
  } catch (const std::system_error& e) {
    ZUN_LOG(error, "ZunBoardCXPPCIe => fail to start the camera status thread: {}.", e.what());
    // Undoes the whole open. It also clears setupEvent_, so Open does not close that handle a
    // second time.
    Close();
    return 41;
  }
  ZUN_LOG(info,
          "Open CXPBoard, index:{}, master:{}, link state:{:#x} slave count:{}, slave[0]:{}, slave[1]:{}, "
          "slave[2]:{}, slave[3]:{}, cam:{}-{}.",
          boardIndex, masterPort, pcieLinkState_, extensions, info.words[3], info.words[4], info.words[5], info.words[6],
          info.words[10], cameraId_);
  return 1;
}

// The exchange lets one caller through; a second or concurrent Close returns 0 without touching
// anything. A Close that ran returns the result of closing the master channel.
int ZunBoardCXPPCIe::Close() {
  if (!open_.exchange(false)) return 0;
  if (identity_.UseSeperatedDspt()) Write(cameraId_ * 0x100000 + 0x1000B0, 0);
  // Closed from a connection callback: the destructor joins the thread.
  if (connectionThread_.joinable() && connectionThread_.get_id() != std::this_thread::get_id())
    connectionThread_.join();
  StopIoEvent(0xFFFFFFFF);
  StopGrab();
  // Must come before master_.Close and before port_ is reset: saving goes through the board's
  // registers to the flash, and port_ is part of both the file name and the flash address.
  SaveDefaultConfig();
  // These two wait on kernel events of master_, so they stop before it is closed.
  ioWorker_.Stop();
  statusWorker_.Stop();
  extensions_.clear();
  int r = Dev(master_.Close());
  frameWorker_.Stop();
  messageWorker_.Stop();
  releaseWorker_.Stop();
  lostWorker_.Stop();
  incompleteWorker_.Stop();
  setupWorker_.Stop();
  if (setupEvent_) CloseHandle(setupEvent_);
  setupEvent_ = nullptr;
  setBufferLock_.Release();
  for (auto& l : ddrSlots_) l->Release();
  boardType_ = -1;
  boardIndex_ = 0;
  // One past the valid ports 0 to 7.
  port_ = 8;
  return r;
}

// --- Direct register access, UART, central line ------------------------------

int ZunBoardCXPPCIe::ReadRegisterByBar(uint32_t bar, uint32_t offset, uint32_t* value) {
  return Dev(master_.ReadRegister(static_cast<uint16_t>(bar), offset, value));
}
int ZunBoardCXPPCIe::WriteRegisterByBar(uint32_t bar, uint32_t offset, uint32_t value) {
  return Dev(master_.WriteRegister(static_cast<uint16_t>(bar), offset, value));
}
// Queues one write between RegisterAsyncStart and RegisterSync, which closes the batch and returns
// its result.
int ZunBoardCXPPCIe::WriteRegisterByBarAsync(uint32_t bar, uint32_t offset, uint32_t value) {
  return Dev(master_.AddMulWriteReg(static_cast<uint16_t>(bar), offset, value));
}
int ZunBoardCXPPCIe::RegisterAsyncStart() { return Dev(master_.StartMulReadWriteReg(1024)); }
int ZunBoardCXPPCIe::RegisterSync() { return Dev(master_.FinishMulReadWriteReg()); }

// The board family offers no path for UART bytes: reads and writes are
// refused whatever they are given. The wait still reports the port's UART
// data event.
int ZunBoardCXPPCIe::ReadCXPUart(char*, uint32_t*) { return 4; }
int ZunBoardCXPPCIe::WriteCXPUart(const char*, uint32_t) { return 4; }

// Gives 1 when the event was signalled, 6 on time-out, 7 when the wait itself failed, 8 when the
// board is not open and 4 without an event. It is the same kernel event that ioWorker_ waits on.
int ZunBoardCXPPCIe::WaitCXPUart(uint32_t timeoutMs) {
  if (!master_.IsOpen()) return 8;
  HANDLE e = master_.KernelEvent(1);
  if (!e) return 4;
  DWORD r = WaitForSingleObject(e, timeoutMs);
  return r == WAIT_OBJECT_0 ? 1 : r == WAIT_TIMEOUT ? 6 : 7;
}

// count is the room in entries on entry and the number delivered on return. If the room is too
// small, count gets the number needed and 29 is returned with nothing dequeued, so the caller can
// repeat the call with a larger array.
int ZunBoardCXPPCIe::GetCentralLine(uint32_t* id, void* results, uint32_t* count) {
  if (!id || !results || !count) return 38;
  if (!CentralLineMode() || !central_) return 46;
  auto* info = static_cast<_vorn_central_info*>(results);
  *id = central_->publishedFrame;
  uint32_t pending = central_->pendingCount;
  if (*count < pending) {
    *count = pending;
    return 29;
  }
  uint32_t got = static_cast<uint32_t>(central_->Results().try_dequeue_bulk(info, pending));
  int status = 1;
  // Fewer entries than announced are still delivered, with status 50 and the real count.
  if (got < pending) {
    ZUN_LOG(warn, "ZunBoardCXPPCIe => GetCentralLine count: {}, need_count: {},  board: {}.", got, pending, name_);
    status = 50;
  }
  *count = got;
  central_->publishedFrame += pending;
  central_->pendingCount = 0;
  return status;
}

// --- Configuration storage ---------------------------------------------------

uint16_t Crc16Modbus(const uint8_t* data, size_t length) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

// Returns 41 if the file cannot be opened, 3 without memory, 9 for a short read and 1 on success;
// out is set in the last case alone.
int ReadCfgFile(const std::string& name, std::shared_ptr<std::vector<uint8_t>>* out, const RecordLog& log) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    ZUN_LOG_AS(log.tag, error, "{} => SaveDefaultConfig fail to open file, {}.", log.board, name);
    return 41;
  }
  std::fseek(f, 0, SEEK_END);
  long length = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  std::shared_ptr<std::vector<uint8_t>> data;
  try {
    // ftell gives -1 on failure; the max turns that into an empty buffer instead of a huge size.
    data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(std::max(length, 0L)));
  } catch (const std::bad_alloc&) {
    ZUN_LOG_AS(log.tag, error, "{} => SaveDefaultConfig fail to allocate buffer.", log.board);
    std::fclose(f);
    return 3;
  }
  size_t got = std::fread(data->data(), 1, data->size(), f);
  std::fclose(f);
  if (got != data->size()) {
    ZUN_LOG_AS(log.tag, error, "{} => SaveDefaultConfig fail to read total file.", log.board);
    return 9;
  }
  *out = data;
  return 1;
}

int WriteCfgFile(const std::string& name, const uint8_t* data, uint32_t length, const RecordLog& log) {
  // Opening cuts an existing file to zero length, so a write that fails with 9 has already lost
  // the old content.
  FILE* f = std::fopen(name.c_str(), "wb+");
  if (!f) {
    ZUN_LOG_AS(log.tag, error, "{} => WriteCfgFile fail to open file, {}.", log.board, name);
    return 41;
  }
  size_t put = std::fwrite(data, 1, length, f);
  std::fclose(f);
  if (put != length) {
    ZUN_LOG_AS(log.tag, error, "{} => WriteCfgFile fail to write total file.", log.board);
    return 9;
  }
  return 1;
}

// The callbacks hold this, so they must not outlive the board.
FlashAccess ZunBoardCXPPCIe::FlashOps() {
  return {[this](uint32_t a, uint8_t* b, uint32_t n) { return ReadDataFromFlash(a, b, n); },
          [this](uint32_t a, const uint8_t* d, uint32_t n) { return WriteDataToFlash(a, d, n); },
          [this](uint32_t a) { return EraseFlashSector(a); }};
}

// Each port has its own 64 KiB sector, so erasing one port's record leaves the others: port 3 uses
// 0x1F30000. Firmware type 0 has a single one.
uint32_t ZunBoardCXPPCIe::FlashBase() const {
  return identity_.firmwareType == 0 ? 0x1F00000 : 0x1F00000 + port_ * 0x10000;
}

bool ZunBoardCXPPCIe::GetDefaultConfigFileName(std::string* name) const {
  std::string folder = DefaultConfigFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The folder's existence decides, not the result of creating it; ec serves the log.
  if (!std::filesystem::is_directory(folder)) {
    ZUN_LOG(error, "ZunCXPBoard => fail to create config path:{}, err: {}, board: {}.", folder, ec.value(), name_);
    return false;
  }
  *name = fmt::format("{}/cxp_default(board#{}_master#{}).trcf", folder, cxpIndex_, port_);
  return true;
}

namespace {
// The direct flash registers of the board.
zun_util::FlashRegisters Direct(ZunBoardCXPPCIe& b) {
  return {[&b](uint32_t o, uint32_t* v) { return b.ReadRegister(o, v); },
          [&b](uint32_t o, uint32_t v) { return b.WriteRegister(o, v); }};
}

// The mailbox reached through the board's own register access. Its queued
// writes go out in a batch of its own: a program may hold the board's
// register batch open across a flash operation.
class BoardMailboxPort final : public MailboxPort {
 public:
  explicit BoardMailboxPort(ZunBoardCXPPCIe& b) : b_(b) {}
  int Read(uint32_t o, uint32_t* v) override { return b_.ReadRegister(o, v); }
  int Write(uint32_t o, uint32_t v) override { return b_.WriteRegisterByBar(2, o, v); }
  int WriteAsync(uint32_t o, uint32_t v) override {
    // Queuing reports 1 in every case; errors of these writes appear in Sync.
    batch_.push_back(WriteRecord(2, o, v));
    return 1;
  }
  int AsyncStart() override {
    batch_.clear();
    return 1;
  }
  int Sync() override {
    const int s = b_.RunRegisterBatch(batch_);
    // Emptied after a failure too, so the next batch does not repeat these writes.
    batch_.clear();
    return s;
  }

 private:
  ZunBoardCXPPCIe& b_;
  std::vector<ZUN_MULTI_REGISTER_RECORD> batch_;
};

// Runs op on a fresh controller and turns its exception into status 33, with the path logged.
// Other exception types pass through.
template <class F>
int Mailbox(ZunBoardCXPPCIe& board, const char* what, F op) {
  try {
    BoardMailboxPort port(board);
    CXPK20MailBoxController controller(port);
    op(controller);
    return 1;
  } catch (const CXPK20MailBoxController::ZunException& e) {
    // Rethrow counts depth past the stored frames, so the bound of 5 keeps the index inside the
    // array.
    for (uint32_t i = 0; i < std::min<uint32_t>(e.depth, 5); ++i)
      ZUN_LOG(error, "{}:{}:{}.", e.frames[i].file, e.frames[i].function, e.frames[i].line);
    ZUN_LOG(error, "{} error {} {}.", what, e.code, e.value);
    return 33;
  }
}
}  // namespace

// Model family 3 reaches its flash through the mailbox, the others through direct registers;
// reading and writing below choose the same way. For family 3 this runs a full session of reset,
// open, erase and close.
int ZunBoardCXPPCIe::EraseFlashSector(uint32_t address) {
  if (identity_.M() == 3)
    return Mailbox(*this, "EraseFlashSector", [&](auto& c) { c.QspiErase(address); });
  return zun_util::EraseFlashSector(Direct(*this), address);
}

int ZunBoardCXPPCIe::ReadDataFromFlash(uint32_t address, uint8_t* buffer, uint32_t length) {
  if (identity_.M() == 3)
    return Mailbox(*this, "ReadDataFromFlash", [&](auto& c) { c.ReadFlashFile(address, buffer, length); });
  return zun_util::ReadDataFromFlash(Direct(*this), address, buffer, length);
}

// On the mailbox path a length that is no multiple of 4 ends in status 33.
int ZunBoardCXPPCIe::WriteDataToFlash(uint32_t address, const uint8_t* data, uint32_t length) {
  if (identity_.M() == 3)
    return Mailbox(*this, "WriteDataToFlash", [&](auto& c) { c.WriteFlashFile(address, data, length); });
  return zun_util::WriteDataToFlash(Direct(*this), address, data, length);
}

// Loads the file first, then lets the flash record replace it. If RestoreConfigRecord does not
// return 1, the settings of the first load stay; otherwise the file is loaded again and the grab
// registers are written from it.
void ZunBoardCXPPCIe::LoadDefaultConfig() {
  auto start = std::chrono::steady_clock::now();
  std::string file;
  if (!GetDefaultConfigFileName(&file)) {
    ZUN_LOG(error, "ZunCXPBoard => fail to load default config for create file.");
    return;
  }
  ZUN_LOG(info, "Load default: {}, board: {}.", file, name_);
  // A file that cannot be loaded, as on a first open, is just a warning, since the flash may still
  // supply one.
  if (int r = LoadConfigurationFromFile(file.c_str()); r != 1)
    ZUN_LOG(warn, "ZunCXPBoard => fail to load default config err: {}, board: {}.", r, name_);
  if (RestoreConfigRecord(FlashOps(), FlashBase(), file, kRecordLog) != 1) return;
  if (int r = LoadConfigurationFromFile(file.c_str()); r != 1) {
    ZUN_LOG(error, "ZunCXPBoard => fail to reload default config err: {}, board: {}.", r, name_);
    return;
  }
  ZUN_LOG(info, "ZunCXPBoard => load file to fpga Flash successfully, time: {} ms.",
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  if (int r = WriteGrabRegisters(); r != 1)
    ZUN_LOG(error, "ZunCXPBoard => fail to configure cxp card err: {}, board: {}.", r, name_);
}

// Returns 1 when both the file and the flash record were stored, otherwise 0. The file must be
// written first, because StoreConfigRecord is given its name as the source.
int ZunBoardCXPPCIe::SaveDefaultConfig() {
  auto start = std::chrono::steady_clock::now();
  std::string file;
  if (!GetDefaultConfigFileName(&file)) {
    ZUN_LOG(error, "fail to save default config for get file name.");
    return 0;
  }
  ZUN_LOG(info, "Save default: {}, board: {}.", file, name_);
  if (int r = SaveConfigurationToFile(file.c_str()); r != 1) {
    ZUN_LOG(error, "ZunCXPBoard => fail to save default config err: {}, board: {}.", r, name_);
    return 0;
  }
  if (StoreConfigRecord(FlashOps(), FlashBase(), file, kRecordLog) != 1) return 0;
  ZUN_LOG(info, "ZunCXPBoard => save file to fpga Flash successfully, time: {}.",
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  return 1;
}

}  // namespace zun_cxp
