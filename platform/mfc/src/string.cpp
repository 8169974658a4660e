/*
 * Implements formatting, searching, slicing, editing, trimming and case changes for a string class
 * whose text is in the std::string s_. Positions and lengths are ints counted in bytes, and a
 * failed search gives -1. Slices and Insert clamp their arguments to the text, while Find and
 * Delete reject a start outside it. The formatting calls all end in FormatV, and the trimming
 * calls in the TrimLeft and TrimRight that take a character set.
 */
#include <mfc/string.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mfc {

void CString::FormatV(const char* fmt, va_list args) {
  va_list copy;
  // The measuring pass uses up its argument list, so it runs on a copy and args stays fresh for
  // the second pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n < 0) { s_.clear(); return; }
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), fmt, args);
  // s_ changes only after formatting is done, so an argument may point into this string's own
  // text.
  s_.assign(buf.data(), static_cast<size_t>(n));
}

void CString::Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  FormatV(fmt, args);
  va_end(args);
}

void CString::AppendFormat(const char* fmt, ...) {
  CString tail;
  va_list args;
  va_start(args, fmt);
  tail.FormatV(fmt, args);
  va_end(args);
  s_ += tail.s_;
}

static int Pos(size_t p) { return p == std::string::npos ? -1 : static_cast<int>(p); }

int CString::Find(const char* sub, int start) const {
  // A start equal to the length is allowed; an empty search text is found there.
  if (start < 0 || start > GetLength()) return -1;
  return Pos(s_.find(sub ? sub : "", static_cast<size_t>(start)));
}
int CString::Find(char c, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  return Pos(s_.find(c, static_cast<size_t>(start)));
}
int CString::ReverseFind(char c) const { return Pos(s_.rfind(c)); }

CString CString::Left(int n) const { return CString(s_.substr(0, static_cast<size_t>(std::clamp(n, 0, GetLength())))); }
CString CString::Right(int n) const {
  n = std::clamp(n, 0, GetLength());
  return CString(s_.substr(s_.size() - static_cast<size_t>(n)));
}
CString CString::Mid(int first) const { return Mid(first, GetLength()); }
CString CString::Mid(int first, int n) const {
  first = std::clamp(first, 0, GetLength());
  // The count is limited to what remains after first, so first must be clamped before it. Mid(3,
  // 10) of "hello" gives "lo".
  n = std::clamp(n, 0, GetLength() - first);
  return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(n)));
}

int CString::Replace(const char* from, const char* to) {
  std::string f = from ? from : "", t = to ? to : "";
  // An empty search text would match at every position.
  if (f.empty()) return 0;
  int count = 0;
  // The search resumes after the inserted text, so replacing "a" with "aa" ends instead of
  // matching its own output.
  for (size_t p = s_.find(f); p != std::string::npos; p = s_.find(f, p + t.size())) {
    s_.replace(p, f.size(), t);
    ++count;
  }
  return count;
}

int CString::Remove(char c) {
  auto before = s_.size();
  s_.erase(std::remove(s_.begin(), s_.end(), c), s_.end());
  return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, const char* s) {
  s_.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), s ? s : "");
  return GetLength();
}

int CString::Delete(int index, int n) {
  // erase stops at the end of the text: Delete(3, 10) on "hello" leaves "hel".
  if (index >= 0 && index < GetLength() && n > 0) s_.erase(static_cast<size_t>(index), static_cast<size_t>(n));
  return GetLength();
}

static const char* kSpace = " \t\r\n\v\f";
CString& CString::TrimLeft(const char* chars) {
  // If every character is to be trimmed the search gives npos, and min turns that into the whole
  // length.
  s_.erase(0, std::min(s_.find_first_not_of(chars), s_.size()));
  return *this;
}
CString& CString::TrimRight(const char* chars) {
  auto p = s_.find_last_not_of(chars);
  s_.erase(p == std::string::npos ? 0 : p + 1);
  return *this;
}
CString& CString::Trim(const char* chars) { return TrimLeft(chars).TrimRight(chars); }
CString& CString::TrimLeft() { return TrimLeft(kSpace); }
CString& CString::TrimRight() { return TrimRight(kSpace); }
CString& CString::Trim() { return Trim(kSpace); }

CString& CString::MakeUpper() {
  // toupper is undefined for negative values, which a plain char above 127 can be, hence the cast.
  for (auto& c : s_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return *this;
}
CString& CString::MakeLower() {
  for (auto& c : s_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return *this;
}
int CString::CompareNoCase(const char* s) const { return strcasecmp(s_.c_str(), s ? s : ""); }

}  // namespace mfc
