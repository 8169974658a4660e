// Frame windows over QMainWindow: bars are Qt widgets of the main window; the
// view and the docking panes are windows of the layer kept over their places.
#include "host.h"

#include <mfc/docview.h>
#include <mfc/resource.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <mutex>

namespace mfc {

// ---- resources ----------------------------------------------------------------

namespace {
// A function-local static is built at its first use, so a registration made while another source
// file initializes its globals still finds the lock ready. It guards both the toolbar table and
// the accelerator table.
std::mutex& ResourceLock() { static std::mutex m; return m; }
// A command of 0 stands for a separator. imageSize is the size of one image in the strip, not of
// the whole strip.
struct ToolBarResource { std::vector<UINT> commands; CSize imageSize; };
std::map<UINT, ToolBarResource>& ToolBars() { static std::map<UINT, ToolBarResource> t; return t; }

// Prompt (first line) and tool tip (second line) of a command's string.
std::pair<CString, CString> CommandTexts(UINT id) {
  // "Open a file\nOpen" gives the pair "Open a file" and "Open". A string without a newline is all
  // prompt with an empty tip, and an id without a string gives two empty texts, so callers need no
  // separate failure check.
  CString s;
  if (!LoadResourceString(id, s)) return {};
  int nl = s.Find('\n');
  if (nl < 0) return {s, CString()};
  return {s.Left(nl), s.Mid(nl + 1)};
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A window of the layer whose widget is a Qt widget of its own kind (a bar).
void HostNative(CWnd* wnd, QWidget* w, CWnd* parent, UINT id, DWORD style) {
  // The fields are filled before BindWidget ties the widget to the handle. frame and client are
  // the same widget, since a bar has no separate client area, and WS_CHILD is added whatever style
  // the caller passed.
  HWND h = NewWindow(wnd);
  wnd->m_hWnd = h;
  h->style = style | WS_CHILD;
  h->id = id;
  h->parent = parent ? parent->m_hWnd : nullptr;
  h->frame = w;
  h->client = w;
  BindWidget(h, w);
}

CFrameWnd* FrameOf(const CWnd* wnd) {
  // The walk starts at the parent, so a frame passed in gets the frame around it, not itself. A
  // null window, or one without a frame above it, gives null.
  for (CWnd* w = wnd ? wnd->GetParent() : nullptr; w; w = w->GetParent())
    if (auto* f = dynamic_cast<CFrameWnd*>(w)) return f;
  return nullptr;
}

// The holder stays empty until SetDefaultManager or GetInstance fills it. MainWindow tests it
// directly, so that merely building a frame does not create a manager.
std::unique_ptr<CMFCVisualManager>& VisualManager() {
  static std::unique_ptr<CMFCVisualManager> m;
  return m;
}
}  // namespace

// The string table is the one of the resource store (gdi.cpp).
BOOL LoadResourceString(UINT id, CString& text) {
  // An empty string counts as missing. The output is overwritten in either case, so a failed load
  // leaves it empty, and SetIndicators relies on that for panes without a string.
  text = LoadStringResource(id);
  return !text.IsEmpty();
}

// A handle is the address of one of these values inside the map below. The map's nodes do not move
// when others are added, so a handle stays good while further tables are registered.
struct HACCEL__ {
  std::vector<ACCEL> table;
};

namespace {
std::map<UINT, HACCEL__>& Accelerators() { static std::map<UINT, HACCEL__> a; return a; }
}  // namespace

void RegisterAccelerators(UINT id, std::vector<ACCEL> table) {
  std::lock_guard g(ResourceLock());
  // Registering an id again replaces the table inside the same node, so handles loaded earlier see
  // the new entries.
  Accelerators()[id].table = std::move(table);
}

HACCEL LoadAccelerators(UINT id) {
  std::lock_guard g(ResourceLock());
  auto it = Accelerators().find(id);
  return it == Accelerators().end() ? nullptr : &it->second;
}

int TranslateAccelerator(HWND wnd, HACCEL table, MSG* msg, int modifiers) {
  // Returns 1 once a matching entry has sent its command, whether or not anything handled it, and
  // 0 when the message should go on to normal processing.
  if (!table || !msg || !IsLiveWindow(wnd) || !wnd->wnd) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  // A negative value asks for the modifier keys held now; a caller can pass a combination of
  // FSHIFT, FCONTROL and FALT instead to do without the keyboard's state.
  if (modifiers < 0) {
    Qt::KeyboardModifiers held = InputModifiers();
    modifiers = (held & Qt::ShiftModifier ? FSHIFT : 0) | (held & Qt::ControlModifier ? FCONTROL : 0) |
                (held & Qt::AltModifier ? FALT : 0);
  }
  for (const ACCEL& a : table->table) {
    if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
    // The modifiers must match exactly. An entry for Ctrl+S is passed over while Ctrl+Shift+S is
    // held, so both can stand in one table in either order.
    if ((a.fVirt & (FSHIFT | FCONTROL | FALT)) != (modifiers & (FSHIFT | FCONTROL | FALT))) continue;
    // The high word 1 marks a command from an accelerator; menus and toolbar buttons in this file
    // send 0 there.
    wnd->wnd->SendMessage(WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

void RegisterToolBar(UINT id, std::vector<UINT> commands, CSize imageSize) {
  std::lock_guard g(ResourceLock());
  // Registering an id again replaces its entry. A toolbar that is already loaded keeps its own
  // copy of the commands and changes at its next LoadToolBar.
  ToolBars()[id] = {std::move(commands), imageSize};
}

// ---- command-update objects -------------------------------------------------------

namespace {
// An item of a menu bar popup or a toolbar button: a Qt action.
class ActionCmdUI : public CCmdUI {
 public:
  // The command id travels in the action's data, so whoever creates an action must call setData on
  // it before an update runs. An action without data reads as id 0.
  explicit ActionCmdUI(QAction* a) : action_(a) { m_nID = static_cast<UINT>(a->data().toUInt()); }
  void Enable(BOOL on) override { action_->setEnabled(on != FALSE); m_bEnableChanged = TRUE; }
  // An action that is not checkable shows no check mark, so it is made checkable first. It stays
  // so afterwards, even when the check is taken away.
  void SetCheck(int check) override { action_->setCheckable(true); action_->setChecked(check != 0); }
  void SetText(LPCTSTR text) override { action_->setText(QString::fromUtf8(text ? text : "")); }
 private:
  QAction* action_;
};
}  // namespace

// ---- panes ---------------------------------------------------------------------

CFrameWnd* CBasePane::GetParentFrame() const { return FrameOf(this); }

void CBasePane::ShowPane(BOOL show, BOOL, BOOL) {
  // dock_ is the Qt widget that holds the pane, as given to SetDockWidget. With one, visibility
  // belongs to that widget; without one, the pane is shown and hidden as an ordinary window.
  if (dock_) dock_->setVisible(show != FALSE);
  else ShowWindow(show ? SW_SHOW : SW_HIDE);
}

BOOL CBasePane::IsVisible() const {
  // isHidden tells whether the widget itself was hidden, not whether it is on the screen. A bar
  // thus counts as visible while its frame has not been shown yet.
  if (dock_) return !dock_->isHidden();
  return IsWindowVisible();
}

// Toolbar ---------------------------------------------------------------------------

struct CMFCToolBar::Button {
  UINT id = 0;       // 0 = separator
  int image = -1;    // index into the image strip
  // Set by Rebuild and null until then, which is why the accessors below test it. The bar is the
  // action's parent.
  QAction* action = nullptr;
};

CMFCToolBar::CMFCToolBar() = default;
CMFCToolBar::~CMFCToolBar() { DestroyWindow(); }

BOOL CMFCToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, CRect, UINT id) {
  auto* frame = dynamic_cast<CFrameWnd*>(parent);
  // The parent must be a frame, because the bar is placed in the frame's main window. A second
  // call on a toolbar that already has a window is refused.
  if (!frame || m_hWnd) return FALSE;
  auto* bar = new QToolBar(frame->MainWindow());
  bar->setMovable((style & CBRS_GRIPPER) != 0);
  bar->setFloatable(false);
  bar->setObjectName(QStringLiteral("toolbar%1").arg(id));
  HostNative(this, bar, parent, id, style);
  SetDockWidget(bar);
  paneStyle_ = style;
  frame->AddPane(this);
  frame->MainWindow()->addToolBar(Qt::TopToolBarArea, bar);
  // Visibility is set explicitly either way, so a bar created without WS_VISIBLE stays hidden
  // instead of appearing along with its parent.
  bar->setVisible((style & WS_VISIBLE) != 0);
  return TRUE;
}

BOOL CMFCToolBar::LoadToolBar(UINT id, UINT coldBitmap, UINT menuBitmap, BOOL, UINT, UINT, UINT hotBitmap) {
  // The entry is copied out so that the lock is held just for the lookup, and not while bitmaps
  // are cut and the bar is rebuilt.
  ToolBarResource res;
  {
    std::lock_guard g(ResourceLock());
    auto it = ToolBars().find(id);
    if (it == ToolBars().end()) return FALSE;
    res = it->second;
  }
  imageSize_ = res.imageSize;
  strip_ = nullptr;
  // The first bitmap that exists wins: hot, then cold, then the one with the toolbar's own id.
  // With none of them strip_ stays null and the buttons have no icons.
  for (UINT b : {hotBitmap, coldBitmap, id})
    if (b && !strip_) strip_ = const_cast<QImage*>(FindBitmap(b));
  const QImage* menuStrip = menuBitmap && FindBitmap(menuBitmap) ? FindBitmap(menuBitmap) : strip_;
  buttons_.clear();
  int image = 0;
  // Separators take no place in the strip. Commands {A, B, 0, C} get the images 0, 1, -1 and 2, so
  // C uses the third image although it is the fourth entry.
  for (UINT cmd : res.commands) buttons_.push_back({cmd, cmd ? image++ : -1, nullptr});
  // Each command's image is also handed to the frame, which is where the menus find it. An image
  // that would reach past the strip is left out: with images 16 wide, index 2 needs a strip of at
  // least 48 pixels.
  if (CFrameWnd* frame = GetParentFrame(); frame && menuStrip)
    for (const Button& b : buttons_)
      if (b.id && (b.image + 1) * imageSize_.cx <= menuStrip->width())
        frame->SetCommandImage(b.id, menuStrip->copy(b.image * imageSize_.cx, 0, imageSize_.cx, imageSize_.cy));
  Rebuild();
  return TRUE;
}

void CMFCToolBar::Rebuild() {
  auto* bar = qobject_cast<QToolBar*>(dock_);
  // Until CreateEx has made the bar there is nothing to fill; the buttons and sizes are merely
  // remembered.
  if (!bar) return;
  bar->clear();
  bar->setIconSize(QSize(imageSize_.cx, imageSize_.cy));
  for (Button& b : buttons_) {
    // The separator's action is kept as well, so GetItemRect can find its place. The command
    // updates skip it by its id of 0.
    if (!b.id) { b.action = bar->addSeparator(); continue; }
    auto [prompt, tip] = CommandTexts(b.id);
    QIcon icon;
    if (strip_ && b.image >= 0 && (b.image + 1) * imageSize_.cx <= strip_->width())
      icon = QIcon(QPixmap::fromImage(strip_->copy(b.image * imageSize_.cx, 0, imageSize_.cx, imageSize_.cy)));
    // The text falls back to the prompt when the string has no second line, so the button still
    // has something to show as its tip.
    b.action = bar->addAction(icon, ToQt(tip.IsEmpty() ? prompt : tip));
    b.action->setData(b.id);
    UINT cmd = b.id;
    QString qprompt = ToQt(prompt);
    // The frame is looked up when the button is pressed rather than captured here. With the bar as
    // context object, the connection ends when the bar is deleted.
    QObject::connect(b.action, &QAction::triggered, bar, [this, cmd] {
      if (CFrameWnd* f = GetParentFrame()) f->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(cmd), 0));
    });
    // Hovering puts the prompt in the first pane of the frame's status bars, and just where that
    // pane is the message pane, marked by ID_SEPARATOR. A status bar that starts with an indicator
    // is left alone.
    QObject::connect(b.action, &QAction::hovered, bar, [this, qprompt] {
      CFrameWnd* f = GetParentFrame();
      for (CBasePane* p : f ? f->Panes() : std::vector<CBasePane*>{})
        if (auto* s = dynamic_cast<CMFCStatusBar*>(p); s && s->GetCount() && s->GetItemID(0) == ID_SEPARATOR)
          s->SetPaneText(0, QtToCString(qprompt));
    });
  }
  // The button widgets exist once their actions are in the bar, so sizes are set in a second pass
  // after the bar is filled. Separators are not QToolButtons and keep their own width.
  for (QAction* a : bar->actions())
    if (auto* w = qobject_cast<QToolButton*>(bar->widgetForAction(a))) w->setFixedSize(buttonSize_.cx, buttonSize_.cy);
  AdjustLayout();
}

int CMFCToolBar::GetCount() const { return static_cast<int>(buttons_.size()); }
UINT CMFCToolBar::GetItemID(int index) const {
  return index >= 0 && index < GetCount() ? buttons_[index].id : 0;
}
int CMFCToolBar::CommandToIndex(UINT id) const {
  // Separators carry id 0, so asking for 0 finds the first separator; -1 means the command is not
  // on the bar.
  for (int i = 0; i < GetCount(); ++i) if (buttons_[i].id == id) return i;
  return -1;
}

BOOL CMFCToolBar::RemoveButton(int index) {
  if (index < 0 || index >= GetCount()) return FALSE;
  // The other buttons keep their pictures, because each one stores its own image index instead of
  // deriving it from its position.
  buttons_.erase(buttons_.begin() + index);
  Rebuild();
  return TRUE;
}

void CMFCToolBar::RemoveAllButtons() { buttons_.clear(); Rebuild(); }

void CMFCToolBar::SetSizes(SIZE button, SIZE image) {
  buttonSize_ = button;
  imageSize_ = image;
  Rebuild();
}

void CMFCToolBar::AdjustLayout() {
  if (!dock_) return;
  CSize min;
  GetMinSize(min);
  dock_->setMinimumSize(min.cx, min.cy);
  dock_->updateGeometry();
}

CSize CMFCToolBar::CalcFixedLayout(BOOL, BOOL horz) {
  QSize s = dock_ ? dock_->sizeHint() : QSize();
  // The size hint is taken as that of a horizontal bar, and its sides are swapped for a vertical
  // one: a hint of 200 by 30 gives 30 by 200.
  return horz ? CSize(s.width(), s.height()) : CSize(s.height(), s.width());
}

void CMFCToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  for (Button& b : buttons_) {
    if (!b.id || !b.action) continue;
    ActionCmdUI ui(b.action);
    ui.DoUpdate(target, disableIfNoHandler);
  }
}

BOOL CMFCToolBar::IsButtonEnabled(int index) const {
  return index >= 0 && index < GetCount() && buttons_[index].action && buttons_[index].action->isEnabled();
}
BOOL CMFCToolBar::IsButtonChecked(int index) const {
  return index >= 0 && index < GetCount() && buttons_[index].action && buttons_[index].action->isChecked();
}
void CMFCToolBar::GetItemRect(int index, RECT* rc) const {
  *rc = CRect();
  // The rectangle is in the bar's own coordinates, with right and bottom just outside the button.
  // It stays empty for a bad index or a button that has no widget yet.
  auto* bar = qobject_cast<QToolBar*>(dock_);
  if (!bar || index < 0 || index >= GetCount() || !buttons_[index].action) return;
  if (QWidget* w = bar->widgetForAction(buttons_[index].action))
    *rc = CRect(w->x(), w->y(), w->x() + w->width(), w->y() + w->height());
}

void CMFCToolBar::ClickButton(int index) {
  // Triggering the action takes the same route as a click: the connection made in Rebuild sends
  // WM_COMMAND to the frame.
  if (index >= 0 && index < GetCount() && buttons_[index].action) buttons_[index].action->trigger();
}

// Menu bar ---------------------------------------------------------------------------

namespace {
// One font for the menu bars of all frames. SetMenuFont changes the existing bars, and bars
// created later pick it up in Create.
std::optional<LOGFONT>& MenuFont() { static std::optional<LOGFONT> f; return f; }

void UpdateMenuActions(QMenu* menu, CFrameWnd* frame);

void FillMenu(QMenu* qmenu, CMenu* menu, CMFCMenuBar* bar, std::multimap<UINT, QAction*>& actions) {
  // The CMenu is read here and not kept: text, id and state are copied into Qt actions, so the
  // caller may let its menu go once this returns. Nested popups are filled by recursion into the
  // same actions map.
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
    CString text;
    menu->GetMenuString(i, text, MF_BYPOSITION);
    UINT state = menu->GetMenuState(i, MF_BYPOSITION);
    if (CMenu* sub = menu->GetSubMenu(static_cast<int>(i))) {
      // A nested popup asks for its entries' states when it opens, as the top one does.
      QMenu* child = qmenu->addMenu(ToQt(text));
      FillMenu(child, sub, bar, actions);
      QObject::connect(child, &QMenu::aboutToShow, qmenu, [bar, child] { UpdateMenuActions(child, bar->GetParentFrame()); });
      continue;
    }
    if (state & MF_SEPARATOR) { qmenu->addSeparator(); continue; }
    UINT id = menu->GetMenuItemID(static_cast<int>(i));
    QAction* a = qmenu->addAction(ToQt(text));
    // UpdateMenuActions reads this id back, both to find the command's image and to ask for its
    // state.
    a->setData(id);
    a->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
    if (state & MF_CHECKED) { a->setCheckable(true); a->setChecked(true); }
    // A command may stand in several menus, hence a multimap. Lookups by command then work with
    // one of its entries.
    actions.emplace(id, a);
    QObject::connect(a, &QAction::triggered, qmenu, [bar, id] {
      if (CFrameWnd* f = bar->GetParentFrame()) f->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(id), 0));
    });
  }
}

