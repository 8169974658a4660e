// The common controls over Qt widgets, and their window-class defaults.
#include <mfc/controls.h>
#include <mfc/edit_selection.h>
#include <mfc/resource.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QComboBox>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QTimer>
#include <QToolTip>
#include <QCursor>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "host.h"

namespace mfc {

namespace {

// Finds the Qt widget behind a window object. A null object, one without a window, a null client
// and a widget of another class all give null, so callers test the result before they use it.
template <class W>
W* As(const CWnd* w) {
  return w && w->m_hWnd ? dynamic_cast<W*>(w->m_hWnd->client.data()) : nullptr;
}

class TabPanel;
QTabBar* BarOf(const CWnd* w);

// Sends a control's notice to its parent as WM_COMMAND, with the id in the low word and the notice
// code in the high word. Nothing is sent when the parent is no longer live or has no window
// object.
void Notify(HWND h, UINT code) {
  if (h->parent && IsLiveWindow(h->parent) && h->parent->wnd)
    h->parent->wnd->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(h->id), static_cast<int>(code)), reinterpret_cast<LPARAM>(h));
}

// A combo box's drop-down list closing (CBN_CLOSEUP), chosen or not. Qt hides
// the list before it takes the clicked entry: the notice goes once the event
// that closed the list is done, so that the box holds the chosen entry then,
// as the platform's does.
class CloseUpFilter : public QObject {
 public:
  // The owner is the combo box, which deletes the filter along with itself.
  CloseUpFilter(HWND h, QObject* owner) : QObject(owner), h_(h) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide && IsLiveWindow(h_))
      QTimer::singleShot(0, this, [h = h_] {
        // The filter is the timer's context, so a pending notice is dropped if the filter dies
        // first. The window is tested again because it may have gone between the hiding and this
        // call.
        if (IsLiveWindow(h)) Notify(h, CBN_CLOSEUP);
      });
    // The event still goes on to the list; the filter only watches.
    return false;
  }

 private:
  HWND h_;
};

// A combo box whose drop-down list reports its closing. The list is made on
// first use only: making it with every combo box costs more than the rest of
// the control.
class ComboBox : public QComboBox {
 public:
  ComboBox(HWND h, QWidget* parent) : QComboBox(parent), h_(h) {}
  void showPopup() override {
    // Without the flag each opening would add another filter, and one closing would then send
    // CBN_CLOSEUP several times.
    if (!closeUpWatched_) {
      view()->window()->installEventFilter(new CloseUpFilter(h_, this));
      closeUpWatched_ = true;
    }
    QComboBox::showPopup();
  }

 private:
  HWND h_;
  bool closeUpWatched_ = false;
};

// Writes a number with an optional comma between groups of three digits. The sign is set aside
// first, so that it is not counted as a digit: -1234567 becomes "-1,234,567" and -123 stays
// "-123".
CString Thousands(int v, bool separators) {
  CString s;
  s.Format("%d", v);
  if (!separators) return s;
  std::string digits = s.str(), sign;
  if (!digits.empty() && digits[0] == '-') { sign = "-"; digits.erase(0, 1); }
  // Works from the right, so an inserted comma does not shift the places still to come: for
  // "1234567" the commas go in at 4 and then at 1. Three digits or fewer start at 0 or below and
  // get none.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return CString(sign + digits);
}

// List box entries: a line feed that ends a stored text takes no row of its
// own; the entry keeps its text as stored.
class ListBoxEntries : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base class fills option->text from the item first; the cuts below change this drawing
    // copy and not the item.
    QStyledItemDelegate::initStyleOption(option, index);
    // The view shows a stored "\n" as a line separator.
    if (option->text.endsWith(QChar::LineSeparator) || option->text.endsWith('\n')) option->text.chop(1);
    // Comes after the line feed is cut, so "abc\r\n" loses both characters and shows as "abc".
    if (option->text.endsWith('\r')) option->text.chop(1);
  }
};

// Spin control: two arrows, a range, a position and an optional buddy whose text
// follows the position.
class SpinWidget : public QWidget {
 public:
  SpinWidget(HWND h, QWidget* parent) : QWidget(parent), h_(h) {
    bool horz = h->style & UDS_HORZ;
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(horz ? Qt::RightArrow : Qt::UpArrow);
    down_->setArrowType(horz ? Qt::LeftArrow : Qt::DownArrow);
    // An arrow held down repeats its click, so each repeat goes through Step and asks the parent
    // again.
    up_->setAutoRepeat(true);
    down_->setAutoRepeat(true);
    QObject::connect(up_, &QToolButton::clicked, [this] { Step(+1); });
    QObject::connect(down_, &QToolButton::clicked, [this] { Step(-1); });
  }
  int lo = 0, hi = 100, pos = 0;  // a fresh spin control counts down from 100 to 0
  HWND buddy = nullptr;

  // One press of an arrow: asks the parent with UDN_DELTAPOS, moves the position, then reports it
  // with scroll messages. Going through Pos first means that a number typed into the buddy is the
  // starting point.
  void Step(int delta) {
    // A range whose upper end is below its lower end turns the direction round: with lo 100 and hi
    // 0, a delta of +1 takes 50 to 49.
    int dir = hi >= lo ? 1 : -1;
    NMUPDOWN nm;
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = Pos(nullptr);
    nm.iDelta = delta;
    if (NotifyParent(h_, &nm.hdr)) return;  // the parent refused the change
    // Read back from the notice and not from the local values, so the parent can change the step
    // or the starting position in its handler.
    int next = nm.iPos + nm.iDelta * dir;
    int a = std::min(lo, hi), b = std::max(lo, hi);
    if (next < a || next > b) {
      // Past an end, a wrapping control jumps to the opposite one: in 0 to 10, a step up from 10
      // gives 11 and so 0. Without wrapping it stays at 10.
      if (h_->style & UDS_WRAP) next = next < a ? b : a;
      else next = std::clamp(next, a, b);
    }
    // The position and the buddy's text are updated before the parent hears of it, so its handler
    // reads the new value.
    Set(next);
    UINT msg = (h_->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    if (h_->parent && h_->parent->wnd) {
      // The position travels in the high word, which holds 16 bits; a handler with a wider range
      // has to ask the control through GetPos32.
      h_->parent->wnd->SendMessage(msg, MAKEWPARAM(SB_THUMBPOSITION, next), reinterpret_cast<LPARAM>(h_));
      h_->parent->wnd->SendMessage(msg, MAKEWPARAM(SB_ENDSCROLL, next), reinterpret_cast<LPARAM>(h_));
    }
  }

  // Stores a position held within the range, whichever way round the range is, and writes it to
  // the buddy if UDS_SETBUDDYINT is set. Sends the parent no scroll message itself; Step does
  // that.
  void Set(int p) {
    int a = std::min(lo, hi), b = std::max(lo, hi);
    pos = std::clamp(p, a, b);
    if (buddy && IsLiveWindow(buddy) && buddy->wnd && (h_->style & UDS_SETBUDDYINT))
      buddy->wnd->SetWindowText(Thousands(pos, !(h_->style & UDS_NOTHOUSANDS)));
  }

  // With an integer buddy the position is read back from its text.
  int Pos(BOOL* error) {
    if (error) *error = FALSE;
    if (buddy && IsLiveWindow(buddy) && (h_->style & UDS_SETBUDDYINT)) {
      CString t = ControlText(buddy);
      // Takes out the separators that Thousands put in, as strtol would stop at the first one:
      // "1,234" reads as 1234.
      t.Remove(',');
      t.Trim();
      char* end = nullptr;
      long v = std::strtol(t.GetString(), &end, 10);
      int a = std::min(lo, hi), b = std::max(lo, hi);
      // Empty text, anything left after the number and a value outside the range count as errors.
      // The last good position is returned then and stays stored.
      if (t.IsEmpty() || *end || v < a || v > b) {
        if (error) *error = TRUE;
        return pos;
      }
      pos = static_cast<int>(v);
    }
    return pos;
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (h_->style & UDS_HORZ) {
      // The right arrow starts where the left one ends and takes the odd pixel: a width of 17
      // gives 8 to the left and 9 to the right.
      up_->setGeometry(width() / 2, 0, width() - width() / 2, height());
      down_->setGeometry(0, 0, width() / 2, height());
    } else {
      up_->setGeometry(0, 0, width(), height() / 2);
      // The lower arrow takes the odd pixel here: a height of 21 gives 10 above and 11 below.
      down_->setGeometry(0, height() / 2, width(), height() - height() / 2);
    }
  }

 private:
  HWND h_;
  QToolButton* up_;
  QToolButton* down_;
};

// A tab control: the tabs along the top over a framed display area.
class TabPanel : public QWidget {
 public:
  explicit TabPanel(QWidget* parent) : QWidget(parent), bar(new QTabBar(this)) {}
  QTabBar* bar;

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Qt lays out nothing here, as the panel has no layout; FitBar does the same when tabs change
    // without a resize.
    bar->setGeometry(0, 0, width(), bar->sizeHint().height());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame starts one pixel above the bar's lower edge, so that the two overlap. With a bar
    // of 25 in a panel of 200 it starts at 24, is 176 high and ends at the panel's edge.
    frame.rect =
        QRect(0, bar->sizeHint().height() - 1, width(), height() - bar->sizeHint().height() + 1);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &p, this);
  }
};

