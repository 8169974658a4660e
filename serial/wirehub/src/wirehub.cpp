// Universal serial library: loads every vendor library named by the registry
// value "CLSERIALPATH", numbers their ports in one sequence and forwards each
// call to the library that owns the port, under references of its own.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "serial/clserial.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace {

// The most ports a version 1.0 library is probed for: one that accepts every
// index would otherwise keep the probe going for ever.
constexpr CLUINT32 kMaxProbedPorts = 256;

using namespace clserial;

// The sizes are compared first because std::equal with three iterators would read past a shorter
// b. The casts to unsigned char matter because std::tolower is undefined for negative char values.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The one place where vendor-library file names are recognised. The interface
// names vendor libraries "clser???.dll" (12 characters); win32::HostLibraryName
// maps such a name to "libclser???.so" on this platform, so a host file name is
// turned back into that form and the rule is applied to it. The universal
// library's own name "clserial.dll" is excluded in any letter case.
std::optional<std::string> VendorLibraryName(std::string_view hostFile) {
  // Six characters is the least that holds "lib" and ".so" without overlap, and it keeps the
  // substr arithmetic below from wrapping.
  if (hostFile.size() < 6 || !EqualNoCase(hostFile.substr(0, 3), "lib") ||
      !EqualNoCase(hostFile.substr(hostFile.size() - 3), ".so"))
    return std::nullopt;
  // "libclserabc.so" has 14 characters; dropping three at each end leaves "clserabc", and ".dll"
  // makes it the 12-character "clserabc.dll".
  std::string name = std::string(hostFile.substr(3, hostFile.size() - 6)) + ".dll";
  if (name.size() != 12 || !EqualNoCase(name.substr(0, 5), "clser") ||
      EqualNoCase(name, "clserial.dll"))
    return std::nullopt;
  if (name.find("clsersis") != std::string::npos) return std::nullopt;
  return name;
}

// The functions of one vendor library; missing ones stay null and answer
// CL_ERR_FUNCTION_NOT_FOUND.
struct VendorApi {
  // These pointers lead into the loaded module, so they are good only until FreeLibrary is called
  // on it.
  SerialInitFn init = nullptr;
  SerialCloseFn close = nullptr;
  SerialIoFn read = nullptr;
  SerialIoFn write = nullptr;
  FlushPortFn flush = nullptr;
  CountOutFn bytesAvail = nullptr;
  CountOutFn baudRates = nullptr;
  SetBaudRateFn setBaudRate = nullptr;
  PortIdentifierFn portId = nullptr;
  VendorErrorTextFn errorText = nullptr;
  ManufacturerInfoFn manufacturerInfo = nullptr;
  NumSerialPortsFn numPorts = nullptr;

  bool HasBasic() const { return init && close && read && write; }
  // errorText, manufacturerInfo and numPorts are not covered here; BuildV11 tests them itself.
  bool HasFull() const { return HasBasic() && flush && bytesAvail && baudRates && setBaudRate && portId; }
};

// Fn is deduced from the field passed in, so the cast always takes that field's type. An export
// that is not found leaves the field null.
template <typename Fn>
void Resolve(win32::HMODULE module, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(win32::GetProcAddress(module, name));
}

VendorApi ResolveApi(win32::HMODULE m) {
  VendorApi a;
  Resolve(m, "clSerialInit", a.init);
  Resolve(m, "clSerialClose", a.close);
  Resolve(m, "clSerialRead", a.read);
  Resolve(m, "clSerialWrite", a.write);
  Resolve(m, "clFlushPort", a.flush);
  Resolve(m, "clGetNumBytesAvail", a.bytesAvail);
  Resolve(m, "clGetSupportedBaudRates", a.baudRates);
  Resolve(m, "clSetBaudRate", a.setBaudRate);
  Resolve(m, "clGetSerialPortIdentifier", a.portId);
  Resolve(m, "clGetErrorText", a.errorText);
  Resolve(m, "clGetManufacturerInfo", a.manufacturerInfo);
  Resolve(m, "clGetNumSerialPorts", a.numPorts);
  return a;
}