// Menus whose items show command images at the menu image size.
class MenuImageStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const CSize image = CMFCToolBar::GetMenuImageSize();
    // The metric is a single number, so the longer side is used: an image of 16 by 15 gives 16.
    if (metric == PM_SmallIconSize) return std::max<int>(image.cx, image.cy);
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    // The base style measures the item first, and the height is then raised to the button height
    // where it falls short. Separators are exempt, or they would become as tall as items.
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    // An item is at least as high as the menu button size gives.
    if (type == CT_MenuItem && !(option && qstyleoption_cast<const QStyleOptionMenuItem*>(option) &&
                                 static_cast<const QStyleOptionMenuItem*>(option)->menuItemType ==
                                     QStyleOptionMenuItem::Separator))
      s.setHeight(std::max<int>(s.height(), CMFCToolBar::GetMenuButtonSize().cy));
    return s;
  }
};

void UpdateMenuActions(QMenu* menu, CFrameWnd* frame) {
  if (!frame) return;
  bool images = false;
  for (QAction* a : menu->actions()) {
    // Separators have no command, and an entry that opens a popup is updated when that popup
    // itself is about to show.
    if (a->isSeparator() || a->menu()) continue;
    if (const QImage* image = frame->GetCommandImage(a->data().toUInt())) {
      // An icon is set once; an action that already has one keeps it on later openings.
      if (a->icon().isNull()) a->setIcon(QIcon(QPixmap::fromImage(*image)));
      images = true;
    }
    ActionCmdUI ui(a);
    ui.DoUpdate(frame, frame->m_bAutoMenuEnable);
  }
  // The style is applied just to menus that show a command image, and once per menu, since this
  // runs at each opening.
  if (images && !dynamic_cast<MenuImageStyle*>(menu->style())) {
    // One style for the menus of a bar; it goes after them, with the bar.
    QObject* owner = menu;
    while (owner->parent() && !qobject_cast<QMenuBar*>(owner)) owner = owner->parent();
    // A style made for another menu of the same bar is reused. setStyle does not take ownership,
    // so a new style is made a child of the owner to be deleted with it.
    MenuImageStyle* style = nullptr;
    for (QObject* child : owner->children())
      if (!style) style = dynamic_cast<MenuImageStyle*>(child);
    if (!style) {
      style = new MenuImageStyle;
      style->setParent(owner);
    }
    menu->setStyle(style);
  }
}
}  // namespace

