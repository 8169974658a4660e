// The editable list control: cell clicks and their messages, radio groups,
// in-place editing with valid characters, drop-down choices, sorting with the
// cell records following their rows, row deletion and the cell drawing.
#include <gtest/gtest.h>
#include <mfckit/controls/ListCtrlEx.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ListCtrlEx;

namespace {

enum : UINT { kListDlg = 7200, IDC_LIST = 7201 };

const char kTemplate[] = R"(
7200 DIALOGEX 0, 0, 320, 200
STYLE WS_POPUP | DS_SETFONT
FONT 8, "MS Shell Dlg"
BEGIN
    CONTROL "", 7201, "SysListView32", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, 5, 5, 300, 180
END
)";

struct Message {
  UINT id;
  int row, column, state;
  bool operator==(const Message&) const = default;
};

struct ListDialog : CDialog {
  ListDialog() : CDialog(kListDlg) {}
  CListCtrlEx m_list;
  std::vector<Message> got;
  std::vector<CString> endTexts;
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_LIST, m_list); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_LISTCTRLEX_LBUTTONDOWN:
      case WM_LISTCTRLEX_LBUTTONDBLCLK:
      case WM_LISTCTRLEX_RBUTTONDOWN:
      case WM_LISTCTRLEX_BEGINEDIT: {
        auto* hit = reinterpret_cast<CellHit*>(lParam);
        got.push_back({message, hit->row, hit->column, 0});
        return 0;
      }
      case WM_LISTCTRLEX_CHECKCHANGED:
      case WM_LISTCTRLEX_CHECKCLICKED: {
        auto* s = reinterpret_cast<CellState*>(lParam);
        got.push_back({message, s->row, s->column, s->state});
        return 0;
      }
      case WM_LISTCTRLEX_ENDEDIT: {
        auto* di = reinterpret_cast<NMLVDISPINFO*>(lParam);
        EXPECT_EQ(wParam, static_cast<WPARAM>(IDC_LIST));
        got.push_back({message, di->item.iItem, di->item.iSubItem, 0});
        endTexts.push_back(di->item.pszText ? di->item.pszText : "(none)");
        return 0;
      }
      case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMITEMACTIVATE*>(lParam);
        if (nm->hdr.code == NM_DBLCLK || nm->hdr.code == NM_CLICK)
          got.push_back({nm->hdr.code, nm->iItem, nm->iSubItem, 0});
        return CDialog::WindowProc(message, wParam, lParam);
      }
      default:
        return CDialog::WindowProc(message, wParam, lParam);
    }
  }
};

// Columns: 0 text, 1 check box, 2 radio, 3 radio, 4 drop-down, 5 edit, 6 progress.
class ListCtrlExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    SetScreenDpi(96);
    LoadDialogTemplates(kTemplate);
    ASSERT_TRUE(dlg.Create(kListDlg));
    dlg.ShowWindow(SW_SHOW);
    CListCtrlEx& l = dlg.m_list;
    const int kinds[] = {kText, kCheckBox, kRadio, kRadio, kDropDown, kEdit, kProgress};
    for (int c = 0; c < 7; ++c)
      l.InsertColumnEx(c, ("C" + std::to_string(c)).c_str(), 60, kinds[c]);
    for (int r = 0; r < 4; ++r) {
      l.InsertItem(r, ("row " + std::to_string(r)).c_str());
      for (int c = 1; c < 7; ++c)
        l.SetItemText(r, c, ("t" + std::to_string(r) + std::to_string(c)).c_str());
    }
    PumpMessages();
  }
  void TearDown() override {
    if (CInPlaceEdit* e = CInPlaceEdit::GetInstance(); e->m_hWnd) e->DestroyWindow();
    if (CInPlaceCombo* c = CInPlaceCombo::GetInstance(); c->m_hWnd) c->DestroyWindow();
  }
  CPoint CellPoint(int row, int column, int dx = -1) {
    CRect rc;
    EXPECT_TRUE(dlg.m_list.GetCellRect(row, column, rc));
    return dx < 0 ? rc.CenterPoint() : CPoint(rc.left + dx, rc.CenterPoint().y);
  }
  // A press at the box of a check or radio cell (7 pixels in, then the cell's height).
  void Click(int row, int column, UINT flags = MK_LBUTTON, int dx = 10) {
    CPoint p = CellPoint(row, column, dx);
    dlg.m_list.SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(p.x, p.y));
    dlg.m_list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  bool Checked(int row, int column) {
    return dlg.m_list.GetCell(row, column).dwFlags & kCellChecked;
  }
  void Key(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
  }
  QLineEdit* EditWidget() {
    CInPlaceEdit* e = CInPlaceEdit::GetInstance();
    return e->m_hWnd ? qobject_cast<QLineEdit*>(e->GetClientWidget()) : nullptr;
  }
  ListDialog dlg;
};

