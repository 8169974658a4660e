// The COM-port database over its registry value.
#include "win32/comdb.h"

#include <array>
#include <cstring>

#include "win32/sync.h"

namespace win32 {

namespace {
// One bit for each port number.
constexpr DWORD kBytes = COMDB_MAX_PORTS_ARBITRATED / 8;
constexpr LONG ERROR_NO_LOG_SPACE = 1019;  // every number claimed
using Bitmap = std::array<BYTE, kBytes>;

// A handle holds the database's named mutex, which makes each claim and
// release one step for the threads of every process.
class Database : public Object {
 public:
  // Takes ownership of the mutex handle, which is closed when the last reference to the database
  // goes.
  explicit Database(HANDLE mutex) : mutex(mutex) {}
  ~Database() override { CloseHandle(mutex); }
  HANDLE mutex;
};

// Holds the database's mutex for the length of a scope, so that a Read, Mark and Write in it form
// one step. Its reference keeps the mutex open until the release, even if another thread closes
// the database handle. The wait's result is not looked at: an abandoned mutex is owned by the
// waiter too.
class Locked {
 public:
  explicit Locked(HCOMDB h) : db_(ReferenceHandleAs<Database>(h)) {
    if (db_) WaitForSingleObject(db_->mutex, INFINITE);
  }
  ~Locked() {
    if (db_) ReleaseMutex(db_->mutex);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  std::shared_ptr<Database> db_;
};

// A missing value leaves all bits zero, so every port counts as free. A shorter value leaves the
// remaining ports free, and bytes beyond kBytes are ignored.
Bitmap Read() {
  Bitmap bits{};
  BYTE data[kBytes * 16];
  DWORD size = sizeof data;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, kComNameArbiterKey, kComDbValue, RRF_RT_REG_BINARY, nullptr,
                   data, &size) == ERROR_SUCCESS)
    std::memcpy(bits.data(), data, std::min<DWORD>(size, kBytes));
  return bits;
}

LONG Write(const Bitmap& bits) {
  return RegSetKeyValueA(HKEY_LOCAL_MACHINE, kComNameArbiterKey, kComDbValue, REG_BINARY,
                         bits.data(), kBytes);
}

// Ports count from 1 and bits from 0: port 10 gives 9 / 8 = 1 and 9 % 8 = 1, so byte 1, mask 0x02.
// Callers must rule out n = 0, which would wrap; InRange does so.
bool Claimed(const Bitmap& bits, DWORD n) { return bits[(n - 1) / 8] & (1u << ((n - 1) % 8)); }
void Mark(Bitmap& bits, DWORD n, bool on) {
  BYTE bit = static_cast<BYTE>(1u << ((n - 1) % 8));
  bits[(n - 1) / 8] = static_cast<BYTE>(on ? bits[(n - 1) / 8] | bit : bits[(n - 1) / 8] & ~bit);
}

bool Valid(HCOMDB h) { return h != HCOMDB_INVALID_HANDLE_VALUE && ReferenceHandleAs<Database>(h); }
bool InRange(DWORD n) { return n >= 1 && n <= COMDB_MAX_PORTS_ARBITRATED; }
}  // namespace

LONG ComDBOpen(HCOMDB* database) {
  if (!database) return ERROR_INVALID_PARAMETER;
  *database = HCOMDB_INVALID_HANDLE_VALUE;
  HKEY key = nullptr;
  // Makes sure the key exists and can be opened with full access before a handle is given out. It
  // is closed at once, since Read and Write name the key by its path.
  LSTATUS e = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kComNameArbiterKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr);
  if (e != ERROR_SUCCESS) return e;
  RegCloseKey(key);
  // CreateMutexA sets the last error even on success, for instance when the mutex exists already.
  // It is put back because these functions report through their return value.
  DWORD error = GetLastError();
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "ComNameArbiterDatabase");
  SetLastError(error);
  if (!mutex) return ERROR_NOT_ENOUGH_MEMORY;
  *database = InsertHandle(std::make_shared<Database>(mutex));
  return ERROR_SUCCESS;
}

LONG ComDBClose(HCOMDB database) {
  // Checks the type too, so a handle to some other object is not closed by mistake.
  if (!Valid(database)) return ERROR_INVALID_PARAMETER;
  CloseHandle(database);
  return ERROR_SUCCESS;
}

LONG ComDBGetCurrentPortUsage(HCOMDB database, BYTE* buffer, DWORD bufferSize, ULONG reportType,
                              DWORD* maxPortsReported) {
  if (!Valid(database)) return ERROR_INVALID_PARAMETER;
  // A null buffer asks only for the capacity, which is constant, so neither the lock nor the
  // registry is needed.
  if (!buffer) {
    if (!maxPortsReported) return ERROR_INVALID_PARAMETER;
    *maxPortsReported = COMDB_MAX_PORTS_ARBITRATED;
    return ERROR_SUCCESS;
  }
  if (reportType != CDB_REPORT_BITS && reportType != CDB_REPORT_BYTES) return ERROR_INVALID_PARAMETER;
  Locked g(database);
  Bitmap bits = Read();
  DWORD ports = 0;
  if (reportType == CDB_REPORT_BITS) {
    // Each byte covers eight ports here but only one in the other report: a 4-byte buffer reports
    // 32 ports as bits and 4 as bytes.
    DWORD n = std::min(bufferSize, kBytes);
    std::memcpy(buffer, bits.data(), n);
    ports = n * 8;
  } else {
    ports = std::min(bufferSize, COMDB_MAX_PORTS_ARBITRATED);
    for (DWORD i = 0; i < ports; ++i) buffer[i] = Claimed(bits, i + 1) ? 1 : 0;
  }
  if (maxPortsReported) *maxPortsReported = ports;
  return ERROR_SUCCESS;
}

LONG ComDBClaimNextFreePort(HCOMDB database, DWORD* comNumber) {
  if (!Valid(database) || !comNumber) return ERROR_INVALID_PARAMETER;
  Locked g(database);
  Bitmap bits = Read();
  // Takes the lowest free number. *comNumber is set only once the claim is stored, so after a
  // failure it keeps its old value.
  for (DWORD n = 1; n <= COMDB_MAX_PORTS_ARBITRATED; ++n) {
    if (Claimed(bits, n)) continue;
    Mark(bits, n, true);
    LONG e = Write(bits);
    if (e == ERROR_SUCCESS) *comNumber = n;
    return e;
  }
  return ERROR_NO_LOG_SPACE;
}

LONG ComDBClaimPort(HCOMDB database, DWORD comNumber, BOOL force, BOOL* forced) {
  if (!Valid(database) || !InRange(comNumber)) return ERROR_INVALID_PARAMETER;
  Locked g(database);
  Bitmap bits = Read();
  bool was = Claimed(bits, comNumber);
  if (forced) *forced = FALSE;
  // Forcing a claimed port changes nothing in the database: the bit is already set, so nothing is
  // written and *forced tells the caller that the port was in use.
  if (was) {
    if (!force) return ERROR_SHARING_VIOLATION;
    if (forced) *forced = TRUE;
    return ERROR_SUCCESS;
  }
  Mark(bits, comNumber, true);
  return Write(bits);
}

LONG ComDBReleasePort(HCOMDB database, DWORD comNumber) {
  if (!Valid(database) || !InRange(comNumber)) return ERROR_INVALID_PARAMETER;
  Locked g(database);
  Bitmap bits = Read();
  // Releasing a port that was not claimed is no error; the same bitmap is written back.
  Mark(bits, comNumber, false);
  return Write(bits);
}

}  // namespace win32
