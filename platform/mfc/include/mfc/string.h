// CString: the one string type of the window layer. UTF-8 inside; lengths and
// positions count bytes, as the system's code only ever cuts at ASCII characters.
#pragma once

#include <cstdarg>

#include <win32/base.h>
#include <string>
#include <string_view>

namespace mfc {

using win32::BOOL;

// A thin wrapper over one std::string. The inline members that take a const char* read a null
// pointer as empty text, so callers need not check first.
class CString {
 public:
  CString() = default;
  CString(const char* s) : s_(s ? s : "") {}
  CString(std::string s) : s_(std::move(s)) {}
  // Copies the full view, embedded zero bytes included. GetLength counts those bytes, while a
  // reader of GetString stops at the first one.
  CString(std::string_view s) : s_(s) {}
  // A zero or negative count gives an empty string: CString('x', 3) is "xxx", CString('x', -1) is
  // "".
  CString(char c, int n = 1) : s_(n > 0 ? n : 0, c) {}

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  // The pointer belongs to this object and goes stale once the string is changed or destroyed.
  const char* GetString() const { return s_.c_str(); }
  operator const char*() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  // Uses at(), so an index equal to the length throws std::out_of_range, and so does a negative
  // one, which becomes a huge size_t.
  char GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
  char operator[](int i) const { return GetAt(i); }

  // The attribute's indices count the hidden this argument, hence 2 for fmt and 3 for the first
  // value.
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* fmt, va_list args);
  void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  int Find(const char* sub, int start = 0) const;
  int Find(char c, int start = 0) const;
  int ReverseFind(char c) const;
  CString Left(int n) const;
  CString Right(int n) const;
  CString Mid(int first) const;
  CString Mid(int first, int n) const;
  int Replace(const char* from, const char* to);
  int Remove(char c);
  int Insert(int index, const char* s);
  int Delete(int index, int n = 1);
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim(const char* chars);
  CString& TrimRight(const char* chars);
  CString& TrimLeft(const char* chars);
  CString& MakeUpper();
  CString& MakeLower();
  int Compare(const char* s) const { return s_.compare(s ? s : ""); }
  int CompareNoCase(const char* s) const;
  // The string resource of the identifier (empty and FALSE when there is none).
  BOOL LoadString(unsigned id);

  CString& operator=(const char* s) { s_ = s ? s : ""; return *this; }
  CString& operator+=(const CString& o) { s_ += o.s_; return *this; }
  CString& operator+=(const char* o) { s_ += (o ? o : ""); return *this; }
  CString& operator+=(char c) { s_ += c; return *this; }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  // Needed as an exact match: with only the CString overload, a comparison with a const char*
  // would be ambiguous with the built-in pointer comparison that operator const char* allows.
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

 private:
  std::string s_;
};

}  // namespace mfc