TEST_F(ListCtrlExTest, CheckBoxClicksToggleAndReport) {
  Click(1, 1);
  EXPECT_TRUE(Checked(1, 1));
  EXPECT_EQ(dlg.got, (std::vector<Message>{{WM_LISTCTRLEX_CHECKCHANGED, 1, 1, TRUE},
                                           {WM_LISTCTRLEX_CHECKCLICKED, 1, 1, 2},
                                           {WM_LISTCTRLEX_LBUTTONDOWN, 1, 1, 0}}));
  dlg.got.clear();
  Click(1, 1);
  EXPECT_FALSE(Checked(1, 1));
  EXPECT_EQ(dlg.got[1], (Message{WM_LISTCTRLEX_CHECKCLICKED, 1, 1, 0}));
  // Right of the box the click only selects.
  dlg.got.clear();
  Click(1, 1, MK_LBUTTON, 45);
  EXPECT_FALSE(Checked(1, 1));
  EXPECT_EQ(dlg.got, (std::vector<Message>{{WM_LISTCTRLEX_LBUTTONDOWN, 1, 1, 0}}));
  // A disabled cell does not toggle; the parent still hears of the press.
  dlg.got.clear();
  dlg.m_list.GetCell(2, 1).dwFlags &= ~kCellEnabled;
  Click(2, 1);
  EXPECT_FALSE(Checked(2, 1));
  EXPECT_EQ(dlg.got, (std::vector<Message>{{WM_LISTCTRLEX_LBUTTONDOWN, 2, 1, 0}}));
}

TEST_F(ListCtrlExTest, RadioCellsOfAGroupExcludeEachOtherAcrossColumns) {
  CListCtrlEx& l = dlg.m_list;
  for (int r = 0; r < 4; ++r) l.GetCell(r, 3).nGroup = 2;  // column 3 joins column 2's group
  l.SetCheck(0, 2, TRUE);
  l.SetCheck(3, 3, TRUE);
  EXPECT_FALSE(Checked(0, 2));
  EXPECT_TRUE(Checked(3, 3));
  dlg.got.clear();
  Click(1, 2);
  EXPECT_TRUE(Checked(1, 2));
  EXPECT_FALSE(Checked(3, 3));
  EXPECT_EQ(dlg.got[0], (Message{WM_LISTCTRLEX_CHECKCHANGED, 1, 2, 1}));
  EXPECT_EQ(dlg.got[1], (Message{WM_LISTCTRLEX_CHECKCLICKED, 1, 2, 2}));
  // A checked radio button stays checked when clicked again.
  Click(1, 2);
  EXPECT_TRUE(Checked(1, 2));
  // SetCheck on a text column does nothing and sends nothing.
  dlg.got.clear();
  l.SetCheck(0, 0, TRUE);
  EXPECT_FALSE(Checked(0, 0));
  EXPECT_TRUE(dlg.got.empty());
}