CMFCMenuBar::CMFCMenuBar() = default;
CMFCMenuBar::~CMFCMenuBar() { DestroyWindow(); }

BOOL CMFCMenuBar::Create(CWnd* parent, DWORD style, UINT id) {
  auto* frame = dynamic_cast<CFrameWnd*>(parent);
  if (!frame || m_hWnd) return FALSE;
  auto* bar = new QMenuBar(frame->MainWindow());
  // Keeps the bar inside the window on platforms that would otherwise move it to a menu bar shared
  // by the whole desktop.
  bar->setNativeMenuBar(false);
  HostNative(this, bar, parent, id, style);
  SetDockWidget(bar);
  paneStyle_ = style;
  frame->AddPane(this);
  frame->MainWindow()->setMenuBar(bar);
  if (MenuFont()) bar->setFont(MakeQFont(*MenuFont()));
  // The frame stores its menu id before its window is created, so a bar made in the frame's
  // OnCreate already finds it. A frame without a menu id gets an empty bar, which still counts as
  // success.
  return frame->menuId_ ? CreateFromMenu(frame->menuId_) : TRUE;
}

BOOL CMFCMenuBar::CreateEx(CWnd* parent, DWORD, DWORD style, CRect, UINT id) { return Create(parent, style, id); }

BOOL CMFCMenuBar::CreateFromMenu(UINT menuId) {
  auto* bar = qobject_cast<QMenuBar*>(dock_);
  CMenu menu;
  // The new menu is loaded before the old one is cleared, so a missing resource returns FALSE and
  // leaves the present menu in place.
  if (!bar || !menu.LoadMenu(menuId)) return FALSE;
  bar->clear();
  // The map holds plain pointers to the actions of the previous menu and has to be emptied
  // together with the bar.
  actions_.clear();
  menuId_ = menuId;
  for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
    CString text;
    menu.GetMenuString(i, text, MF_BYPOSITION);
    CMenu* sub = menu.GetSubMenu(static_cast<int>(i));
    // A top-level entry without a popup is left out, so positions in the Qt bar can differ from
    // those in the resource.
    if (!sub) continue;
    QMenu* q = bar->addMenu(ToQt(text));
    FillMenu(q, sub, this, actions_);
    QObject::connect(q, &QMenu::aboutToShow, bar, [this, q] { UpdateMenuActions(q, GetParentFrame()); });
    // The frame hears when the popup closes, as the platform tells a menu's owner.
    QObject::connect(q, &QMenu::aboutToHide, bar, [this] {
      if (CFrameWnd* frame = GetParentFrame(); frame && frame->m_hWnd) frame->SendMessage(WM_UNINITMENUPOPUP);
    });
  }
  return TRUE;
}

