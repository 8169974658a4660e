// Interim known folders and path/text helpers for builds whose user-mode layer
// does not provide them yet.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "win32/system.h"

namespace win32 {

// Takes each wchar_t as one whole code point and does not join surrogate pairs. U+20AC falls in
// the three-byte range: 0xE0 | 0x2, 0x80 | 0x02, 0x80 | 0x2C, giving E2 82 AC.
std::string Utf8FromWide(std::wstring_view text) {
  std::string out;
  for (wchar_t wc : text) {
    uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring WideFromUtf8(std::string_view text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte alone decides the length; continuation bytes are not checked. E2 82 AC gives
    // extra = 2 and builds 0x2, 0x82, 0x20AC. The loop bound keeps a sequence cut short by the end
    // of the text from reading past it.
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
    out += static_cast<wchar_t>(cp);
    i += extra + 1;
  }
  return out;
}

std::string HostPath(std::string_view windowsPath) {
  std::string out(windowsPath);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

HRESULT SHGetKnownFolderPath(const KNOWNFOLDERID& id, DWORD, HANDLE, wchar_t** path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  // The struct has no padding (4 + 2 + 2 + 8 bytes), so memcmp compares just the fields. Other
  // folders fail with *path already null, which CoTaskMemFree accepts.
  if (std::memcmp(&id, &FOLDERID_LocalAppData, sizeof id) != 0) return E_FAIL;
  std::wstring dir = WideFromUtf8(DataDirectory());
  // Must come from malloc, because CoTaskMemFree releases it with free.
  auto* out = static_cast<wchar_t*>(std::malloc((dir.size() + 1) * sizeof(wchar_t)));
  if (!out) return E_FAIL;
  std::wmemcpy(out, dir.c_str(), dir.size() + 1);
  *path = out;
  return S_OK;
}

void CoTaskMemFree(void* memory) { std::free(memory); }

}  // namespace win32