// Auto radio buttons uncheck the others of their group (siblings from one
// WS_GROUP control to the next).
void CheckInGroup(HWND h) {
  std::vector<HWND> siblings;
  for (QObject* o : h->client->parentWidget()->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    HWND s = w ? HwndOfWidget(w) : nullptr;
    // Takes each window once, by its client widget, and only if it belongs to the same parent
    // window; the Qt parent may hold other widgets as well.
    if (s && s->parent == h->parent && s->client == w) siblings.push_back(s);
  }
  // Groups follow the order of creation, so the siblings are sorted by it before the search for
  // the group's ends.
  std::sort(siblings.begin(), siblings.end(), [](HWND a, HWND b) { return a->creationOrder < b->creationOrder; });
  auto me = std::find(siblings.begin(), siblings.end(), h);
  if (me == siblings.end()) return;
  // Walks back to the nearest control with WS_GROUP, which may be the clicked one itself, and then
  // forward up to the next. For buttons A(group), B, C, D(group), a click on C gives the range A
  // to C.
  auto first = me;
  while (first != siblings.begin() && !((*first)->style & WS_GROUP)) --first;
  auto last = me + 1;
  while (last != siblings.end() && !((*last)->style & WS_GROUP)) ++last;
  for (auto it = first; it != last; ++it) {
    if (*it == h) continue;
    // Other kinds of control inside the group are passed over. setChecked does not emit clicked,
    // so the buttons turned off send no BN_CLICKED.
    if (auto* r = dynamic_cast<QRadioButton*>((*it)->client.data())) r->setChecked(false);
  }
}

// Check boxes and radio buttons take a click anywhere in their window, as the
// platform's do (Qt's only on the mark and the label's text).
template <class Base>
class WholeAreaButton : public Base {
 public:
  using Base::Base;

 protected:
  bool hitButton(const QPoint& p) const override { return this->rect().contains(p); }
};

