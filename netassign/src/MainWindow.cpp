/*
 * Builds the window's menus and bars, puts the configuration page in the middle and connects the
 * menu actions to the page, the help folder and the About dialog. setupForm gives the parts object
 * names, and the constructor and action() find them again by those names, so setupForm has to run
 * first. Exit and Escape wait for the page's worker before closing, and the destructor waits again
 * before it shuts the camera library down.
 */
#include "MainWindow.h"

#include "KitScale.h"
#include "MolbRoVadozo.h"
#include "NetassignDialogs.h"
#include "win32/registry.h"
#include "win32/system.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <cmath>

void registerNetassignResources() {
  // The macro has to be used outside any namespace; it makes resources available that are linked
  // in from a static library.
  Q_INIT_RESOURCE(netassign);
  Q_INIT_RESOURCE(netassign_font);
}

MainWindow::MainWindow(QWidget* parent) : QBaseMainWindow(parent) {
  setupForm();
  adjustToContent();
  QMainWindow* form = contentWidget();
  form->findChild<QToolBar*>("mainToolBar")->hide();
  form->statusBar()->hide();
  page_ = new MolbRoVadozo(this);
  // The page takes the place of the empty centralWidget from setupForm, which the main window then
  // deletes.
  form->setCentralWidget(page_);
  connect(action("actionExit"), &QAction::triggered, this, &MainWindow::slot_action_exit);
  connect(action("actionRefresh"), &QAction::triggered, this, &MainWindow::slot_action_refresh);
  connect(action("actionView_Help"), &QAction::triggered, this, &MainWindow::slot_action_view_help);
  connect(action("actionAbout_Netassign"), &QAction::triggered, this, &MainWindow::slot_action_about);
  setIcon(QPixmap(":/Image/Framescope"));
  const double s = getDpiScale();
  auto* toolBar = form->findChild<QToolBar*>("mainToolBar");
  // Sizes are cut to whole pixels: at a scale of 1.5 the menu items become 45 high with paddings
  // of 37 and 30, and the icons 48 square.
  if (s != 1.0) {
    form->menuBar()->setStyleSheet(QString::asprintf("QMenu::item{height: %dpx;padding: 0px %dpx 0px %dpx;}",
                                                     static_cast<int>(30 * s), static_cast<int>(25 * s),
                                                     static_cast<int>(20 * s)));
    toolBar->setIconSize(QSize(static_cast<int>(32 * s), static_cast<int>(32 * s)));
  } else {
    toolBar->setIconSize(QSize(32, 32));
  }
  action("actionView_Help")->setVisible(false);
}

MainWindow::~MainWindow() {
  // A running job may still be inside the library, so the wait has to come before the terminate
  // call, which is made only when the library was initialised.
  page_->waitForWorker();
  if (cameraLibraryInitialised()) ZunManTerminate();
}

void MainWindow::setupForm() {
  QMainWindow* form = contentWidget();
  form->setObjectName("MainWindow");
  form->setWindowTitle("Netassign");
  form->resize(931, 597);
  auto makeAction = [form](const char* name, const char* text) {
    auto* a = new QAction(text, form);
    a->setObjectName(name);
    return a;
  };
  QAction* exit = makeAction("actionExit", "Exit");
  QAction* refresh = makeAction("actionRefresh", "Refresh(F5)");
  QAction* help = makeAction("actionView_Help", "Document");
  QAction* about = makeAction("actionAbout_Netassign", "About Netassign");

  auto* central = new QWidget(form);
  central->setObjectName("centralWidget");
  auto* row = new QHBoxLayout(central);
  row->setObjectName("horizontalLayout");
  row->setContentsMargins(0, 0, 0, 0);
  form->setCentralWidget(central);

  auto* bar = new QMenuBar(form);
  bar->setObjectName("menuBar");
  auto addMenu = [bar](const char* name, const char* title) {
    QMenu* m = bar->addMenu(title);
    m->setObjectName(name);
    return m;
  };
  addMenu("menuFile", "File")->addAction(exit);
  addMenu("menuView", "View")->addAction(refresh);
  QMenu* helpMenu = addMenu("menuHelp", "Help");
  helpMenu->addAction(help);
  helpMenu->addSeparator();
  helpMenu->addAction(about);
  form->setMenuBar(bar);

  auto* toolBar = new QToolBar(form);
  toolBar->setObjectName("mainToolBar");
  form->addToolBar(Qt::TopToolBarArea, toolBar);
  auto* status = new QStatusBar(form);
  status->setObjectName("statusBar");
  status->setEnabled(true);
  status->setSizeGripEnabled(false);
  form->setStatusBar(status);
}

// Gives null for a name that no action carries, so the names used with it must match those in
// setupForm.
QAction* MainWindow::action(const char* objectName) const { return contentWidget()->findChild<QAction*>(objectName); }

void MainWindow::closeAfterWorker() {
  // Blocks the user interface until the job is done, so that the window does not close during a
  // library call.
  page_->waitForWorker();
  close();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    closeAfterWorker();
  else if (event->key() == Qt::Key_F5)
    page_->slot_refresh_device();
}

void MainWindow::slot_action_exit() { closeAfterWorker(); }

void MainWindow::slot_action_refresh() { page_->slot_refresh_device(); }

void MainWindow::slot_action_about() {
  RoVadozoAboutDlg dialog;
  dialog.exec();
}

QString helpFolder() {
  char value[1024] = {};
  win32::DWORD size = sizeof value;
  // The type filter accepts string values only; any result but success gives an empty path.
  if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\VornC", "Directory", win32::RRF_RT_REG_SZ,
                          nullptr, value, &size) != win32::ERROR_SUCCESS)
    return {};
  return QString::fromStdString(win32::HostPath(std::string(value) + "\\Doc"));
}

void MainWindow::slot_action_view_help() {
  const QString folder = helpFolder();
  // An empty path is no directory, so a missing registry entry ends in the same warning as a
  // deleted folder. The button chosen there changes nothing.
  if (!QFileInfo(folder).isDir() || !QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
    QMessageBox::warning(nullptr, "Waring", "The path does not exist, make sure the software is installed correctly?",
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}
