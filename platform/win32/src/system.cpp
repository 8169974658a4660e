/*
 * Carries out Win32 calls about the environment, the machine, loaded modules, known folders, text
 * encodings and priorities with their Linux counterparts. Fail() stores an error code for the
 * caller to read and yields FALSE, while the folder calls return an HRESULT. Module names first
 * pass NamesSelf, then HostLibraryName, and only then reach dlopen. Two pieces of state are shared
 * between threads: the process environment, guarded by EnvLock(), and the nice value of the
 * priority class, an atomic that SetPriorityClass changes and SetThreadPriority adds to.
 */
#include "win32/system.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <iconv.h>
#include <link.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>

#include "fs_util.h"

namespace win32 {

namespace {
// Allocated once and never destroyed, so code that still touches the environment during process
// exit finds a live mutex.
std::mutex& EnvLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Returns FALSE so that a BOOL function can end with it; functions of other types use the comma
// form, as in "return Fail(code), nullptr".
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The module handle that stands for the layer itself ("kernel32").
int g_selfModule;
// The address of a static object is unique, so it cannot be mistaken for a dlopen handle. It must
// not reach dlclose, dlsym or dlinfo, which is why the functions below compare against it first.
HMODULE SelfModule() { return &g_selfModule; }

// "KERNEL32.DLL" loses its suffix and matches without regard to case; a name with a folder in
// front does not match.
bool NamesSelf(std::string_view name) {
  if (name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), ".dll"))
    name.remove_suffix(4);
  return EqualNoCase(name, "kernel32");
}

struct Export {
  const char* name;
  FARPROC function;
};
// What GetProcAddress can find in the layer's own module. A function missing here is reported as
// ERROR_PROC_NOT_FOUND even though the program can link to it directly.
const Export kExports[] = {
    {"GetNativeSystemInfo", reinterpret_cast<FARPROC>(&GetNativeSystemInfo)},
    {"GetSystemInfo", reinterpret_cast<FARPROC>(&GetSystemInfo)},
    {"IsWow64Process", reinterpret_cast<FARPROC>(&IsWow64Process)},
};
}  // namespace

DWORD GetEnvironmentVariableA(const char* name, char* out, DWORD size) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER), 0;
  // Held until the value is copied, because a setenv or unsetenv in another thread may invalidate
  // the pointer getenv returned.
  std::lock_guard g(EnvLock());
  const char* v = std::getenv(name);
  if (!v) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  size_t n = std::strlen(v);
  // The two results differ by the terminator: for "abc" a buffer of 4 receives the text and the
  // call returns 3, while a null or shorter buffer stays untouched and the call returns 4, the
  // size to allocate.
  if (!out || size < n + 1) return static_cast<DWORD>(n + 1);
  std::memcpy(out, v, n + 1);
  return static_cast<DWORD>(n);
}

BOOL SetEnvironmentVariableA(const char* name, const char* value) {
  // '=' separates name from value in the environment block, so it cannot be part of a name.
  if (!name || !*name || std::strchr(name, '=')) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard g(EnvLock());
  // A null value deletes the variable, an empty one keeps it with no text. Deleting a name that is
  // not set succeeds.
  int r = value ? ::setenv(name, value, 1) : ::unsetenv(name);
  return r == 0 ? TRUE : Fail(ERROR_NOT_ENOUGH_MEMORY);
}

void GetSystemInfo(SYSTEM_INFO* info) {
  // Fields that are not assigned below read as zero.
  std::memset(info, 0, sizeof *info);
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwPageSize = static_cast<DWORD>(::sysconf(_SC_PAGESIZE));
  info->lpMinimumApplicationAddress = reinterpret_cast<void*>(0x10000);
  info->lpMaximumApplicationAddress = reinterpret_cast<void*>(0x7FFFFFFEFFFFULL);
  // sysconf returns -1 when it cannot tell; callers then see one processor instead of a huge
  // unsigned count.
  long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  info->dwNumberOfProcessors = static_cast<DWORD>(cpus > 0 ? cpus : 1);
  // One bit per processor: 8 processors give 0xFF. From 64 on the mask is all ones, since shifting
  // a 64-bit value by 64 is undefined.
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= 64 ? ~uintptr_t(0) : (uintptr_t(1) << info->dwNumberOfProcessors) - 1;
  info->dwProcessorType = 8664;
  info->dwAllocationGranularity = 0x10000;
  info->wProcessorLevel = 6;
}