// Builds the Qt widget for a control kind and connects its signals to notices for the parent. The
// handlers keep the window handle and use it when the signal comes. Initial text is passed to the
// constructors before the signals are connected, so it raises no change notice.
QWidget* MakeWidget(HWND h, ControlKind kind, DWORD style, QWidget* parent, const CString& text) {
  QString qt = ToQt(text);
  switch (kind) {
    case ControlKind::Button: {
      DWORD type = style & BS_TYPEMASK;
      if (type == BS_GROUPBOX) return new QGroupBox(qt, parent);
      if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE) {
        auto* b = new WholeAreaButton<QCheckBox>(qt, parent);
        b->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        QObject::connect(b, &QCheckBox::clicked, [h] { Notify(h, BN_CLICKED); });
        return b;
      }
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        auto* b = new WholeAreaButton<QRadioButton>(qt, parent);
        // Qt's own exclusion works on all siblings under one parent and would ignore WS_GROUP; it
        // would also refuse to uncheck the last checked button, which CheckInGroup relies on.
        b->setAutoExclusive(false);
        QObject::connect(b, &QRadioButton::clicked, [h, b] {
          // With Qt's exclusion off, a click on a checked radio button would uncheck it; this puts
          // the mark back. The group is settled before the notice goes out, so the parent sees the
          // final state.
          b->setChecked(true);
          CheckInGroup(h);
          Notify(h, BN_CLICKED);
        });
        return b;
      }
      auto* b = new QPushButton(qt, parent);
      b->setDefault(type == BS_DEFPUSHBUTTON);
      // Qt makes push buttons in a dialog auto-default, which would let a focused button take the
      // default mark from the BS_DEFPUSHBUTTON one.
      b->setAutoDefault(false);
      QObject::connect(b, &QPushButton::clicked, [h] { Notify(h, BN_CLICKED); });
      return b;
    }
    case ControlKind::Edit: {
      if (style & ES_MULTILINE) {
        auto* e = new QPlainTextEdit(qt, parent);
        e->setReadOnly(style & ES_READONLY);
        QObject::connect(e, &QPlainTextEdit::textChanged, [h] { Notify(h, EN_CHANGE); });
        return e;
      }
      auto* e = new QLineEdit(qt, parent);
      e->setReadOnly(style & ES_READONLY);
      if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
      // The pattern also lets empty text through, so the field can be cleared.
      if (style & ES_NUMBER) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
      e->setAlignment((style & ES_RIGHT) ? Qt::AlignRight : (style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
      // Comes for changes made by code as well as by typing, so a parent that sets the text in its
      // EN_CHANGE handler gets the notice again if the text differs.
      QObject::connect(e, &QLineEdit::textChanged, [h] { Notify(h, EN_CHANGE); });
      return e;
    }
    case ControlKind::Static: {
      auto* l = new QLabel(qt, parent);
      DWORD type = style & 0x1F;
      l->setAlignment((type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                      ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
      l->setWordWrap(type != SS_BITMAP);
      // An icon control's text names its icon resource: it shows the icon.
      if (type == 0x3 /* SS_ICON */) {
        // The name of the resource must not be seen, even if no icon is found for it.
        l->clear();
        if (const QImage* icon = FindIcon(static_cast<UINT>(qt.toUInt()))) l->setPixmap(QPixmap::fromImage(*icon));
      }
      return l;
    }
    case ControlKind::ComboBox: {
      auto* c = new ComboBox(h, parent);
      // CBS_DROPDOWNLIST contains the CBS_DROPDOWN bit, so both low bits are compared: only the
      // plain drop-down style gets a text field.
      c->setEditable((style & 0x3) == CBS_DROPDOWN);
      // activated comes from a choice by the user and not from setCurrentIndex, so SetCurSel sends
      // no CBN_SELCHANGE.
      QObject::connect(c, QOverload<int>::of(&QComboBox::activated), [h] { Notify(h, CBN_SELCHANGE); });
      if (c->isEditable()) QObject::connect(c, &QComboBox::editTextChanged, [h] { Notify(h, CBN_EDITCHANGE); });
      return c;
    }
    case ControlKind::ListBox: {
      auto* l = new QListWidget(parent);
      if (style & LBS_SORT) l->setSortingEnabled(true);
      l->setItemDelegate(new ListBoxEntries(l));
      // Tied to clicks and not to the change of row, so a selection made by SetCurSel sends no
      // notice.
      QObject::connect(l, &QListWidget::itemClicked, [h] { Notify(h, LBN_SELCHANGE); });
      QObject::connect(l, &QListWidget::itemDoubleClicked, [h] { Notify(h, LBN_DBLCLK); });
      return l;
    }
    case ControlKind::Spin:
      return new SpinWidget(h, parent);
    case ControlKind::Slider: {
      auto* s = new QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
      s->setRange(0, 100);
      if (!(style & TBS_NOTICKS)) s->setTickPosition(QSlider::TicksBelow);
      UINT msg = (style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
      // Slider messages carry the scroll code in the low word and the position in the high word,
      // with the control's handle as lParam.
      auto send = [h, msg](int code, int pos) {
        if (h->parent && h->parent->wnd)
          h->parent->wnd->SendMessage(msg, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(h));
      };
      QObject::connect(s, &QSlider::actionTriggered, [s, send](int action) {
        static const std::pair<int, int> codes[] = {
            {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN}, {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
            {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN}, {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
            {QAbstractSlider::SliderToMinimum, SB_TOP}, {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
            {QAbstractSlider::SliderMove, SB_THUMBTRACK}};
        // Qt emits actionTriggered before it updates value(), so the new position has to be read
        // from sliderPosition(). An action that is not in the table sends nothing.
        for (auto& [a, code] : codes) if (a == action) send(code, s->sliderPosition());
      });
      QObject::connect(s, &QSlider::sliderReleased, [s, send] {
        // Letting go of the handle reports the final position first and then the end of the
        // scrolling.
        send(SB_THUMBPOSITION, s->value());
        send(SB_ENDSCROLL, s->value());
      });
      return s;
    }
    case ControlKind::Progress: {
      auto* p = new QProgressBar(parent);
      p->setRange(0, 100);
      p->setValue(0);
      // Qt would write a percentage on the bar by default.
      p->setTextVisible(false);
      return p;
    }
    case ControlKind::ListView:
      return MakeListView(h, style, parent);
    case ControlKind::Header:
      return MakeHeader(h, parent);
    case ControlKind::ScrollBar:
      return MakeScrollBar(h, style, parent);
    case ControlKind::Tab: {
      auto* panel = new TabPanel(parent);
      QTabBar* b = panel->bar;
      b->setExpanding(false);
      // tabBarClicked is used because it comes only from the pointer; currentChanged would also
      // report SetCurSel and the insertion and removal of tabs.
      QObject::connect(b, &QTabBar::tabBarClicked, [h, b](int index) {
        // A click beside the tabs gives -1. A click on the current tab changes nothing and is not
        // reported.
        if (index < 0 || index == b->currentIndex()) return;
        // The bar is switched before the notice, so a parent that calls GetCurSel in its handler
        // gets the new tab.
        b->setCurrentIndex(index);
        NMHDR nm;
        nm.code = TCN_SELCHANGE;
        NotifyParent(h, &nm);
      });
      return panel;
    }
    case ControlKind::Custom:  // drawn by its window class on a plain widget
      break;
  }
  return new QWidget(parent);
}
QTabBar* BarOf(const CWnd* w) {
  auto* panel = As<TabPanel>(w);
  return panel ? panel->bar : nullptr;
}
}  // namespace

// Fills in the sender and its id, so callers set just the code and any fields of their own.
// Returns the parent's answer, which Step takes as a refusal if it is not zero; without a live
// parent the answer is 0.
LRESULT NotifyParent(HWND h, NMHDR* nm) {
  nm->hwndFrom = h;
  nm->idFrom = h->id;
  if (h->parent && IsLiveWindow(h->parent) && h->parent->wnd)
    return h->parent->wnd->SendMessage(WM_NOTIFY, h->id, reinterpret_cast<LPARAM>(nm));
  return 0;
}

// Makes the window record, then the widget, binds the two, and places and shows the control last.
// The order matters: making the widget needs the filled record, the event filter needs the
// binding, and the buddy search needs the parent and creation order.
BOOL CreateControl(CWnd* wnd, ControlKind kind, DWORD style, const RECT& rc, CWnd* parent, UINT id, LPCTSTR text) {
  // A window object that already has a window is refused, as is a parent without one; nothing has
  // been created at that point.
  if (!wnd || wnd->m_hWnd || !parent || !parent->m_hWnd) return FALSE;
  EnsureApplication();
  HWND h = NewWindow(wnd);
  wnd->m_hWnd = h;
  h->kind = kind;
  // The child style is forced in, whatever the caller passed.
  h->style = style | WS_CHILD;
  h->id = id;
  h->text = text ? text : "";
  h->parent = parent->m_hWnd;
  h->className = ClassNameOf(kind);
  LinkChild(h);
  QWidget* w = MakeWidget(h, kind, h->style, ParentWidgetFor(parent), h->text);
  BindWidget(h, w);
  h->routed = WindowHostAccess::HasOwnMap(wnd);
  // Qt reports pointer moves without a pressed button only when tracking is on.
  if (h->routed) w->setMouseTracking(true);
  w->installEventFilter(h->receiver.get());
  // In a scroll area the mouse and paint events go to the viewport, so a filter on the outer
  // widget alone would not see them.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
    area->viewport()->installEventFilter(h->receiver.get());
  // A control has no separate frame: one widget serves as both.
  h->frame = w;
  h->client = w;
  if (style & WS_DISABLED) w->setEnabled(false);
  // Qt::NoFocus refuses clicks as well as Tab, so edits are exempt: one without WS_TABSTOP must
  // still take the caret when clicked.
  if (!(style & WS_TABSTOP) && kind != ControlKind::Edit) w->setFocusPolicy(Qt::NoFocus);
  CRect area(rc);
  // A drop-down combo box's height in a template includes its list; the
  // closed box is one line high.
  if (kind == ControlKind::ComboBox && (style & CBS_DROPDOWN))
    area.bottom = area.top + std::min<int>(area.Height(), w->sizeHint().height());
  ApplyWindowRect(h, area, false);
  if (kind == ControlKind::Spin && (style & UDS_AUTOBUDDY)) {
    // The buddy is the control created just before.
    HWND prev = nullptr;
    // Of the siblings made before this control, the latest wins: with creation orders 3, 5 and 7
    // and a spin control of 8, the one with 7 becomes the buddy.
    for (QObject* o : w->parentWidget()->children()) {
      auto* ow = qobject_cast<QWidget*>(o);
      HWND s = ow ? HwndOfWidget(ow) : nullptr;
      if (s && s != h && s->parent == h->parent && s->creationOrder < h->creationOrder &&
          (!prev || s->creationOrder > prev->creationOrder))
        prev = s;
    }
    // The cast requires that controls of the Spin kind are created through CSpinButtonCtrl. This
    // comes after the control has been placed, as SetBuddy may work out both rectangles from its
    // width.
    if (prev) static_cast<CSpinButtonCtrl*>(wnd)->SetBuddy(prev->wnd);
  }
  // A control without WS_VISIBLE stays hidden when its dialog is shown.
  if (style & WS_VISIBLE) w->show();
  else w->hide();
  return TRUE;
}

// Reads the text from the live widget, as the user may have changed it since it was set. Windows
// that are not controls, and controls without a widget or with one not named here, give the text
// kept in the record.
CString ControlText(HWND h) {
  QWidget* w = h->client;
  if (!h->kind || !w) return h->text;
  if (auto* b = dynamic_cast<QAbstractButton*>(w)) return QtToCString(b->text());
  if (auto* g = dynamic_cast<QGroupBox*>(w)) return QtToCString(g->title());
  if (auto* e = dynamic_cast<QLineEdit*>(w)) return QtToCString(e->text());
  // Qt holds line breaks as "\n"; the text given out has "\r\n". WM_SETTEXT turns them back.
  if (auto* e = dynamic_cast<QPlainTextEdit*>(w)) return QtToCString(e->toPlainText().replace("\n", "\r\n"));
  if (auto* l = dynamic_cast<QLabel*>(w)) return QtToCString(l->text());
  if (auto* c = dynamic_cast<QComboBox*>(w)) return QtToCString(c->currentText());
  // A list box answers with its current entry, or with empty text if there is none.
  if (auto* l = dynamic_cast<QListWidget*>(w)) return l->currentItem() ? QtToCString(l->currentItem()->text()) : CString();
  return h->text;
}

// Default handling of messages for controls. It goes by the widget's class more than by the
// control's kind, and a message that does not fit the widget does nothing. List views have their
// own procedure for the rest.
LRESULT ControlProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  QWidget* w = h->client;
  if (!w) return 0;
  switch (message) {
    case WM_GETDLGCODE:
      // A combo box with its list open takes Escape and Enter itself (the list
      // closes), before the dialog's keys.
      if (auto* c = dynamic_cast<QComboBox*>(w); c && c->view() && c->view()->isVisible())
        return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTMESSAGE;
      return 0;
    case WM_SETTEXT: {
      // The text comes in as UTF-8 behind lParam.
      QString t = QString::fromUtf8(reinterpret_cast<const char*>(lParam));
      // A window that is not a control has no text of its own to show, but a top-level one passes
      // it to its title bar.
      if (!h->kind) { if (h->topLevel && h->frame) h->frame->setWindowTitle(t); return TRUE; }
      if (auto* b = dynamic_cast<QAbstractButton*>(w)) b->setText(t);
      else if (auto* g = dynamic_cast<QGroupBox*>(w)) g->setTitle(t);
      else if (auto* e = dynamic_cast<QLineEdit*>(w)) e->setText(t);
      else if (auto* e = dynamic_cast<QPlainTextEdit*>(w)) e->setPlainText(QString(t).replace("\r\n", "\n"));
      else if (auto* l = dynamic_cast<QLabel*>(w)) l->setText(t);
      else if (auto* c = dynamic_cast<QComboBox*>(w)) {
        // A box with a text field takes the text as it is. One without can only select an entry
        // that matches exactly, and stays as it was if none does.
        int i = c->findText(t, Qt::MatchExactly);
        if (c->isEditable()) c->setEditText(t); else if (i >= 0) c->setCurrentIndex(i);
      }
      return TRUE;
    }
    case WM_PASTE:
      if (auto* e = dynamic_cast<QLineEdit*>(w)) e->paste();
      else if (auto* e = dynamic_cast<QPlainTextEdit*>(w)) e->paste();
      return 0;
    case BM_SETCHECK:
      // A check box takes 0, 1 and 2, where 2 is the state in between; other buttons know only on
      // and off, so for them 2 means on. The check box has to be tested first, because it is an
      // abstract button too.
      if (auto* c = dynamic_cast<QCheckBox*>(w)) c->setCheckState(wParam == 2 ? Qt::PartiallyChecked : wParam ? Qt::Checked : Qt::Unchecked);
      else if (auto* b = dynamic_cast<QAbstractButton*>(w)) { b->setCheckable(true); b->setChecked(wParam != 0); }
      return 0;
    case BM_GETCHECK:
      if (auto* c = dynamic_cast<QCheckBox*>(w)) return c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0;
      if (auto* b = dynamic_cast<QAbstractButton*>(w)) return b->isChecked() ? 1 : 0;
      return 0;
    case STM_SETIMAGE:
      if (auto* l = dynamic_cast<QLabel*>(w)) {
        CBitmap* bmp = CBitmap::FromHandle(reinterpret_cast<HBITMAP>(lParam));
        // The handle is kept as a property of the label, since the pixmap is a copy from which it
        // could not be recovered.
        QVariant old = l->property("mfc.bitmap");
        l->setProperty("mfc.bitmap", QVariant::fromValue(reinterpret_cast<quintptr>(bmp ? bmp->m_hObject : nullptr)));
        if (bmp && bmp->Image()) l->setPixmap(QPixmap::fromImage(*bmp->Image()));
        else l->clear();
        // Hands the previous bitmap back. Neither the old nor the new one is deleted here, so both
        // stay the caller's concern.
        return static_cast<LRESULT>(old.value<quintptr>());
      }
      return 0;
    default:
      if (h->kind == ControlKind::ListView) return ListViewProc(h, message, wParam, lParam);
      return 0;
  }
}

// ---- typed operations ---------------------------------------------------------------

namespace {
// An owner-drawn control draws itself when its class does (reflected WM_DRAWITEM).
template <class C>
BOOL ReflectDrawItem(C* self, UINT message, LPARAM lParam, LRESULT* result) {
  if (message != WM_DRAWITEM) return FALSE;
  self->DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
  if (result) *result = TRUE;
  return TRUE;
}
}  // namespace

// A draw request goes to the class's own DrawItem and counts as handled; other messages fall
// through to the base class. CStatic does the same.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectDrawItem(this, message, lParam, result) || CWnd::OnChildNotify(message, wParam, lParam, result);
}
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectDrawItem(this, message, lParam, result) || CWnd::OnChildNotify(message, wParam, lParam, result);
}
// The calls below wrap their work in OnOwner. The lambdas capture locals and arguments by
// reference and their results are used at once, so the work has to be finished when OnOwner
// returns.
UINT CButton::GetState() const {
  return OnOwner(this, [&]() -> UINT {
    auto* b = As<QAbstractButton>(this);
    if (!b) return 0;
    // The check state fills the low two bits, 0x4 means pressed and 0x8 focused: a checked button
    // with the focus gives 1 | 8 = 9.
    return static_cast<UINT>(GetCheck()) | (b->isDown() ? 0x4u : 0u) | (b->hasFocus() ? 0x8u : 0u);
  });
}
void CButton::SetState(BOOL highlight) {
  OnOwner(this, [&] {
    if (auto* b = As<QAbstractButton>(this)) b->setDown(highlight);
  });
}
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
  return OnOwner(this, [&]() -> HBITMAP {
    auto* b = As<QAbstractButton>(this);
    if (!b) return nullptr;
    // The handle is stored beside the icon, so the next call can return it; a button that never
    // had one gives null.
    HBITMAP old = reinterpret_cast<HBITMAP>(b->property("mfc.bitmap").value<quintptr>());
    b->setProperty("mfc.bitmap", QVariant::fromValue(reinterpret_cast<quintptr>(bitmap)));
    CBitmap* bmp = CBitmap::FromHandle(bitmap);
    if (bmp && bmp->Image()) {
      b->setIcon(QIcon(QPixmap::fromImage(*bmp->Image())));
      // Qt would otherwise fit the picture into the style's default icon size.
      b->setIconSize(bmp->Image()->size());
    } else {
      b->setIcon(QIcon());
    }
    return old;
  });
}
// Swaps the low 16 bits of the style, which hold the button type, and keeps the window style bits
// above them. The Qt widget stays the one that MakeWidget chose; only the default mark of a push
// button follows.
void CButton::SetButtonStyle(UINT style, BOOL redraw) {
  OnOwner(this, [&] {
    if (!m_hWnd) return;
    m_hWnd->style = (m_hWnd->style & ~0xFFFFu) | (style & 0xFFFF);
    if (auto* b = As<QPushButton>(this)) b->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    if (redraw && m_hWnd->client) m_hWnd->client->update();
  });
}
// The icon handle is a pointer to a QImage. The label gets a copy of the picture, while the handle
// is kept under its own property, apart from SetBitmap's, and returned by the next call.
HICON CStatic::SetIcon(HICON icon) {
  return OnOwner(this, [&]() -> HICON {
    auto* l = As<QLabel>(this);
    if (!l) return nullptr;
    HICON old = reinterpret_cast<HICON>(l->property("mfc.icon").value<quintptr>());
    l->setProperty("mfc.icon", QVariant::fromValue(reinterpret_cast<quintptr>(icon)));
    if (icon) l->setPixmap(QPixmap::fromImage(*static_cast<const QImage*>(icon)));
    else l->clear();
    return old;
  });
}

// Reading and setting the mark go through SendMessage, so they end in the same BM_GETCHECK and
// BM_SETCHECK code as messages sent directly.
int CButton::GetCheck() const {
  return OnOwner(this, [&]() -> int {
    return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK));
  });
}
void CButton::SetCheck(int check) {
  OnOwner(this, [&] { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); });
}

