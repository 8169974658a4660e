// Menus and the popup window that tracks them.
#include "host.h"

#include <mfc/menu.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace mfc {
// Implements menu handles, the CMenu operations on them, and the window that lets the user pick
// from a popup. Handles are heap records registered in a set of live ones, so a stale handle is
// looked up and refused instead of followed; the handle maps share one non-recursive mutex, which
// decides where each function may call another. A parent record owns its sub-menus and destroys
// them with itself. Tracking runs from TrackPopupMenu through a nested event loop, with sub-menu
// windows chained to a root that holds the result, and then reports the chosen command to the
// owner. Owner-drawn items go back to the owner as measure and draw messages.
struct HMENU__ {
  struct Item {
    UINT flags = 0;
    UINT id = 0;
    CString text;
    HMENU__* sub = nullptr;
    ULONG_PTR data = 0;
  };
  std::vector<Item> items;
  bool popup = false;
};

namespace {
std::mutex& MenuLock() { static std::mutex m; return m; }
std::map<UINT, std::vector<MenuTemplateItem>>& MenuTemplates() { static auto* t = new std::map<UINT, std::vector<MenuTemplateItem>>; return *t; }
// The CMenu object attached to each menu handle, and temporary ones for the rest.
std::map<HMENU, CMenu*>& Attached() { static auto* m = new std::map<HMENU, CMenu*>; return *m; }
// These CMenu objects belong to the map and last until their menu is destroyed. The map is
// allocated once and not deleted at exit, so the destructor of a CMenu with static storage can
// still look up its handle.
std::map<HMENU, std::unique_ptr<CMenu>>& Temporary() { static auto* m = new std::map<HMENU, std::unique_ptr<CMenu>>; return *m; }
MenuTrackHook& TrackHook() { static MenuTrackHook h; return h; }
// MEASUREITEMSTRUCT is filled in without a menu handle, so MeasureMenuItem leaves the handle here
// for CWnd::OnMeasureItem to find while the message is being handled.
thread_local HMENU t_measuring = nullptr;
// Menu handles that exist; a stale handle (a sub-menu destroyed with its parent)
// is refused as the window system refuses it.
std::set<HMENU>& Live() { static auto* l = new std::set<HMENU>; return *l; }
// Takes MenuLock itself and lets it go on return, so it must not be called by code that already
// holds the lock.
bool IsLive(HMENU h) {
  std::lock_guard g(MenuLock());
  return h && Live().count(h);
}

HMENU NewMenu() {
  auto* h = new HMENU__;
  std::lock_guard g(MenuLock());
  Live().insert(h);
  return h;
}

// Under MenuLock.
void Destroy(HMENU h) {
  if (!h || !Live().count(h)) return;
  // Unregistering before the recursion means that a handle met again further down is skipped, not
  // deleted twice.
  Live().erase(h);
  for (auto& it : h->items) Destroy(it.sub);
  auto tmp = Temporary().find(h);
  if (tmp != Temporary().end()) {
    // Without this, erasing the entry would run ~CMenu with a handle set, which calls DestroyMenu
    // and tries to take MenuLock a second time on the same thread.
    tmp->second->m_hMenu = nullptr;
    Temporary().erase(tmp);
  }
  // An attached CMenu keeps its handle value after this; its later calls fail the IsLive check.
  Attached().erase(h);
  delete h;
}

// Call without MenuLock, since NewMenu takes it at each level of the recursion. An entry with a
// non-empty nested list becomes a sub-menu and gets MF_POPUP even if the template's flags lack it.
HMENU Build(const std::vector<MenuTemplateItem>& items, bool popup) {
  HMENU h = NewMenu();
  h->popup = popup;
  for (auto& t : items) {
    HMENU__::Item it;
    it.flags = t.flags;
    it.id = t.id;
    it.text = t.text;
    if (!t.popup.empty()) {
      it.flags |= MF_POPUP;
      it.sub = Build(t.popup, true);
    }
    h->items.push_back(std::move(it));
  }
  return h;
}

// By position only this menu is searched; by command the search goes depth first through the
// sub-menus and passes over the popup entries themselves. The pointer refers into the items
// vector, so inserting or removing items makes it invalid.
HMENU__::Item* ItemOf(HMENU h, UINT item, UINT flags) {
  if (!IsLive(h)) return nullptr;
  // Callers cast int positions to UINT, so -1 becomes a huge number and fails this bounds check.
  if (flags & MF_BYPOSITION) return item < h->items.size() ? &h->items[item] : nullptr;
  for (auto& it : h->items) {
    if (!(it.flags & MF_POPUP) && it.id == item) return &it;
    if (it.sub) if (auto* found = ItemOf(it.sub, item, flags)) return found;
  }
  return nullptr;
}
}  // namespace

