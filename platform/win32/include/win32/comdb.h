// The COM-port database: which COM numbers (1 to 256) are claimed. It is the
// binary value "ComDB" of HKLM "SYSTEM\CurrentControlSet\Control\COM Name
// Arbiter", one bit per number (bit i of byte k stands for k * 8 + i + 1), so
// every process and any reader of the registry sees the same claims.
#pragma once

#include "win32/registry.h"

namespace win32 {

using HCOMDB = void*;
inline HCOMDB const HCOMDB_INVALID_HANDLE_VALUE = INVALID_HANDLE_VALUE;

inline constexpr DWORD COMDB_MIN_PORTS_ARBITRATED = 256;
inline constexpr DWORD COMDB_MAX_PORTS_ARBITRATED = 256;  // the database does not grow here
inline constexpr ULONG CDB_REPORT_BITS = 0;
inline constexpr ULONG CDB_REPORT_BYTES = 1;

inline constexpr const char* kComNameArbiterKey = "SYSTEM\\CurrentControlSet\\Control\\COM Name Arbiter";
inline constexpr const char* kComDbValue = "ComDB";

// Results are Win32 error numbers. A claim of a claimed number without force
// answers ERROR_SHARING_VIOLATION; numbers outside 1 to 256 ERROR_INVALID_PARAMETER.
LONG ComDBOpen(HCOMDB* database);
LONG ComDBClose(HCOMDB database);
// Without a buffer, *maxPortsReported gives the number of ports the database
// holds. CDB_REPORT_BYTES gives one byte (0 or 1) per number from COM1,
// CDB_REPORT_BITS the bitmap.
LONG ComDBGetCurrentPortUsage(HCOMDB database, BYTE* buffer, DWORD bufferSize, ULONG reportType,
                              DWORD* maxPortsReported);
LONG ComDBClaimNextFreePort(HCOMDB database, DWORD* comNumber);
LONG ComDBClaimPort(HCOMDB database, DWORD comNumber, BOOL force, BOOL* forced);
LONG ComDBReleasePort(HCOMDB database, DWORD comNumber);

}  // namespace win32
