// The application's settings and worker threads.
#include <mfc/wnd.h>

#include <win32/ini.h>
#include <win32/registry.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace mfc {

namespace {

CString ProfileName(const CWinApp* app) { return app->m_pszProfileName.IsEmpty() ? app->m_pszAppName : app->m_pszProfileName; }

// With registry key "K", profile name "P" and section "S" this gives Software\K\P\S, which the
// callers open under HKEY_CURRENT_USER. A null section counts as an empty one.
CString SectionKey(const CWinApp* app, LPCTSTR section) {
  return "Software\\" + app->m_pszRegistryKey + "\\" + ProfileName(app) + "\\" + CString(section ? section : "");
}

// Without a registry key the settings live in an INI file in the data folder.
CString IniFile(const CWinApp* app) {
  // An unset or empty variable falls back to the current directory, so the name "P" gives
  // "./P.ini".
  const char* dir = std::getenv("VORN_DATA_DIR");
  return CString(dir && *dir ? dir : ".") + "/" + ProfileName(app) + ".ini";
}
}  // namespace

// A null or empty key selects the INI file, any other key the registry. Nothing is copied between
// the two stores, so set the key before the first read or write.
void CWinApp::SetRegistryKey(LPCTSTR key) { m_pszRegistryKey = key ? key : ""; }

UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
  if (m_pszRegistryKey.IsEmpty()) return GetPrivateProfileIntA(section, entry, defaultValue, IniFile(this));
  DWORD value = 0, size = sizeof value;
  // The type filter makes a value that is not a DWORD fail just like a missing one. A default of
  // -1 comes back as 4294967295, because the result is unsigned.
  if (RegGetValueA(HKEY_CURRENT_USER, SectionKey(this, section), entry, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return static_cast<UINT>(defaultValue);
  return value;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
  if (m_pszRegistryKey.IsEmpty()) {
    CString s;
    s.Format("%d", value);
    return WritePrivateProfileStringA(section, entry, s, IniFile(this));
  }
  DWORD v = static_cast<DWORD>(value);
  // RegSetKeyValueA creates the subkey when it is missing, so the first write needs no setup.
  return RegSetKeyValueA(HKEY_CURRENT_USER, SectionKey(this, section), entry, REG_DWORD, &v, sizeof v) == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) {
  CString fallback(defaultValue ? defaultValue : "");
  if (m_pszRegistryKey.IsEmpty()) {
    // The buffer bounds an INI value at 4095 characters plus the terminator.
    std::string buf(4096, '\0');
    DWORD n = GetPrivateProfileStringA(section, entry, fallback, buf.data(), static_cast<DWORD>(buf.size()), IniFile(this));
    return CString(buf.substr(0, n));
  }
  DWORD size = 0;
  CString key = SectionKey(this, section);
  // The first call only asks for the size, terminator included: "abc" needs 4 bytes. The second
  // fills the buffer, and if the value has grown in between it fails and the fallback is returned.
  if (RegGetValueA(HKEY_CURRENT_USER, key, entry, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) return fallback;
  std::string buf(size, '\0');
  if (RegGetValueA(HKEY_CURRENT_USER, key, entry, RRF_RT_REG_SZ, nullptr, buf.data(), &size) != ERROR_SUCCESS) return fallback;
  return CString(std::string(buf.c_str()));
}

BOOL CWinApp::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  if (m_pszRegistryKey.IsEmpty()) return WritePrivateProfileStringA(section, entry, value, IniFile(this));
  CString key = SectionKey(this, section);
  if (!value) {  // a null value deletes the entry
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return FALSE;
    LSTATUS r = RegDeleteValueA(h, entry);
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
  }
  CString v(value);
  // REG_SZ data has to include its terminating null, hence the extra byte.
  return RegSetKeyValueA(HKEY_CURRENT_USER, key, entry, REG_SZ, v.GetString(), static_cast<DWORD>(v.GetLength() + 1)) == ERROR_SUCCESS;
}

// ---- worker threads --------------------------------------------------------------------

struct CWinThread::State {
  // Guards started. The thread shares ownership of this state, so the mutex outlives a CWinThread
  // that deletes itself.
  std::mutex lock;
  std::condition_variable changed;
  bool started = false;
  std::thread thread;
};

CWinThread::~CWinThread() {
  if (state_ && state_->thread.joinable()) {
    // An auto-deleting thread runs this destructor on itself, where a join would wait forever.
    // Another caller blocks here until the thread procedure returns.
    if (state_->thread.get_id() == std::this_thread::get_id()) state_->thread.detach();
    else state_->thread.join();
  }
}

// Returns the previous suspend count: 1 if the thread was still held back, 0 if it had already
// been released.
DWORD CWinThread::ResumeThread() {
  std::lock_guard g(state_->lock);
  bool was = state_->started;
  state_->started = true;
  state_->changed.notify_all();
  return was ? 0 : 1;
}

DWORD CWinThread::Join() {
  // A repeated call, or one from the thread itself, skips the wait and returns the current exit_.
  // Callers need m_bAutoDelete off, or the object may be gone by now.
  if (state_ && state_->thread.joinable() && state_->thread.get_id() != std::this_thread::get_id()) state_->thread.join();
  return exit_;
}

CWinThread* AfxBeginThread(AFX_THREADPROC fn, void* param, int, UINT, DWORD flags, void*) {
  if (!fn) return nullptr;
  auto* t = new CWinThread;
  auto state = std::make_shared<CWinThread::State>();
  t->state_ = state;
  // With m_bAutoDelete set, the returned pointer is valid only until fn finishes. To change that
  // flag in time, create the thread suspended, set it, then call ResumeThread.
  state->started = !(flags & CREATE_SUSPENDED);
  static std::atomic<DWORD> ids{1};
  t->m_nThreadID = ids++;
  t->m_hThread = t;
  // The thread starts once its object is complete (it may delete it at the end).
  std::lock_guard creating(state->lock);
  state->thread = std::thread([t, state, fn, param] {
    {
      std::unique_lock g(state->lock);
      // The predicate covers a ResumeThread that came before this wait, whose notification would
      // otherwise be lost.
      state->changed.wait(g, [&] { return state->started; });
    }
    UINT code = fn(param);
    t->exit_ = code;
    if (t->m_bAutoDelete) delete t;  // the thread detaches itself
  });
  return t;
}

}  // namespace mfc
