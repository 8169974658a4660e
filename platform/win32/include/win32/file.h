// Files: CreateFile on names that a provider claims (device interfaces, COM
// ports, ordinary paths), ReadFile, WriteFile and DeviceIoControl routed to
// the FileObject behind the handle, synchronous and overlapped.
#pragma once

#include <functional>
#include <string_view>

#include "win32/base.h"

namespace win32 {

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

// Only the fields the system uses. Internal holds the NTSTATUS of the
// request, InternalHigh the bytes transferred, as on the platform.
struct OVERLAPPED {
  uintptr_t Internal = 0;
  uintptr_t InternalHigh = 0;
  DWORD Offset = 0;
  DWORD OffsetHigh = 0;
  HANDLE hEvent = nullptr;
};

inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_TIMEOUT = 0x00000102;  // a success: the request ended on its time-out
inline constexpr NTSTATUS STATUS_PENDING = 0x00000103;

// The one mapping from a driver's NTSTATUS to the Win32 error a caller sees.
DWORD NtStatusToWin32Error(NTSTATUS status);

// What a provider's open returns: a file object, or the error of the open.
class FileObject;
struct OpenResult {
  std::shared_ptr<FileObject> file;
  DWORD error = ERROR_SUCCESS;
};

struct OpenRequest {
  std::string path;  // as the caller gave it
  DWORD access = 0;
  DWORD share = 0;
  DWORD creation = OPEN_EXISTING;
  DWORD flags = 0;
};

// A file object: what a handle from CreateFile names. Operations return the
// NTSTATUS of the request. An operation with an OVERLAPPED may answer
// STATUS_PENDING and complete later through Complete().
class FileObject : public Object {
 public:
  virtual NTSTATUS Read(void* buffer, DWORD length, DWORD* transferred, OVERLAPPED* overlapped);
  virtual NTSTATUS Write(const void* buffer, DWORD length, DWORD* transferred,
                         OVERLAPPED* overlapped);
  virtual NTSTATUS IoControl(DWORD code, const void* in, DWORD inLength, void* out,
                             DWORD outLength, DWORD* returned, OVERLAPPED* overlapped);
  // FlushFileBuffers: waits until written data has reached the device.
  virtual NTSTATUS Flush() { return STATUS_SUCCESS; }
  // Cancels this caller's pending requests (CancelIo).
  virtual void CancelPending() {}
  bool Overlapped() const { return (flags_ & FILE_FLAG_OVERLAPPED) != 0; }
  void SetOpenFlags(DWORD flags) { flags_ = flags; }

  // A request answered with STATUS_PENDING sets overlapped->Internal to
  // STATUS_PENDING first (MarkPending). Complete() finishes it:
  // stores status and count in the OVERLAPPED and signals its event.
  static void MarkPending(OVERLAPPED* overlapped);
  static void Complete(OVERLAPPED* overlapped, NTSTATUS status, uintptr_t information);

 private:
  DWORD flags_ = 0;
};

// A namespace provider claims names for CreateFile. Providers are asked in
// the order of registration; the first whose Claims() answers true opens.
class FileNamespace {
 public:
  virtual ~FileNamespace() = default;
  virtual bool Claims(std::string_view path) const = 0;
  virtual OpenResult Open(const OpenRequest& request) = 0;
};
void RegisterFileNamespace(std::shared_ptr<FileNamespace> provider);
void UnregisterFileNamespace(const std::shared_ptr<FileNamespace>& provider);

// Runs once, before the first CreateFile or device enumeration of the
// process: the device host uses it to start its drivers and boards.
void SetDeviceHostStarter(std::function<void()> starter);
// Starts the device host once; answers whether one serves this process's
// devices, i.e. whether its boards are the simulated ones.
bool EnsureDeviceHostStarted();

// DOS device names ("COM5" -> "\Device\QzPCIESerialUser0"), one process-wide
// table: drivers create them as "\DosDevices\<name>" links through the
// kernel layer, programs query, define and remove them. A name has one
// target; a new definition replaces the old one.
inline constexpr DWORD DDD_RAW_TARGET_PATH = 0x1;
inline constexpr DWORD DDD_REMOVE_DEFINITION = 0x2;
inline constexpr DWORD DDD_EXACT_MATCH_ON_REMOVE = 0x4;
inline constexpr DWORD DDD_NO_BROADCAST_SYSTEM = 0x8;
// Removal takes the name's definition (with DDD_EXACT_MATCH_ON_REMOVE only
// when its target is targetPath); ERROR_FILE_NOT_FOUND when there is none.
BOOL DefineDosDeviceA(DWORD flags, const char* deviceName, const char* targetPath);
// Copies the target (a multi-string: target, NUL, NUL) and answers the
// characters stored, or 0 with ERROR_FILE_NOT_FOUND / ERROR_INSUFFICIENT_BUFFER.
DWORD QueryDosDeviceA(const char* deviceName, char* targetPath, DWORD max);

HANDLE CreateFileA(const char* path, DWORD access, DWORD share, void* security, DWORD creation,
                   DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD length, DWORD* read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD length, DWORD* written,
               OVERLAPPED* overlapped);
BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inLength, void* out,
                     DWORD outLength, DWORD* returned, OVERLAPPED* overlapped);
BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait);
BOOL CancelIo(HANDLE file);

// I/O control code composition, as the drivers' shared header uses it.
constexpr DWORD CTL_CODE(DWORD deviceType, DWORD function, DWORD method, DWORD access) {
  return (deviceType << 16) | (access << 14) | (function << 2) | method;
}
inline constexpr DWORD METHOD_BUFFERED = 0;
inline constexpr DWORD METHOD_IN_DIRECT = 1;
inline constexpr DWORD METHOD_OUT_DIRECT = 2;
inline constexpr DWORD METHOD_NEITHER = 3;
inline constexpr DWORD FILE_ANY_ACCESS = 0;
inline constexpr DWORD FILE_READ_ACCESS = 1;
inline constexpr DWORD FILE_WRITE_ACCESS = 2;

}  // namespace win32
