// The device file browser (columns, entry rows, size texts, the context
// menu's enabled actions) and the pixel setting dialog.
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

#include "ZunDirFileDlg.h"
#include "ZunPixelSetting.h"
#include "dialog_support.h"

namespace {

// The unit changes above 1024, not at it: 1024 is still given in bytes and 2048 becomes 2.000 KB.
// Three decimals are rounded, so 2147483647, one byte short of 2 GiB, reads 2.000 GB.
TEST(DirFileDialog, SizeTexts) {
  struct Case {
    int size;
    const char* text;
  } cases[] = {{500, "Size:500 bytes(500 B)"},
               {1024, "Size:1024 bytes(1024 B)"},
               {2048, "Size:2048 bytes(2.000 KB)"},
               {1048577, "Size:1048577 bytes(1.000 MB)"},
               {2147483647, "Size:2147483647 bytes(2.000 GB)"}};
  for (const Case& c : cases) EXPECT_EQ(ZunDirFileDlg::sizeText(c.size), c.text);
}

TEST(DirFileDialog, RowsAndMenu) {
  ZunDirFileDlg dialog;
  dialog.show();
  QTableWidget* table = dialog.table();
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_TRUE(table->isColumnHidden(1));
  EXPECT_TRUE(table->isColumnHidden(2));
  EXPECT_EQ(table->horizontalHeaderItem(3)->text(), "Size");

  // The name decides the row. The third entry has another path but the name of the first, so it
  // overwrites row 0 and its size of 10 replaces 2048.
  dialog.entries = {
      {1, 2048, "0:/a.bin", "a.bin"}, {0, 0, "0:/logs", "logs"}, {1, 10, "0:/again", "a.bin"}};
  dialog.refreshList();
  ASSERT_EQ(table->rowCount(), 2);  // the same name writes into its row
  EXPECT_EQ(table->item(0, 3)->text(), "Size:10 bytes(10 B)");
  EXPECT_EQ(table->item(1, 2)->text(), "Dir");

  QMenu* menu = dialog.menu();
  // Finds a menu action by its text. The cast gives both return statements the type QAction*,
  // without which the lambda's return type could not be deduced.
  const auto action = [menu](const char* text) {
    for (QAction* a : menu->actions())
      if (a->text() == text) return a;
    return static_cast<QAction*>(nullptr);
  };
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10));
  // The event is sent straight to the dialog, and the enabled states are set as the menu opens, so
  // it is sent again after the selection changes. No row is selected yet, so the actions that need
  // a file are off.
  QApplication::sendEvent(&dialog, &event);
  EXPECT_TRUE(action("Read from PC")->isEnabled());
  EXPECT_FALSE(action("Write to PC")->isEnabled());
  EXPECT_FALSE(action("Delete File")->isEnabled());
  EXPECT_FALSE(action("New")->isVisible());
  menu->hide();
  table->selectRow(0);
  QApplication::sendEvent(&dialog, &event);
  EXPECT_TRUE(action("Delete File")->isEnabled());
  action("Delete File")->trigger();  // does nothing
  EXPECT_EQ(table->rowCount(), 2);
  menu->hide();
  EXPECT_TRUE(dialog.grab().save(screenshotDir() + "/device_files.png"));
}

TEST(PixelSettingDialog, PointInAndOut) {
  ZunPixelSetting dialog;
  dialog.setPoint(17, -1);  // a marker outside the image on one axis
  EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_y")->text(), "-1");
  EXPECT_EQ(dialog.point(), QPoint(17, -1));
  // Text that is not a number reads as 0 on its own axis and leaves the other axis alone.
  child<QLineEdit>(&dialog, "lineEdit_x")->setText("abc");
  EXPECT_EQ(dialog.point(), QPoint(0, -1));
  dialog.show();
  QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_ok"), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), 1);
  ZunPixelSetting other;
  other.show();
  QTest::mouseClick(child<QPushButton>(&other, "pushButton_cancel"), Qt::LeftButton);
  EXPECT_EQ(other.result(), 0);
  other.setPoint(3, 4);
  // Changing the language resets both fields, so a point has to be set after retranslate(), not
  // before.
  other.retranslate();  // puts "0" back
  EXPECT_EQ(other.point(), QPoint(0, 0));
}

}  // namespace
