// Lists the directories and files of the open camera's file store ("0:"),
// with a context menu for moving files between device and computer. The
// store has no data source in this system: the actions do nothing.
#pragma once

#include <QString>
#include <vector>

#include "QBaseDialog.h"

class QAction;
class QMenu;
class QTableWidget;

struct DirFileEntry {
  int isFile = 0;  // 0 a directory
  int size = 0;
  QString path;
  QString name;  // unique within the table
};

class ZunDirFileDlg : public QBaseDialog {
  Q_OBJECT
 public:
  explicit ZunDirFileDlg(QWidget* parent = nullptr);

  void refreshList();
  void setEntryRow(int row, const DirFileEntry& entry);
  static QString sizeText(int size);

  std::vector<DirFileEntry> entries;
  QTableWidget* table() const { return table_; }
  QMenu* menu() const { return menu_; }

 public slots:
  void slotActionNew() {}
  void slotActionDelete() {}
  void slotActionReadFromPC() {}
  void slotActionWriteToPC() {}
  void slotActionFileInfo() {}

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Enables what needs a selection before the menu is shown.
  void prepareMenu();

  QTableWidget* table_;
  QMenu* menu_;
  QAction* delete_;
  QAction* writeToPc_;
  QAction* readFromPc_;
};

// A second dialog with an empty form that nothing opens.
class ZunDirFilePropertyDlg : public QBaseDialog {
  Q_OBJECT
 public:
  explicit ZunDirFilePropertyDlg(QWidget* parent = nullptr);
};