// A negative start removes the selection, and a negative end means the end of the text: SetSel(0,
// -1) selects everything. A widget is either a line edit or a plain text edit, so only one of the
// two branches runs.
void CEdit::SetSel(int start, int end, BOOL noScroll) {
  OnOwner(this, [&] {
    if (auto* e = As<QLineEdit>(this)) {
      if (end < 0) end = e->text().size();
      if (start < 0)
        e->deselect();
      else
        e->setSelection(start, end - start);
    }
    if (auto* e = As<QPlainTextEdit>(this)) {
      QTextCursor c = e->textCursor();
      // The document counts a final paragraph mark that is not part of the text, hence the minus
      // one: "abc" counts 4 and has a last position of 3.
      const int length = e->document()->characterCount() - 1;
      if (start < 0) {
        c.clearSelection();
      } else {
        // The first position sets the anchor and the second moves the caret alone, so the caret
        // ends up at the end given. Both are clamped, because a position beyond the document is
        // not valid for the cursor.
        c.setPosition(std::clamp(start, 0, length));
        c.setPosition(end < 0 ? length : std::clamp(end, 0, length), QTextCursor::KeepAnchor);
      }
      e->setTextCursor(c);
      if (!noScroll) e->ensureCursorVisible();
    }
  });
}
// A line edit's selection; without one, the caret's position twice.
static void LineEditSel(const QLineEdit* e, int* start, int* end) {
  *start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  *end = *start + static_cast<int>(e->selectedText().size());
}
// Both outputs are set to 0 first, so they are defined even if the control has no edit widget.
// Without a selection they both hold the caret's position.
void GetEditSel(const CEdit& edit, int* start, int* end) {
  *start = *end = 0;
  OnOwner(&edit, [&] {
    if (auto* e = As<QLineEdit>(&edit)) LineEditSel(e, start, end);
    if (auto* e = As<QPlainTextEdit>(&edit)) {
      const QTextCursor c = e->textCursor();
      *start = c.selectionStart();
      *end = c.selectionEnd();
    }
  });
}
void CopyEditSel(CEdit& edit) {
  OnOwner(&edit, [&] {
    if (auto* e = As<QLineEdit>(&edit)) e->copy();
    if (auto* e = As<QPlainTextEdit>(&edit)) e->copy();
  });
}
void CEdit::SetReadOnly(BOOL readOnly) {
  OnOwner(this, [&] {
    if (auto* e = As<QLineEdit>(this)) e->setReadOnly(readOnly);
    if (auto* e = As<QPlainTextEdit>(this)) e->setReadOnly(readOnly);
  });
}
// Zero stands for the default limit, 32767. The limit applies to single-line edits.
void CEdit::SetLimitText(UINT max) {
  OnOwner(this, [&] {
    if (auto* e = As<QLineEdit>(this)) e->setMaxLength(max ? static_cast<int>(max) : 32767);
  });
}
// Inserting replaces what is selected, or adds at the caret if nothing is. The second argument is
// not used. Multi-line text has its line breaks turned into Qt's form first.
void CEdit::ReplaceSel(LPCTSTR text, BOOL) {
  OnOwner(this, [&] {
    if (auto* e = As<QLineEdit>(this)) e->insert(QString::fromUtf8(text));
    if (auto* e = As<QPlainTextEdit>(this))
      e->insertPlainText(QString::fromUtf8(text).replace("\r\n", "\n"));
  });
}