void CMFCMenuBar::SetMenuFont(const LOGFONT* lf, BOOL) {
  if (!lf) return;
  MenuFont() = *lf;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* m = qobject_cast<QMenuBar*>(w)) m->setFont(MakeQFont(*lf));
}

std::vector<CString> CMFCMenuBar::PopupTitles() const {
  std::vector<CString> out;
  if (auto* bar = qobject_cast<QMenuBar*>(dock_))
    for (QAction* a : bar->actions()) out.push_back(QtToCString(a->text()));
  return out;
}

BOOL CMFCMenuBar::IsItemEnabled(UINT command) const {
  auto it = actions_.find(command);
  return it != actions_.end() && it->second->isEnabled();
}
BOOL CMFCMenuBar::IsItemChecked(UINT command) const {
  auto it = actions_.find(command);
  return it != actions_.end() && it->second->isChecked();
}

void CMFCMenuBar::UpdatePopup(int index) {
  auto* bar = qobject_cast<QMenuBar*>(dock_);
  if (!bar || index < 0 || index >= bar->actions().size()) return;
  // Emitting the signal runs the same update as opening the popup, without showing it. Nested
  // popups have their own signal and are not updated by this call.
  if (QMenu* m = bar->actions()[index]->menu()) emit m->aboutToShow();
}

BOOL CMFCMenuBar::Invoke(UINT command) {
  auto it = actions_.find(command);
  // The enabled state is the one left by the last update. Call UpdatePopup first when the answer
  // must reflect the program's present state.
  if (it == actions_.end() || !it->second->isEnabled()) return FALSE;
  it->second->trigger();
  return TRUE;
}

// Status bar ---------------------------------------------------------------------------

struct CMFCStatusBar::Pane {
  UINT id = 0;
  UINT style = 0;
  // Width of the text area alone; Apply adds kStatusPaneBorder to get the width of the label.
  int textWidth = 0;
  CString text;
  // -1 means no colour of its own: Apply then takes the bar's colour.
  COLORREF textColor = static_cast<COLORREF>(-1);
  COLORREF backColor = static_cast<COLORREF>(-1);
  // What the update handlers decided. It is kept apart from SBPS_DISABLED in the style, and a pane
  // is enabled just when both allow it.
  BOOL enabled = TRUE;
  QLabel* label = nullptr;
};

CMFCStatusBar::CMFCStatusBar() = default;
CMFCStatusBar::~CMFCStatusBar() { DestroyWindow(); }

BOOL CMFCStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  auto* frame = dynamic_cast<CFrameWnd*>(parent);
  if (!frame || m_hWnd) return FALSE;
  auto* bar = new QStatusBar(frame->MainWindow());
  bar->setSizeGripEnabled(false);
  HostNative(this, bar, parent, id, style);
  SetDockWidget(bar);
  paneStyle_ = style;
  frame->AddPane(this);
  frame->MainWindow()->setStatusBar(bar);
  return TRUE;
}

BOOL CMFCStatusBar::SetIndicators(const UINT* ids, int count) {
  auto* bar = qobject_cast<QStatusBar*>(dock_);
  // A null list is accepted with a count of 0, which removes all panes.
  if (!bar || (!ids && count)) return FALSE;
  // Deleting a label also takes it out of the row's layout, so the row itself can be reused for
  // the new panes.
  for (Pane& p : panes_) delete p.label;
  panes_.clear();
  // The panes lie in one row of their own, separated by the framework's gap
  // between panes rather than the wider spacing of the bar's own layout.
  auto* row = bar->findChild<QWidget*>(QStringLiteral("panes"), Qt::FindDirectChildrenOnly);
  if (!row) {
    row = new QWidget(bar);
    row->setObjectName(QStringLiteral("panes"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kStatusPaneGap);
    bar->addWidget(row, 1);
  }
  QFontMetrics fm(bar->font());
  for (int i = 0; i < count; ++i) {
    Pane p;
    p.id = ids[i];
    CString proto;
    // The separator is the message pane: it starts with the idle message and stretches over the
    // space that the fixed panes leave.
    if (p.id == ID_SEPARATOR) {
      LoadResourceString(AFX_IDS_IDLEMESSAGE, p.text);
      p.style = SBPS_NOBORDERS | SBPS_STRETCH;
    } else {
      LoadResourceString(p.id, proto);
      // An indicator's string also serves as its measure: the pane is as wide as that text in the
      // bar's font. A missing string gives width 0, and Apply hides such a pane.
      p.textWidth = TextWidth(fm, ToQt(proto));
      p.text = proto;
    }
    p.label = new QLabel(ToQt(p.text), row);
    p.label->setObjectName(QStringLiteral("pane%1").arg(i));
    p.label->setAutoFillBackground(true);
    // With a frame around it a label would otherwise add an indent of its own, and the text would
    // no longer fit the measured width.
    p.label->setIndent(0);
    panes_.push_back(p);
    static_cast<QHBoxLayout*>(row->layout())->addWidget(p.label, (p.style & SBPS_STRETCH) ? 1 : 0);
    // Apply looks the pane up by index, so the pane must be in panes_ first.
    Apply(i);
  }
  return TRUE;
}

void CMFCStatusBar::Apply(int index) {
  // Brings the label in line with everything stored in the pane. The index is not checked here;
  // callers pass one that exists.
  Pane& p = panes_[index];
  if (!p.label) return;
  p.label->setText(ToQt(p.text));
  int width = p.textWidth + kStatusPaneBorder;
  if (p.style & SBPS_STRETCH) {
    p.label->setMinimumWidth(width);
    // Lifts the upper limit that setFixedWidth left behind when the pane was a fixed one before.
    p.label->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    p.label->setFixedWidth(width);
  }
  // A fixed pane of text width 0 is hidden outright, because the border alone would still show as
  // a narrow box. A stretching pane is shown whatever its width.
  p.label->setVisible(p.textWidth > 0 || (p.style & SBPS_STRETCH));
  // The row's minimum width follows a pane shown or hidden at once, so that
  // the frame is sized to the panes it shows rather than to those it showed.
  if (QLayout* row = p.label->parentWidget()->layout()) row->activate();
  p.label->setFrameStyle((p.style & SBPS_NOBORDERS) ? int(QFrame::NoFrame) : (int(QFrame::Panel) | QFrame::Sunken));
  p.label->setEnabled(p.enabled && !(p.style & SBPS_DISABLED));
  QPalette pal = p.label->palette();
  QWidget* bar = dock_;
  QPalette base = bar ? bar->palette() : QPalette();
  // A pane's own colour is that of its enabled text; a disabled pane keeps
  // the bar's grey text.
  const QColor text = p.textColor == static_cast<COLORREF>(-1) ? base.color(QPalette::WindowText) : ToQColor(p.textColor);
  pal.setColor(QPalette::Active, QPalette::WindowText, text);
  pal.setColor(QPalette::Inactive, QPalette::WindowText, text);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, base.color(QPalette::Disabled, QPalette::WindowText));
  pal.setColor(QPalette::Window, p.backColor == static_cast<COLORREF>(-1) ? base.color(QPalette::Window) : ToQColor(p.backColor));
  p.label->setPalette(pal);
}

int CMFCStatusBar::GetCount() const { return static_cast<int>(panes_.size()); }
UINT CMFCStatusBar::GetItemID(int index) const {
  return index >= 0 && index < GetCount() ? panes_[index].id : 0;
}
int CMFCStatusBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i) if (panes_[i].id == id) return i;
  return -1;
}

void CMFCStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
  // A bad index sets all three outputs to 0, so callers never read values they left uninitialized.
  if (index < 0 || index >= GetCount()) { id = style = 0; width = 0; return; }
  id = panes_[index].id;
  style = panes_[index].style;
  width = panes_[index].textWidth;
}

void CMFCStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  if (index < 0 || index >= GetCount()) return;
  panes_[index].id = id;
  panes_[index].style = style;
  // Negative widths become 0, which hides the pane unless it stretches.
  panes_[index].textWidth = std::max(0, width);
  Apply(index);
}

UINT CMFCStatusBar::GetPaneStyle(int index) const { return index >= 0 && index < GetCount() ? panes_[index].style : 0; }
void CMFCStatusBar::SetPaneStyle(int index, UINT style) {
  if (index < 0 || index >= GetCount()) return;
  panes_[index].style = style;
  Apply(index);
}

int CMFCStatusBar::GetPaneWidth(int index) const {
  // This width includes the border, while SetPaneWidth and GetPaneInfo deal in text width. Passing
  // this result back to SetPaneWidth would widen the pane by kStatusPaneBorder each time.
  return index >= 0 && index < GetCount() ? panes_[index].textWidth + kStatusPaneBorder : 0;
}
void CMFCStatusBar::SetPaneWidth(int index, int textWidth) {
  if (index < 0 || index >= GetCount()) return;
  panes_[index].textWidth = std::max(0, textWidth);
  Apply(index);
}

BOOL CMFCStatusBar::SetPaneText(int index, LPCTSTR text, BOOL update) {
  if (index < 0 || index >= GetCount()) return FALSE;
  panes_[index].text = text ? text : "";
  if (panes_[index].label) {
    // The pane's width does not follow its text, so the label is changed directly, without a full
    // Apply.
    panes_[index].label->setText(ToQt(panes_[index].text));
    // repaint draws at once instead of waiting for the event loop, so a message shows even while
    // the program is busy.
    if (update) panes_[index].label->repaint();
  }
  return TRUE;
}

CString CMFCStatusBar::GetPaneText(int index) const {
  return index >= 0 && index < GetCount() ? panes_[index].text : CString();
}

void CMFCStatusBar::SetPaneTextColor(int index, COLORREF color, BOOL update) {
  if (index < 0 || index >= GetCount()) return;
  panes_[index].textColor = color;
  Apply(index);
  if (update && panes_[index].label) panes_[index].label->repaint();
}
void CMFCStatusBar::SetPaneBackgroundColor(int index, COLORREF color, BOOL update) {
  if (index < 0 || index >= GetCount()) return;
  panes_[index].backColor = color;
  Apply(index);
  if (update && panes_[index].label) panes_[index].label->repaint();
}
COLORREF CMFCStatusBar::GetPaneTextColor(int index) const {
  return index >= 0 && index < GetCount() ? panes_[index].textColor : static_cast<COLORREF>(-1);
}
BOOL CMFCStatusBar::IsPaneEnabled(int index) const {
  return index >= 0 && index < GetCount() && panes_[index].enabled && !(panes_[index].style & SBPS_DISABLED);
}

void CMFCStatusBar::GetItemRect(int index, RECT* rc) const {
  *rc = CRect();
  if (index < 0 || index >= GetCount() || !panes_[index].label) return;
  // The label lies in the row widget, so its own position is relative to that row; mapTo gives it
  // relative to the bar.
  const QRect g(panes_[index].label->mapTo(dock_, QPoint(0, 0)), panes_[index].label->size());
  *rc = CRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
}

// Status panes take their enabled state and text from the update handlers; a
// pane without an update or command handler is drawn disabled.
class StatusPaneCmdUI : public CCmdUI {
 public:
  StatusPaneCmdUI(CMFCStatusBar* bar, int index) : bar_(bar) {
    m_nIndex = static_cast<UINT>(index);
    m_nID = bar->GetItemID(index);
  }
  void Enable(BOOL on) override {
    auto& p = bar_->panes_[m_nIndex];
    // The idle update comes here many times a second, so the label is restyled just when the state
    // really changes.
    if (p.enabled != on) { p.enabled = on; bar_->Apply(static_cast<int>(m_nIndex)); }
    // Set even when the state stays the same: it records that a handler decided it, not that the
    // value differs.
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int check) override {
    UINT style = bar_->GetPaneStyle(static_cast<int>(m_nIndex));
    // A status pane has no check mark, so a check is kept as the SBPS_POPOUT bit of its style.
    bar_->SetPaneStyle(static_cast<int>(m_nIndex), check ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT));
  }
  void SetText(LPCTSTR text) override { bar_->SetPaneText(static_cast<int>(m_nIndex), text); }
 private:
  CMFCStatusBar* bar_;
};

void CMFCStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  for (int i = 0; i < GetCount(); ++i) {
    // The message pane belongs to no command; updating it would disable it and grey the message.
    if (panes_[i].id == ID_SEPARATOR) continue;
    StatusPaneCmdUI ui(this, i);
    ui.DoUpdate(target, disableIfNoHandler);
  }
}

// ---- visual manager ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMFCVisualManager, CCmdTarget)
IMPLEMENT_DYNCREATE(CMFCVisualManagerOffice2003, CMFCVisualManager)
IMPLEMENT_DYNCREATE(CMFCVisualManagerVS2005, CMFCVisualManagerOffice2003)
IMPLEMENT_DYNCREATE(CMFCVisualManagerVS2008, CMFCVisualManagerVS2005)

void CMFCVisualManager::SetDefaultManager(const CRuntimeClass* cls) {
  auto* m = cls ? dynamic_cast<CMFCVisualManager*>(cls->CreateObject()) : nullptr;
  // A null class, or one that is not a visual manager, leaves no manager set. The windows then
  // keep the colours they have.
  VisualManager().reset(m);
  if (!m || !QApplication::instance()) return;
  // Bars of every frame take the manager's face colour.
  for (QWidget* w : QApplication::allWidgets()) {
    // The colours go on the main windows, and the bars inside inherit them. Frames built later
    // take the bar face colour in MainWindow.
    if (!qobject_cast<QMainWindow*>(w)) continue;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(m->GetBarFaceColor()));
    pal.setColor(QPalette::Highlight, ToQColor(m->GetHighlightColor()));
    w->setPalette(pal);
  }
}

CMFCVisualManager* CMFCVisualManager::GetInstance() {
  // Creates the plain manager on first demand. From then on MainWindow finds a manager and colours
  // new frames by it.
  if (!VisualManager()) VisualManager() = std::make_unique<CMFCVisualManager>();
  return VisualManager().get();
}

// ---- frame -----------------------------------------------------------------------

CREATESTRUCT MakeCreateStruct(LPCTSTR className, LPCTSTR name, DWORD style, const RECT& rc, CWnd* parent, DWORD exStyle) {
  CREATESTRUCT cs;
  cs.lpszClass = className;
  cs.lpszName = name;
  cs.style = style;
  cs.dwExStyle = exStyle;
  // Turns edges into position and size: left 10 and right 110 give x 10 and cx 100. Create turns
  // them back into a rectangle after PreCreateWindow has had the chance to change them.
  cs.x = rc.left;
  cs.y = rc.top;
  cs.cx = rc.right - rc.left;
  cs.cy = rc.bottom - rc.top;
  cs.hwndParent = parent ? parent->m_hWnd : nullptr;
  return cs;
}