// One open port. Each holder of the shared pointer is one use; the vendor
// reference is closed when the last use ends, so a close from another thread
// never closes the port under a running call.
class OpenPort {
 public:
  // Takes over vendorRef, which the destructor closes. The api is kept by reference, so the
  // Manufacturer that owns it must outlive this object.
  OpenPort(const VendorApi& api, void* vendorRef, void* ownRef)
      : api_(api), vendorRef_(vendorRef), ownRef_(ownRef) {}
  // No null test is needed: both builders refuse a library without the close function.
  ~OpenPort() { api_.close(vendorRef_); }
  // A copy would close the same vendor reference a second time.
  OpenPort(const OpenPort&) = delete;
  OpenPort& operator=(const OpenPort&) = delete;

  void* OwnRef() const { return ownRef_; }
  CLINT32 Read(CLINT8* b, CLUINT32* n, CLUINT32 t) const { return api_.read(vendorRef_, b, n, t); }
  CLINT32 Write(CLINT8* b, CLUINT32* n, CLUINT32 t) const { return api_.write(vendorRef_, b, n, t); }
  // This and the next three wrappers test their pointer because a library built as version 1.0 has
  // just the four basic functions filled in. Read and Write go without the test, as both builders
  // require them.
  CLINT32 Flush() const { return api_.flush ? api_.flush(vendorRef_) : CL_ERR_FUNCTION_NOT_FOUND; }
  CLINT32 BytesAvail(CLUINT32* n) const {
    return api_.bytesAvail ? api_.bytesAvail(vendorRef_, n) : CL_ERR_FUNCTION_NOT_FOUND;
  }
  CLINT32 BaudRates(CLUINT32* m) const {
    return api_.baudRates ? api_.baudRates(vendorRef_, m) : CL_ERR_FUNCTION_NOT_FOUND;
  }
  CLINT32 SetBaudRate(CLUINT32 c) const {
    return api_.setBaudRate ? api_.setBaudRate(vendorRef_, c) : CL_ERR_FUNCTION_NOT_FOUND;
  }

 private:
  const VendorApi& api_;
  void* vendorRef_;
  void* ownRef_;
};

// The name is what clGetPortInfo reports; localIndex is the number the vendor's own clSerialInit
// expects, counted from 0 within its library.
struct SerialPort {
  std::string name;
  CLUINT32 localIndex;
};

// One loaded vendor library. Version 1.0 libraries carry only the four basic
// functions and share the name "Unknown Manufacturer".
class Manufacturer {
 public:
  // Takes ownership of the module, which the destructor frees unless Release was called before.
  Manufacturer(win32::HMODULE module, VendorApi api) : module_(module), api_(api) {}
  ~Manufacturer() {
    // Dropping an open port calls the vendor's close function, so this must happen while the
    // module is still loaded. Left to the normal member destruction, it would run after
    // FreeLibrary.
    openPorts.clear();
    ports.clear();
    win32::FreeLibrary(module_);
  }
  Manufacturer(const Manufacturer&) = delete;
  Manufacturer& operator=(const Manufacturer&) = delete;

