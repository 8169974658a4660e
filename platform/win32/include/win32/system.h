// Process environment, system information, shared libraries and known
// folders.
#pragma once

#include <string>
#include <string_view>

#include "win32/base.h"

namespace win32 {

inline constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// Copies the variable with its terminator and returns its length; returns the
// size needed (with terminator) when size is too small, 0 with
// ERROR_ENVVAR_NOT_FOUND when it is not set.
DWORD GetEnvironmentVariableA(const char* name, char* out, DWORD size);
// A null value removes the variable.
BOOL SetEnvironmentVariableA(const char* name, const char* value);

// ---------------------------------------------------------------------------
// System information. This platform is a native 64-bit one.

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_IA64 = 6;
inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  void* lpMinimumApplicationAddress;
  void* lpMaximumApplicationAddress;
  uintptr_t dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};

void GetSystemInfo(SYSTEM_INFO* info);
void GetNativeSystemInfo(SYSTEM_INFO* info);
// The pseudo handle of the calling process.
HANDLE GetCurrentProcess();
// Always answers FALSE in *wow64: no process here runs under a 32-bit layer.
BOOL IsWow64Process(HANDLE process, BOOL* wow64);

// ---------------------------------------------------------------------------
// Shared libraries. A Windows library name ("Wiremaker.dll", a path with
// backslashes) is mapped to this platform's file ("libWiremaker.so") by
// HostLibraryName. "kernel32" names the layer itself: GetProcAddress on it
// finds the functions above that callers look up by name.

using HMODULE = void*;
using FARPROC = void (*)();

std::string HostLibraryName(std::string_view windowsName);
HMODULE LoadLibraryA(const char* fileName);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char* procName);
HMODULE GetModuleHandleA(const char* moduleName);
// The file of a module (null: the program, by the path it was started from,
// links kept), cut to size - 1; returns the
// characters copied (size when cut, with ERROR_INSUFFICIENT_BUFFER).
DWORD GetModuleFileNameA(HMODULE module, char* out, DWORD size);
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
// With FROM_ADDRESS, name is an address inside the module (a library finds
// its own file this way).
BOOL GetModuleHandleExA(DWORD flags, const char* name, HMODULE* module);

// ---------------------------------------------------------------------------
// Known folders. The user's local application data is DataDirectory(); the
// others lie below it.

using HRESULT = LONG;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct KNOWNFOLDERID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
inline constexpr KNOWNFOLDERID FOLDERID_RoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
inline constexpr KNOWNFOLDERID FOLDERID_ProgramData = {
    0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
inline constexpr KNOWNFOLDERID FOLDERID_Documents = {
    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

inline constexpr KNOWNFOLDERID FOLDERID_ProgramFiles = {
    0x905E63B6, 0xC1BF, 0x494E, {0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A}};
// "C:\Users\Public\Pictures".
inline constexpr KNOWNFOLDERID FOLDERID_PublicPictures = {
    0xB6EBFB86, 0x6907, 0x413C, {0x9A, 0xF7, 0x4F, 0xC2, 0xAB, 0xF0, 0x7C, 0xC5}};

inline constexpr DWORD KF_FLAG_CREATE = 0x00008000;
// The folder as a wide string allocated for the caller, who frees it with
// CoTaskMemFree (also after a failure, when *path is null).
HRESULT SHGetKnownFolderPath(const KNOWNFOLDERID& id, DWORD flags, HANDLE token, wchar_t** path);
void CoTaskMemFree(void* memory);

inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_COMMON_PICTURES = 0x0036;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr DWORD MAX_PATH = 260;
// path receives at most MAX_PATH characters.
HRESULT SHGetFolderPathA(void* window, int csidl, HANDLE token, DWORD flags, char* path);

// ---------------------------------------------------------------------------
// Paths and text.

// A Windows path of the system's code as a path of this platform:
// backslashes become slashes.
std::string HostPath(std::string_view windowsPath);

inline constexpr UINT CP_ACP = 0;  // UTF-8 on this platform
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr UINT CP_GBK = 936;
// The platform's conversions; counts of -1 mean "terminated", then the
// result includes the terminator. A zero output size asks for the size.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* in, int inCount, wchar_t* out,
                        int outCount);
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* in, int inCount, char* out,
                        int outCount, const char* defaultChar, BOOL* usedDefault);
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);

// ---------------------------------------------------------------------------
// Thread priorities. Only the calling thread (GetCurrentThread) is changed
// here; a level above normal needs a privilege the process may not have
// (FALSE with ERROR_ACCESS_DENIED).

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

HANDLE GetCurrentThread();
// Another handle than GetCurrentThread's: FALSE with ERROR_INVALID_HANDLE.
BOOL SetThreadPriority(HANDLE thread, int priority);

// Process priority classes. The class becomes the level of every thread the
// process has, and threads started later take it from the thread that starts
// them. Another handle than GetCurrentProcess's: FALSE with ERROR_INVALID_HANDLE;
// a class above normal without the privilege: FALSE with ERROR_ACCESS_DENIED.
inline constexpr DWORD IDLE_PRIORITY_CLASS = 0x40;
inline constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x4000;
inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
inline constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x8000;
inline constexpr DWORD HIGH_PRIORITY_CLASS = 0x80;
inline constexpr DWORD REALTIME_PRIORITY_CLASS = 0x100;

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);

}  // namespace win32