// Registering an id again replaces its template. Menus already loaded are unaffected, because
// LoadMenu builds from a copy.
void RegisterMenu(UINT id, std::vector<MenuTemplateItem> items) {
  std::lock_guard g(MenuLock());
  MenuTemplates()[id] = std::move(items);
}

void UpdateMenuItems(CMenu* popup, CCmdTarget* target, BOOL disableIfNoHandler, BOOL submenus) {
  if (!popup) return;
  // The count is read again on each pass, so items that an update handler adds or removes are
  // taken into account.
  for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) {
    const UINT id = popup->GetMenuItemID(static_cast<int>(i));
    if (id == static_cast<UINT>(-1) && submenus)
      UpdateMenuItems(popup->GetSubMenu(static_cast<int>(i)), target, disableIfNoHandler, TRUE);
    // An id of 0 marks separators and -1 marks sub-menus; neither has a command to update.
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    CCmdUI ui;
    ui.m_nID = id;
    ui.m_nIndex = i;
    ui.m_pMenu = popup;
    ui.DoUpdate(target, disableIfNoHandler);
  }
}

void SetMenuTrackHook(MenuTrackHook hook) { TrackHook() = std::move(hook); }

// A CMenu destroys the menu it holds, sub-menus included. Call Detach first if the handle has to
// outlive the object, for instance after it was inserted into another menu.
CMenu::~CMenu() {
  if (m_hMenu) DestroyMenu();
}

// Gives the attached object if there is one, otherwise a temporary one, made once per handle and
// reused. The caller does not own the result.
CMenu* CMenu::FromHandle(HMENU h) {
  std::lock_guard g(MenuLock());
  if (!h || !Live().count(h)) return nullptr;
  auto it = Attached().find(h);
  if (it != Attached().end()) return it->second;
  auto& tmp = Temporary()[h];
  if (!tmp) {
    tmp = std::make_unique<CMenu>();
    // Set directly and not through Attach, which would lock again and record the temporary object
    // as the attached one.
    tmp->m_hMenu = h;
  }
  return tmp.get();
}