const FrameSide* FrameSides(size_t* count) {
  // The order matters: DockPane takes the first side in this table that is allowed, so a pane
  // limited to left and right goes to the right.
  static const FrameSide sides[] = {
      {CBRS_ALIGN_BOTTOM, Qt::BottomDockWidgetArea, Qt::BottomToolBarArea},
      {CBRS_ALIGN_RIGHT, Qt::RightDockWidgetArea, Qt::RightToolBarArea},
      {CBRS_ALIGN_LEFT, Qt::LeftDockWidgetArea, Qt::LeftToolBarArea},
      {CBRS_ALIGN_TOP, Qt::TopDockWidgetArea, Qt::TopToolBarArea}};
  *count = std::size(sides);
  return sides;
}

DWORD SideOfDockArea(Qt::DockWidgetArea area) {
  size_t count = 0;
  const FrameSide* sides = FrameSides(&count);
  for (size_t i = 0; i < count; ++i)
    if (sides[i].dockArea == area) return sides[i].side;
  // 0 stands for an area that is no single side, such as that of a floating pane.
  return 0;
}

Qt::DockWidgetArea DockAreaOfSide(DWORD side) {
  size_t count = 0;
  const FrameSide* sides = FrameSides(&count);
  for (size_t i = 0; i < count; ++i)
    if (sides[i].side == side) return sides[i].dockArea;
  return Qt::NoDockWidgetArea;
}

// Windows of the layer kept over places of the main window.
struct CFrameWnd::Places : QObject {
  explicit Places(CFrameWnd* f) : frame(f) {}
  CFrameWnd* frame;
  QMainWindow* main = nullptr;
  // The place is a Qt widget that may be deleted at any time, so it is held by a pointer that then
  // becomes null. The window is checked with IsLiveWindow before use.
  struct Entry { QPointer<QWidget> place; HWND hwnd; };
  std::vector<Entry> entries;
  std::vector<QPointer<QWidget>> overlays;  // stacked above the other windows
  std::map<DWORD, QPointer<QToolBar>> autoHideBars;
  std::map<UINT, QImage> commandImages;  // the menus' images of commands
  QTimer idle;

  QWidget* OverlayOf(const QWidget* place) const {
    for (const auto& o : overlays)
      if (o && o->isAncestorOf(place)) return o;
    return nullptr;
  }

  // Moves each tracked window over its place, shows or hides it with the place, and then restores
  // the stacking. It compares before acting, so calling it again with nothing changed moves no
  // window.
  void Sync() {
    HWND fh = frame->m_hWnd;
    if (!IsLiveWindow(fh) || !fh->client) return;
    std::vector<QWidget*> raised, overlaid;
    for (Entry& e : entries) {
      if (!e.place || !IsLiveWindow(e.hwnd) || !e.hwnd->wnd) continue;
      QPoint o = e.place->mapTo(fh->client, QPoint(0, 0));
      QSize s = e.place->size();
      // In client coordinates: a place at (10, 20) of size 300 by 200 gives the rectangle 10, 20,
      // 310, 220.
      CRect want(o.x(), o.y(), o.x() + s.width(), o.y() + s.height());
      // Asks whether the place would be visible if the client area were, so the answer is right
      // even before the frame is first shown.
      bool shown = e.place->isVisibleTo(fh->client);
      // The move comes before the show, so a window appears at its new place and does not jump
      // there.
      if (want != e.hwnd->rect) e.hwnd->wnd->MoveWindow(&want, TRUE);
      if (shown != (e.hwnd->wnd->IsWindowVisible() != FALSE)) e.hwnd->wnd->ShowWindow(shown ? SW_SHOW : SW_HIDE);
      if (shown && e.hwnd->frame) (OverlayOf(e.place) ? overlaid : raised).push_back(e.hwnd->frame);
    }
    // The windows over docked places first, then each overlay with the windows it holds.
    for (QWidget* w : raised) w->raise();
    for (const auto& o : overlays) {
      if (!o || !o->isVisible()) continue;
      o->raise();
      for (Entry& e : entries)
        if (e.place && o->isAncestorOf(e.place) && IsLiveWindow(e.hwnd) && e.hwnd->frame &&
            std::find(overlaid.begin(), overlaid.end(), e.hwnd->frame) != overlaid.end())
          e.hwnd->frame->raise();
    }
  }

  void Watch(QWidget* place) {
    HWND fh = frame->m_hWnd;
    // The place moves within the client area when any widget between the two moves, so the filter
    // goes on the whole chain. Installing it twice on a widget does no harm: Qt keeps one
    // installation per filter.
    for (QWidget* w = place; w && fh && w != fh->client; w = w->parentWidget()) w->installEventFilter(this);
  }

  bool eventFilter(QObject* o, QEvent* ev) override {
    switch (ev->type()) {
      case QEvent::Move: case QEvent::Resize: case QEvent::Show: case QEvent::Hide:
      case QEvent::LayoutRequest: case QEvent::ParentChange:
        // The second, queued pass runs once Qt has finished its layout. A LayoutRequest waits for
        // that pass alone, since at this moment the geometry is still the old one.
        QTimer::singleShot(0, this, [this] { Sync(); });
        if (ev->type() != QEvent::LayoutRequest) Sync();
        break;
      default:
        break;
    }
    if (main && o == main->parentWidget() && ev->type() == QEvent::Resize)
      main->setGeometry(0, 0, main->parentWidget()->width(), main->parentWidget()->height());
    // The filter merely watches; the events go on to their widgets.
    return false;
  }
};

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CFrameWndEx, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_INITMENUPOPUP()
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateMessage)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() : places_(std::make_unique<Places>(this)) {}

void CFrameWnd::SetCommandImage(UINT command, const QImage& image) { places_->commandImages[command] = image; }
const QImage* CFrameWnd::GetCommandImage(UINT command) const {
  auto it = places_->commandImages.find(command);
  return it == places_->commandImages.end() ? nullptr : &it->second;
}
CFrameWnd::~CFrameWnd() {
  // Tells PostNcDestroy, reached through DestroyWindow, that the object is already being deleted
  // and must not be deleted again.
  inDestructor_ = true;
  DestroyWindow();
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CFrameWnd::LoadFrame(UINT idResource, DWORD style, CWnd* parent, CCreateContext* context) {
  CString title;
  LoadResourceString(idResource, title);
  int nl = title.Find('\n');
  // Just the first line is the title: "Tool\nPlan" gives "Tool".
  if (nl >= 0) title = title.Left(nl);
  m_nIDHelp = idResource;
  LoadAccelTable(idResource);
  return Create(nullptr, title, style, CRect(0, 0, 1000, 700), parent, idResource, 0, context);
}

BOOL CFrameWnd::Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rc, CWnd* parent,
                       UINT menuId, DWORD exStyle, CCreateContext* context) {
  m_strTitle = title ? title : "";
  CREATESTRUCT cs = MakeCreateStruct(className, m_strTitle.GetString(), style, rc, parent, exStyle);
  if (!PreCreateWindow(cs)) return FALSE;
  // OnCreate runs while CreateHost is at work and needs both values, the menu id for a menu bar
  // and the context for the view, so they are stored beforehand. The context is dropped again
  // right after.
  menuId_ = menuId;
  pendingContext_ = context;
  // A frame is a top-level window; its visibility comes with ActivateFrame.
  BOOL ok = CreateHost(cs.dwExStyle, (cs.style & ~(WS_CHILD | WS_VISIBLE)), CRect(cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy),
                       parent, 0, m_strTitle.GetString());
  pendingContext_ = nullptr;
  // The caption is the window layer's: a plain WS_CAPTION one, or the frame's
  // own when it took WS_CAPTION away while it was created.
  if (ok && IsLiveWindow(m_hWnd)) OnUpdateFrameTitle(TRUE);
  if (ok && (style & WS_VISIBLE)) ShowWindow(SW_SHOW);
  // The handlers run by the title change and the first showing may have destroyed the window, so
  // it is checked once more.
  return ok && IsLiveWindow(m_hWnd);
}