// Goes through STM_SETIMAGE, so it shares that case's bookkeeping and returns the bitmap that was
// shown before.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
  return OnOwner(this, [&]() -> HBITMAP {
    return reinterpret_cast<HBITMAP>(
        SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  });
}
HBITMAP CStatic::GetBitmap() const {
  return OnOwner(this, [&]() -> HBITMAP {
    auto* l = As<QLabel>(this);
    return l ? reinterpret_cast<HBITMAP>(l->property("mfc.bitmap").value<quintptr>()) : nullptr;
  });
}

int CComboBox::AddString(LPCTSTR text) {
  return OnOwner(this, [&]() -> int {
    auto* c = As<QComboBox>(this);
    if (!c) return CB_ERR;
    c->addItem(QString::fromUtf8(text));
    // Sorting may move the new entry, so its index is looked up afterwards: adding "a" to "b" and
    // "c" returns 0. If the same text is there twice, the first one's index is returned.
    if (GetStyle() & CBS_SORT) c->model()->sort(0);
    return c->findText(QString::fromUtf8(text), Qt::MatchExactly);
  });
}
int CComboBox::InsertString(int index, LPCTSTR text) {
  return OnOwner(this, [&]() -> int {
    auto* c = As<QComboBox>(this);
    if (!c) return CB_ERR;
    // A negative index appends.
    if (index < 0) index = c->count();
    c->insertItem(index, QString::fromUtf8(text));
    return index;
  });
}
int CComboBox::DeleteString(UINT index) {
  return OnOwner(this, [&]() -> int {
    auto* c = As<QComboBox>(this);
    if (!c || static_cast<int>(index) >= c->count()) return CB_ERR;
    c->removeItem(static_cast<int>(index));
    // The result is the number of entries left, not the index removed.
    return c->count();
  });
}
void CComboBox::ResetContent() {
  OnOwner(this, [&] {
    if (auto* c = As<QComboBox>(this)) c->clear();
  });
}
int CComboBox::GetCount() const {
  return OnOwner(this, [&]() -> int {
    auto* c = As<QComboBox>(this);
    return c ? c->count() : 0;
  });
}
void GetComboEditSel(const CComboBox& combo, int* start, int* end) {
  *start = *end = 0;
  OnOwner(&combo, [&] {
    auto* c = As<QComboBox>(&combo);
    // A box without a text field has no line edit, so both outputs stay 0.
    if (QLineEdit* e = c ? c->lineEdit() : nullptr) LineEditSel(e, start, end);
  });
}
// Selects in the box's text field; FALSE means that there is none. A negative start removes the
// selection and still counts as success.
BOOL SetComboEditSel(CComboBox& combo, int start, int end) {
  return OnOwner(&combo, [&]() -> BOOL {
    auto* c = As<QComboBox>(&combo);
    QLineEdit* e = c ? c->lineEdit() : nullptr;
    if (!e) return FALSE;
    const int length = static_cast<int>(e->text().size());
    if (start < 0) {
      e->deselect();
      return TRUE;
    }
    // Both ends are held within the text: for 5 characters, 2 and -1 select from 2 to 5, while 9
    // and 9 put an empty selection at 5.
    start = std::min(start, length);
    end = end < 0 ? length : std::min(end, length);
    e->setSelection(start, end - start);
    return TRUE;
  });
}
int CComboBox::GetCurSel() const {
  return OnOwner(this, [&]() -> int {
    auto* c = As<QComboBox>(this);
    return c ? c->currentIndex() : CB_ERR;
  });
}
int CComboBox::SetCurSel(int index) {
  return OnOwner(this, [&]() -> int {
    auto* c = As<QComboBox>(this);
    if (!c) return CB_ERR;
    // An index out of range, -1 among them, clears the selection and returns CB_ERR, so the error
    // value does not mean that nothing happened.
    if (index < 0 || index >= c->count()) {
      c->setCurrentIndex(-1);
      return CB_ERR;
    }
    c->setCurrentIndex(index);
    return index;
  });
}
int CComboBox::SetDroppedWidth(UINT width) {
  return OnOwner(this, [&]() -> int {
    auto* c = As<QComboBox>(this);
    if (!c) return CB_ERR;
    // The width is a lower bound for the list, which is why GetDroppedWidth returns the larger of
    // this and the box's own width.
    c->view()->setMinimumWidth(static_cast<int>(width));
    return static_cast<int>(width);
  });
}
int CComboBox::GetDroppedWidth() const {
  return OnOwner(this, [&]() -> int {
    auto* c = As<QComboBox>(this);
    return c ? std::max(c->width(), c->view()->minimumWidth()) : CB_ERR;
  });
}
void CComboBox::GetLBText(int index, CString& text) const {
  OnOwner(this, [&] {
    auto* c = As<QComboBox>(this);
    // The output is written in every case: a bad index or a missing widget leaves it empty.
    text = c && index >= 0 && index < c->count() ? QtToCString(c->itemText(index)) : CString();
  });
}
// Compares whole entries without regard to case, beginning after start and coming round to start
// itself last. A start of -1 searches from the first entry.
int CComboBox::FindStringExact(int start, LPCTSTR text) const {
  return OnOwner(this, [&]() -> int {
    auto* c = As<QComboBox>(this);
    if (!c) return CB_ERR;
    QString t = QString::fromUtf8(text);
    for (int k = 0; k < c->count(); ++k) {
      // With 4 entries and a start of 1 the order is 2, 3, 0, 1. An empty box never gets here, so
      // the division has no zero to meet.
      int i = (start + 1 + k) % c->count();
      if (c->itemText(i).compare(t, Qt::CaseInsensitive) == 0) return i;
    }
    return CB_ERR;
  });
}
int CComboBox::SelectString(int start, LPCTSTR text) {
  return OnOwner(this, [&]() -> int {
    // The first item that begins with the text, case-insensitive.
    auto* c = As<QComboBox>(this);
    if (!c) return CB_ERR;
    QString t = QString::fromUtf8(text);
    for (int k = 0; k < c->count(); ++k) {
      // Searches in the same circular order as FindStringExact, but the match is on the beginning,
      // so an empty text selects the first entry tried.
      int i = (start + 1 + k) % c->count();
      if (c->itemText(i).startsWith(t, Qt::CaseInsensitive)) {
        c->setCurrentIndex(i);
        return i;
      }
    }
    return CB_ERR;
  });
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
  return OnOwner(this, [&]() -> int {
    auto* c = As<QComboBox>(this);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    // Kept with the entry itself, so it moves along when entries are sorted, inserted or deleted.
    c->setItemData(index, QVariant::fromValue(static_cast<quintptr>(data)));
    return 0;
  });
}
DWORD_PTR CComboBox::GetItemData(int index) const {
  return OnOwner(this, [&]() -> DWORD_PTR {
    auto* c = As<QComboBox>(this);
    // Zero is returned for a bad index and for an entry without data, so a stored 0 cannot be told
    // from either.
    return c && index >= 0 && index < c->count() ? c->itemData(index).value<quintptr>() : 0;
  });
}