BOOL CMenu::Attach(HMENU h) {
  if (m_hMenu || !h) return FALSE;
  m_hMenu = h;
  std::lock_guard g(MenuLock());
  Attached()[h] = this;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (h) {
    std::lock_guard g(MenuLock());
    auto it = Attached().find(h);
    // If another CMenu has attached the same handle since, the entry is that object's and stays.
    if (it != Attached().end() && it->second == this) Attached().erase(it);
  }
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::CreateMenu() { return Attach(NewMenu()); }
BOOL CMenu::CreatePopupMenu() {
  HMENU h = NewMenu();
  h->popup = true;
  return Attach(h);
}

// An unknown id returns before the current menu is touched, so a failed load leaves the object as
// it was.
BOOL CMenu::LoadMenu(UINT id) {
  std::vector<MenuTemplateItem> items;
  {
    std::lock_guard g(MenuLock());
    auto it = MenuTemplates().find(id);
    if (it == MenuTemplates().end()) return FALSE;
    // Copied so that the lock can be released here: DestroyMenu and Build below both take it.
    items = it->second;
  }
  if (m_hMenu) DestroyMenu();
  return Attach(Build(items, false));
}

BOOL CMenu::DestroyMenu() {
  // Detach locks for itself, so it has to come before the guard. The object lets go of its handle
  // even when that turns out to be stale and the result is FALSE.
  HMENU h = Detach();
  std::lock_guard g(MenuLock());
  if (!h || !Live().count(h)) return FALSE;
  Destroy(h);
  return TRUE;
}

UINT CMenu::GetMenuItemCount() const { return IsLive(m_hMenu) ? static_cast<UINT>(m_hMenu->items.size()) : static_cast<UINT>(-1); }

UINT CMenu::GetMenuItemID(int pos) const {
  auto* it = ItemOf(m_hMenu, static_cast<UINT>(pos), MF_BYPOSITION);
  if (!it) return 0;
  // A sub-menu entry reports -1, while 0 stands for an item without a command or a position out of
  // range.
  return (it->flags & MF_POPUP) ? static_cast<UINT>(-1) : it->id;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
  auto* it = ItemOf(m_hMenu, item, flags);
  return it ? (it->flags & ~MF_BYPOSITION) : static_cast<UINT>(-1);
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
  auto* it = ItemOf(m_hMenu, item, flags);
  text = it ? it->text : CString();
  return text.GetLength();
}

CMenu* CMenu::GetSubMenu(int pos) const {
  auto* it = ItemOf(m_hMenu, static_cast<UINT>(pos), MF_BYPOSITION);
  return it && it->sub ? FromHandle(it->sub) : nullptr;
}

ULONG_PTR CMenu::GetItemData(UINT pos) const {
  auto* it = ItemOf(m_hMenu, pos, MF_BYPOSITION);
  return it ? it->data : 0;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text) {
  // InsertMenu cuts the position -1, as UINT the largest value, down to the item count, which puts
  // the item last.
  return InsertMenu(static_cast<UINT>(-1), flags | MF_BYPOSITION, id, text);
}

BOOL CMenu::InsertMenu(UINT item, UINT flags, UINT_PTR id, LPCTSTR text) {
  if (!IsLive(m_hMenu)) return FALSE;
  HMENU__::Item it;
  it.flags = flags & ~MF_BYPOSITION;
  // With MF_POPUP the id is really a menu handle, and this menu owns it from now on: Destroy will
  // take it down too.
  if (flags & MF_POPUP) it.sub = reinterpret_cast<HMENU>(id);
  else it.id = static_cast<UINT>(id);
  // For owner-drawn items the text pointer is kept as an opaque value and not read, so whatever it
  // points to must stay valid as long as the owner uses it.
  if (flags & MF_OWNERDRAW) it.data = reinterpret_cast<ULONG_PTR>(text);
  else if (text) it.text = text;
  auto& items = m_hMenu->items;
  // An item id that is not found leaves this at the end, so the new item is appended. Unlike
  // ItemOf, the search by id stays within this menu.
  size_t at = items.size();
  if (flags & MF_BYPOSITION) at = std::min<size_t>(item, items.size());
  else
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].id == item) { at = i; break; }
  items.insert(items.begin() + static_cast<long>(at), std::move(it));
  return TRUE;
}

BOOL CMenu::ModifyMenu(UINT item, UINT flags, UINT_PTR id, ULONG_PTR data) {
  auto* it = ItemOf(m_hMenu, item, flags);
  if (!it) return FALSE;
  UINT keep = it->flags & MF_POPUP;  // the sub-menu stays attached
  it->flags = (flags & ~MF_BYPOSITION) | keep;
  if (flags & MF_POPUP) it->sub = reinterpret_cast<HMENU>(id);
  else if (!keep) it->id = static_cast<UINT>(id);
  else it->id = static_cast<UINT>(id);
  if (flags & MF_OWNERDRAW) it->data = data;
  return TRUE;
}

BOOL CMenu::ModifyMenu(UINT item, UINT flags, UINT_PTR id, LPCTSTR text) {
  // The pointer is item data here and goes on unread; the item's old text stays.
  if (flags & MF_OWNERDRAW) return ModifyMenu(item, flags, id, reinterpret_cast<ULONG_PTR>(text));
  auto* it = ItemOf(m_hMenu, item, flags);
  if (!it) return FALSE;
  BOOL ok = ModifyMenu(item, flags, id, ULONG_PTR{0});
  it->text = text ? text : "";
  return ok;
}

// Searches this menu only and leaves the sub-menu of a removed entry alive, so its handle can be
// used again. DeleteMenu is the one that destroys it as well.
BOOL CMenu::RemoveMenu(UINT item, UINT flags) {
  if (!IsLive(m_hMenu)) return FALSE;
  auto& items = m_hMenu->items;
  for (size_t i = 0; i < items.size(); ++i) {
    bool match = (flags & MF_BYPOSITION) ? i == item : (!(items[i].flags & MF_POPUP) && items[i].id == item);
    if (match) { items.erase(items.begin() + static_cast<long>(i)); return TRUE; }
  }
  return FALSE;
}

