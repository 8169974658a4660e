// The grid control in virtual mode: 10,000 rows whose texts come from the
// callback only for the cells that are drawn; fixed header row and column.
#include <mfc/grid.h>
#include <mfc/mfc.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTableView>

#include <set>

namespace {
using namespace mfc;

// Counts every request, repeats included, and keeps the rows asked for. The set is ordered, so
// lower_bound can tell whether a range of rows was left out.
struct Source {
  int calls = 0;
  std::set<int> rows;
};

// The grid hands back the param given to SetCallbackFunc, here the address of the Source. Row 0
// and column 0 are headers, with the corner tested first as it belongs to both. Other cells show a
// byte in hex: row 3, column 4 gives 3 * 7 + 4 = 25, so "19".
BOOL CellText(GV_DISPINFO* info, LPARAM param) {
  auto* src = reinterpret_cast<Source*>(param);
  ++src->calls;
  src->rows.insert(info->item.row);
  int r = info->item.row, c = info->item.col;
  if (r == 0 && c == 0) info->item.strText = "  Image Data  ";
  else if (r == 0) info->item.strText.Format("  Column %d  ", c);
  else if (c == 0) info->item.strText.Format("  Row %d  ", r);
  else info->item.strText.Format("%x", (r * 7 + c) & 0xFF);
  return TRUE;
}

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_TRUE(top.CreateEx(0, nullptr, "grid", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 400), nullptr, 0));
    ASSERT_TRUE(grid.Create(CRect(0, 0, 640, 400), &top, 1055));
    grid.GetDefaultCell(FALSE, FALSE)->SetBackClr(RGB(255, 255, 224));
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    // Set before the row count, so the ten thousand rows are never created with stored texts.
    grid.SetVirtualMode(TRUE);
    grid.SetCallbackFunc(CellText, reinterpret_cast<LPARAM>(&src));
    grid.SetCompareFunction(CGridCtrl::pfnCellNumericCompare);
    // Both counts include the header: 10,000 rows and 8 columns of data.
    grid.SetRowCount(10001);
    grid.SetColumnCount(9);
  }
  // Draws the grid by grabbing the visible QTableView behind it, and returns a null image when
  // there is none.
  QImage Draw() {
    PumpMessages();
    QWidget* w = nullptr;
    for (QWidget* c : QApplication::allWidgets())
      if (qobject_cast<QTableView*>(c) && c->isVisible()) w = c;
    return w ? w->grab().toImage() : QImage();
  }
  // Declared before the grid and so destroyed after it, because the grid's callback keeps a
  // pointer to it.
  Source src;
  CWnd top;
  CGridCtrl grid;
};

TEST_F(GridTest, TenThousandVirtualRowsAskOnlyForDrawnCells) {
  EXPECT_EQ(grid.GetRowCount(), 10001);
  EXPECT_EQ(grid.GetColumnCount(), 9);
  // Forgets the requests made during set-up, so only those of the drawing count.
  src = Source{};
  QImage first = Draw();
  ASSERT_FALSE(first.isNull());
  // A page of rows is drawn, not the grid (the row header measures its first
  // and last hundred labels).
  EXPECT_GT(src.calls, 0);
  // The whole grid has 10001 * 9 = 90009 cells.
  EXPECT_LT(src.calls, 2000);
  // Both searches end at the same element only when no row from 200 to 9799 was asked for.
  EXPECT_EQ(src.rows.lower_bound(200), src.rows.lower_bound(9800));
  const char* bin = std::getenv("VORN_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  QDir().mkpath(QString(bin) + "/screenshots/mfc");
  first.save(QString(bin) + "/screenshots/mfc/grid.png");
  // A cell's default background is the grid's.
  EXPECT_EQ(first.pixelColor(first.width() / 2, first.height() / 2), QColor(255, 255, 224));

  src = Source{};
  grid.EnsureVisible(9990, 4);
  Draw();
  EXPECT_LT(src.calls, 2000);
  EXPECT_TRUE(src.rows.count(9990));
  EXPECT_EQ(src.rows.lower_bound(200), src.rows.lower_bound(9800));
}

TEST_F(GridTest, TextsComeFromTheCallbackIncludingHeaders) {
  EXPECT_STREQ(grid.GetItemText(0, 0), "  Image Data  ");
  EXPECT_STREQ(grid.GetItemText(0, 4), "  Column 4  ");
  EXPECT_STREQ(grid.GetItemText(3, 0), "  Row 3  ");
  // The last valid row: 70008 & 0xFF is 120, which is 78 in hex.
  EXPECT_STREQ(grid.GetItemText(10000, 8), "78");  // (10000 * 7 + 8) & 0xFF
  EXPECT_STREQ(grid.GetItemText(10001, 1), "");    // beyond the grid
  EXPECT_FALSE(grid.SetItemText(1, 1, "x"));       // virtual cells hold no text
}

TEST_F(GridTest, StoredTextsOutsideVirtualModeFollowTheSize) {
  grid.SetVirtualMode(FALSE);
  grid.SetRowCount(5);
  grid.SetColumnCount(3);
  EXPECT_TRUE(grid.SetItemText(4, 2, "last"));
  EXPECT_STREQ(grid.GetItemText(4, 2), "last");
  // Shrinking drops row 4 with its text, so the row that comes back is empty.
  grid.SetRowCount(4);
  grid.SetRowCount(5);
  EXPECT_STREQ(grid.GetItemText(4, 2), "");
  GV_ITEM a, b;
  a.strText = "12";
  b.strText = "9";
  // As numbers 12 is greater than 9, but as text "12" sorts before "9" because the first
  // characters decide.
  EXPECT_GT(CGridCtrl::pfnCellNumericCompare(reinterpret_cast<LPARAM>(&a), reinterpret_cast<LPARAM>(&b), 0), 0);
  EXPECT_LT(CGridCtrl::pfnCellTextCompare(reinterpret_cast<LPARAM>(&a), reinterpret_cast<LPARAM>(&b), 0), 0);
}

// The pixel viewer's way: a template control stands where the grid goes.
class ViewerDlg : public CDialog {
 public:
  ViewerDlg() : CDialog(329) {}
  // The exchange puts the grid in place of control 1055, so the template needs no grid control of
  // its own.
  void DoDataExchange(CDataExchange* dx) override { DDX_GridControl(dx, 1055, grid); }
  CGridCtrl grid;
};

TEST(GridTemplate, TheGridTakesThePlaceholdersPlaceAndId) {
  EnsureApplication();
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.cx = 395;
  t.cy = 247;
  DialogControl place{};
  place.kind = ControlKind::Static;
  place.id = 1055;
  // As wide as the dialog but only 201 of its 247 units high, so the grid must fill the width and
  // leave room below.
  place.cx = 395;
  place.cy = 201;
  place.style = WS_CHILD | WS_VISIBLE;
  t.controls.push_back(place);
  RegisterDialog(329, t);
  ViewerDlg dlg;
  ASSERT_TRUE(dlg.Create(329, nullptr));
  ASSERT_NE(dlg.grid.m_hWnd, nullptr);
  // The id now leads to the grid object, so the placeholder no longer answers to it.
  EXPECT_EQ(dlg.GetDlgItem(1055), &dlg.grid);
  CRect rc, client;
  dlg.grid.GetWindowRect(&rc);
  dlg.ScreenToClient(&rc);
  dlg.GetClientRect(&client);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.Width(), client.Width());
  EXPECT_GT(rc.Height(), 100);
  EXPECT_LT(rc.Height(), client.Height());
  dlg.DestroyWindow();
}

}  // namespace
