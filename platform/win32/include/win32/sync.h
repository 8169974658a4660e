// Mutexes. A mutex is owned by a thread, recursively; a thread that ends
// while owning it leaves it abandoned and the next wait answers
// WAIT_ABANDONED. Named mutexes are shared by name between processes: the
// name exists while any process has a handle to it (CreateMutex then reports
// ERROR_ALREADY_EXISTS), and ownership excludes the threads of every process.
// A process that dies owning a named mutex abandons it. Waits go through
// WaitForSingleObject / WaitForMultipleObjects.
#pragma once

#include "win32/base.h"

namespace win32 {

inline constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;
inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;

// With a name that exists, initialOwner is ignored, the existing mutex is
// opened and the last error is ERROR_ALREADY_EXISTS (else ERROR_SUCCESS).
HANDLE CreateMutexA(void* security, BOOL initialOwner, const char* name);
HANDLE CreateMutexW(void* security, BOOL initialOwner, const wchar_t* name);
// ERROR_FILE_NOT_FOUND when no process has the name.
HANDLE OpenMutexA(DWORD access, BOOL inherit, const char* name);
HANDLE OpenMutexW(DWORD access, BOOL inherit, const wchar_t* name);
// ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

}  // namespace win32