BOOL CMenu::DeleteMenu(UINT item, UINT flags) {
  auto* it = ItemOf(m_hMenu, item, flags);
  // Read before RemoveMenu, because erasing the item invalidates the pointer. Sub-menus come up
  // only by position, as a search by command skips them; otherwise this is null and Destroy does
  // nothing.
  HMENU sub = it ? it->sub : nullptr;
  if (!RemoveMenu(item, flags)) return FALSE;
  std::lock_guard g(MenuLock());
  Destroy(sub);
  return TRUE;
}

// The one argument carries both the lookup mode and the new state. Passing neither MF_GRAYED nor
// MF_DISABLED enables the item. Returns the previous state bits, or -1 if there is no such item.
UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
  auto* it = ItemOf(m_hMenu, item, enable);
  if (!it) return static_cast<UINT>(-1);
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT CMenu::CheckMenuItem(UINT item, UINT check) {
  auto* it = ItemOf(m_hMenu, item, check);
  if (!it) return static_cast<UINT>(-1);
  UINT old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

// ---- measuring and drawing items --------------------------------------------------

CSize MeasureMenuItem(CMenu* menu, UINT pos, CWnd* owner) {
  auto* it = ItemOf(menu->m_hMenu, pos, MF_BYPOSITION);
  if (!it) return {};
  if (it->flags & MF_OWNERDRAW) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_MENU;
    mis.itemID = it->id;
    mis.itemData = it->data;
    // Saved and restored so that a measurement started inside the owner's handler does not lose
    // the handle of this one.
    HMENU saved = t_measuring;
    t_measuring = menu->m_hMenu;
    if (owner) owner->SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    t_measuring = saved;
    return CSize(static_cast<int>(mis.itemWidth), static_cast<int>(mis.itemHeight));
  }
  // Width 0 keeps a separator from widening the popup.
  if (it->flags & MF_SEPARATOR) return CSize(0, 7);
  CWindowDC dc(nullptr);
  CSize s = dc.GetTextExtent(it->text);
  // Text of 60 by 15 pixels gives an item of 100 by 23. DrawMenuItem uses the first 24 pixels of
  // the width for the check mark.
  return CSize(s.cx + 40, s.cy + 8);
}

