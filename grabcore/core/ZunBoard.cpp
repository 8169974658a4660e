/*
 * Gives the board operations their default answers, so that a family overrides what its hardware
 * offers. Nearly all of them return a fixed status and leave output arguments untouched, so a
 * success from here does not mean that a value was written. Two do more: GetBufferStatusEx
 * forwards to the virtual GetBufferStatus, and WaitStartedGrab lets the board-table mutex go
 * before it enters the virtual WaitGrab.
 */
#include "ZunBoard.h"

#include "ZunBoardTable.h"

// The manager receives the board while it is still being built: name_ and the other members
// declared after prmManager_ do not exist yet, and a virtual call made now would reach the
// versions of this class.
ZunBoard::ZunBoard() : prmManager_(*this) {}

ZunBoard::~ZunBoard() = default;

// Base answers: success for the operations every family overrides, "not
// supported" for the optional ones.
int ZunBoard::Open(int, unsigned, VORN_OPEN_INFO) { return VORN_STATUS_SUCCESS; }
int ZunBoard::OpenDevice(int, unsigned) { return VORN_STATUS_SUCCESS; }
int ZunBoard::Close() { return VORN_STATUS_SUCCESS; }
int ZunBoard::LoadConfigurationFromFile(const char*) { return VORN_STATUS_SUCCESS; }
int ZunBoard::SaveConfigurationToFile(const char*) { return VORN_STATUS_SUCCESS; }
int ZunBoard::GetInfo(unsigned, int*) { return VORN_STATUS_SUCCESS; }
int ZunBoard::SetInfo(unsigned, int) { return VORN_STATUS_SUCCESS; }
int ZunBoard::RegisterCallback(unsigned, VORN_CALLBACK, void*) { return VORN_STATUS_SUCCESS; }
int ZunBoard::UnRegisterCallback(unsigned) { return VORN_STATUS_SUCCESS; }
int ZunBoard::StartGrab(int) { return VORN_STATUS_SUCCESS; }
int ZunBoard::StopGrab() { return VORN_STATUS_SUCCESS; }
int ZunBoard::WaitGrab() { return VORN_STATUS_SUCCESS; }
int ZunBoard::ClearGrab() { return VORN_STATUS_SUCCESS; }
int ZunBoard::GetBufferAddress(int, void**) { return VORN_STATUS_SUCCESS; }
int ZunBoard::GetBufferView(int, ZunBufferView*) { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::SetBufferAddress(int, void*) { return VORN_STATUS_SUCCESS; }
int ZunBoard::GetBufferBusAddress(int, VORN_BUS_ADDRESS*) { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::SetBufferBusAddress(int, uint64_t, uint64_t) { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::GetBufferStatus(int, VORN_BUFFER_STATUS*) { return VORN_STATUS_SUCCESS; }
// A family that overrides GetBufferStatus alone is served here too, through the virtual call. A
// null status is passed on as null.
int ZunBoard::GetBufferStatusEx(int index, VORN_BUFFER_STATUS_EX* status) {
  // Fills the first 20 bytes only.
  return GetBufferStatus(index, status ? &status->status : nullptr);
}
int ZunBoard::ReleaseBuffer(int) { return VORN_STATUS_SUCCESS; }
int ZunBoard::GetCameraStatus(unsigned*) { return VORN_STATUS_SUCCESS; }
int ZunBoard::GetSerialPort(int*) { return VORN_STATUS_SUCCESS; }
int ZunBoard::GetFrameRate(double*) { return VORN_STATUS_SUCCESS; }
bool ZunBoard::IsGrabbing() { return false; }
int ZunBoard::ReadCXPUart(char*, unsigned*) { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::WriteCXPUart(const char*, unsigned) { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::WaitCXPUart(unsigned) { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::ReadRegisterByBar(unsigned, unsigned, unsigned*) { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::ReadRegister(unsigned, unsigned*) { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::WriteRegisterByBar(unsigned, unsigned, unsigned) { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::WriteRegister(unsigned, unsigned) { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::ReadRegisterByBarAsync(unsigned, unsigned, unsigned*) { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::WriteRegisterByBarAsync(unsigned, unsigned, unsigned) { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::RegisterAsyncStart() { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::RegisterSync() { return VORN_STATUS_NOT_SUPPORTED; }
int ZunBoard::GetCentralLine(unsigned*, void*, unsigned*) { return VORN_STATUS_NOT_SUPPORTED; }

// Runs inside StartGrab, on the thread whose StartLock holds the board-table mutex. Waiting first
// would block the opens, closes and starts of other boards until this grab ends. Without a
// StartLock on the thread the release does nothing.
int ZunBoard::WaitStartedGrab() {
  boardtable::ReleaseStartLock();
  return WaitGrab();
}