int CListBox::AddString(LPCTSTR text) {
  return OnOwner(this, [&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l) return LB_ERR;
    l->addItem(QString::fromUtf8(text));
    return l->count() - 1;
  });
}
int CListBox::InsertString(int index, LPCTSTR text) {
  return OnOwner(this, [&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l) return LB_ERR;
    if (index < 0) index = l->count();
    l->insertItem(index, QString::fromUtf8(text));
    return index;
  });
}
int CListBox::DeleteString(UINT index) {
  return OnOwner(this, [&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l || static_cast<int>(index) >= l->count()) return LB_ERR;
    // takeItem gives up the list's ownership of the entry, so it has to be deleted here.
    delete l->takeItem(static_cast<int>(index));
    return l->count();
  });
}
void CListBox::ResetContent() {
  OnOwner(this, [&] {
    if (auto* l = As<QListWidget>(this)) l->clear();
  });
}
int CListBox::GetCount() const {
  return OnOwner(this, [&]() -> int {
    auto* l = As<QListWidget>(this);
    return l ? l->count() : 0;
  });
}
int CListBox::GetCurSel() const {
  return OnOwner(this, [&]() -> int {
    auto* l = As<QListWidget>(this);
    return l ? l->currentRow() : LB_ERR;
  });
}
int CListBox::SetCurSel(int index) {
  return OnOwner(this, [&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l) return LB_ERR;
    // A row of -1 leaves no entry current.
    l->setCurrentRow(index);
    return index < l->count() ? index : LB_ERR;
  });
}
void CListBox::GetText(int index, CString& text) const {
  OnOwner(this, [&] {
    auto* l = As<QListWidget>(this);
    text = l && index >= 0 && index < l->count() ? QtToCString(l->item(index)->text()) : CString();
  });
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  OnOwner(this, [&] {
    if (auto* s = As<SpinWidget>(this)) {
      // As the platform's own control: the range changes, the buddy keeps its text.
      s->lo = lower;
      s->hi = upper;
    }
  });
}
void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
  OnOwner(this, [&] {
    auto* s = As<SpinWidget>(this);
    lower = s ? s->lo : 0;
    upper = s ? s->hi : 0;
  });
}
// Returns the position stored before the call, without reading the buddy's text. The new one is
// clamped and written to the buddy by Set.
int CSpinButtonCtrl::SetPos32(int pos) {
  return OnOwner(this, [&]() -> int {
    auto* s = As<SpinWidget>(this);
    if (!s) return 0;
    int old = s->pos;
    s->Set(pos);
    return old;
  });
}
int CSpinButtonCtrl::GetPos() const {
  return OnOwner(this, [&]() -> int {
    BOOL error = FALSE;
    int p = GetPos32(&error);
    // The low word holds the position and the high word the error flag: 5 with unreadable buddy
    // text gives 0x10005. Positions wider than 16 bits need GetPos32.
    return static_cast<int>(MAKELPARAM(p, error ? 1 : 0));
  });
}
int CSpinButtonCtrl::GetPos32(BOOL* error) const {
  return OnOwner(this, [&]() -> int {
    auto* s = As<SpinWidget>(this);
    return s ? s->Pos(error) : 0;
  });
}
// Returns the previous buddy. A null buddy unties the control, and the position is then no longer
// written to or read from another window.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  return OnOwner(this, [&]() -> CWnd* {
    auto* s = As<SpinWidget>(this);
    if (!s) return nullptr;
    CWnd* old = s->buddy ? s->buddy->wnd : nullptr;
    s->buddy = buddy ? buddy->m_hWnd : nullptr;
    if (s->buddy && (GetStyle() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
      // The arrows take the buddy's height at its edge; the buddy gives up the room.
      CRect b = s->buddy->rect, me = m_hWnd->rect;
      int w = me.Width();
      if (GetStyle() & UDS_ALIGNRIGHT) {
        // The room comes out of the buddy: one from 10 to 110 with arrows 16 wide ends at 94, and
        // the arrows take 94 to 110. Both rectangles are worked out from the copies taken above,
        // so the first move does not disturb the second.
        ApplyWindowRect(s->buddy, CRect(b.left, b.top, b.right - w, b.bottom), true);
        ApplyWindowRect(m_hWnd, CRect(b.right - w, b.top, b.right, b.bottom), true);
      } else {
        ApplyWindowRect(s->buddy, CRect(b.left + w, b.top, b.right, b.bottom), true);
        ApplyWindowRect(m_hWnd, CRect(b.left, b.top, b.left + w, b.bottom), true);
      }
    }
    // Shows the current position in the new buddy and brings it into the range if that has changed
    // since.
    s->Set(s->pos);
    return old;
  });
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
  return OnOwner(this, [&]() -> CWnd* {
    auto* s = As<SpinWidget>(this);
    return s && IsLiveWindow(s->buddy) ? s->buddy->wnd : nullptr;
  });
}
// Does what a click on an arrow does, with the parent's veto and the scroll messages included.
void CSpinButtonCtrl::Step(int delta) {
  OnOwner(this, [&] {
    if (auto* s = As<SpinWidget>(this)) s->Step(delta);
  });
}

