// The list view: owner-data lists of a million rows, sorting, custom draw and
// hit tests.
#include <mfc/mfc.h>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <numeric>

using namespace mfc;

namespace {

// Drives two list controls in one dialog, both through the list API and through events sent to the
// Qt widgets underneath. The first list stores no rows: it asks the dialog for cell text by
// LVN_GETDISPINFO, and the answer comes from `values`, so a test has to fill that vector before it
// sets the row count. The second list holds its own rows and lets the dialog choose colours
// through custom draw. The fixture builds dialog and columns anew for each test, which then checks
// counters, item states and grabbed pixels.
enum : UINT { kListDlg = 830, IDC_DATA = 3001, IDC_PLAIN = 3002 };

// The numbers are literals because this text is loaded without a symbol table; 830, 3001 and 3002
// must match the enum above. The owner-data list must not get LVS_SINGLESEL, since one test
// selects all of its rows.
const char kTemplate[] = R"(
830 DIALOGEX 0, 0, 300, 200
STYLE WS_POPUP | DS_SETFONT
FONT 8, "MS Shell Dlg"
BEGIN
    CONTROL "", 3001, "SysListView32", LVS_REPORT | LVS_OWNERDATA | WS_BORDER, 5, 5, 140, 180
    CONTROL "", 3002, "SysListView32", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 150, 5, 140, 180
END
)";

struct ListDialog : CDialog {
  ListDialog() : CDialog(kListDlg) {}
  CListCtrl m_data, m_plain;
  std::vector<int> values;
  int asked = 0;
  // Highest row requested since the dialog was made. Resetting `asked` leaves it alone, so it can
  // only grow during a test.
  int maxAsked = -1;
  bool descending = false;
  int redRow = -1;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_DATA, m_data);
    DDX_Control(dx, IDC_PLAIN, m_plain);
  }
  // Answers for one cell per call by writing into the buffer the list supplies. snprintf cuts the
  // text to cchTextMax and keeps it terminated.
  afx_msg void OnGetDispInfo(NMHDR* nm, LRESULT*) {
    auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
    ++asked;
    maxAsked = std::max(maxAsked, di->item.iItem);
    if (di->item.mask & LVIF_TEXT) {
      // The row indexes `values` without a check, so the vector must hold at least as many entries
      // as the list's item count.
      int v = values[static_cast<size_t>(di->item.iItem)];
      if (di->item.iSubItem == 0) std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%d", v);
      else std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "row %d", di->item.iItem);
    }
  }
  // The program sorts its own data and redraws.
  afx_msg void OnColumnClick(NMHDR*, LRESULT*) {
    // Flips before sorting, so the first click gives descending order: 0..999999 becomes
    // 999999..0.
    descending = !descending;
    if (descending) std::sort(values.begin(), values.end(), std::greater<>());
    else std::sort(values.begin(), values.end());
    // The item count is unchanged, so nothing else tells the list that its cells now read
    // differently.
    m_data.RedrawItems(0, m_data.GetItemCount() - 1);
  }
  // The answer to the first stage matters: without CDRF_NOTIFYITEMDRAW the list sends no per-row
  // stages and neither colour rule below would run. The red row is tested first, so it stays red
  // even when selected.
  afx_msg void OnCustomDraw(NMHDR* nm, LRESULT* result) {
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) *result = CDRF_NOTIFYITEMDRAW;
    else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && static_cast<int>(cd->nmcd.dwItemSpec) == redRow) cd->clrTextBk = RGB(255, 0, 0);
    else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && (cd->nmcd.uItemState & CDIS_SELECTED)) {
      // The selected row in the program's own colours.
      cd->nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED);
      // A row still flagged as selected is drawn in the system highlight colours, so the flag has
      // to be cleared for these two to show.
      cd->clrText = RGB(255, 255, 255);
      cd->clrTextBk = RGB(51, 153, 255);
    }
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ListDialog, CDialog)
  ON_NOTIFY(LVN_GETDISPINFO, IDC_DATA, OnGetDispInfo)
  ON_NOTIFY(LVN_COLUMNCLICK, IDC_DATA, OnColumnClick)
  ON_NOTIFY(NM_CUSTOMDRAW, IDC_PLAIN, OnCustomDraw)
END_MESSAGE_MAP()

int CALLBACK_ByDataDescending(LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : a < b ? 1 : 0; }

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    SetScreenDpi(96);
    LoadDialogTemplates(kTemplate);
    // The template must be loaded by now, as Create finds it by number. A failed assertion here
    // also keeps the test body from running.
    ASSERT_TRUE(dlg.Create(kListDlg));
    dlg.ShowWindow(SW_SHOW);
    dlg.m_data.InsertColumn(0, "Value", LVCFMT_RIGHT, 80);
    dlg.m_data.InsertColumn(1, "Row", LVCFMT_LEFT, 80);
    dlg.m_plain.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
    dlg.m_plain.InsertColumn(1, "Size", LVCFMT_RIGHT, 60);
  }
  ListDialog dlg;
};