QMainWindow* CFrameWnd::MainWindow() {
  // Built at the first call after the frame has its window, and returned unchanged from then on.
  // Before that the result is null, which callers must expect.
  if (places_->main || !m_hWnd || !m_hWnd->client) return places_->main;
  auto* main = new QMainWindow(m_hWnd->client);
  main->setWindowFlags(Qt::Widget);  // QMainWindow makes itself a window; here it is a child
  main->setObjectName(QStringLiteral("mainWindow"));
  main->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
  // An empty widget that just reserves the room. The view is not its child; TrackPlace keeps the
  // view's window over it.
  auto* central = new QWidget(main);
  central->setObjectName(QStringLiteral("viewPlace"));
  main->setCentralWidget(central);
  main->setGeometry(0, 0, m_hWnd->client->width(), m_hWnd->client->height());
  // Keeps the main window below the view and pane windows, which share the same client area.
  main->lower();
  main->show();
  places_->main = main;
  m_hWnd->client->installEventFilter(places_.get());
  if (VisualManager()) {
    QPalette pal = main->palette();
    pal.setColor(QPalette::Window, ToQColor(VisualManager()->GetBarFaceColor()));
    main->setPalette(pal);
  }
  // The idle update of toolbars and status panes.
  places_->idle.setInterval(100);
  // The Places object is the context, so no update can fire after it is gone. OnDestroy stops the
  // timer earlier, with the window.
  QObject::connect(&places_->idle, &QTimer::timeout, places_.get(), [this] { OnIdleUpdateCmdUI(); });
  places_->idle.start();
  if (m_pViewActive) TrackPlace(central, m_pViewActive);
  return main;
}

void CFrameWnd::TrackPlace(QWidget* place, CWnd* wnd) {
  if (!place || !wnd || !wnd->m_hWnd || !m_hWnd) return;
  places_->entries.push_back({place, wnd->m_hWnd});
  places_->Watch(place);
  places_->Sync();
}

void CFrameWnd::MovePlace(CWnd* wnd, QWidget* place, QWidget* overlay) {
  if (!place || !wnd || !wnd->m_hWnd) return;
  // Just the entry's place changes; the window itself stays tracked. A window never given to
  // TrackPlace has no entry and is not picked up here.
  for (auto& e : places_->entries)
    if (e.hwnd == wnd->m_hWnd) e.place = place;
  if (overlay && !places_->OverlayOf(place)) AddOverlay(overlay);
  places_->Watch(place);
  places_->Sync();
}

void CFrameWnd::AddOverlay(QWidget* overlay) {
  auto& list = places_->overlays;
  // Overlays that Qt has deleted are dropped first. The list is also the stacking order, since
  // Sync raises them one after another and the last ends on top.
  list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<QWidget>& o) { return o.isNull(); }), list.end());
  if (overlay && std::find(list.begin(), list.end(), overlay) == list.end()) list.push_back(overlay);
}

QToolBar* CFrameWnd::AutoHideBar(DWORD side) {
  QMainWindow* main = MainWindow();
  if (!main) return nullptr;
  // A reference into the map, so the new bar is stored by assigning to it. If Qt deletes the bar,
  // the entry becomes null and the next call builds a fresh one.
  QPointer<QToolBar>& bar = places_->autoHideBars[side];
  if (bar) return bar;
  size_t count = 0;
  const FrameSide* sides = FrameSides(&count);
  Qt::ToolBarArea area = Qt::BottomToolBarArea;
  for (size_t i = 0; i < count; ++i)
    if (side == sides[i].side) area = sides[i].barArea;
  bar = new QToolBar(main);
  bar->setObjectName(QStringLiteral("autoHideBar%1").arg(side, 0, 16));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setAllowedAreas(area);
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  // The other toolbars of the side keep their lines; the tabs go on one of their own.
  if (!main->findChildren<QToolBar*>().isEmpty() && area == Qt::TopToolBarArea) main->addToolBarBreak(area);
  main->addToolBar(area, bar);
  bar->hide();
  return bar;
}

CRect CFrameWnd::DockRegion() {
  QMainWindow* main = MainWindow();
  if (!main || !m_hWnd || !m_hWnd->client) return CRect();
  // Joins the central widget with the panes docked and visible around it; floating panes do not
  // count. The result is in client coordinates, without the toolbars and the status bar.
  QRect r = main->centralWidget()->geometry();
  for (QDockWidget* d : main->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (d->isVisible() && !d->isFloating()) r |= d->geometry();
  r.moveTopLeft(main->mapTo(m_hWnd->client, r.topLeft()));
  // QRect's right and bottom name the last pixel inside, while CRect's lie just beyond: a width of
  // 100 starting at 0 has right 99 and becomes 100.
  return CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCT*, CCreateContext* context) {
  if (context && context->m_pNewViewClass) return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  if (!context || !context->m_pNewViewClass) return nullptr;
  auto* view = dynamic_cast<CView*>(context->m_pNewViewClass->CreateObject());
  if (!view) return nullptr;
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id, context)) {
    delete view;
    return nullptr;
  }
  // The first view becomes the active one; further views leave it as it is.
  if (!m_pViewActive) m_pViewActive = view;
  TrackPlace(MainWindow()->centralWidget(), view);
  return view;
}

int CFrameWnd::OnCreate(CREATESTRUCT*) {
  // The main window has to exist before OnCreateClient, because CreateView lays the view over its
  // central widget.
  MainWindow();
  CREATESTRUCT cs;
  if (!OnCreateClient(&cs, pendingContext_)) return -1;
  return 0;
}

void CFrameWnd::OnSize(UINT, int, int) {
  if (places_->main && m_hWnd && m_hWnd->client)
    places_->main->setGeometry(0, 0, m_hWnd->client->width(), m_hWnd->client->height());
  places_->Sync();
}

void CFrameWnd::RecalcLayout(BOOL) {
  if (places_->main) {
    places_->main->updateGeometry();
    // Carries out a pending layout now, so that Sync reads the final positions.
    if (places_->main->layout()) places_->main->layout()->activate();
  }
  places_->Sync();
}

void CFrameWnd::OnClose() {
  CDocument* doc = GetActiveDocument();
  // The document may refuse, for instance while it has unsaved changes, and then the frame stays
  // open.
  if (doc && !doc->CanCloseFrame(this)) return;
  DestroyWindow();
}

void CFrameWnd::OnDestroy() {
  // The timer stops first, so no update reaches panes that are being taken down. The panes are not
  // owned here; the list merely forgets them.
  places_->idle.stop();
  m_pViewActive = nullptr;
  panes_.clear();
  Default();
}

void CFrameWnd::PostNcDestroy() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    QCoreApplication::quit();
  }
  // A frame whose window is closed deletes itself, so it must have been created with new, and no
  // member may be touched after this line.
  if (!inDestructor_) delete this;
}

// Goes through OnClose like the caption's close button, so the document can still refuse.
void CFrameWnd::OnAppExit() { SendMessage(WM_CLOSE); }

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  if (m_hAccelTable && TranslateAccelerator(m_hWnd, m_hAccelTable, msg)) return TRUE;
  return CWnd::PreTranslateMessage(msg);
}

void CFrameWnd::OnInitMenuPopup(CMenu* menu, UINT, BOOL sysMenu) {
  if (!sysMenu) UpdateMenuItems(menu, this, m_bAutoMenuEnable);
}