void CSliderCtrl::SetRange(int minVal, int maxVal, BOOL) {
  OnOwner(this, [&] {
    if (auto* s = As<QSlider>(this)) s->setRange(minVal, maxVal);
  });
}
int CSliderCtrl::GetRangeMin() const {
  return OnOwner(this, [&]() -> int {
    auto* s = As<QSlider>(this);
    return s ? s->minimum() : 0;
  });
}
int CSliderCtrl::GetRangeMax() const {
  return OnOwner(this, [&]() -> int {
    auto* s = As<QSlider>(this);
    return s ? s->maximum() : 0;
  });
}
void CSliderCtrl::SetPos(int pos) {
  OnOwner(this, [&] {
    // Qt holds the value within the range. Neither of the signals connected in MakeWidget comes
    // from setValue, so the parent gets no scroll message.
    if (auto* s = As<QSlider>(this)) s->setValue(pos);
  });
}
int CSliderCtrl::GetPos() const {
  return OnOwner(this, [&]() -> int {
    auto* s = As<QSlider>(this);
    return s ? s->value() : 0;
  });
}
void CSliderCtrl::SetTicFreq(int freq) {
  OnOwner(this, [&] {
    if (auto* s = As<QSlider>(this)) s->setTickInterval(freq);
  });
}
int CSliderCtrl::SetPageSize(int size) {
  return OnOwner(this, [&]() -> int {
    auto* s = As<QSlider>(this);
    int old = s ? s->pageStep() : 0;
    if (s) s->setPageStep(size);
    return old;
  });
}
int CSliderCtrl::SetLineSize(int size) {
  return OnOwner(this, [&]() -> int {
    auto* s = As<QSlider>(this);
    int old = s ? s->singleStep() : 0;
    if (s) s->setSingleStep(size);
    return old;
  });
}

void CProgressCtrl::SetRange32(int lower, int upper) {
  OnOwner(this, [&] {
    if (auto* p = As<QProgressBar>(this)) p->setRange(lower, upper);
  });
}
int CProgressCtrl::SetPos(int pos) {
  return OnOwner(this, [&]() -> int {
    auto* p = As<QProgressBar>(this);
    if (!p) return 0;
    int old = p->value();
    // A Qt progress bar ignores a value outside its range, so it is clamped to move the bar to the
    // nearer end instead.
    p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
    return old;
  });
}
int CProgressCtrl::GetPos() const {
  return OnOwner(this, [&]() -> int {
    auto* p = As<QProgressBar>(this);
    return p ? p->value() : 0;
  });
}
int CProgressCtrl::SetStep(int step) {
  return OnOwner(this, [&]() -> int {
    // After the swap the parameter holds the previous step, which is the result.
    std::swap(step, step_);
    return step;
  });
}
// Moves the bar on by the step from SetStep and returns the position before the move, not the new
// one.
int CProgressCtrl::StepIt() {
  return OnOwner(this, [&]() -> int {
    auto* p = As<QProgressBar>(this);
    if (!p) return 0;
    int old = p->value();
    int next = old + step_;
    // Carries the excess over to the start: in 0 to 100, a step of 10 from 95 gives 105 and so 5.
    // Landing exactly on the maximum does not wrap.
    if (next > p->maximum())
      next = p->minimum() + (next - p->maximum());  // wraps as the control does
    p->setValue(next);
    return old;
  });
}

// The bar keeps the height of its tabs as they come and go.
static void FitBar(QTabBar* b) {
  if (b && b->parentWidget()) b->setGeometry(0, 0, b->parentWidget()->width(), b->sizeHint().height());
}

int CTabCtrl::InsertItem(int item, LPCTSTR text) {
  return OnOwner(this, [&]() -> int {
    auto* b = BarOf(this);
    if (!b) return -1;
    // Qt makes the first tab current as it goes in and would emit currentChanged; the bar stays
    // silent until this call ends.
    QSignalBlocker block(b);
    // Qt appends the tab if the index is out of range, so the index it returns is passed on and
    // not the one asked for.
    int index = b->insertTab(item, QString::fromUtf8(text));
    FitBar(b);
    return index;
  });
}
BOOL CTabCtrl::DeleteItem(int item) {
  return OnOwner(this, [&]() -> BOOL {
    auto* b = BarOf(this);
    if (!b || item < 0 || item >= b->count()) return FALSE;
    b->removeTab(item);
    FitBar(b);
    return TRUE;
  });
}
BOOL CTabCtrl::DeleteAllItems() {
  return OnOwner(this, [&]() -> BOOL {
    auto* b = BarOf(this);
    while (b && b->count()) b->removeTab(0);
    // Accepts a null bar, so the call succeeds even without a widget.
    FitBar(b);
    return TRUE;
  });
}
// Only the text is copied, and only if the mask asks for it and there is a buffer. Other fields of
// the item are left as they were.
BOOL CTabCtrl::GetItem(int item, TCITEM* tab) const {
  return OnOwner(this, [&]() -> BOOL {
    auto* b = BarOf(this);
    if (!b || !tab || item < 0 || item >= b->count()) return FALSE;
    if ((tab->mask & TCIF_TEXT) && tab->pszText && tab->cchTextMax > 0) {
      const QByteArray text = b->tabText(item).toUtf8();
      // One byte is kept for the ending zero: "Settings" with a cchTextMax of 5 gives "Sett". The
      // count is in UTF-8 bytes, not characters.
      const int n = std::min(static_cast<int>(text.size()), tab->cchTextMax - 1);
      std::memcpy(tab->pszText, text.constData(), static_cast<size_t>(n));
      tab->pszText[n] = '\0';
    }
    return TRUE;
  });
}
BOOL CTabCtrl::SetItem(int item, const TCITEM* tab) {
  return OnOwner(this, [&]() -> BOOL {
    auto* b = BarOf(this);
    if (!b || !tab || item < 0 || item >= b->count()) return FALSE;
    if ((tab->mask & TCIF_TEXT) && tab->pszText) {
      b->setTabText(item, QString::fromUtf8(tab->pszText));
      // A new text can change the height the bar asks for.
      FitBar(b);
    }
    return TRUE;
  });
}
int CTabCtrl::GetItemCount() const {
  return OnOwner(this, [&]() -> int {
    auto* b = BarOf(this);
    return b ? b->count() : 0;
  });
}
int CTabCtrl::GetCurSel() const {
  return OnOwner(this, [&]() -> int {
    auto* b = BarOf(this);
    return b ? b->currentIndex() : -1;
  });
}
// Returns the tab that was current before, or -1 for a bad index, which changes nothing. The
// parent gets no TCN_SELCHANGE, as that is tied to clicks.
int CTabCtrl::SetCurSel(int item) {
  return OnOwner(this, [&]() -> int {
    auto* b = BarOf(this);
    if (!b || item < 0 || item >= b->count()) return -1;
    int old = b->currentIndex();
    b->setCurrentIndex(item);
    return old;
  });
}
// Converts between the window's rectangle and the display area under the tabs, in place. With tabs
// 24 high, 0,0,200,100 becomes 2,24,198,98; with larger set, the same amounts are added back.
void CTabCtrl::AdjustRect(BOOL larger, RECT* rc) const {
  OnOwner(this, [&] {
    auto* b = BarOf(this);
    // The fallback height serves a control whose widget does not exist yet.
    int tabH = b ? b->sizeHint().height() : 20;
    if (larger) {
      rc->top -= tabH;
      rc->left -= 2;
      rc->right += 2;
      rc->bottom += 2;
    } else {
      rc->top += tabH;
      rc->left += 2;
      rc->right -= 2;
      rc->bottom -= 2;
    }
  });
}