  // A version 1.1 library: all functions present and the port count answered.
  static std::unique_ptr<Manufacturer> BuildV11(win32::HMODULE module, const VendorApi& api) {
    // Returning before the object exists leaves the module untouched, so the caller can go on to
    // try BuildV10 with it.
    if (!api.errorText || !api.manufacturerInfo || !api.numPorts || !api.HasFull()) return nullptr;
    auto m = std::make_unique<Manufacturer>(module, api);
    m->version_ = CL_DLL_VERSION_1_1;
    CLUINT32 size = 0, version = 0;
    // The first call passes no buffer and serves to learn the size. Its return code is not looked
    // at: a size still zero leaves the name empty and the version at 1.1.
    api.manufacturerInfo(nullptr, &size, &version);
    if (size > 0) {
      std::string text(size, '\0');
      if (api.manufacturerInfo(text.data(), &size, &version) == CL_ERR_NO_ERR) {
        // Going through c_str() cuts the text at its first terminator. Without that, the padding
        // would stay in the name and the comparison in VendorErrorText would fail.
        m->name_ = text.c_str();
        m->version_ = version;
      }
    }
    CLUINT32 count = 0;
    if (api.numPorts(&count) != CL_ERR_NO_ERR) {
      m->Release();
      return nullptr;
    }
    for (CLUINT32 i = 0; i < count; ++i) {
      // "port0", "port1" and so on are stand-by names, replaced below when the library gives an
      // identifier.
      SerialPort p{"port" + std::to_string(i), i};
      CLUINT32 idSize = 0;
      api.portId(i, nullptr, &idSize);
      if (idSize > 0) {
        std::string id(idSize, '\0');
        if (api.portId(i, id.data(), &idSize) == CL_ERR_NO_ERR) p.name = id.c_str();
      }
      m->ports.push_back(std::move(p));
    }
    return m;
  }

  // A version 1.0 library: ports are found by opening them one after another.
  static std::unique_ptr<Manufacturer> BuildV10(win32::HMODULE module, const VendorApi& full) {
    // Copying just four pointers makes the remaining calls answer CL_ERR_FUNCTION_NOT_FOUND, even
    // where the library exports some of those functions.
    VendorApi api;
    api.init = full.init;
    api.close = full.close;
    api.read = full.read;
    api.write = full.write;
    if (!api.HasBasic()) return nullptr;
    auto m = std::make_unique<Manufacturer>(module, api);
    m->name_ = "Unknown Manufacturer";
    m->version_ = CL_DLL_VERSION_1_0;
    for (CLUINT32 i = 0; i < kMaxProbedPorts; ++i) {
      void* ref = nullptr;
      // The first index that does not open ends the list: if 0 and 1 open and 2 fails, the library
      // has port0 and port1.
      if (api.init(i, &ref) != CL_ERR_NO_ERR) break;
      // Closed at once, since the probe only counts; the port must be free for a later Init.
      api.close(ref);
      m->ports.push_back({"port" + std::to_string(i), i});
    }
    return m;
  }

  CLINT32 ErrorText(CLINT32 code, CLINT8* text, CLUINT32* size) const {
    if (!api_.errorText || version_ == CL_DLL_VERSION_1_0) return CL_ERR_ERROR_NOT_FOUND;
    return api_.errorText(code, text, size);
  }
  const std::string& Name() const { return name_; }
  CLUINT32 Version() const { return version_; }
  const VendorApi& Api() const { return api_; }
  // A failed build must not free the module: the caller may still try 1.0.
  void Release() { module_ = nullptr; }

  // Filled by the builders and left alone afterwards, because FindIndexLocked hands out pointers
  // to its elements.
  std::vector<SerialPort> ports;
  // Shared between threads and guarded by the hub's mutex_. The entry here is the use that keeps a
  // port open between calls.
  std::list<std::shared_ptr<OpenPort>> openPorts;

 private:
  win32::HMODULE module_;
  VendorApi api_;
  std::string name_;
  CLUINT32 version_ = CL_DLL_VERSION_1_1;
};

// Load fills table_ once under mutex_, and after that the table stays fixed while the openPorts
// lists in it change under the same mutex. Opening, reading, writing and closing vendor ports is
// kept out of the lock where it may block, so one slow port does not hold up the others.
class Hub {
 public:
  Hub() {
    std::mt19937 random(static_cast<unsigned>(std::time(nullptr)));
    // The base lies between 0x40000000 and 0x400FFFFF and the step between 1 and 32, so references
    // are never null and differ from the vendors' numbering by design of the formula in
    // NextReference.
    base_ = (random() % 0x100000) | 0x40000000;
    step_ = random() % 32 + 1;
  }