void DrawMenuItem(CMenu* menu, UINT pos, CWnd* owner, CDC* dc, const CRect& rc, UINT state) {
  auto* it = ItemOf(menu->m_hMenu, pos, MF_BYPOSITION);
  if (!it) return;
  if (it->flags & MF_GRAYED) state |= ODS_GRAYED | ODS_DISABLED;
  if (it->flags & MF_CHECKED) state |= ODS_CHECKED;
  if (it->flags & MF_OWNERDRAW) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_MENU;
    dis.itemID = it->id;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    // The field carries the menu handle, from which CWnd::OnDrawItem finds the CMenu that draws
    // the item.
    dis.hwndItem = menu->m_hMenu;
    dis.hDC = dc;
    dis.rcItem = rc;
    dis.itemData = it->data;
    if (owner) owner->SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  // Plain items: a simple flat look.
  dc->FillSolidRect(&rc, (state & ODS_SELECTED) ? RGB(204, 232, 255) : GetSysColor(COLOR_MENU));
  if (it->flags & MF_SEPARATOR) {
    dc->FillSolidRect(rc.left + 4, rc.top + rc.Height() / 2, rc.Width() - 8, 1, RGB(200, 200, 200));
    return;
  }
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor((state & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0));
  CRect t = rc;
  t.left += 24;
  if (state & ODS_CHECKED) {
    CRect c(rc.left, rc.top, rc.left + 24, rc.bottom);
    dc->DrawText("√", &c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  dc->DrawText(it->text, &t, DT_VCENTER | DT_SINGLELINE);
}

void CWnd::OnDrawItem(int, DRAWITEMSTRUCT* dis) {
  if (dis && dis->CtlType == ODT_MENU) {
    if (CMenu* m = CMenu::FromHandle(static_cast<HMENU>(dis->hwndItem))) m->DrawItem(dis);
    return;
  }
  Default();
}

void CWnd::OnMeasureItem(int, MEASUREITEMSTRUCT* mis) {
  if (mis && mis->CtlType == ODT_MENU) {
    if (CMenu* m = CMenu::FromHandle(t_measuring)) m->MeasureItem(mis);
    return;
  }
  Default();
}

// ---- the popup window -----------------------------------------------------------------

namespace {
class PopupWindow;
// The open popups of this thread, outermost first; a new top-level popup closes them.
thread_local std::vector<QPointer<PopupWindow>> t_open;
// Counts popups shown in a window; tracking through the hook does not change it.
thread_local unsigned t_ended = 0;  // popup menus ended on this thread

// Where a popup of the size opens at `at` so that it stays on the screen, as
// the platform's menus do: past the right or bottom edge it opens to the left
// of `flipX` or above `flipY` instead, and failing that it is pushed inside.
QPoint KeepOnScreen(QSize size, QPoint at, int flipX, int flipY) {
  QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return at;
  const QRect area = screen->availableGeometry();
  QPoint p = at;
  // QRect::right() is the last pixel inside, hence the + 1. On a screen 1920 wide, a popup of
  // width 200 at x = 1900 would end at 2100, so with flipX 1900 it moves to 1700.
  if (p.x() + size.width() > area.right() + 1) p.setX(flipX - size.width());
  if (p.y() + size.height() > area.bottom() + 1) p.setY(flipY - size.height());
  // The inner max keeps the upper bound from falling below the lower one when the popup is larger
  // than the screen, which std::clamp does not allow; such a popup starts at the left edge.
  p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
  p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
  return p;
}

class PopupWindow : public QWidget {
 public:
  PopupWindow(CMenu* menu, CWnd* owner, PopupWindow* parentPopup, UINT index)
      : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), menu_(menu), owner_(owner), parent_(parentPopup) {
    setMouseTracking(true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Sent before Layout so that items the owner adds, removes or changes in response are measured
    // and shown.
    if (owner_) owner_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu->m_hMenu), MAKELPARAM(static_cast<int>(index), 0));
    Layout();
  }

  UINT chosen = 0;
  bool done = false;

  void Layout() {
    rows_.clear();
    int width = 0, y = 0;
    for (UINT i = 0; i < menu_->GetMenuItemCount(); ++i) {
      CSize s = MeasureMenuItem(menu_, i, owner_);
      rows_.push_back({y, static_cast<int>(s.cy)});
      width = std::max(width, static_cast<int>(s.cx));
      y += s.cy;
    }
    // A widest item of 100 makes width_ 116 and the window 118, with one pixel of frame on each
    // side. paintEvent draws the arrow in the last 16 pixels of the row.
    width_ = width + 16;  // room for the sub-menu arrow
    resize(width_ + 2, y + 2);
  }

  // Rows start one pixel in, below the frame. With rows of height 23 and 7, y = 24 is offset 23
  // and so falls in row 1.
  int RowAt(QPoint p) const {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (p.y() - 1 >= rows_[i].first && p.y() - 1 < rows_[i].first + rows_[i].second && p.x() >= 1 && p.x() < width_ + 1)
        return static_cast<int>(i);
    return -1;
  }

  // May be called on any popup of the chain; the result goes to the root, whose loop is the one
  // running. A cmd of 0 means nothing was chosen.
  void Finish(UINT cmd) {
    PopupWindow* root = Root();
    root->chosen = cmd;
    // Has to be set before hide(), or hideEvent would call Finish again and overwrite the choice
    // with 0.
    root->done = true;
    root->CloseSub();
    root->hide();
    if (root->loop_) root->loop_->quit();
  }

  void Run() {
    QEventLoop loop;
    loop_ = &loop;
    show();
    activateWindow();
    // If the popup was already finished while being shown, there was no running loop to quit, and
    // starting one now would leave it waiting.
    if (!done) loop.exec();
    loop_ = nullptr;
    hide();
    // Comes after hide(), so that widgetAt finds the widget under the popup and not the popup
    // itself.
    Replay();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter frame(this);
    frame.fillRect(rect(), QColor(151, 151, 151));
    // Qt allows one active painter on a widget at a time, so this one ends before the rows are
    // drawn.
    frame.end();
    for (size_t i = 0; i < rows_.size(); ++i) {
      PaintDC dc(this);
      CRect rc(0, rows_[i].first, width_, rows_[i].first + rows_[i].second);
      UINT state = static_cast<int>(i) == hot_ ? ODS_SELECTED : 0;
      DrawMenuItem(menu_, static_cast<UINT>(i), owner_, &dc, rc, state);
      if (menu_->GetSubMenu(static_cast<int>(i))) {
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkMode(TRANSPARENT);
        CRect arrow(width_ - 16, rc.top, width_, rc.bottom);
        dc.DrawText("›", &arrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
    }
  }

  // The mouse goes to the popup opened last; over a popup it was opened
  // from, that popup takes the move or click, as the platform's menus do
  // (another item with a sub-menu there opens its sub-menu in place of this).
  void mouseMoveEvent(QMouseEvent* e) override {
    PopupWindow* under = Under(e->globalPos());
    if (!under) {
      // Over the owner's menu bar the owner may switch to another popup.
      PopupWindow* root = Root();
      if (root->owner_ && root->owner_->m_hWnd) {
        CPoint pt(e->globalPos().x(), e->globalPos().y());
        LRESULT hit = root->owner_->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        if (hit != HTCLIENT && hit != HTNOWHERE)
          root->owner_->SendMessage(WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y));
      }
      return;
    }
    under->Hover(under->mapFromGlobal(e->globalPos()));
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    PopupWindow* root = Root();
    PopupWindow* under = Under(e->globalPos());
    const bool opening = root->opened_;
    // Only the first release counts as the opening one. It is ignored outside the popups, but over
    // an item it still chooses, so press, drag and release works.
    root->opened_ = false;
    if (!under) {
      if (e->button() == Qt::LeftButton && !opening) Finish(0);
      return;
    }
    under->Activate(under->RowAt(under->mapFromGlobal(e->globalPos())));
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (Under(e->globalPos())) return;  // an item acts on the release
    // A press elsewhere ends the menu and still reaches the window it is on
    // (another menu-bar entry, a button), as with the platform's menus.
    Root()->replay_ = {e->globalPos(), e->button(), e->buttons(), e->modifiers()};
    Finish(0);
  }

  void keyPressEvent(QKeyEvent* e) override {
    int n = static_cast<int>(rows_.size());
    switch (e->key()) {
      // Escape in a sub-menu closes just that level; in the root it ends the whole menu without a
      // choice.
      case Qt::Key_Escape: if (parent_) parent_->CloseSub(); else Finish(0); break;
      // With five rows, Down goes from row 4 back to 0, and from no row (-1) to 0 as well.
      case Qt::Key_Down: if (n) { hot_ = (hot_ + 1) % n; update(); } break;
      case Qt::Key_Up: if (n) { hot_ = (hot_ + n - 1) % n; update(); } break;
      case Qt::Key_Return: case Qt::Key_Enter: Activate(hot_); break;
      case Qt::Key_Right: OpenSub(); break;
      default: break;
    }
  }

  void hideEvent(QHideEvent*) override {
    // A root hidden from outside, as when TrackPopupMenu opens another popup, still has to end its
    // loop. Sub-menus are hidden in normal use and so do not end the menu.
    if (!parent_ && !done) Finish(0);
  }

 private:
  class PaintDC : public CDC {
   public:
    explicit PaintDC(QWidget* w) { Begin(w, nullptr, 1, 1); }
  };

  PopupWindow* Root() {
    PopupWindow* root = this;
    while (root->parent_) root = root->parent_;
    return root;
  }

  // This popup or the one it was opened from, and so on, that lies under the
  // screen point; null for none.
  PopupWindow* Under(QPoint global) {
    for (PopupWindow* p = this; p; p = p->parent_)
      if (p->isVisible() && p->geometry().contains(global)) return p;
    return nullptr;
  }

  void Hover(QPoint pos) {
    int row = RowAt(pos);
    // Separators and other items without a command or sub-menu are not highlighted.
    if (row >= 0 && !menu_->GetSubMenu(row) && menu_->GetMenuItemID(row) == 0) row = -1;
    if (row != hot_) {
      hot_ = row;
      update();
      // Runs only when the row changes, so moving within a row does not close and reopen its
      // sub-menu.
      OpenSub();
    }
  }

  // The sub-menu that shows closes, with the ones opened from it.
  void CloseSub() {
    if (!child_) return;
    child_->CloseSub();
    child_->hide();
    // Deleted later because this can run inside one of the child's own event handlers, such as
    // Escape or a click on its item.
    child_->deleteLater();
    child_ = nullptr;
  }

  // Disabled items and separators leave the menu open, and an entry with a sub-menu opens it. Only
  // an enabled item with a command finishes the tracking.
  void Activate(int row) {
    if (row < 0) return;
    if (menu_->GetSubMenu(row)) { OpenSub(); return; }
    UINT state = menu_->GetMenuState(static_cast<UINT>(row), MF_BYPOSITION);
    if (state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) return;
    UINT id = menu_->GetMenuItemID(row);
    if (id == 0) return;
    Finish(id);
  }

  void OpenSub() {
    CloseSub();
    if (hot_ < 0) return;
    CMenu* sub = menu_->GetSubMenu(hot_);
    if (!sub) return;
    child_ = new PopupWindow(sub, owner_, this, static_cast<UINT>(hot_));
    // Beside its row; past the screen's right edge on the left of this popup,
    // past its bottom pushed up as far as needed.
    const QPoint at = mapToGlobal(QPoint(width_, rows_[static_cast<size_t>(hot_)].first));
    // The flip line is set to the child's own bottom, so flipping returns the same y and only the
    // clamp moves it. With the screen ending at 1080, a child of height 300 at y = 900 flips to
    // 1200 - 300 = 900 and is then pushed up to 780.
    child_->move(KeepOnScreen(child_->size(), at, mapToGlobal(QPoint(0, 0)).x(), at.y() + child_->height()));
    child_->show();
  }

  // The press that ended the menu, posted to the widget under it once the menu is gone.
  struct Press {
    QPoint global;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
  } replay_;
  void Replay() {
    if (replay_.button == Qt::NoButton) return;
    if (QWidget* target = QApplication::widgetAt(replay_.global)) {
      const QPoint local = target->mapFromGlobal(replay_.global);
      // The event queue takes ownership of the event and delivers it once control is back in an
      // event loop.
      QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, local, replay_.global,
                                                          replay_.button, replay_.buttons, replay_.modifiers));
    }
    replay_ = {};
  }

  CMenu* menu_;
  CWnd* owner_;
  PopupWindow* parent_;
  QPointer<PopupWindow> child_;
  QEventLoop* loop_ = nullptr;
  std::vector<std::pair<int, int>> rows_;
  int width_ = 0;
  int hot_ = -1;
  bool opened_ = true;  // the release of the click that opened the popup is ignored
};
}  // namespace

