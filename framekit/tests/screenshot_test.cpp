// The kit's windows and the IP address widget on a real X server of the test's
// own: screenshots into screenshots/framekit/, checked at the frame's pixels.
#include "x_server.h"

#include "MolbIpAdder.h"
#include "QBaseDialog.h"
#include "QBaseFileDialog.h"
#include "QBaseMainWindow.h"
#include "QBaseMessageBox.h"
#include "QBaseWidget.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>
#include <string>

namespace {

::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new XServerApplication);

// Comparisons mask with 0xFFFFFF because qRgb sets the alpha byte, and only the colour is of
// interest.
const QRgb kFrame = qRgb(229, 229, 229);

// Also creates the folder, so a test can save further images there once it has taken a first shot.
QImage shoot(QWidget* w, const char* name) { return shootScreen(w, "framekit", name); }

// The frame colour on the left, right and bottom margins and along the title bar.
void expectFrame(const QImage& shot, QWidget* w) {
  // The shot begins 8 pixels above and to the left of the window, so window pixel (0, 0) is shot
  // pixel (8, 8). The samples lie one pixel inside the edges, halfway along each side, away from
  // the rounded corners.
  const int W = w->width(), H = w->height(), x = 8, y = 8;
  EXPECT_EQ(shot.pixel(x + 1, y + H / 2) & 0xFFFFFF, kFrame & 0xFFFFFF);
  EXPECT_EQ(shot.pixel(x + W - 2, y + H / 2) & 0xFFFFFF, kFrame & 0xFFFFFF);
  EXPECT_EQ(shot.pixel(x + W / 2, y + H - 2) & 0xFFFFFF, kFrame & 0xFFFFFF);
  EXPECT_EQ(shot.pixel(x + W / 2, y + 1) & 0xFFFFFF, kFrame & 0xFFFFFF);
  // Row 32 of the window is just below the 30 pixel title bar, the height at the 96 dots per inch
  // that XServerApplication sets.
  EXPECT_NE(shot.pixel(x + W / 2, y + 30 + 2) & 0xFFFFFF, kFrame & 0xFFFFFF) << "content below the title bar";
}

void showAt(QWidget* w, QPoint at) {
  w->move(at);
  w->show();
  // A failing ASSERT leaves only this helper; the calling test runs on.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
}