void GetNativeSystemInfo(SYSTEM_INFO* info) { GetSystemInfo(info); }

// The pseudo handle -1, as on Windows. It is not in need of closing, and SetPriorityClass accepts
// no other value.
HANDLE GetCurrentProcess() { return INVALID_HANDLE_VALUE; }

BOOL IsWow64Process(HANDLE, BOOL* wow64) {
  if (!wow64) return Fail(ERROR_INVALID_PARAMETER);
  *wow64 = FALSE;
  return TRUE;
}

// Only the separators change; drive letters and letter case pass through.
std::string HostPath(std::string_view windowsPath) {
  std::string out(windowsPath);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string HostLibraryName(std::string_view windowsName) {
  std::string path = HostPath(windowsName);
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // The length test leaves a file called just ".dll" alone, which would otherwise end up with an
  // empty stem.
  if (file.size() > 4 && EqualNoCase(std::string_view(file).substr(file.size() - 4), ".dll")) {
    file.resize(file.size() - 4);
    if (file.rfind("lib", 0) != 0) file = "lib" + file;
    file += ".so";
  }
  return dir + file;
}

HMODULE LoadLibraryA(const char* fileName) {
  if (!fileName || !*fileName) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  if (NamesSelf(fileName)) return SelfModule();
  std::string name = HostLibraryName(fileName);
  // RTLD_NOW makes unresolved symbols fail the load here rather than at a later call; RTLD_LOCAL
  // keeps the library's symbols from satisfying those of libraries loaded afterwards. Each success
  // adds a reference that FreeLibrary gives back.
  void* h = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return Fail(ERROR_MOD_NOT_FOUND), nullptr;
  return h;
}

BOOL FreeLibrary(HMODULE module) {
  // The layer is not reference counted, so freeing it does nothing and succeeds.
  if (module == SelfModule()) return TRUE;
  if (!module || ::dlclose(module) != 0) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
  if (!module || !procName) return Fail(ERROR_INVALID_HANDLE), nullptr;
  if (module == SelfModule()) {
    for (const Export& e : kExports)
      if (std::strcmp(e.name, procName) == 0) return e.function;
    return Fail(ERROR_PROC_NOT_FOUND), nullptr;
  }
  // Names are matched exactly, including case. A symbol whose address is null counts as not found.
  void* f = ::dlsym(module, procName);
  if (!f) return Fail(ERROR_PROC_NOT_FOUND), nullptr;
  return reinterpret_cast<FARPROC>(f);
}

HMODULE GetModuleHandleA(const char* moduleName) {
  if (!moduleName) return ::dlopen(nullptr, RTLD_NOW);  // the program
  if (NamesSelf(moduleName)) return SelfModule();
  // RTLD_NOLOAD turns dlopen into a query: it yields a handle only when the library is already in
  // the process. The handle returned below stays usable only while somebody else keeps the library
  // loaded.
  void* h = ::dlopen(HostLibraryName(moduleName).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return Fail(ERROR_MOD_NOT_FOUND), nullptr;
  ::dlclose(h);  // no reference is added, as on the platform
  return h;
}

BOOL GetModuleHandleExA(DWORD flags, const char* name, HMODULE* module) {
  if (!module) return Fail(ERROR_INVALID_PARAMETER);
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) {
    *module = GetModuleHandleA(name);
    return *module ? TRUE : FALSE;
  }
  Dl_info info;
  // With the address flag, name is not text but an address inside some module; dladdr finds the
  // file mapped there, and reopening that file yields its handle.
  if (!::dladdr(name, &info) || !info.dli_fname) return Fail(ERROR_MOD_NOT_FOUND);
  void* h = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (!h) return Fail(ERROR_MOD_NOT_FOUND);
  // The dlopen above took a reference. The caller keeps it and owes a FreeLibrary, unless this
  // flag asks for the count to stay as it was.
  if (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) ::dlclose(h);
  *module = h;
  return TRUE;
}

namespace {
// The program itself as it was started: a program started through a link
// (the installation's "Bin" holds links into the build) lies in the link's
// folder, as it does on a system whose module names keep the path they were
// loaded from. The resolved image when the started name no longer leads to it.
std::string ProgramPath() {
  std::error_code ec;
  const std::filesystem::path image = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The path handed to execve, which may be relative to the folder the program was started in.
  const char* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  // equivalent() follows links and compares the files themselves, so a link to the image passes
  // while a path that now leads elsewhere, or nowhere, falls through to the image.
  if (started && *started && std::filesystem::equivalent(started, image, ec) && !ec) return started;
  return image.string();
}
}  // namespace

DWORD GetModuleFileNameA(HMODULE module, char* out, DWORD size) {
  std::string path;
  if (module == SelfModule()) {
    Dl_info info;
    // Looks up this function's own address to learn which file the layer was loaded from.
    if (::dladdr(reinterpret_cast<void*>(&GetModuleFileNameA), &info) && info.dli_fname)
      path = info.dli_fname;
  } else {
    link_map* map = nullptr;
    // The main program's link map carries an empty name, so its handle, like a null module, leaves
    // path empty and gets ProgramPath() below.
    if (module && ::dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
      path = map->l_name;
  }
  if (path.empty()) path = ProgramPath();
  path = std::filesystem::absolute(path).lexically_normal().string();
  if (!out || size == 0) return Fail(ERROR_INSUFFICIENT_BUFFER), 0;
  // Truncation still terminates the text: a path of 10 characters in a buffer of 5 leaves 4
  // characters and a zero, and the call returns 5. A success returns at most size - 1, so a result
  // equal to size marks the cut.
  if (path.size() + 1 > size) {
    std::memcpy(out, path.data(), size - 1);
    out[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

// ---------------------------------------------------------------------------
// Known folders.

namespace {
bool SameId(const KNOWNFOLDERID& a, const KNOWNFOLDERID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One row serves both lookups, by GUID for SHGetKnownFolderPath and by CSIDL number for
// SHGetFolderPathA, so the two agree on each folder.
struct Folder {
  const KNOWNFOLDERID* id;
  int csidl;
  const char* below;  // below DataDirectory()
};
const Folder kFolders[] = {
    {&FOLDERID_LocalAppData, CSIDL_LOCAL_APPDATA, ""},
    {&FOLDERID_RoamingAppData, CSIDL_APPDATA, "/Roaming"},
    {&FOLDERID_ProgramData, CSIDL_COMMON_APPDATA, "/ProgramData"},
    {&FOLDERID_Documents, CSIDL_PERSONAL, "/Documents"},
    {&FOLDERID_ProgramFiles, CSIDL_PROGRAM_FILES, "/ProgramFiles"},
    {&FOLDERID_PublicPictures, CSIDL_COMMON_PICTURES, "/PublicPictures"},
};

// A null f means the caller's search found no row. Without create the path is returned whether or
// not the folder exists.
HRESULT FolderPath(const Folder* f, bool create, std::string* path) {
  if (!f) return E_INVALIDARG;
  *path = DataDirectory() + f->below;
  if (create && !EnsureDirectory(*path)) return E_FAIL;
  return S_OK;
}
}  // namespace

// On success the caller owns *path and releases it with CoTaskMemFree; on failure after the null
// check *path is null.
HRESULT SHGetKnownFolderPath(const KNOWNFOLDERID& id, DWORD flags, HANDLE, wchar_t** path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  const Folder* found = nullptr;
  for (const Folder& f : kFolders)
    if (SameId(*f.id, id)) found = &f;
  std::string p;
  HRESULT hr = FolderPath(found, (flags & KF_FLAG_CREATE) != 0, &p);
  if (FAILED(hr)) return hr;
  std::wstring w = WideFromUtf8(p);
  auto* out = static_cast<wchar_t*>(std::malloc((w.size() + 1) * sizeof(wchar_t)));
  if (!out) return E_FAIL;
  std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
  *path = out;
  return S_OK;
}

// Must stay paired with the malloc in SHGetKnownFolderPath.
void CoTaskMemFree(void* memory) { std::free(memory); }

HRESULT SHGetFolderPathA(void*, int csidl, HANDLE, DWORD, char* path) {
  if (!path) return E_INVALIDARG;
  const Folder* found = nullptr;
  for (const Folder& f : kFolders)
    if (f.csidl == (csidl & ~CSIDL_FLAG_CREATE)) found = &f;
  std::string p;
  // The create request travels as a bit inside csidl, so it is masked off for the search above and
  // tested separately here.
  HRESULT hr = FolderPath(found, (csidl & CSIDL_FLAG_CREATE) != 0, &p);
  if (FAILED(hr)) return hr;
  // The call has no size parameter; callers provide MAX_PATH characters, so the longest path that
  // fits with its terminator has MAX_PATH - 1.
  if (p.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(path, p.c_str(), p.size() + 1);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Text conversion.

namespace {
// The ANSI code page is UTF-8 here, so narrow strings mean the same under CP_ACP and CP_UTF8. A
// null result makes both converters below fail with ERROR_INVALID_PARAMETER.
const char* Charset(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_UTF8: return "UTF-8";
    case CP_GBK: return "GBK";
    default: return nullptr;
  }
}

// Converts with iconv; false on invalid input.
bool Convert(const char* from, const char* to, const char* in, size_t inBytes, std::string* out) {
  // iconv_open takes the target encoding first.
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  char buf[1024];
  char* src = const_cast<char*>(in);
  bool ok = true;
  // Each round fills buf at most once, and iconv moves src and inBytes past what it consumed. With
  // a 4-byte wchar_t, 2000 ASCII bytes become 8000 bytes in eight rounds.
  while (inBytes > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = ::iconv(cd, &src, &inBytes, &dst, &room);
    out->append(buf, size_t(dst - buf));
    // E2BIG only says that buf is full, so the loop goes on. Other errors, such as an invalid
    // sequence or one cut off at the end of the input, stop it, and out keeps what was converted
    // before.
    if (r == size_t(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  ::iconv_close(cd);
  return ok;
}

// iconv's name for the native wchar_t, which is 4 bytes on Linux, so a character beyond U+FFFF
// takes one element and not a surrogate pair.
constexpr const char* kWide = "WCHAR_T";
}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, const char* in, int inCount, wchar_t* out,
                        int outCount) {
  const char* cs = Charset(codePage);
  if (!cs || !in || outCount < 0) return Fail(ERROR_INVALID_PARAMETER), 0;
  // A negative count means zero-terminated input whose terminator is converted and counted too:
  // "ab" with -1 gives 3, with 2 it gives 2 and no terminator is written.
  size_t bytes = inCount < 0 ? std::strlen(in) + 1 : size_t(inCount);
  std::string wide;
  if (!Convert(cs, kWide, in, bytes, &wide)) return Fail(1113 /* no unicode translation */), 0;
  int chars = static_cast<int>(wide.size() / sizeof(wchar_t));
  // An outCount of 0 asks for the needed size, and out may then be null.
  if (outCount == 0) return chars;
  if (chars > outCount) return Fail(ERROR_INSUFFICIENT_BUFFER), 0;
  std::memcpy(out, wide.data(), wide.size());
  return chars;
}

int WideCharToMultiByte(UINT codePage, DWORD, const wchar_t* in, int inCount, char* out,
                        int outCount, const char*, BOOL* usedDefault) {
  const char* cs = Charset(codePage);
  if (!cs || !in || outCount < 0) return Fail(ERROR_INVALID_PARAMETER), 0;
  size_t chars = inCount < 0 ? std::wcslen(in) + 1 : size_t(inCount);
  std::string bytes;
  // No substitute character is ever inserted: one that the code page lacks fails the conversion
  // instead, so the flag is only cleared.
  if (usedDefault) *usedDefault = FALSE;
  if (!Convert(kWide, cs, reinterpret_cast<const char*>(in), chars * sizeof(wchar_t), &bytes))
    return Fail(1113), 0;
  int n = static_cast<int>(bytes.size());
  if (outCount == 0) return n;
  if (n > outCount) return Fail(ERROR_INSUFFICIENT_BUFFER), 0;
  std::memcpy(out, bytes.data(), bytes.size());
  return n;
}

std::string Utf8FromWide(std::wstring_view text) {
  std::string out;
  for (wchar_t wc : text) {
    auto c = static_cast<uint32_t>(wc);
    // Surrogates and values beyond Unicode's end become U+FFFD, so this conversion cannot fail,
    // unlike those above.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring WideFromUtf8(std::string_view text) {
  std::wstring out;
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits tell how many bytes follow: 0xE2 >> 4 is 14, so two. A stray
    // continuation byte gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= text.size()) {
      out += wchar_t(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits: with two bytes to follow the mask is 0x0F, and 0xE2
    // yields 2.
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto n = static_cast<unsigned char>(text[i + size_t(k)]);
      if ((n & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (n & 0x3F);
    }
    out += ok ? wchar_t(c) : wchar_t(0xFFFD);
    // After a bad sequence only the lead byte is skipped, so intact text behind it survives: E2
    // followed by "ab" gives U+FFFD, 'a', 'b'.
    i += ok ? size_t(extra) + 1 : 1;
  }
  return out;
}

// The pseudo handle -2, distinct from the process's -1; it means whichever thread uses it.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

namespace {

// Thread levels can be negative; they are stored as DWORD so that one table type also holds the
// class constants, and lookups must cast the same way.
struct PriorityLevel {
  DWORD level;
  int nice;
};

// The nice value of `level` in `levels`; nullopt with ERROR_INVALID_PARAMETER when it has none.
template <size_t N>
std::optional<int> NiceOf(const PriorityLevel (&levels)[N], DWORD level) {
  for (const auto& l : levels)
    if (l.level == level) return l.nice;
  SetLastError(ERROR_INVALID_PARAMETER);
  return std::nullopt;
}

// The nice value of the process's priority class, which every thread's level
// is counted from (the system keeps the class per process).
std::atomic<int>& ClassNice() {
  // Starts at 0, the value of NORMAL_PRIORITY_CLASS in the table below.
  static std::atomic<int> nice{0};
  return nice;
}

// Class and level add up and can leave the nice range: -10 for a high class plus -20 for a
// time-critical thread is held at -20.
int ClampNice(int nice) { return std::clamp(nice, -20, 19); }

BOOL SetThreadNice(pid_t tid, int nice) {
  // On Linux PRIO_PROCESS with a thread id changes that thread alone. Lowering the nice value
  // needs a privilege or a resource limit that allows it, so a raise can be denied.
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), ClampNice(nice)) == 0) return TRUE;
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

}  // namespace

// The levels become the thread's nice value: the scheduler weighs a thread by
// it, and a woken thread of a high weight runs at once.
BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (thread != GetCurrentThread()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  static constexpr PriorityLevel kLevels[] = {
      {DWORD(THREAD_PRIORITY_IDLE), 19},    {DWORD(THREAD_PRIORITY_LOWEST), 10},
      {DWORD(THREAD_PRIORITY_BELOW_NORMAL), 5}, {DWORD(THREAD_PRIORITY_NORMAL), 0},
      {DWORD(THREAD_PRIORITY_ABOVE_NORMAL), -5}, {DWORD(THREAD_PRIORITY_HIGHEST), -10},
      {DWORD(THREAD_PRIORITY_TIME_CRITICAL), -20}};
  const std::optional<int> nice = NiceOf(kLevels, static_cast<DWORD>(priority));
  // The level is relative to the class: in a below-normal class (5) the highest level (-10) gives
  // nice -5.
  return nice ? SetThreadNice(gettid(), ClassNice() + *nice) : FALSE;
}

// Every thread of the process (its entries in /proc/self/task) moves by the
// change of the class and so keeps its level within it; new threads inherit
// their nice value from the thread that creates them.
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  static constexpr PriorityLevel kClasses[] = {{IDLE_PRIORITY_CLASS, 19},         {BELOW_NORMAL_PRIORITY_CLASS, 5},
                                               {NORMAL_PRIORITY_CLASS, 0},        {ABOVE_NORMAL_PRIORITY_CLASS, -5},
                                               {HIGH_PRIORITY_CLASS, -10},        {REALTIME_PRIORITY_CLASS, -20}};
  const std::optional<int> nice = NiceOf(kClasses, priorityClass);
  if (!nice) return FALSE;
  // exchange stores the new class and returns the old one in a single step. Going from high (-10)
  // to normal (0) gives a change of 10, so a thread at -15 moves to -5 and stays 5 above its
  // class.
  const int change = *nice - ClassNice().exchange(*nice);
  std::error_code error;
  bool denied = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    const id_t tid = static_cast<id_t>(std::atoi(task.path().filename().c_str()));
    if (tid == 0) continue;
    // -1 is a valid nice value as well as getpriority's error result, so only a cleared errno
    // tells the two apart.
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, tid);
    // A thread that ended meanwhile is no failure.
    if (errno == 0 && setpriority(PRIO_PROCESS, tid, ClampNice(now + change)) != 0 && errno != ESRCH) denied = true;
  }
  // When the task folder cannot be read, the calling thread is moved on its own and its result
  // decides.
  if (error) denied = !SetThreadNice(gettid(), getpriority(PRIO_PROCESS, 0) + change);
  if (!denied) return TRUE;
  ClassNice() -= change;  // the threads that could not be raised keep the old class
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

}  // namespace win32
