// Netassign's frameless main window: menus "File", "View" and "Help" around
// the IP configuration page.
#pragma once

#include "QBaseMainWindow.h"

class MolbRoVadozo;
class QAction;
class QMenu;

class MainWindow : public QBaseMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  MolbRoVadozo* page() const { return page_; }
  QAction* action(const char* objectName) const;

 public slots:
  void slot_action_exit();
  void slot_action_refresh();
  void slot_action_view_help();
  void slot_action_about();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setupForm();
  void closeAfterWorker();

  MolbRoVadozo* page_ = nullptr;
};

// Registers the program's pictures and font.
void registerNetassignResources();

// The help folder: the camera library's installation folder and "\Doc",
// mapped to this platform's path; empty when the folder is not recorded.
QString helpFolder();