// Blocks until the popup is finished. With TPM_RETURNCMD the result is the command id and no
// WM_COMMAND is posted; otherwise it is TRUE or FALSE for whether something was chosen.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT*) {
  if (!m_hMenu) return FALSE;
  UINT cmd = 0;
  // A hook supplies the command in place of the window; the owner still gets the init and uninit
  // messages around it.
  if (TrackHook()) {
    if (owner) owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m_hMenu), 0);
    cmd = TrackHook()(this, CPoint(x, y), owner);
  } else {
    EnsureApplication();
    // A popup opened while another is tracked replaces it.
    for (auto& p : t_open) if (p) p->hide();
    EndMouseCapture();
    PopupWindow popup(this, owner, nullptr, 0);
    popup.move(KeepOnScreen(popup.size(), QPoint(x, y), x, y));
    t_open.push_back(&popup);
    popup.Run();
    // Nested calls end in reverse order, so the last entry is this call's own popup.
    t_open.pop_back();
    ++t_ended;
    cmd = popup.chosen;
  }
  if (owner) owner->SendMessage(WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(m_hMenu));
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
  // Posted, not sent, so the command is handled after this call has returned and the popup is
  // gone.
  if (cmd && owner && !(flags & TPM_NONOTIFY)) owner->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(cmd), 0));
  return cmd ? TRUE : FALSE;
}

unsigned PopupMenusEnded() { return t_ended; }

}  // namespace mfc