TEST(KitScreens, TitleBarAndDialog) {
  QBaseDialog d;
  auto* form = new QFormLayout(d.contentWidget());
  form->addRow("Camera name:", new QLineEdit("Front camera"));
  form->addRow("Buffers:", new QLineEdit("8"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  form->addRow(buttons);
  d.contentWidget()->setWindowTitle("Kit dialog");
  d.contentWidget()->resize(320, 110);
  // Comes after the content has its title and size, since the frame takes both from it at this
  // call.
  d.adjustToContent();
  showAt(&d, {60, 60});
  expectFrame(shoot(&d, "dialog.png"), &d);

  QBaseWidget w;
  w.contentWidget()->setWindowTitle("Title bar with all buttons");
  w.contentWidget()->resize(420, 40);
  w.adjustToContent();
  w.setMinMaxButtonsVisible(true);
  showAt(&w, {60, 300});
  QImage shot = shoot(&w, "window.png");
  expectFrame(shot, &w);
  // Cuts out the title bar: 30 rows from the window's corner at (8, 8).
  const QImage bar = shot.copy(8, 8, w.width(), 30);
  EXPECT_TRUE(bar.save(QString(qgetenv("VORN_BINARY_DIR")) + "/screenshots/framekit/titlebar.png"));
  // The logo's blue at its place.
  EXPECT_EQ(bar.pixel(3 + 2, 3 + 2) & 0xFFFFFF, qRgb(0x20, 0x60, 0xC0) & 0xFFFFFF);
}

TEST(KitScreens, MainWindow) {
  QBaseMainWindow w;
  QMainWindow* m = w.contentWidget();
  m->setWindowTitle("Framescope");
  for (const char* menu : {"&File", "&Device", "&View", "&Help"}) m->menuBar()->addMenu(menu);
  // Keeps the menu bar inside the window, where the screenshot can show it, instead of handing it
  // to the desktop.
  m->menuBar()->setNativeMenuBar(false);
  QToolBar* tools = m->addToolBar("Tools");
  for (const char* a : {"Open", "Start", "Stop", "Snap"}) tools->addAction(a);
  auto* central = new QLabel("image view");
  central->setAlignment(Qt::AlignCenter);
  central->setStyleSheet("background:#202020;color:#E0E0E0;");
  m->setCentralWidget(central);
  auto* dock = new QDockWidget("Output");
  dock->setWidget(new QPlainTextEdit("Camera opened.\nAcquisition started."));
  m->addDockWidget(Qt::BottomDockWidgetArea, dock);
  m->statusBar()->showMessage("Ready");
  m->resize(640, 420);
  w.adjustToContent();
  showAt(&w, {40, 40});
  const QImage shot = shoot(&w, "mainwindow.png");
  expectFrame(shot, &w);
  // A window that is not maximised offers the maximise button and hides the restore button.
  EXPECT_TRUE(w.titleBar()->maxButton()->isVisible());
  EXPECT_FALSE(w.titleBar()->normalButton()->isVisible());
}

TEST(KitScreens, MessageBoxAndFileDialog) {
  // The static call blocks until the box closes, so the second function takes the screenshot and
  // clicks from inside the modal loop. The box may be used only there. Clicking yesButton() makes
  // the call return 512, the last argument, not 2048.
  const int result = whileModal<QBaseMessageBox>(
      [] { return QBaseMessageBox::warning(nullptr, "Waring", "The camera is not open. Open it now?", 2048, 512); },
      [](QBaseMessageBox* box) {
        expectFrame(shoot(box, "messagebox.png"), box);
        QTest::mouseClick(box->yesButton(), Qt::LeftButton);
      });
  EXPECT_EQ(result, 512);

  QTemporaryDir dir;
  // Empty files are enough, as the test only picks one by name. Each temporary QFile closes at the
  // end of its statement.
  for (const char* name : {"frame_0001.bmp", "frame_0002.bmp", "camera.zcf"}) QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
  const QString chosen = whileModal<QBaseFileDialog>(
      [&] { return QBaseFileDialog::getOpenFileName(nullptr, "Open image", dir.path(), "Images (*.bmp);;All (*)", "Images (*.bmp)"); },
      [](QBaseFileDialog* d) {
        expectFrame(shoot(d, "filedialog.png"), d);
        // "fileNameEdit" and "buttonBox" are object names inside Qt's own file dialog; a native
        // dialog has no such children, and findChild would return null.
        d->chooser()->findChild<QLineEdit*>("fileNameEdit")->setText("frame_0002.bmp");
        QTest::mouseClick(d->chooser()->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open),
                          Qt::LeftButton);
      });
  // A bare file name was typed, so this also shows that the dialog completes it with the directory
  // it was opened in.
  EXPECT_EQ(chosen, dir.filePath("frame_0002.bmp"));
}

// A plain page without the kit's frame, so there are no frame pixels to compare; the test only
// saves the picture and checks that there is one.
TEST(KitScreens, IpAddressWidget) {
  QWidget page;
  page.setStyleSheet("background:white;");
  auto* layout = new QFormLayout(&page);
  const char* rows[][2] = {{"IP address:", "192.168.1.10"}, {"Subnet mask:", "255.255.255.0"}, {"Gateway:", ""}};
  for (auto& r : rows) {
    auto* ip = new MolbIpAdder;
    // The fixed size stops the form layout from stretching the field across the row.
    ip->setFixedSize(150, 22);
    ip->setText(r[1]);
    // The layout gives the field to the page as its parent, and the page deletes it.
    layout->addRow(r[0], ip);
  }
  page.resize(280, 100);
  showAt(&page, {100, 100});
  const QImage shot = shoot(&page, "ipwidget.png");
  EXPECT_FALSE(shot.isNull());
}

}  // namespace