  // Loads the vendor libraries once; a missing registry value is reported
  // and retried by every call until it can be read.
  CLINT32 Load() {
    // The acquire pairs with the release store at the end of Load: a thread that reads true here
    // also sees the finished table, without taking the lock.
    if (loaded_.load(std::memory_order_acquire)) return CL_ERR_NO_ERR;
    std::lock_guard lock(mutex_);
    // Another thread may have finished loading while this one waited for the mutex.
    if (loaded_.load(std::memory_order_relaxed)) return CL_ERR_NO_ERR;
    std::optional<std::string> value = ReadSerialPath();
    if (!value) return CL_ERR_REGISTRY_KEY_NOT_FOUND;
    CLINT32 error = CL_ERR_NO_ERR;
    size_t start = 0;
    // For "a;;b" the passes cover "a", an empty piece that is skipped, and "b"; start is then 5,
    // beyond the size of 4, and the loop ends.
    while (start <= value->size()) {
      size_t end = value->find(';', start);
      if (end == std::string::npos) end = value->size();
      // Memory running out ends the folder it happens in; the next ones load.
      try {
        if (end > start) LoadFolder(value->substr(start, end - start), error);
      } catch (const std::bad_alloc&) {
        error = CL_ERR_OUT_OF_MEMORY;
      }
      start = end + 1;
    }
    // Set even when a library failed. The error therefore goes to this one caller, and later calls
    // work with the libraries that did load.
    loaded_.store(true, std::memory_order_release);
    return error;
  }

  // Finds the port of a serial index in the combined numbering.
  struct Found {
    Manufacturer* manufacturer = nullptr;
    const SerialPort* port = nullptr;
  };
  // The caller holds mutex_. Each library's port count is taken off the index until it fits: with
  // libraries of 2 and 3 ports, index 3 becomes 1 and means the second port of the second library.
  // An index past the end gives null pointers.
  Found FindIndexLocked(CLUINT32 index) const {
    for (const auto& m : table_) {
      if (index < m->ports.size()) return {m.get(), &m->ports[index]};
      index -= static_cast<CLUINT32>(m->ports.size());
    }
    return {};
  }

  CLINT32 Init(CLUINT32 index, void** ref) {
    std::unique_lock lock(mutex_);
    Found f = FindIndexLocked(index);
    if (!f.port) return CL_ERR_INVALID_INDEX;
    Manufacturer* m = f.manufacturer;
    CLUINT32 local = f.port->localIndex;
    lock.unlock();  // the vendor open may block; the table no longer changes once loaded
    void* vendorRef = nullptr;
    CLINT32 r = m->Api().init(local, &vendorRef);
    // The vendor's own code is passed on, and *ref stays as the caller had it.
    if (r != CL_ERR_NO_ERR) return r;
    void* own = NextReference();
    std::shared_ptr<OpenPort> port;
    try {
      port = std::make_shared<OpenPort>(m->Api(), vendorRef, own);
      // Locked again just for the list, which other threads may be searching or changing.
      lock.lock();
      m->openPorts.push_back(std::move(port));
    } catch (const std::bad_alloc&) {
      // The vendor port is closed by its object, or here when that was not made.
      if (!port) m->Api().close(vendorRef);
      return CL_ERR_OUT_OF_MEMORY;
    }
    *ref = own;
    return CL_ERR_NO_ERR;
  }

  // Returns a counted copy, not a plain pointer: it keeps the vendor port open for the caller even
  // if Close removes the entry right afterwards.
  std::shared_ptr<OpenPort> FindOpen(void* ref) const {
    std::lock_guard lock(mutex_);
    for (const auto& m : table_)
      for (const auto& p : m->openPorts)
        if (p->OwnRef() == ref) return p;
    return nullptr;
  }

  void Close(void* ref) {
    std::shared_ptr<OpenPort> last;  // released after the lock, closing the vendor port
    std::lock_guard lock(mutex_);
    for (const auto& m : table_) {
      auto it = std::find_if(m->openPorts.begin(), m->openPorts.end(),
                             [ref](const auto& p) { return p->OwnRef() == ref; });
      if (it != m->openPorts.end()) {
        // If another thread is inside a call on this port, its copy outlives this one and the
        // vendor close runs when that call ends. A reference that is not found changes nothing.
        last = std::move(*it);
        m->openPorts.erase(it);
        return;
      }
    }
  }