void CFrameWnd::ActivateFrame(int cmdShow) {
  ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
  places_->Sync();
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
  // The view is filled before the frame is shown, so its first painting already has the content.
  if (m_pViewActive) m_pViewActive->OnInitialUpdate();
  SetActiveView(m_pViewActive, FALSE);
  OnUpdateFrameTitle(TRUE);
  if (makeVisible) {
    ActivateFrame(-1);
    OnIdleUpdateCmdUI();
  }
  (void)doc;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  CString title = m_strTitle;
  CDocument* doc = GetActiveDocument();
  // With the title "Tool" and the document "Plan" the caption reads "Plan - Tool".
  if (addToTitle && (GetStyle() & FWS_ADDTOTITLE) && doc) title = doc->GetTitle() + " - " + m_strTitle;
  CString now;
  GetWindowText(now);
  // Setting the caption is skipped when it already reads so, which saves the window a needless
  // change.
  if (now != title) SetWindowText(title);
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
  CView* old = m_pViewActive;
  m_pViewActive = view;
  if (notify && old != view) {
    if (old) old->OnActivateView(FALSE, view, old);
    if (view) view->OnActivateView(TRUE, view, old);
  }
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

BOOL CFrameWnd::OnCmdMsg(UINT id, UINT code, void* extra) {
  // The active view first (it asks its document), then the frame, then the application.
  if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, extra)) return TRUE;
  if (CWnd::OnCmdMsg(id, code, extra)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(id, code, extra);
}

void CFrameWnd::OnIdleUpdateCmdUI() {
  if (!IsLiveWindow(m_hWnd)) return;
  // Works on a copy, because an update handler may add panes to the list or clear it while the
  // loop runs.
  for (CBasePane* p : std::vector<CBasePane*>(panes_))
    if (IsLiveWindow(p->m_hWnd) && p->IsVisible()) p->OnUpdateCmdUI(this, TRUE);
}

void CFrameWnd::AddPane(CBasePane* pane) {
  if (std::find(panes_.begin(), panes_.end(), pane) == panes_.end()) panes_.push_back(pane);
}

void CFrameWnd::DockPane(CBasePane* pane, UINT, const RECT*) {
  QMainWindow* main = MainWindow();
  if (!pane || !main) return;
  // The pane's sides are narrowed to those the frame allows; a frame that has set none allows all.
  // A pane for left and right in a frame with bottom and left docks on the left.
  DWORD sides = pane->GetEnabledAlignment() & (dockSides_ ? dockSides_ : CBRS_ALIGN_ANY);
  if (auto* dock = qobject_cast<QDockWidget*>(pane->DockWidget())) {
    Qt::DockWidgetArea area = Qt::LeftDockWidgetArea;
    Qt::DockWidgetAreas allowed;
    size_t count = 0;
    const FrameSide* sidesTable = FrameSides(&count);
    bool first = true;
    for (size_t i = 0; i < count; ++i) {
      const auto [bit, a, bars] = sidesTable[i];
      if (!(sides & bit)) continue;
      allowed |= a;
      if (first) area = a;
      first = false;
    }
    // A pane free to go anywhere, or left with no side at all, goes to the left and not to the
    // table's first side.
    if (sides == CBRS_ALIGN_ANY || !sides) area = Qt::LeftDockWidgetArea;
    dock->setAllowedAreas(allowed ? allowed : Qt::AllDockWidgetAreas);
    // Each pane docked on a side gets a row (top, bottom) or column (left,
    // right) of its own, in front of the side's earlier panes.
    const bool rows = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    main->addDockWidget(area, dock, rows ? Qt::Vertical : Qt::Horizontal);
    dock->show();
    if (auto* docking = dynamic_cast<CDockablePane*>(pane)) docking->UpdateCaption();
  } else if (auto* bar = qobject_cast<QToolBar*>(pane->DockWidget())) {
    bar->setAllowedAreas(Qt::AllToolBarAreas);
  }
  places_->Sync();
}

void CFrameWnd::ShowPane(CBasePane* pane, BOOL show, BOOL delay, BOOL activate) {
  if (pane) pane->ShowPane(show, delay, activate);
  places_->Sync();
}

// ---- context menus, application ------------------------------------------------------------

BOOL CContextMenuManager::AddMenu(LPCTSTR name, UINT resourceId) {
  menus_[CString(name ? name : "")] = resourceId;
  return TRUE;
}
BOOL CContextMenuManager::AddMenu(UINT nameId, UINT resourceId) {
  CString name;
  LoadResourceString(nameId, name);
  return AddMenu(name, resourceId);
}
UINT CContextMenuManager::GetMenuByName(LPCTSTR name) const {
  auto it = menus_.find(CString(name ? name : ""));
  return it == menus_.end() ? 0 : it->second;
}

BOOL CContextMenuManager::ShowPopupMenu(UINT resourceId, int x, int y, CWnd* wnd, BOOL ownMessage) {
  CMenu menu;
  // The resource is a menu bar in form, and its first popup is the context menu. A resource
  // without a popup gives FALSE.
  if (!menu.LoadMenu(resourceId)) return FALSE;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return FALSE;
  // The commands go to the window itself, or with ownMessage FALSE to its frame.
  CWnd* target = wnd;
  if (!ownMessage && wnd) if (CFrameWnd* f = FrameOf(wnd)) target = f;
  return popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, target);
}

UINT CContextMenuManager::TrackPopupMenu(HMENU menu, int x, int y, CWnd* wnd) {
  CMenu* m = CMenu::FromHandle(menu);
  // The choice is returned instead of being sent as a command; 0 means that nothing was chosen or
  // that the handle is unknown.
  return m ? static_cast<UINT>(m->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, x, y, wnd)) : 0;
}

void CCommandLineInfo::ParseParam(LPCTSTR param, BOOL flag, BOOL) {
  // The first argument that is not a flag becomes the file to open; flags and further names are
  // ignored. A program with flags of its own overrides this method.
  if (flag || !param || !*param || !m_strFileName.IsEmpty()) return;
  m_strFileName = param;
  m_nShellCommand = FileOpen;
}

CWinAppEx::CWinAppEx(LPCTSTR name) : CWinApp(name) {}
CWinAppEx::~CWinAppEx() = default;

void CWinAppEx::AddDocTemplate(CDocTemplate* tmpl) { if (tmpl) templates_.emplace_back(tmpl); }

void CWinAppEx::ParseCommandLine(CCommandLineInfo& info) {
  // The program's arguments after its name, as the application object got them.
  QStringList all = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
  // The strings are kept in a list for the whole loop, since ParseParam receives pointers into
  // them.
  std::vector<std::string> args;
  for (int i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool flag = !a.empty() && (a[0] == '-' || a[0] == '/');
    info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == args.size());
  }
}

BOOL CWinAppEx::ProcessShellCommand(CCommandLineInfo& info) {
  CDocTemplate* tmpl = GetFirstDocTemplate();
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      OnFileNew();
      // OnFileNew reports nothing, so success is read from whether the program now has a main
      // window.
      return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
      return tmpl && tmpl->OpenDocumentFile(info.m_strFileName) != nullptr;
    default:
      return TRUE;
  }
}

void CWinAppEx::OnFileNew() {
  if (CDocTemplate* tmpl = GetFirstDocTemplate()) tmpl->OpenDocumentFile(nullptr);
}

BOOL CWinAppEx::OnCmdMsg(UINT id, UINT code, void* extra) {
  // The program's own handler for the command comes first; the built-in one below is the fallback.
  if (CWinApp::OnCmdMsg(id, code, extra)) return TRUE;
  if (id == ID_FILE_NEW && code == CN_COMMAND) {
    // With extra set the caller is just asking whether the command has a handler, as the update of
    // a menu item does. The answer is yes, but no document is made.
    if (extra == nullptr) OnFileNew();
    return TRUE;
  }
  return FALSE;
}

int CWinAppEx::ExitInstance() {
  // The document templates go before the base class ends the application.
  templates_.clear();
  return CWinApp::ExitInstance();
}

}  // namespace mfc