TEST_F(ListTest, OwnerDataListOfAMillionRowsScrollsAndSorts) {
  constexpr int kRows = 1000000;
  dlg.values.resize(kRows);
  // Gives values[i] == i, so before sorting the first column shows the row's own number.
  std::iota(dlg.values.begin(), dlg.values.end(), 0);
  ASSERT_TRUE(dlg.m_data.SetItemCount(kRows));
  EXPECT_EQ(dlg.m_data.GetItemCount(), kRows);
  QWidget* w = dlg.m_data.GetClientWidget();
  w->grab();
  // Only the rows shown are asked for.
  EXPECT_GT(dlg.asked, 0);
  // The view starts at row 0 and shows far fewer than 200 rows, so a list that fetched its data
  // ahead would fail here.
  EXPECT_LT(dlg.maxAsked, 200);
  EXPECT_EQ(dlg.m_data.GetItemText(5, 0), "5");
  EXPECT_EQ(dlg.m_data.GetItemText(5, 1), "row 5");
  // Scrolled to the end, the last rows are shown.
  ASSERT_TRUE(dlg.m_data.EnsureVisible(kRows - 1, FALSE));
  // maxAsked needs no reset: the last row is higher than any row asked for before.
  dlg.asked = 0;
  w->grab();
  EXPECT_GT(dlg.asked, 0);
  EXPECT_EQ(dlg.maxAsked, kRows - 1);
  EXPECT_GT(dlg.m_data.GetTopIndex(), kRows - 100);
  // A click on the heading sorts the program's data; the list shows it at once.
  auto* header = dlg.m_data.GetHeaderCtrl();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->GetItemCount(), 2);
  // Emitting the signal stands in for a mouse click on heading 0 and leads to OnColumnClick.
  emit static_cast<QHeaderView*>(header->GetClientWidget())->sectionClicked(0);
  EXPECT_TRUE(dlg.descending);
  EXPECT_EQ(dlg.m_data.GetItemText(0, 0), "999999");
  EXPECT_EQ(dlg.m_data.GetItemText(kRows - 1, 0), "0");
  // Selecting every row and reading the selection stays cheap.
  ASSERT_TRUE(dlg.m_data.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(dlg.m_data.GetSelectedCount(), static_cast<UINT>(kRows));
  // The search starts after the given row: from kRows - 2 it finds the last row, and from the last
  // row it finds nothing and returns -1.
  EXPECT_EQ(dlg.m_data.GetNextItem(kRows - 2, LVNI_SELECTED), kRows - 1);
  EXPECT_EQ(dlg.m_data.GetNextItem(kRows - 1, LVNI_SELECTED), -1);
}

TEST_F(ListTest, OwnerDataRowCountKeepsSelectionAndFocusOfTheRowsThatStay) {
  // Covers the largest count used below, 50. The values are equal because no text is checked.
  dlg.values.assign(100, 1);
  ASSERT_TRUE(dlg.m_data.SetItemCount(10));
  dlg.m_data.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  dlg.m_data.SetItemCountEx(50, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);  // rows arrive
  EXPECT_EQ(dlg.m_data.GetNextItem(-1, LVNI_SELECTED), 3);
  EXPECT_EQ(dlg.m_data.GetNextItem(-1, LVNI_FOCUSED), 3);
  // Rows 0 to 4 remain, so row 3 keeps its focus.
  dlg.m_data.SetItemCount(5);
  EXPECT_EQ(dlg.m_data.GetNextItem(-1, LVNI_FOCUSED), 3);
  // The mask names the focus bit alone, so a state of 0 clears the focus and leaves the selection.
  dlg.m_data.SetItemState(3, 0, LVIS_FOCUSED);  // focus can be taken away
  EXPECT_EQ(dlg.m_data.GetNextItem(-1, LVNI_FOCUSED), -1);
  dlg.m_data.SetItemCount(0);
  EXPECT_EQ(dlg.m_data.GetNextItem(-1, LVNI_SELECTED), -1);
}

