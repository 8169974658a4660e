/*
 * Reads and edits INI files for the profile calls. Each call loads the whole file into an Ini, a
 * flat list of lines in file order, and scans it for sections and keys; nothing is cached, so an
 * outside change shows at the next call. A write takes a lock, loads, changes the list and saves
 * it whole, with untouched lines written back from their raw text. Readers take no lock, because a
 * save puts the finished file in place by a rename.
 */
#include "win32/ini.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "fs_util.h"
#include "win32/system.h"

namespace win32 {

namespace {

// The result is a view into the argument, whose storage must outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// One line of the file: a section header, a key, or anything else (kept as
// it is when the file is rewritten).
struct Line {
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::string name;   // section or key
  std::string value;  // key value as written, trimmed
  // The text that Save writes. Changing name or value without raw leaves the file as it was.
  std::string raw;
};

struct Ini {
  std::vector<Line> lines;

  static Ini Load(const std::string& path) {
    Ini ini;
    std::string text;
    // A file that cannot be read counts as empty, so reads fall back to their defaults and a write
    // starts a new file.
    if (!ReadWholeFile(path, &text)) return ini;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      // A last line without a newline runs to the end of the text. A final newline adds no empty
      // line, since start then equals the size and the loop ends.
      if (end == std::string::npos) end = text.size();
      Line l;
      l.raw = text.substr(start, end - start);
      if (!l.raw.empty() && l.raw.back() == '\r') l.raw.pop_back();
      std::string_view t = Trim(l.raw);
      if (!t.empty() && t.front() == '[') {
        size_t close = t.find(']');
        l.kind = Line::kSection;
        // A header without ']' is accepted and takes the rest of the line as its name. In "[ab]"
        // the bracket is at 3, so 3 - 1 = 2 characters are taken.
        l.name = Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      } else if (!t.empty() && t.front() != ';') {
        size_t eq = t.find('=');
        // Without '=' the line stays kOther: lookups pass over it and a rewrite keeps it.
        if (eq != std::string_view::npos) {
          l.kind = Line::kKey;
          l.name = Trim(t.substr(0, eq));
          l.value = Trim(t.substr(eq + 1));
        }
      }
      ini.lines.push_back(std::move(l));
      start = end + 1;
    }
    return ini;
  }

  bool Save(const std::string& path) const {
    std::string text;
    // Each line is ended with CR LF, whatever ending it had when loaded.
    for (const Line& l : lines) text += l.raw + "\r\n";
    return ReplaceFile(path, text);
  }

  // Index of the first header of the section, or -1.
  long Section(std::string_view name) const {
    // With repeated headers the first one counts, so keys under a later header of the same name
    // are not found.
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].kind == Line::kSection && EqualNoCase(lines[i].name, name)) return long(i);
    return -1;
  }
  // One past the section's last line.
  size_t SectionEnd(long header) const {
    size_t i = size_t(header) + 1;
    while (i < lines.size() && lines[i].kind != Line::kSection) ++i;
    return i;
  }
  long Key(long header, std::string_view key) const {
    // Accepts the -1 of a failed Section, so the two lookups can be chained without a check
    // between them.
    if (header < 0) return -1;
    for (size_t i = size_t(header) + 1, end = SectionEnd(header); i < end; ++i)
      if (lines[i].kind == Line::kKey && EqualNoCase(lines[i].name, key)) return long(i);
    return -1;
  }
};