  CLUINT32 NumPorts() const {
    std::lock_guard lock(mutex_);
    CLUINT32 n = 0;
    for (const auto& m : table_) n += static_cast<CLUINT32>(m->ports.size());
    return n;
  }

  // Copies both texts or neither. The sizes, terminators included, are written back either way, so
  // a caller can ask with small buffers and repeat: "port0" needs 6 bytes.
  CLINT32 PortInfo(CLUINT32 index, CLINT8* name, CLUINT32* nameSize, CLINT8* id, CLUINT32* idSize,
                   CLUINT32* version) const {
    std::lock_guard lock(mutex_);
    Found f = FindIndexLocked(index);
    if (!f.port) return CL_ERR_INVALID_INDEX;
    const std::string& mn = f.manufacturer->Name();
    const std::string& pn = f.port->name;
    // Must be worked out before the caller's sizes are overwritten below.
    bool fits = *nameSize >= mn.size() + 1 && *idSize >= pn.size() + 1;
    if (fits) {
      std::memcpy(name, mn.c_str(), mn.size() + 1);
      std::memcpy(id, pn.c_str(), pn.size() + 1);
    }
    *nameSize = static_cast<CLUINT32>(mn.size() + 1);
    *idSize = static_cast<CLUINT32>(pn.size() + 1);
    *version = f.manufacturer->Version();
    return fits ? CL_ERR_NO_ERR : CL_ERR_BUFFER_TOO_SMALL;
  }

  CLINT32 VendorErrorText(const char* manufacturer, CLINT32 code, CLINT8* text,
                          CLUINT32* size) const {
    std::lock_guard lock(mutex_);
    // The first library with exactly this name answers. Version 1.0 libraries share one name,
    // which does no harm to the result, as ErrorText gives the same code for each of them.
    for (const auto& m : table_)
      if (m->Name() == manufacturer) return m->ErrorText(code, text, size);
    return CL_ERR_MANU_DOES_NOT_EXIST;
  }

 private:
  static std::optional<std::string> ReadSerialPath() {
    win32::HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, "Software\\Cameralink", 0,
                             win32::KEY_QUERY_VALUE, &key) != win32::ERROR_SUCCESS)
      return std::nullopt;
    // One byte more than the size given to the query, and zeroed, so a value that fills MAX_PATH
    // bytes is still terminated.
    char buffer[win32::MAX_PATH + 1] = {};
    win32::DWORD size = win32::MAX_PATH;
    win32::DWORD type = 0;
    win32::LSTATUS st = win32::RegQueryValueExA(key, "CLSERIALPATH", nullptr, &type,
                                                reinterpret_cast<win32::BYTE*>(buffer), &size);
    win32::RegCloseKey(key);
    if (st != win32::ERROR_SUCCESS) return std::nullopt;
    // The size reported may count the stored terminator; strnlen leaves it out of the string.
    return std::string(buffer, strnlen(buffer, size));
  }

  void LoadFolder(const std::string& folder, CLINT32& error) {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code passed in, a folder that cannot be opened yields an empty range, so it
    // adds no libraries and raises no error.
    for (const auto& entry : std::filesystem::directory_iterator(win32::HostPath(folder), ec))
      if (auto name = VendorLibraryName(entry.path().filename().string())) names.push_back(*name);
    // Directory order is unspecified. Sorting keeps the combined port numbers the same from one
    // start to the next as long as the files are the same.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) LoadLibraryFile(folder + "\\" + name, error);
  }

  void LoadLibraryFile(const std::string& path, CLINT32& error) {
    win32::HMODULE module = win32::LoadLibraryA(path.c_str());
    // A file that does not load is passed over without an error.
    if (!module) return;
    // Probing this library's own clSerialInit would enter Load again on a thread that already
    // holds mutex_.
    if (module == SelfModule()) {  // a copy of this library under a vendor name
      win32::FreeLibrary(module);
      return;
    }
    VendorApi api = ResolveApi(module);
    std::unique_ptr<Manufacturer> m;
    if (api.errorText) m = Manufacturer::BuildV11(module, api);
    // Reached when the library has no error text function or BuildV11 gave up. An error is
    // reported only for a library that has clSerialInit but lacks another basic function.
    if (!m && api.init) {
      m = Manufacturer::BuildV10(module, api);
      if (!m) {
        win32::FreeLibrary(module);
        error = CL_ERR_UNABLE_TO_LOAD_DLL;
        return;
      }
    }
    // What gets here has no clSerialInit, so it is no serial library and is unloaded without an
    // error.
    if (!m) {
      win32::FreeLibrary(module);
      return;
    }
    table_.push_back(std::move(m));
  }

  // Finds the module through the address of one of its own functions. The reference count is left
  // unchanged, so the handle must not be freed.
  static win32::HMODULE SelfModule() {
    win32::HMODULE self = nullptr;
    win32::GetModuleHandleExA(
        win32::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | win32::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<const char*>(&VendorLibraryName), &self);
    return self;
  }

  // The atomic counter gives threads distinct numbers without the lock, starting at 1. With base_
  // 0x40000010 and step_ 5 the first references are 0x40000015 and 0x4000001A. As the counter only
  // rises, a closed reference does not come back for a later port.
  void* NextReference() {
    uint64_t n = counter_.fetch_add(1) + 1;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(n * step_ + base_));
  }

  mutable std::mutex mutex_;
  std::atomic<bool> loaded_{false};
  // Held by pointer so that a Manufacturer keeps its address while the vector grows; open ports
  // refer to the api inside it.
  std::vector<std::unique_ptr<Manufacturer>> table_;
  uint64_t base_ = 0, step_ = 1;
  std::atomic<uint64_t> counter_{0};
};