// A list that takes the keyboard focus has no selection mark until a row is
// picked; a click on a row marks it.
TEST_F(ListTest, FocusAloneSetsNoSelectionMark) {
  for (int i = 0; i < 3; ++i) dlg.m_plain.InsertItem(i, "row");
  EXPECT_EQ(dlg.m_plain.GetSelectionMark(), -1);
  auto* view = qobject_cast<QAbstractItemView*>(dlg.m_plain.GetClientWidget());
  ASSERT_NE(view, nullptr);
  dlg.m_plain.SetFocus();
  // Sent by hand so that the view handles a focus gain even if the window never becomes active. On
  // such an event Qt may make the first row current, which must not count as a selection mark.
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(view, &in);
  EXPECT_EQ(dlg.m_plain.GetSelectionMark(), -1);
  const QRect second = view->visualRect(view->model()->index(1, 0));
  // visualRect is in viewport coordinates, so the click goes to the viewport and not to the view.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(dlg.m_plain.GetSelectionMark(), 1);
}

TEST_F(ListTest, SortItemsKeepsSelectionWithItsRow) {
  const char* names[] = {"b", "d", "a", "e", "c"};
  // Ranks the names alphabetically, a = 1 to e = 5, so descending data must give e, d, c, b, a.
  const int data[] = {2, 4, 1, 5, 3};
  for (int i = 0; i < 5; ++i) {
    dlg.m_plain.InsertItem(i, names[i]);
    dlg.m_plain.SetItemText(i, 1, std::to_string(data[i] * 100).c_str());
    dlg.m_plain.SetItemData(i, static_cast<DWORD_PTR>(data[i]));
  }
  dlg.m_plain.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);  // "c"
  ASSERT_TRUE(dlg.m_plain.SortItems(CALLBACK_ByDataDescending, 0));
  std::vector<CString> order;
  for (int i = 0; i < 5; ++i) order.push_back(dlg.m_plain.GetItemText(i, 0));
  EXPECT_EQ(order, (std::vector<CString>{"e", "d", "c", "b", "a"}));
  // "c" carries 3, the third highest of five, so its selection moves from row 4 to row 2.
  EXPECT_EQ(dlg.m_plain.GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(dlg.m_plain.GetItemText(2, 1), "300");
  // An owner-data list has no rows of its own to sort.
  EXPECT_FALSE(dlg.m_data.SortItems(CALLBACK_ByDataDescending, 0));
}

TEST_F(ListTest, SubItemHitTestAndCustomDraw) {
  for (int i = 0; i < 4; ++i) {
    dlg.m_plain.InsertItem(i, "item");
    dlg.m_plain.SetItemText(i, 1, "42");
  }
  CRect cell;
  ASSERT_TRUE(dlg.m_plain.GetSubItemRect(2, 1, 0, cell));
  LVHITTESTINFO hit;
  hit.pt = cell.CenterPoint();
  EXPECT_EQ(dlg.m_plain.SubItemHitTest(&hit), 2);
  EXPECT_EQ(hit.iSubItem, 1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMLABEL));
  CRect client;
  dlg.m_plain.GetClientRect(&client);
  // Four rows end well above the bottom edge, so this point lies on empty space.
  hit.pt = CPoint(5, client.bottom - 3);
  EXPECT_EQ(dlg.m_plain.SubItemHitTest(&hit), -1);
  // The item stage of custom draw paints row 1 red.
  dlg.redRow = 1;
  CRect row;
  ASSERT_TRUE(dlg.m_plain.GetItemRect(1, &row, 0));
  QImage shot = dlg.m_plain.GetClientWidget()->grab().toImage();
  // 70 pixels in is still inside the 100-pixel first column but past the short text, so the sample
  // is plain background.
  EXPECT_EQ(shot.pixelColor(row.left + 70, row.CenterPoint().y), QColor(255, 0, 0));
  ASSERT_TRUE(dlg.m_plain.GetItemRect(2, &row, 0));
  EXPECT_NE(shot.pixelColor(row.left + 70, row.CenterPoint().y), QColor(255, 0, 0));
  // A row selected by a click, drawn in the colours the handler gives it
  // once it takes the selected state off.
  auto* view = qobject_cast<QAbstractScrollArea*>(dlg.m_plain.GetClientWidget());
  ASSERT_TRUE(dlg.m_plain.GetItemRect(3, &row, 0));
  // Item rectangles are relative to the whole client widget, while mouse events go to its
  // viewport, hence the mapFrom.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->viewport()->mapFrom(view, QPoint(row.left + 20, row.CenterPoint().y)));
  PumpMessages();
  ASSERT_TRUE(dlg.m_plain.GetItemState(3, LVIS_SELECTED) & LVIS_SELECTED);
  shot = dlg.m_plain.GetClientWidget()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(row.left + 70, row.CenterPoint().y), QColor(51, 153, 255));
  // Near the row's right end, which shows that the colour fills more than the first cell.
  EXPECT_EQ(shot.pixelColor(row.right - 3, row.CenterPoint().y), QColor(51, 153, 255));
}

}  // namespace