std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// Copies a list of terminated strings, ending with a second terminator, in
// the platform's way: a list that does not fit is cut and answers size - 2.
DWORD CopyList(const std::vector<std::string>& items, char* out, DWORD size) {
  if (!out || size == 0) return 0;
  // One byte has room for a terminator but not for the pair that ends a list.
  if (size == 1) {
    out[0] = '\0';
    return 0;
  }
  DWORD pos = 0;
  for (const auto& item : items) {
    if (pos + item.size() + 1 > size - 1) {
      size_t room = size - 2 - pos;
      std::memcpy(out + pos, item.data(), room);
      out[size - 2] = '\0';
      out[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(out + pos, item.c_str(), item.size() + 1);
    pos += static_cast<DWORD>(item.size() + 1);
  }
  out[pos] = '\0';
  // An empty list still ends in two terminators. The returned count leaves out the closing one:
  // "abc" and "de" give 4 + 3 = 7.
  if (pos == 0 && size > 1) out[1] = '\0';
  return pos;
}

DWORD CopyText(std::string_view text, char* out, DWORD size) {
  if (!out || size == 0) return 0;
  // Cuts the text to leave room for the terminator, which the returned count does not include.
  DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return n;
}

std::string FilePath(const char* fileName) { return HostPath(fileName ? fileName : ""); }

}  // namespace

// A null section lists the section names, a null key lists the section's keys, and otherwise one
// value is looked up. The lists follow file order and keep repeated names.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* out, DWORD size, const char* fileName) {
  Ini ini = Ini::Load(FilePath(fileName));
  if (!section) {
    std::vector<std::string> names;
    for (const Line& l : ini.lines)
      if (l.kind == Line::kSection) names.push_back(l.name);
    return CopyList(names, out, size);
  }
  long header = ini.Section(section);
  if (!key) {
    std::vector<std::string> keys;
    if (header >= 0)
      for (size_t i = size_t(header) + 1, end = ini.SectionEnd(header); i < end; ++i)
        if (ini.lines[i].kind == Line::kKey) keys.push_back(ini.lines[i].name);
    return CopyList(keys, out, size);
  }
  long k = ini.Key(header, key);
  // A key that is present but empty answers an empty string, not the default.
  if (k >= 0) return CopyText(Unquote(ini.lines[size_t(k)].value), out, size);
  // The default loses trailing blanks but keeps its quotes, while a stored value loses one
  // matching pair.
  std::string_view def = defaultValue ? defaultValue : "";
  while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
  return CopyText(def, out, size);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue,
                           const char* fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  Ini ini = Ini::Load(FilePath(fileName));
  long k = ini.Key(ini.Section(section), key);
  if (k < 0) return static_cast<UINT>(defaultValue);
  std::string v = Unquote(ini.lines[size_t(k)].value);
  const char* p = v.c_str();
  bool negative = *p == '-';
  if (negative) ++p;
  unsigned long long n = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    n = std::strtoull(p + 2, nullptr, 16);
  } else {
    // Stops at the first character that is not a digit, so "12ab" gives 12. A key whose value has
    // no leading digits gives 0, not the default.
    for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + unsigned(*p - '0');
  }
  UINT result = static_cast<UINT>(n);
  // Negation wraps in unsigned arithmetic: "-1" gives 0xFFFFFFFF, which reads as -1 once converted
  // to int.
  return negative ? 0u - result : result;
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName) {
  if (!section) return FALSE;
  const std::string path = FilePath(fileName);
  // Writers of every process take turns on the file.
  FileLock guard(path + ".lock");
  // Loaded after the lock is requested; a copy read earlier could miss another writer's change,
  // and the save would then undo it.
  Ini ini = Ini::Load(path);
  long header = ini.Section(section);
  // Without a key the whole section goes, with its comments and blank lines up to the next header.
  // If there is no such section, that is success and the file is not rewritten.
  if (!key) {
    if (header < 0) return TRUE;
    ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + long(ini.SectionEnd(header)));
    return ini.Save(path);
  }
  long k = ini.Key(header, key);
  if (!value) {
    if (k < 0) return TRUE;
    ini.lines.erase(ini.lines.begin() + k);
    return ini.Save(path);
  }
  Line line{Line::kKey, key, value, std::string(key) + "=" + value};
  if (k >= 0) {
    // Keeps the key's spelling from the file but not the spacing: "Name = 1" written with key
    // "NAME" and value "2" becomes "Name=2".
    line.name = ini.lines[size_t(k)].name;
    line.raw = line.name + "=" + value;
    ini.lines[size_t(k)] = std::move(line);
  } else {
    if (header < 0) {
      // A new section goes at the end of the file, and the key is then placed right under its
      // header.
      ini.lines.push_back({Line::kSection, section, "", "[" + std::string(section) + "]"});
      header = long(ini.lines.size() - 1);
    }
    // After the section's last key, before blank lines that end it.
    size_t at = ini.SectionEnd(header);
    while (at > size_t(header) + 1 && Trim(ini.lines[at - 1].raw).empty()) --at;
    // For the lines [A], x=1, blank, [B], the section ends at 3 and the blank moves the position
    // back to 2. It stops at header + 1, so the key cannot land above its header.
    ini.lines.insert(ini.lines.begin() + long(at), std::move(line));
  }
  return ini.Save(path);
}

DWORD GetPrivateProfileSectionNamesA(char* out, DWORD size, const char* fileName) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, out, size, fileName);
}

// Gives the values as written, with their quotes, unlike GetPrivateProfileStringA. Lines that are
// not keys are left out.
DWORD GetPrivateProfileSectionA(const char* section, char* out, DWORD size, const char* fileName) {
  if (!section) return 0;
  Ini ini = Ini::Load(FilePath(fileName));
  long header = ini.Section(section);
  std::vector<std::string> entries;
  if (header >= 0)
    for (size_t i = size_t(header) + 1, end = ini.SectionEnd(header); i < end; ++i)
      if (ini.lines[i].kind == Line::kKey)
        entries.push_back(ini.lines[i].name + "=" + ini.lines[i].value);
  return CopyList(entries, out, size);
}

}  // namespace win32