// Built on the first call, which the language makes thread-safe for a local static.
Hub& TheHub() {
  static Hub hub;
  return hub;
}

struct LocalText {
  CLINT32 code;
  const char* text;
};
// Searched before any vendor is asked, so these codes get the same text whatever manufacturer name
// is passed.
constexpr LocalText kErrorTexts[] = {
    {CL_ERR_NO_ERR, "Function returned successfully."},
    {CL_ERR_BUFFER_TOO_SMALL, "User buffer not large enough to hold data."},
    {CL_ERR_MANU_DOES_NOT_EXIST, "The requested manufacturer DLL does not exist on your system."},
    {CL_ERR_PORT_IN_USE, "Port is valid but cannot be opened because it is in use."},
    {CL_ERR_TIMEOUT, "Operation not completed within specified timeout period."},
    {CL_ERR_INVALID_INDEX, "Not a valid index."},
    {CL_ERR_INVALID_REFERENCE, "The serial reference is not valid."},
    {CL_ERR_ERROR_NOT_FOUND, "Could not find the error description for this error code."},
    {CL_ERR_BAUD_RATE_NOT_SUPPORTED, "Requested baud rate not supported by this interface."},
    {CL_ERR_OUT_OF_MEMORY, "System is out of memory and could not perform required actions."},
    {CL_ERR_REGISTRY_KEY_NOT_FOUND,
     "The required registry key could not be found "
     "(HKEY_LOCAL_MACHINE\\Software\\Cameralink\\CLSERIALPATH)."},
    {CL_ERR_INVALID_PTR, "NULL pointer passed to function."},
    {CL_ERR_FUNCTION_NOT_FOUND, "Function does not exist in the manufacturer's library."},
};

// Runs op on the open port of ref, holding one use of it outside the lock.
template <typename Op>
CLINT32 OnPort(void* ref, Op op) {
  if (CLINT32 r = TheHub().Load()) return r;
  std::shared_ptr<OpenPort> port = TheHub().FindOpen(ref);
  if (!port) return CL_ERR_INVALID_REFERENCE;
  return op(*port);
}

}  // namespace