// The tip window, the timer of its delay and the one that watches the
// pointer while the tip is shown.
struct CToolTipCtrl::Tip {
  QLabel label{nullptr, Qt::ToolTip | Qt::FramelessWindowHint};
  QTimer delay;
  QTimer watch;
};

namespace {
// The pointer rests on the tool and nothing covers it or holds the input: no
// menu is open and no modal window but the tool's own is up.
bool PointerOnTool(CWnd* tool) {
  QWidget* client = tool && tool->m_hWnd ? tool->m_hWnd->client : nullptr;
  if (!client || !client->isVisible() || QApplication::activePopupWidget()) return false;
  // A modal window other than the tool's own blocks its input, so a tip there would explain
  // something the user cannot reach.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != client->window()) return false;
  QWidget* under = QApplication::widgetAt(QCursor::pos());
  // A child widget inside the tool counts as the tool; a window lying over it does not.
  return under && (under == client || client->isAncestorOf(under));
}
}  // namespace

CToolTipCtrl::CToolTipCtrl() = default;
// Defined here and not in the class because deleting Tip needs its full definition. Its timers go
// with it, so their handlers cannot outlive the control they point to.
CToolTipCtrl::~CToolTipCtrl() = default;

// Makes no window; the tip's label is created by the first mouse message relayed.
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD) {
  parent_ = parent;
  return parent != nullptr;
}
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCTSTR text, const RECT*, UINT_PTR) {
  if (!wnd || !wnd->m_hWnd || !wnd->m_hWnd->client) return FALSE;
  // A relayed tool's tip is this control's own, not the window system's.
  wnd->m_hWnd->client->setToolTip(active_ && !relayed_ ? QString::fromUtf8(text) : QString());
  // The text is stored in any case, as GetToolText and ShowTip read it from this property and not
  // from Qt's tip.
  wnd->m_hWnd->client->setProperty("mfc.tip", QString::fromUtf8(text));
  return TRUE;
}
void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id) {
  AddTool(wnd, text, nullptr, id);
}
void CToolTipCtrl::Activate(BOOL active) {
  active_ = active;
  if (!active) HideTip();
}
int CToolTipCtrl::SetMaxTipWidth(int width) {
  const int old = maxWidth_;
  maxWidth_ = width;
  return old;
}
// Times are in milliseconds. Durations other than the initial and the reshow delay are ignored,
// and GetDelayTime returns 0 for them.
void CToolTipCtrl::SetDelayTime(DWORD duration, int ms) {
  if (duration == TTDT_INITIAL) initial_ = ms;
  if (duration == TTDT_RESHOW) reshow_ = ms;
}
int CToolTipCtrl::GetDelayTime(DWORD duration) const {
  return duration == TTDT_INITIAL ? initial_ : duration == TTDT_RESHOW ? reshow_ : 0;
}
// Drives the tip from the tool's mouse messages, which the tool's owner has to pass in. A move
// starts the delay, its end calls ShowTip, and a button or the watch timer hides the tip again.
void CToolTipCtrl::RelayEvent(MSG* msg) {
  if (!msg || msg->message < WM_MOUSEFIRST || msg->message > WM_MOUSELAST) return;
  CWnd* wnd = CWnd::FromHandle(msg->hwnd);
  if (!wnd || !wnd->m_hWnd || !wnd->m_hWnd->client) return;
  // From the first relayed message on, AddTool gives tools no Qt tip. The tool's existing one is
  // cleared here, since otherwise two tips could appear.
  if (!relayed_ || tool_ != wnd) {
    relayed_ = true;
    tool_ = wnd;
    wnd->m_hWnd->client->setToolTip(QString());
  }
  if (!tip_) {
    tip_ = std::make_unique<Tip>();
    // Each wait is to end in one ShowTip; a repeating timer would go on calling it.
    tip_->delay.setSingleShot(true);
    QObject::connect(&tip_->delay, &QTimer::timeout, [this] { ShowTip(); });
    // A shown tip goes once the pointer left the tool or a menu or another
    // window took it, as the window system's tips do.
    tip_->watch.setInterval(100);
    QObject::connect(&tip_->watch, &QTimer::timeout, [this] {
      if (!PointerOnTool(tool_)) HideTip();
    });
  }
  // A button pressed or released on the tool ends its tip until the pointer moves again.
  if (msg->message >= WM_LBUTTONDOWN && msg->message <= WM_MBUTTONDBLCLK) {
    HideTip();
    return;
  }
  // Wheel messages pass the range test at the top but neither start nor end a tip.
  if (msg->message != WM_MOUSEMOVE) return;
  // Starting a running timer begins the wait anew, so the tip comes only once the pointer has
  // rested that long. While a tip is shown, the reshow delay is used and the tip then follows to
  // the new place.
  tip_->delay.start(tip_->label.isVisible() ? reshow_ : initial_);
}
// Ends a waiting tip as well as a shown one, and may be called when neither exists.
void CToolTipCtrl::HideTip() {
  if (!tip_) return;
  tip_->delay.stop();
  tip_->watch.stop();
  tip_->label.hide();
}
void CToolTipCtrl::Update() {
  // Showing it again reads the stored text anew, so a changed text appears in a tip that is
  // already up.
  if (tip_ && tip_->label.isVisible()) ShowTip();
}
void CToolTipCtrl::ShowTip() {
  const QString text = tool_ ? QString::fromUtf8(GetToolText(tool_).GetString()) : QString();
  // Conditions are tested again here because the pointer, the text or the active state may have
  // changed during the delay.
  if (!active_ || text.isEmpty() || !PointerOnTool(tool_)) {
    HideTip();
    return;
  }
  QLabel& l = tip_->label;
  QPalette pal = l.palette();
  pal.setColor(QPalette::Window, QColor(GetRValue(back_), GetGValue(back_), GetBValue(back_)));
  pal.setColor(QPalette::WindowText, QColor(GetRValue(text_), GetGValue(text_), GetBValue(text_)));
  l.setPalette(pal);
  // Without it Qt would not be told to fill the label with the background colour set above.
  l.setAutoFillBackground(true);
  l.setFrameStyle(int(QFrame::Box) | QFrame::Plain);
  l.setMargin(2);
  // Each line of the text is a line of the tip.
  l.setText(text.endsWith('\n') ? text.chopped(1) : text);
  // The size depends on the text, margin and frame, so it is taken after all three are set.
  l.adjustSize();
  // The offset keeps the tip from lying under the pointer; there PointerOnTool would find the
  // label instead of the tool, and the watch would hide the tip.
  l.move(QCursor::pos() + QPoint(12, 16));
  l.show();
  l.raise();
  // Runs until HideTip stops it; starting it again for a tip that is already shown only restarts
  // its interval.
  tip_->watch.start();
}
BOOL CToolTipCtrl::IsTipShown() const { return tip_ && tip_->label.isVisible(); }
CString CToolTipCtrl::GetToolText(CWnd* wnd) const {
  if (!wnd || !wnd->m_hWnd || !wnd->m_hWnd->client) return {};
  return QtToCString(wnd->m_hWnd->client->property("mfc.tip").toString());
}

}  // namespace mfc