TEST_F(ListCtrlExTest, EditCellWithValidCharactersAndEscape) {
  CListCtrlEx& l = dlg.m_list;
  l.GetCell(1, 5).strValidChars = "0123456789";
  // Shift-click selects only: no editor, no message.
  Click(1, 5, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(EditWidget(), nullptr);
  EXPECT_TRUE(dlg.got.empty());

  Click(1, 5);
  QLineEdit* edit = EditWidget();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(dlg.got.front(), (Message{WM_LISTCTRLEX_BEGINEDIT, 1, 5, 0}));
  EXPECT_EQ(dlg.got.back(), (Message{WM_LISTCTRLEX_LBUTTONDOWN, 1, 5, 0}));
  EXPECT_EQ(edit->text(), "t15");
  edit->clear();
  Key(edit, Qt::Key_4, "4");
  Key(edit, Qt::Key_A, "a");  // refused with a beep
  Key(edit, Qt::Key_2, "2");
  EXPECT_EQ(edit->text(), "42");
  QApplication::clipboard()->setText("7x");
  CInPlaceEdit::GetInstance()->SendMessage(WM_PASTE);
  EXPECT_EQ(edit->text(), "42");
  QApplication::clipboard()->setText("78");
  CInPlaceEdit::GetInstance()->SendMessage(WM_PASTE);
  EXPECT_EQ(edit->text(), "4278");
  // Enter ends the edit: the cell takes the text and the parent hears of it.
  dlg.got.clear();
  Key(edit, Qt::Key_Return);
  PumpMessages();
  EXPECT_EQ(l.GetItemText(1, 5), "4278");
  EXPECT_EQ(dlg.got, (std::vector<Message>{{WM_LISTCTRLEX_ENDEDIT, 1, 5, 0}}));
  EXPECT_EQ(CInPlaceEdit::GetInstance()->m_hWnd, nullptr);  // closed

  // Escape restores the text the cell had; the parent is told all the same.
  Click(2, 5);
  edit = EditWidget();
  ASSERT_NE(edit, nullptr);
  edit->setText("changed");
  dlg.got.clear();
  Key(edit, Qt::Key_Escape);
  PumpMessages();
  EXPECT_EQ(l.GetItemText(2, 5), "t25");
  ASSERT_EQ(dlg.endTexts.size(), 2u);
  EXPECT_EQ(dlg.endTexts.back(), "t25");
}

TEST_F(ListCtrlExTest, DropDownCellChoosesAnEntry) {
  CListCtrlEx& l = dlg.m_list;
  // Without choices the parent hears of the edit, but no editor opens.
  Click(0, 4);
  EXPECT_EQ(dlg.got.front(), (Message{WM_LISTCTRLEX_BEGINEDIT, 0, 4, 0}));
  EXPECT_EQ(CInPlaceCombo::GetInstance()->m_hWnd, nullptr);

  l.GetCell(1, 4).choices = {"Low", "Medium", "High"};
  l.SetItemText(1, 4, "Medium");
  Click(1, 4);
  CInPlaceCombo* combo = CInPlaceCombo::GetInstance();
  ASSERT_NE(combo->m_hWnd, nullptr);
  EXPECT_EQ(combo->GetCount(), 3);
  EXPECT_EQ(combo->GetCurSel(), 1);
  auto* box = qobject_cast<QComboBox*>(combo->GetClientWidget());
  ASSERT_NE(box, nullptr);
  box->showPopup();
  combo->SetCurSel(2);
  box->hidePopup();  // the list closes: the choice is stored at once
  PumpMessages();
  EXPECT_EQ(l.GetItemText(1, 4), "High");
  ASSERT_FALSE(dlg.endTexts.empty());
  EXPECT_EQ(dlg.endTexts.back(), "High");
}

// Clicks as the window system delivers them, on the list's rows below its header.
TEST_F(ListCtrlExTest, MouseClicksSelectOpenAndEditTheRowUnderThePointer) {
  CListCtrlEx& l = dlg.m_list;
  QWidget* viewport = qobject_cast<QAbstractScrollArea*>(l.GetClientWidget())->viewport();
  auto at = [&](int row, int column) {
    const CPoint p = CellPoint(row, column);
    return viewport->mapFrom(l.GetClientWidget(), QPoint(p.x, p.y));
  };
  auto selected = [&] {
    std::vector<int> rows;
    for (int r = 0; r < l.GetItemCount(); ++r)
      if (l.GetItemState(r, LVIS_SELECTED) & LVIS_SELECTED) rows.push_back(r);
    return rows;
  };
  for (int row : {2, 1, 3}) {
    dlg.got.clear();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at(row, 0));
    PumpMessages();
    EXPECT_EQ(selected(), std::vector<int>{row});
    EXPECT_EQ(dlg.got, (std::vector<Message>{{WM_LISTCTRLEX_LBUTTONDOWN, row, 0, 0}, {NM_CLICK, row, 0, 0}}));
  }
  // The selected row: white text on the platform's highlight, RGB(51, 153, 255),
  // with no frame of the toolkit's own over it.
  const QImage shot = l.GetClientWidget()->grab().toImage();
  CRect text;
  ASSERT_TRUE(l.GetCellRect(3, 0, text));
  int white = 0, other = 0;
  for (int y = text.top + 1; y < text.bottom - 1; ++y)
    for (int x = text.left + 1; x < text.right - 1; ++x) {
      const QColor c = shot.pixelColor(x, y);
      white += c == QColor(255, 255, 255);
      // Only the text's smoothed edges lie between the two.
      other += c != QColor(255, 255, 255) && c != QColor(51, 153, 255) && c.blue() < 250;
    }
  EXPECT_GT(white, 5) << "no white text";
  EXPECT_EQ(other, 0);
  EXPECT_EQ(shot.pixelColor(text.left + 1, text.top + 1), QColor(51, 153, 255));
  EXPECT_EQ(shot.pixelColor(text.right - 2, text.bottom - 2), QColor(51, 153, 255));
  if (const char* bin = std::getenv("VORN_BINARY_DIR")) {
    const std::string dir = std::string(bin) + "/screenshots/mfckit";
    std::system(("mkdir -p " + dir).c_str());
    EXPECT_TRUE(shot.save(QString::fromStdString(dir + "/list_ctrl_ex_clicked_row.png")));
  }
  dlg.got.clear();
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, at(1, 0));
  PumpMessages();
  const Message dbl[] = {{WM_LISTCTRLEX_LBUTTONDBLCLK, 1, 0, 0}, {NM_DBLCLK, 1, 0, 0}};
  for (const Message& m : dbl) EXPECT_NE(std::find(dlg.got.begin(), dlg.got.end(), m), dlg.got.end()) << m.id;
  // A drop-down cell opens its editor on its own row; a click on it drops its list down.
  l.GetCell(2, 4).choices = {"9600", "115200"};
  l.SetItemText(2, 4, "9600");
  QTest::mouseClick(viewport, Qt::LeftButton, {}, at(2, 4));
  PumpMessages();
  CInPlaceCombo* combo = CInPlaceCombo::GetInstance();
  ASSERT_NE(combo->m_hWnd, nullptr);
  CRect cell, editor;
  l.GetCellRect(2, 4, cell);
  combo->GetWindowRect(&editor);
  l.ScreenToClient(&editor);
  EXPECT_EQ(editor.top, cell.top);
  auto* box = qobject_cast<QComboBox*>(combo->GetClientWidget());
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
  PumpMessages();
  ASSERT_NE(combo->m_hWnd, nullptr);
  ASSERT_TRUE(box->view()->isVisible());
  // A click on an entry chooses it: the cell holds it once the list has closed.
  // (The list ignores releases for a double-click time after it opened.)
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QAbstractItemView* entries = box->view();
  const QPoint entry(entries->viewport()->width() / 2, entries->visualRect(entries->model()->index(1, 0)).center().y());
  // The pointer moves onto the entry (a move event, as the window system sends it).
  QMouseEvent move(QEvent::MouseMove, entry, entries->viewport()->mapToGlobal(entry), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(entries->viewport(), &move);
  QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entry);
  PumpMessages();
  EXPECT_FALSE(entries->isVisible());
  EXPECT_EQ(l.GetItemText(2, 4), "115200");
  ASSERT_FALSE(dlg.endTexts.empty());
  EXPECT_EQ(dlg.endTexts.back(), "115200");
}

