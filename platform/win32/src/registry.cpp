/*
 * Implements the registry calls on top of one text file that processes share. Each call resolves
 * its handle to a path, takes the in-process store lock, and works on an in-memory tree that is
 * reloaded when the file's identity has changed. Reads go through ReadKey and need no file lock.
 * Changes go through Store::Change, which locks a side file, reloads, applies the change and
 * replaces the whole store file. Since a reload destroys the nodes, Key and Value pointers must
 * not outlive the operation, or a later Refresh or Change inside it.
 */
#include "win32/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "fs_util.h"

namespace win32 {

namespace {

// The store file: a header line, then one line per key (its full path) and
// one per value below the key it belongs to. Fields are tab-separated; names
// are percent-escaped, data is hexadecimal.
constexpr const char* kHeader = "VORN-REGISTRY 1";

// The value with the empty name is the key's default value; callers passing a null name reach it.
struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

struct Key {
  std::string name;                   // as created
  // The folded key makes lookup case-insensitive, while Key::name keeps the spelling used at
  // creation.
  std::map<std::string, Key> subkeys;  // by folded name: name order
  std::vector<Value> values;          // creation order

  // The pointer goes into the vector, so adding or erasing a value invalidates it.
  Value* FindValue(std::string_view n) {
    for (auto& v : values)
      if (EqualNoCase(v.name, n)) return &v;
    return nullptr;
  }
};

struct Root {
  HKEY handle;
  const char* name;
};
// Handles that are not in this table are looked up in the handle table instead.
const Root kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
};

// An open key names its path, not a node: the tree is rebuilt whenever
// another process changed the file.
class RegistryKey : public Object {
 public:
  RegistryKey(std::vector<std::string> path, REGSAM access)
      : path(std::move(path)), access(access) {}
  std::vector<std::string> path;  // root name first
  REGSAM access;
};

// Escapes control characters, space, '%' and DEL, so a name can hold no raw tab or newline that
// would break the line format. "My Key" becomes "My%20Key" and a tab becomes "%09"; bytes above
// 0x7F pass through unchanged.
std::string Escape(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c <= 0x20 || c == '%' || c == 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses Escape: "%20" gives 2 * 16 + 0 = 32, a space. A '%' without two hexadecimal digits
// after it is kept as an ordinary character.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() + 0 && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Two digits per byte, high half first: the bytes 'a' and NUL become "6100". Embedded NULs and
// tabs therefore survive the line format.
std::string ToHex(std::string_view data) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (unsigned char c : data) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// Stops at the first pair that is not hexadecimal and drops an odd last digit, so "6100f" yields
// two bytes.
std::string FromHex(std::string_view s) {
  std::string out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) break;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// Keeps empty fields, which matters for the default value: its empty name must still count as one
// of the four fields of a V line. The views point into the line and die with it.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

// Empty components are dropped, so leading, trailing and doubled backslashes do not matter:
// "\A\\B\" gives A and B. A null or empty sub-key gives no parts, which means the open key itself.
std::vector<std::string> SplitPath(const char* subKey) {
  std::vector<std::string> parts;
  if (!subKey) return parts;
  std::string_view s(subKey);
  size_t start = 0;
  while (start <= s.size()) {
    size_t slash = s.find('\\', start);
    if (slash == std::string_view::npos) slash = s.size();
    if (slash > start) parts.emplace_back(s.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

class Store {
 public:
  std::mutex lock;  // threads of this process; held across a whole operation

  // Brings the tree up to the file's state. Readers need no file lock: the
  // file is only ever replaced whole.
  void Refresh() {
    std::string path = RegistryFile();
    if (path != path_) {
      path_ = path;
      // The tree is emptied together with the identity, so keys of the former file cannot remain
      // even if the new path compares equal to an empty identity.
      identity_ = {};
      ResetTree();
    }
    FileIdentity now = FileIdentity::Of(path_);
    // The loaded_ flag makes the first call load even when the identities already compare equal.
    if (now == identity_ && loaded_) return;
    loaded_ = true;
    ResetTree();
    // The identity was taken before the file is read. If the file is replaced in between, the
    // remembered identity is the older one and the next Refresh loads again.
    identity_ = now;
    if (!now.exists) return;
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    // An empty file or a different header leaves just the predefined roots in the tree.
    if (!std::getline(in, line) || line != kHeader) return;
    Key* current = nullptr;
    while (std::getline(in, line)) {
      auto f = SplitTabs(line);
      if (f.size() >= 2 && f[0] == "K") {
        std::vector<std::string> parts;
        for (size_t i = 1; i < f.size(); ++i) parts.push_back(Unescape(f[i]));
        // Creates parents that have no line of their own yet. V lines that follow attach to this
        // key until the next K line.
        current = Find(parts, true);
      } else if (f.size() == 4 && f[0] == "V" && current) {
        Value v{Unescape(f[2]), static_cast<DWORD>(std::strtoul(std::string(f[1]).c_str(), nullptr, 10)),
                FromHex(f[3])};
        current->values.push_back(std::move(v));
      }
    }
  }

  // Runs a change under the file lock on the current state and writes the
  // result to a fresh file that replaces the old one atomically.
  template <class F>
  LSTATUS Change(F&& change) {
    std::string path = RegistryFile();
    EnsureParentDirectory(path);
    // The lock sits on a separate file because the store file itself is replaced, and a lock on
    // the old file would not hold back a process that opens the new one.
    FileLock guard(path + ".lock");
    if (!guard.Locked()) return ERROR_ACCESS_DENIED;
    // Must come after the lock is taken: otherwise a change that another process wrote in the
    // meantime would be overwritten from a stale tree.
    Refresh();
    LSTATUS status = change();
    // Nothing is written or rolled back here, so a callback has to make its checks before it
    // touches the tree.
    if (status != ERROR_SUCCESS) return status;
    std::string text = std::string(kHeader) + "\n";
    std::vector<std::string> prefix;
    for (auto& [folded, key] : root_.subkeys) Serialize(key, prefix, text);
    FileIdentity written;
    if (!ReplaceFile(path_, text, &written)) {
      identity_ = {};  // force a reload: the tree holds the unwritten change
      return ERROR_WRITE_FAULT;
    }
    // Remembering the identity of our own file spares the next Refresh from loading what the tree
    // already holds.
    identity_ = written;
    return ERROR_SUCCESS;
  }

  // Walks down from the unnamed root_, folding each component. An empty path yields root_ itself.
  // With create set, missing keys are added along the way under the spelling given; existing ones
  // keep theirs.
  Key* Find(const std::vector<std::string>& path, bool create) {
    Key* k = &root_;
    for (const auto& part : path) {
      std::string folded = FoldCase(part);
      auto it = k->subkeys.find(folded);
      if (it == k->subkeys.end()) {
        if (!create) return nullptr;
        it = k->subkeys.emplace(folded, Key{part, {}, {}}).first;
      }
      k = &it->second;
    }
    return k;
  }

  // The names of an existing path as they were created.
  std::vector<std::string> StoredPath(const std::vector<std::string>& path) {
    std::vector<std::string> stored;
    Key* k = &root_;
    for (const auto& part : path) {
      k = &k->subkeys.at(FoldCase(part));
      stored.push_back(k->name);
    }
    return stored;
  }

  // Removes the last component of path from its parent.
  void Erase(const std::vector<std::string>& path) {
    std::vector<std::string> parent(path.begin(), path.end() - 1);
    if (Key* p = Find(parent, false)) p->subkeys.erase(FoldCase(path.back()));
  }

 private:
  static std::string RegistryFile() {
    // Read again on each call, so a changed variable takes effect at the next operation; an empty
    // one counts as unset.
    const char* v = std::getenv("VORN_REGISTRY_FILE");
    return v && *v ? std::string(v) : DataDirectory() + "/registry.dat";
  }

  // Writes a key, then its values, then its sub-keys, because loading attaches V lines to the
  // latest K line. A DWORD value "x" of 1 under HKEY_CURRENT_USER\A gives "K",
  // "HKEY_CURRENT_USER", "A" on one line and "V", "4", "x", "01000000" on the next, tab-separated.
  static void Serialize(const Key& key, std::vector<std::string>& prefix, std::string& out) {
    prefix.push_back(key.name);
    out += "K";
    for (const auto& p : prefix) out += "\t" + Escape(p);
    out += "\n";
    for (const auto& v : key.values)
      out += "V\t" + std::to_string(v.type) + "\t" + Escape(v.name) + "\t" + ToHex(v.data) + "\n";
    for (const auto& [folded, sub] : key.subkeys) Serialize(sub, prefix, out);
    // Restores the prefix for the caller, which goes on to the sibling keys with the same vector.
    prefix.pop_back();
  }

  // The predefined roots always exist.
  void ResetTree() {
    root_ = {};
    for (const Root& r : kRoots) Find({r.name}, true);
  }

  std::string path_;
  FileIdentity identity_;
  bool loaded_ = false;
  Key root_;
};

Store& TheStore() {
  // Never deleted, so the store and its mutex stay usable for calls made while static objects are
  // being destroyed.
  static Store* store = new Store;
  return *store;
}

const Root* PredefinedRoot(HKEY key) {
  for (const Root& r : kRoots)
    if (r.handle == key) return &r;
  return nullptr;
}

// The path and access of an open key.
struct Resolved {
  std::vector<std::string> path;
  REGSAM access = 0;
  LSTATUS status = ERROR_SUCCESS;
};
// Predefined roots carry full access; other handles bring the access they were opened with. The
// thread's last error is put back, because the registry functions report through their return
// value.
Resolved Resolve(HKEY key) {
  if (const Root* r = PredefinedRoot(key)) return {{r->name}, KEY_ALL_ACCESS, ERROR_SUCCESS};
  DWORD saved = GetLastError();
  auto k = ReferenceHandleAs<RegistryKey>(key);
  SetLastError(saved);
  if (!k) return {{}, 0, ERROR_INVALID_HANDLE};
  return {k->path, k->access, ERROR_SUCCESS};
}

// All needed bits must be granted; a needed value of 0 passes for any handle.
bool Allows(REGSAM granted, REGSAM needed) { return (granted & needed) == needed; }

// Drops the bits that select the 32-bit or 64-bit view, as both lead to the same tree here.
REGSAM Rights(REGSAM access) {
  return access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
}

HKEY NewHandle(std::vector<std::string> path, REGSAM access) {
  DWORD saved = GetLastError();
  HKEY h = InsertHandle(std::make_shared<RegistryKey>(std::move(path), Rights(access)));
  SetLastError(saved);
  return h;
}

// Copies a value's bytes with the size contract of the query functions.
LSTATUS CopyOut(const std::string& bytes, BYTE* data, DWORD* dataSize) {
  DWORD needed = static_cast<DWORD>(bytes.size());
  // Without a size pointer a call can still test for existence, provided it passes no buffer
  // either.
  if (!dataSize) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  if (!data) {
    *dataSize = needed;
    return ERROR_SUCCESS;
  }
  // The buffer stays untouched when it is too small: a 6-byte value with room for 4 sets the size
  // to 6 and returns ERROR_MORE_DATA.
  if (*dataSize < needed) {
    *dataSize = needed;
    return ERROR_MORE_DATA;
  }
  if (needed) std::memcpy(data, bytes.data(), needed);
  *dataSize = needed;
  return ERROR_SUCCESS;
}

// The size counts the terminator on the way in but not on the way out: "Run" needs at least 4 and
// reports 3. On ERROR_MORE_DATA the size is left as it was.
LSTATUS CopyName(const std::string& name, char* out, DWORD* size) {
  if (!out || !size) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *size) return ERROR_MORE_DATA;
  std::memcpy(out, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Replaces %NAME% with the variable's value. Unset names and "%%" are copied as they stand, and a
// '%' without a partner ends the search with the rest copied. Inserted text is not expanded again.
std::string ExpandEnvironment(const std::string& s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    size_t open = s.find('%', i);
    size_t close = open == std::string::npos ? open : s.find('%', open + 1);
    if (close == std::string::npos) {
      out += s.substr(i);
      break;
    }
    out += s.substr(i, open - i);
    std::string name = s.substr(open + 1, close - open - 1);
    const char* v = name.empty() ? nullptr : std::getenv(name.c_str());
    out += v ? std::string(v) : s.substr(open, close - open + 1);
    i = close + 1;
  }
  return out;
}

bool TypeAllowed(DWORD type, DWORD flags) {
  struct Row {
    DWORD type, bit;
  };
  static constexpr Row rows[] = {
      {REG_NONE, RRF_RT_REG_NONE},     {REG_SZ, RRF_RT_REG_SZ},
      {REG_EXPAND_SZ, RRF_RT_REG_EXPAND_SZ}, {REG_BINARY, RRF_RT_REG_BINARY},
      {REG_DWORD, RRF_RT_REG_DWORD},   {REG_MULTI_SZ, RRF_RT_REG_MULTI_SZ},
      {REG_QWORD, RRF_RT_REG_QWORD},
  };
  for (const Row& r : rows)
    if (r.type == type) return (flags & r.bit) != 0;
  // A type outside the table passes only when the caller accepts any type.
  return (flags & RRF_RT_ANY) == RRF_RT_ANY;
}

// What every key operation starts with: the store lock, held for the whole
// operation, then the open key's path (with the sub-key appended) and the
// access check.
struct KeyOperation {
  // The outcome is left in target.status, which callers must check before using the path. The
  // sub-key is appended without checking that it exists.
  KeyOperation(HKEY key, const char* subKey, REGSAM needed) : target(Resolve(key)) {
    if (target.status != ERROR_SUCCESS) return;
    if (!Allows(target.access, needed)) {
      target.status = ERROR_ACCESS_DENIED;
      return;
    }
    for (auto& p : SplitPath(subKey)) target.path.push_back(std::move(p));
  }
  // The key in the tree brought up to the file's state; null when it is gone.
  Key* Current() {
    store.Refresh();
    return store.Find(target.path, false);
  }
  // Runs `change` on the key under the file lock; `missing` when it is gone.
  template <class F>
  LSTATUS Change(LSTATUS missing, F&& change) {
    return store.Change([&]() -> LSTATUS {
      // Looked up inside the callback because Store::Change refreshes first, which may have
      // rebuilt the tree.
      Key* k = store.Find(target.path, false);
      return k ? change(*k) : missing;
    });
  }

  // Members are initialised in the order of declaration: the store, then its lock, then the
  // handle's path. Moving target above guard would resolve the handle outside the lock.
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard{store.lock};
  Resolved target;
};

// A read of an existing key: `missing` when the key is gone.
template <class F>
LSTATUS ReadKey(HKEY key, const char* subKey, REGSAM needed, LSTATUS missing, F&& read) {
  KeyOperation op(key, subKey, needed);
  if (op.target.status != ERROR_SUCCESS) return op.target.status;
  Key* k = op.Current();
  return k ? read(*k, op) : missing;
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // An empty or null sub-key yields a second, independent handle to the same key. The lookup in
  // ReadKey has already proved that the path exists, as StoredPath requires.
  return ReadKey(key, subKey, 0, ERROR_FILE_NOT_FOUND, [&](Key&, KeyOperation& op) {
    *result = NewHandle(op.store.StoredPath(op.target.path), access);
    return static_cast<LSTATUS>(ERROR_SUCCESS);
  });
}

LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM access, void*,
                        HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // Opened without the sub-key, so that each component's length can be checked before it joins the
  // path.
  KeyOperation op(key, nullptr, 0);
  if (op.target.status != ERROR_SUCCESS) return op.target.status;
  Store& s = op.store;
  Resolved& base = op.target;
  auto parts = SplitPath(subKey);
  for (auto& p : parts) {
    if (p.size() > 255) return ERROR_INVALID_PARAMETER;
    base.path.push_back(p);
  }
  s.Refresh();
  // A predefined root exists even before its first key is stored.
  std::vector<std::string> parent(base.path.begin(), base.path.end() - parts.size());
  if (!s.Find(parent, false) && !(parent.size() == 1 && s.Change([&] {
        s.Find(parent, true);
        return ERROR_SUCCESS;
      }) == ERROR_SUCCESS))
    return ERROR_KEY_DELETED;
  bool existed = s.Find(base.path, false) != nullptr;
  if (!existed) {
    // The right to create is asked for only when the key is absent; opening an existing key does
    // not need it.
    if (!Allows(base.access, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    LSTATUS st = s.Change([&] {
      // Creates the missing intermediate keys as well, and they are written in the same file
      // replacement.
      s.Find(base.path, true);
      return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
    if (st != ERROR_SUCCESS) return st;
  }
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  // Takes the stored spelling: creating "software" where "Software" exists gives a handle that
  // names "Software".
  std::vector<std::string> stored = s.StoredPath(base.path);
  *result = NewHandle(std::move(stored), access);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  if (PredefinedRoot(key)) return ERROR_SUCCESS;
  DWORD saved = GetLastError();
  // The type check comes first so that a handle of another kind is refused rather than closed. The
  // temporary reference is gone before CloseHandle runs.
  bool isKey = ReferenceHandleAs<RegistryKey>(key) != nullptr;
  LSTATUS st = isKey && CloseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  SetLastError(saved);
  return st;
}

LSTATUS RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data,
                         DWORD* dataSize) {
  return ReadKey(key, nullptr, KEY_QUERY_VALUE, ERROR_KEY_DELETED, [&](Key& k, KeyOperation&) {
    Value* v = k.FindValue(valueName ? valueName : "");
    if (!v) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    // Set before the copy, so the caller learns the type even when the result is ERROR_MORE_DATA.
    // The bytes are returned as stored, with no terminator added.
    if (type) *type = v->type;
    return CopyOut(v->data, data, dataSize);
  });
}

LSTATUS RegSetValueExA(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
  if (!data && dataSize) return ERROR_NOACCESS;
  KeyOperation op(key, nullptr, KEY_SET_VALUE);
  if (op.target.status != ERROR_SUCCESS) return op.target.status;
  if (op.target.path.size() == 1) return ERROR_ACCESS_DENIED;  // no values on the roots
  std::string name = valueName ? valueName : "";
  std::string bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
  return op.Change(ERROR_KEY_DELETED, [&](Key& k) -> LSTATUS {
    // An existing value keeps its position and its original spelling; a new one goes to the end,
    // so indexes follow creation order.
    if (Value* v = k.FindValue(name)) {
      v->type = type;
      v->data = std::move(bytes);
    } else {
      k.values.push_back({name, type, std::move(bytes)});
    }
    return ERROR_SUCCESS;
  });
}

LSTATUS RegGetValueA(HKEY key, const char* subKey, const char* valueName, DWORD flags,
                     DWORD* type, void* data, DWORD* dataSize) {
  if ((flags & RRF_RT_ANY) == 0 || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  // Zeroing covers the buffer the caller gave, not the size a failed copy
  // reports back.
  const DWORD given = data ? *dataSize : 0;
  LSTATUS st = ReadKey(key, subKey, 0, ERROR_FILE_NOT_FOUND, [&](Key& k, KeyOperation&) -> LSTATUS {
    Value* v = k.FindValue(valueName ? valueName : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    DWORD t = v->type;
    std::string bytes = v->data;
    // Expansion turns the type into REG_SZ before the type check, so the caller must accept REG_SZ
    // unless it passes RRF_NOEXPAND.
    if (t == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) {
      // Going through c_str() cuts the text at its first NUL, which leaves out the stored
      // terminator; one is added back below.
      bytes = ExpandEnvironment(std::string(bytes.c_str()));
      bytes.push_back('\0');
      t = REG_SZ;
    }
    if (!TypeAllowed(t, flags)) return ERROR_UNSUPPORTED_TYPE;
    // RRF_RT_DWORD admits both REG_DWORD and REG_BINARY, so binary data has to be checked for the
    // matching size of 4 bytes; the next test does the same with 8.
    if ((flags & RRF_RT_ANY) == RRF_RT_DWORD && t == REG_BINARY && bytes.size() != 4)
      return ERROR_UNSUPPORTED_TYPE;
    if ((flags & RRF_RT_ANY) == RRF_RT_QWORD && t == REG_BINARY && bytes.size() != 8)
      return ERROR_UNSUPPORTED_TYPE;
    // Strings always come back terminated, lists with their second terminator.
    if (t == REG_SZ || t == REG_EXPAND_SZ) {
      if (bytes.empty() || bytes.back() != '\0') bytes.push_back('\0');
    } else if (t == REG_MULTI_SZ) {
      // Stored "a" without a terminator becomes "a" and two NULs, and an empty list becomes two
      // NULs.
      if (bytes.empty() || bytes.back() != '\0') bytes.push_back('\0');
      if (bytes.size() < 2 || bytes[bytes.size() - 2] != '\0') bytes.push_back('\0');
    }
    if (type) *type = t;
    return CopyOut(bytes, static_cast<BYTE*>(data), dataSize);
  });
  // Covers a buffer that was too small too, where the size variable already holds the larger
  // needed size.
  if (st != ERROR_SUCCESS && (flags & RRF_ZEROONFAILURE) && data) std::memset(data, 0, given);
  return st;
}

// Runs as two operations, each taking the store lock for itself, so other threads can act in
// between. A key created by the first step stays even when setting the value fails.
LSTATUS RegSetKeyValueA(HKEY key, const char* subKey, const char* valueName, DWORD type,
                        const void* data, DWORD dataSize) {
  HKEY target = key;
  bool opened = subKey && *subKey;
  if (opened) {
    LSTATUS st = RegCreateKeyExA(key, subKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &target, nullptr);
    if (st != ERROR_SUCCESS) return st;
  }
  LSTATUS st = RegSetValueExA(target, valueName, 0, type, static_cast<const BYTE*>(data), dataSize);
  if (opened) RegCloseKey(target);
  return st;
}

LSTATUS RegDeleteValueA(HKEY key, const char* valueName) {
  KeyOperation op(key, nullptr, KEY_SET_VALUE);
  if (op.target.status != ERROR_SUCCESS) return op.target.status;
  std::string name = valueName ? valueName : "";
  return op.Change(ERROR_KEY_DELETED, [&](Key& k) -> LSTATUS {
    auto it = std::find_if(k.values.begin(), k.values.end(),
                           [&](const Value& v) { return EqualNoCase(v.name, name); });
    if (it == k.values.end()) return ERROR_FILE_NOT_FOUND;
    // Later values move down by one index, which affects a caller that deletes while enumerating.
    k.values.erase(it);
    return ERROR_SUCCESS;
  });
}

namespace {
// Serves both the plain and the tree deletion. With tree set and no sub-key, the open key is
// emptied but stays; otherwise the key that the path names is removed.
LSTATUS DeleteKey(HKEY key, const char* subKey, bool tree) {
  if (!subKey && !tree) return ERROR_INVALID_PARAMETER;
  KeyOperation op(key, subKey, 0);
  if (op.target.status != ERROR_SUCCESS) return op.target.status;
  const bool ownContents = tree && SplitPath(subKey).empty();
  const auto& path = op.target.path;
  return op.Change(ERROR_FILE_NOT_FOUND, [&](Key& k) -> LSTATUS {
    if (ownContents) {  // the contents of the open key itself
      k.subkeys.clear();
      k.values.clear();
      return ERROR_SUCCESS;
    }
    // A path of one component is a predefined root, which cannot be removed.
    if (path.size() == 1) return ERROR_ACCESS_DENIED;
    if (!tree && !k.subkeys.empty()) return ERROR_ACCESS_DENIED;
    // The reference k is dead after this line.
    op.store.Erase(path);
    return ERROR_SUCCESS;
  });
}
}  // namespace

LSTATUS RegDeleteKeyA(HKEY key, const char* subKey) { return DeleteKey(key, subKey, false); }
LSTATUS RegDeleteKeyExA(HKEY key, const char* subKey, REGSAM, DWORD) {
  return DeleteKey(key, subKey, false);
}
LSTATUS RegDeleteTreeA(HKEY key, const char* subKey) { return DeleteKey(key, subKey, true); }

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* keyClass,
                      DWORD* classSize, void*) {
  return ReadKey(key, nullptr, KEY_ENUMERATE_SUB_KEYS, ERROR_KEY_DELETED, [&](Key& k, KeyOperation&) {
    // Indexes follow the folded names in sorted order, so adding or deleting a key between calls
    // can shift them. Callers count up from 0 until ERROR_NO_MORE_ITEMS.
    if (index >= k.subkeys.size()) return static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS);
    auto it = std::next(k.subkeys.begin(), index);
    LSTATUS st = CopyName(it->second.name, name, nameSize);
    // No class is kept for keys, so it is reported as an empty string.
    if (st == ERROR_SUCCESS && keyClass && classSize && *classSize) {
      keyClass[0] = '\0';
      *classSize = 0;
    }
    return st;
  });
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize, DWORD*,
                      DWORD* type, BYTE* data, DWORD* dataSize) {
  return ReadKey(key, nullptr, KEY_QUERY_VALUE, ERROR_KEY_DELETED, [&](Key& k, KeyOperation&) {
    if (index >= k.values.size()) return static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS);
    const Value& v = k.values[index];
    LSTATUS st = CopyName(v.name, valueName, valueNameSize);
    // A name buffer that is too small ends the call before type and data are touched.
    if (st != ERROR_SUCCESS) return st;
    if (type) *type = v.type;
    return CopyOut(v.data, data, dataSize);
  });
}

LSTATUS RegQueryInfoKeyA(HKEY key, char* keyClass, DWORD* classSize, DWORD*, DWORD* subKeys,
                         DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values,
                         DWORD* maxValueNameLength, DWORD* maxValueLength, DWORD* securityDescriptor,
                         void*) {
  return ReadKey(key, nullptr, 0, ERROR_KEY_DELETED, [&](Key& k, KeyOperation&) {
    DWORD maxSub = 0, maxName = 0, maxData = 0;
    // Name lengths leave out the terminator, so a buffer for the enumeration functions needs one
    // character more. The data length counts the bytes as stored.
    for (const auto& [folded, sub] : k.subkeys) maxSub = std::max<DWORD>(maxSub, sub.name.size());
    for (const auto& v : k.values) {
      maxName = std::max<DWORD>(maxName, v.name.size());
      maxData = std::max<DWORD>(maxData, v.data.size());
    }
    if (keyClass && classSize && *classSize) keyClass[0] = '\0';
    if (classSize) *classSize = 0;
    if (subKeys) *subKeys = static_cast<DWORD>(k.subkeys.size());
    if (maxSubKeyLength) *maxSubKeyLength = maxSub;
    if (maxClassLength) *maxClassLength = 0;
    if (values) *values = static_cast<DWORD>(k.values.size());
    if (maxValueNameLength) *maxValueNameLength = maxName;
    if (maxValueLength) *maxValueLength = maxData;
    if (securityDescriptor) *securityDescriptor = 0;
    return static_cast<LSTATUS>(ERROR_SUCCESS);
  });
}

}  // namespace win32
