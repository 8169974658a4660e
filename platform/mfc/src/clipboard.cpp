// Global memory blocks and the clipboard's text over Qt's clipboard.
#include <mfc/wnd.h>

#include "host.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>

#include <cstring>
#include <mutex>
#include <string>

namespace mfc {

namespace {

// A handle from GlobalAlloc points to one of these. The string gives the block its size and zeroed
// bytes; the lock count only feeds GlobalUnlock's result and does not hold GlobalFree back.
struct GlobalBlock {
  std::string bytes;
  int locks = 0;
};

// Which window has the clipboard open, and the text handed to it, which the
// clipboard owns until it is emptied or replaced.
struct ClipboardState {
  std::mutex lock;
  HWND owner = nullptr;
  bool open = false;
  GlobalBlock* data = nullptr;
};
ClipboardState& Clipboard() {
  static ClipboardState state;
  return state;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT, size_t bytes) {
  auto* block = new GlobalBlock;
  block->bytes.assign(bytes, '\0');
  return block;
}

void* GlobalLock(HGLOBAL mem) {
  if (!mem) return nullptr;
  auto* block = static_cast<GlobalBlock*>(mem);
  ++block->locks;
  return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL mem) {
  if (!mem) return FALSE;
  auto* block = static_cast<GlobalBlock*>(mem);
  if (block->locks > 0) --block->locks;
  return block->locks > 0;
}

size_t GlobalSize(HGLOBAL mem) { return mem ? static_cast<GlobalBlock*>(mem)->bytes.size() : 0; }

HGLOBAL GlobalFree(HGLOBAL mem) {
  delete static_cast<GlobalBlock*>(mem);
  return nullptr;
}

BOOL OpenClipboard(HWND owner) {
  ClipboardState& c = Clipboard();
  std::lock_guard g(c.lock);
  if (c.open) return FALSE;
  c.open = true;
  c.owner = owner;
  return TRUE;
}

// The qualifier picks the free function; inside the class the plain name means this member.
BOOL CWnd::OpenClipboard() { return mfc::OpenClipboard(m_hWnd); }

BOOL EmptyClipboard() {
  ClipboardState& c = Clipboard();
  std::lock_guard g(c.lock);
  if (!c.open) return FALSE;
  delete c.data;
  c.data = nullptr;
  QApplication::clipboard()->clear();
  return TRUE;
}

// On success the clipboard owns the block and deletes it later, so the caller must not free it. On
// a null return the caller still owns it.
HANDLE SetClipboardData(UINT format, HANDLE mem) {
  ClipboardState& c = Clipboard();
  std::lock_guard g(c.lock);
  if (!c.open || format != CF_TEXT || !mem) return nullptr;
  auto* block = static_cast<GlobalBlock*>(mem);
  // Setting the same block again must not delete it, as its bytes are read just below.
  if (block != c.data) delete c.data;
  c.data = block;
  QApplication::clipboard()->setText(QString::fromLocal8Bit(block->bytes.c_str()));
  return mem;
}

HANDLE GetClipboardData(UINT format) {
  ClipboardState& c = Clipboard();
  std::lock_guard g(c.lock);
  if (!c.open || format != CF_TEXT) return nullptr;
  // Text another program put there becomes a block of our own.
  std::string text = QApplication::clipboard()->text().toLocal8Bit().toStdString();
  // An unchanged text keeps the block, so a handle given out before stays good; a changed text
  // deletes it.
  if (!c.data || c.data->bytes.c_str() != text) {
    delete c.data;
    c.data = new GlobalBlock;
    // The size takes in the ending zero: "abc" gives a block of 4 bytes.
    c.data->bytes.assign(text.c_str(), text.size() + 1);
  }
  return c.data;
}

// The text and its block outlive the closing; emptying or replacing them is what drops them.
BOOL CloseClipboard() {
  ClipboardState& c = Clipboard();
  std::lock_guard g(c.lock);
  if (!c.open) return FALSE;
  c.open = false;
  c.owner = nullptr;
  return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  QClipboard* c = QApplication::clipboard();
  return format == CF_TEXT && c && !c->text().isEmpty();
}

CString GetClipboardText() {
  QClipboard* c = QApplication::clipboard();
  return c ? QtToCString(c->text()) : CString();
}

CWaitCursor::CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
CWaitCursor::~CWaitCursor() { QApplication::restoreOverrideCursor(); }
// Changes the cursor on top of Qt's override stack without pushing another, so the destructor's
// single restore still matches.
void CWaitCursor::Restore() { QApplication::changeOverrideCursor(Qt::WaitCursor); }

}  // namespace mfc