TEST(CellTexts, NumbersAndComparison) {
  struct Case {
    const char* text;
    bool number;
  };
  const Case numbers[] = {{"", true},     {"10", true},     {"-3", true},
                          {"1.5", true},  {"1.2.3", false}, {"3-", false},
                          {"--3", false}, {"12a", false},   {" 1", false}};
  for (const Case& c : numbers) EXPECT_EQ(IsNumberText(c.text), c.number) << c.text;
  struct Compare {
    int type;
    const char *a, *b;
    int sign;
  };
  const Compare compares[] = {
      {kSortNumber, "10", "9", 1},  {kSortNumber, "-3", "9", -1}, {kSortNumber, "1.5", "1.2", 0},
      {kSortNumber, "10", "x", -1},  // not both numbers: as text, '1' < 'x'
      {kSortText, "10", "9", -1},   {kSortText, "B", "a", -1},    {kSortNone, "a", "b", 0},
  };
  for (const Compare& c : compares)
    EXPECT_EQ(CompareCellTexts(c.type, c.a, c.b), c.sign) << c.a << " " << c.b;
}

TEST_F(ListCtrlExTest, HeaderClickSortsAndCellStateFollowsItsRow) {
  CListCtrlEx& l = dlg.m_list;
  l.m_dwExFlags |= kExSortOnHeaderClick;
  l.m_sortSettings[5].type = kSortNumber;
  l.DeleteAllItems();
  l.m_cells.clear();
  const char* values[] = {"10", "9", "-3"};
  for (int r = 0; r < 3; ++r) {
    l.InsertItem(r, values[r]);
    l.SetItemText(r, 5, values[r]);
    l.SetItemData(r, static_cast<DWORD_PTR>(100 + r));
  }
  l.SetCheck(1, 1, TRUE);  // the row of "9"
  auto order = [&](int column) {
    std::vector<CString> v;
    for (int r = 0; r < 3; ++r) v.push_back(l.GetItemText(r, column));
    return v;
  };
  auto clickHeader = [&](int column) {
    NMLISTVIEW nm;
    nm.hdr.hwndFrom = l.m_hWnd;
    nm.hdr.idFrom = IDC_LIST;
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iSubItem = column;
    dlg.SendMessage(WM_NOTIFY, IDC_LIST, reinterpret_cast<LPARAM>(&nm));
  };
  clickHeader(5);
  EXPECT_EQ(order(5), (std::vector<CString>{"-3", "9", "10"}));
  EXPECT_TRUE(Checked(1, 1));
  EXPECT_EQ(l.GetItemData(1), 101u);  // the item data is the row's own again
  clickHeader(5);
  EXPECT_EQ(order(5), (std::vector<CString>{"10", "9", "-3"}));
  EXPECT_TRUE(Checked(1, 1));
  // A column without settings sorts descending as text on its first click.
  l.m_sortSettings.erase(0);
  clickHeader(0);
  EXPECT_EQ(order(0), (std::vector<CString>{"9", "10", "-3"}));
  EXPECT_TRUE(Checked(0, 1));
  EXPECT_FALSE(Checked(1, 1));
  // Without the flag a header click leaves the rows alone.
  l.m_dwExFlags = 0;
  clickHeader(5);
  EXPECT_EQ(order(0), (std::vector<CString>{"9", "10", "-3"}));
}