extern "C" {

CLINT32 clSerialInit(CLUINT32 serialIndex, void** serialRef) {
  // Loading comes before the pointer check, so a missing registry value is reported ahead of a
  // null argument.
  if (CLINT32 r = TheHub().Load()) return r;
  if (!serialRef) return CL_ERR_INVALID_PTR;
  return TheHub().Init(serialIndex, serialRef);
}

CLINT32 clSerialRead(void* ref, CLINT8* buffer, CLUINT32* size, CLUINT32 timeout) {
  return OnPort(ref, [&](const OpenPort& p) { return p.Read(buffer, size, timeout); });
}

CLINT32 clSerialWrite(void* ref, CLINT8* buffer, CLUINT32* size, CLUINT32 timeout) {
  return OnPort(ref, [&](const OpenPort& p) { return p.Write(buffer, size, timeout); });
}

void clSerialClose(void* ref) {
  // Without a successful load there is no open port to look for, and the function has no way to
  // return an error.
  if (TheHub().Load() == CL_ERR_NO_ERR) TheHub().Close(ref);
}

CLINT32 clFlushPort(void* ref) {
  return OnPort(ref, [](const OpenPort& p) { return p.Flush(); });
}

CLINT32 clGetNumBytesAvail(void* ref, CLUINT32* numBytes) {
  if (CLINT32 r = TheHub().Load()) return r;
  // Checked before the reference is looked up, so a null pointer is reported even when the
  // reference is invalid too.
  if (!numBytes) return CL_ERR_INVALID_PTR;
  return OnPort(ref, [&](const OpenPort& p) { return p.BytesAvail(numBytes); });
}

CLINT32 clGetSupportedBaudRates(void* ref, CLUINT32* baudRates) {
  if (CLINT32 r = TheHub().Load()) return r;
  if (!baudRates) return CL_ERR_INVALID_PTR;
  return OnPort(ref, [&](const OpenPort& p) { return p.BaudRates(baudRates); });
}

CLINT32 clSetBaudRate(void* ref, CLUINT32 baudRate) {
  return OnPort(ref, [&](const OpenPort& p) { return p.SetBaudRate(baudRate); });
}

CLINT32 clGetNumPorts(CLUINT32* numPorts) {
  if (CLINT32 r = TheHub().Load()) return r;
  if (!numPorts) return CL_ERR_INVALID_PTR;
  *numPorts = TheHub().NumPorts();
  return CL_ERR_NO_ERR;
}

CLINT32 clGetPortInfo(CLUINT32 serialIndex, CLINT8* manufacturerName, CLUINT32* nameBytes,
                      CLINT8* portId, CLUINT32* idBytes, CLUINT32* version) {
  if (CLINT32 r = TheHub().Load()) return r;
  if (!manufacturerName || !nameBytes || !portId || !idBytes || !version) return CL_ERR_INVALID_PTR;
  return TheHub().PortInfo(serialIndex, manufacturerName, nameBytes, portId, idBytes, version);
}

CLINT32 clGetErrorText(const CLINT8* manuName, CLINT32 errorCode, CLINT8* errorText,
                       CLUINT32* errorTextSize) {
  // errorText is not tested here, because a null buffer is acceptable when the caller just wants
  // the size.
  if (!manuName || !errorTextSize) return CL_ERR_INVALID_PTR;
  for (const LocalText& t : kErrorTexts) {
    if (t.code != errorCode) continue;
    // "Not a valid index." has 18 characters and so needs 19. A smaller size gets that number back
    // with CL_ERR_BUFFER_TOO_SMALL, before errorText is looked at.
    CLUINT32 needed = static_cast<CLUINT32>(std::strlen(t.text) + 1);
    bool fits = *errorTextSize >= needed;
    *errorTextSize = needed;
    if (!fits) return CL_ERR_BUFFER_TOO_SMALL;
    if (!errorText) return CL_ERR_INVALID_PTR;
    std::memcpy(errorText, t.text, needed);
    return CL_ERR_NO_ERR;
  }
  // Codes from the table were answered above without loading anything; other codes need the vendor
  // libraries.
  if (CLINT32 r = TheHub().Load()) return r;
  return TheHub().VendorErrorText(manuName, errorCode, errorText, errorTextSize);
}

}  // extern "C"