// An end-of-edit without text (an edit given up) keeps the cell and is still
// reported; the parent's measure request reflected to the list takes its row height.
TEST_F(ListCtrlExTest, EditWithoutTextKeepsTheCellAndTheRowHeightIsMeasured) {
  CListCtrlEx& l = dlg.m_list;
  NMLVDISPINFO di{};
  di.hdr.hwndFrom = l.m_hWnd;
  di.hdr.idFrom = IDC_LIST;
  di.hdr.code = LVN_ENDLABELEDIT;
  di.item.iItem = 2;
  di.item.iSubItem = 5;
  di.item.pszText = nullptr;
  dlg.SendMessage(WM_NOTIFY, IDC_LIST, reinterpret_cast<LPARAM>(&di));
  EXPECT_EQ(l.GetItemText(2, 5), "t25");
  EXPECT_EQ(dlg.got, (std::vector<Message>{{WM_LISTCTRLEX_ENDEDIT, 2, 5, 0}}));
  char typed[] = "new";
  di.item.pszText = typed;
  dlg.SendMessage(WM_NOTIFY, IDC_LIST, reinterpret_cast<LPARAM>(&di));
  EXPECT_EQ(l.GetItemText(2, 5), "new");

  for (int height : {0, 24}) {
    l.m_nRowHeight = height;
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_LISTVIEW;
    mis.CtlID = IDC_LIST;
    mis.itemHeight = 17;
    LRESULT r = 0;
    EXPECT_TRUE(l.OnChildNotify(WM_MEASUREITEM, IDC_LIST, reinterpret_cast<LPARAM>(&mis), &r));
    EXPECT_EQ(mis.itemHeight, height > 0 ? 24u : 17u) << height;
  }
}

TEST_F(ListCtrlExTest, DeletingARowMovesTheRecordsBelowUp) {
  CListCtrlEx& l = dlg.m_list;
  l.SetCheck(1, 1, TRUE);
  l.SetCheck(3, 1, TRUE);
  l.GetCell(2, 5).strValidChars = "01";
  ASSERT_TRUE(l.DeleteRow(1));
  EXPECT_EQ(l.GetItemCount(), 3);
  EXPECT_FALSE(Checked(0, 1));
  EXPECT_FALSE(Checked(1, 1));
  EXPECT_EQ(l.GetCell(1, 5).strValidChars, "01");
  EXPECT_TRUE(Checked(2, 1));
  EXPECT_EQ(l.m_cells.count({3, 1}), 0u);
  EXPECT_FALSE(l.DeleteRow(7));
}

TEST_F(ListCtrlExTest, EscapeInTheDropDownRestoresTheCellText) {
  CListCtrlEx& l = dlg.m_list;
  l.GetCell(2, 4).choices = {"Low", "High"};
  l.SetItemText(2, 4, "Low");
  Click(2, 4);
  CInPlaceCombo* combo = CInPlaceCombo::GetInstance();
  ASSERT_NE(combo->m_hWnd, nullptr);
  combo->SetCurSel(1);
  Key(combo->GetClientWidget(), Qt::Key_Escape);
  PumpMessages();
  EXPECT_EQ(l.GetItemText(2, 4), "Low");
}

TEST_F(ListCtrlExTest, SortHeaderDrawsTheArrowOnlyForItsColumn) {
  CListCtrlExSortHead& head = dlg.m_list.m_header;
  ASSERT_NE(head.m_hWnd, nullptr);
  QImage surface(120, 24, QImage::Format_RGB32);
  auto draw = [&](int column) {
    surface.fill(Qt::white);
    CBitmap bmp;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, 120, 24);
    CBitmap* old = dc.SelectObject(&bmp);
    DRAWITEMSTRUCT dis;
    dis.itemID = static_cast<UINT>(column);
    dis.hDC = &dc;
    dis.rcItem = CRect(0, 0, 120, 24);
    head.DrawItem(&dis);
    QImage out = *bmp.Image();
    dc.SelectObject(old);
    return out;
  };
  // Without a sort column: the face colour and the text only.
  auto countShadow = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 80; x < img.width(); ++x) n += img.pixelColor(x, y) == QColor(160, 160, 160);
    return n;
  };
  EXPECT_EQ(countShadow(draw(1)), 0);
  head.m_nSortColumn = 1;
  head.m_bSortAscending = TRUE;
  EXPECT_GT(countShadow(draw(1)), 0);
  EXPECT_EQ(countShadow(draw(2)), 0);
}

TEST_F(ListCtrlExTest, CellsDrawTheirKinds) {
  CListCtrlEx& l = dlg.m_list;
  l.m_dwExFlags |= kExShowPercent;
  CellInfo& progress = l.GetCell(0, 6);
  progress.nPos = 150;
  progress.nMax = 100;
  l.SetCheck(0, 1, TRUE);
  l.GetCell(2, 1).dwFlags &= ~kCellEnabled;
  QWidget* viewport = l.GetClientWidget();
  QImage shot = viewport->grab().toImage();
  // In the grab the cells lie below the header, at their client rectangles.
  CRect bar;
  ASSERT_TRUE(l.GetCellRect(0, 6, bar));
  EXPECT_EQ(shot.pixelColor(bar.right - 3, bar.top + 3), QColor(143, 143, 143));  // a full bar
  CRect box;
  ASSERT_TRUE(l.GetCellRect(2, 1, box));
  // The disabled box's frame is grey: its left edge lies 7 pixels in.
  EXPECT_EQ(shot.pixelColor(box.left + 7, box.CenterPoint().y), QColor(192, 192, 192));
  CRect drop;
  ASSERT_TRUE(l.GetCellRect(1, 4, drop));
  // The drop-down button runs from white at its top-left corner outwards.
  const QColor inner = shot.pixelColor(drop.right - drop.Height(), drop.top + 2);
  EXPECT_GT(inner.red(), 220);
  EXPECT_EQ(shot.pixelColor(drop.right - 3, drop.bottom - 1), QColor(177, 203, 250));
  if (const char* bin = std::getenv("VORN_BINARY_DIR")) {
    const std::string dir = std::string(bin) + "/screenshots/mfckit";
    std::system(("mkdir -p " + dir).c_str());
    EXPECT_TRUE(shot.save(QString::fromStdString(dir + "/list_ctrl_ex.png")));
  }
}

}  // namespace
