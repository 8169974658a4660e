// The maintenance windows under an X server of the test's own, against the
// camera model: what each button does, the texts the log and the boxes show,
// and a screenshot of each window in screenshots/framescope/.
#include "x_server.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTextEdit>

#include <fstream>

#include "BoardLegends.h"
#include "GrabcoreParams.h"

#include <map>
#include <tuple>
#include "FirmwareThread.h"
#include "MolbIpAdder.h"
#include "ZunForceIpDlg.h"
#include "QBaseMessageBox.h"
#include "RegisterThread.h"
#include "RegisterToolDlg.h"
#include "SendTablesThread.h"
#include "ViewerGlobals.h"
#include "ViewerSettings.h"
#include "ZunFirmwareUpgradeDlg.h"
#include "ZunFrameGrabber.h"
#include "ZunSendTablesDlg.h"
#include "ZunSerialControlDlg.h"
#include "box_answerer.h"
#include "camera_model.h"

namespace {

::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new XServerApplication);

// Puts the window at a fixed place, shows it, and takes the picture only once the X server has
// exposed it. A failed ASSERT here leaves this helper alone, so the calling test goes on without
// its screenshot. The window stays shown afterwards, which later mouse clicks and context menu
// events in the tests build on.
template <class W>
void shoot(W* w, const char* name) {
  w->move(40, 40);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  shootScreen(w, "framescope", name);
}

// Sets the viewer's global state to an open camera and English texts before each test. The boxes
// member answers and records the message boxes; googletest builds a new fixture per test, so its
// list of texts starts empty every time.
class ToolWindows : public ::testing::Test {
 protected:
  // The dialogs take the device state from these globals and not from a handle, so a test plays a
  // closed device by clearing g_deviceOpen halfway through.
  void SetUp() override {
    g_deviceOpen = true;
    g_openDeviceKind = 7;
    LanguageType = 1;
  }
  // Only the open flag is taken back. The kind and the language keep what the last test left, and
  // the next SetUp writes both again.
  void TearDown() override { g_deviceOpen = false; }
  BoxAnswerer boxes;
};

// Bytes the camera model delivers have to reach the text view, and a typed command has to reach
// the camera. The terminal is then closed and shown again to see that its text survives and that
// receiving goes on.
TEST_F(ToolWindows, SerialTerminalShowsWhatCameAndWhatWasSent) {
  ZunSerialControlDlg dialog;
  auto camera = std::make_shared<CameraModel>();
  dialog.setCamera(camera);
  auto* text = dialog.findChild<QTextEdit*>("textEdit");
  auto* combo = dialog.findChild<QComboBox*>("comboBoxSend");
  dialog.showTerminal();
  camera->deliver("READY\r\n");
  // The length is given because a string built from the bare literal would end at the leading zero
  // and be empty. The 8 is the zero byte plus the seven letters of "ignored"; a delivery that
  // starts with a zero shows nothing in the view.
  camera->deliver(std::string("\0ignored", 8));
  ASSERT_TRUE(QTest::qWaitFor([&] { return text->toPlainText() == "READY\n"; }, 5000)) << text->toPlainText().toStdString();
  combo->setCurrentText("GAIN=2");
  dialog.findChild<QPushButton*>("pushButtonSend")->click();
  // The command goes out with a carriage return at its end, while the view shows the same command
  // with a line feed. The model's serial string gathers what was sent, so the same comparison
  // after the second click proves that an empty line sends nothing, not even the carriage return.
  EXPECT_EQ(camera->serial, "GAIN=2\r");
  EXPECT_TRUE(text->toPlainText().endsWith("GAIN=2\n"));
  EXPECT_EQ(combo->currentText(), "");
  dialog.findChild<QPushButton*>("pushButtonSend")->click();  // empty: nothing sent
  EXPECT_EQ(camera->serial, "GAIN=2\r");
  shoot(&dialog, "serial_control.png");

  QSignalSpy closed(&dialog, &ZunSerialControlDlg::signal_close_widget);
  dialog.close();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(dialog.isVisible());
  // Showing the terminal again after a close must start the receiving anew, on the same camera
  // object, and must append to the old text rather than clear it.
  dialog.showTerminal();
  camera->deliver("MORE");
  ASSERT_TRUE(QTest::qWaitFor([&] { return text->toPlainText().endsWith("MORE"); }, 5000)) << text->toPlainText().toStdString();
  EXPECT_TRUE(text->toPlainText().startsWith("READY"));
  dialog.close();
}

// The context menu is opened twice on the same log, first empty and then with a line in it, and
// the enabled state of its three actions is compared.
TEST_F(ToolWindows, LogMenuOffersOnlyWhatTheLogAllows) {
  OperationRegisterDlg dialog;
  shoot(&dialog, "camera_register_tool.png");
  auto* text = dialog.findChild<QTextEdit*>("textEdit");
  auto* menu = dialog.findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  // The event goes to the dialog and not to the text view, so the centre of the view is translated
  // into the dialog's coordinates. The dialog was shown by shoot, which also gives the global
  // position a real place on the screen.
  const QPoint inside = text->mapTo(&dialog, text->rect().center());
  QContextMenuEvent event(QContextMenuEvent::Mouse, inside, dialog.mapToGlobal(inside));
  // sendEvent delivers at once and does not take over the event, so the menu can be checked on the
  // next line and the same event object can be sent again below.
  QApplication::sendEvent(&dialog, &event);
  ASSERT_TRUE(menu->isVisible());
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), "Copy");
  for (QAction* a : actions) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  menu->hide();
  text->setPlainText("line");
  QApplication::sendEvent(&dialog, &event);
  // Copy needs a selection, and setPlainText makes none, so it stays off although the log now has
  // text. The other two actions need only text.
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_TRUE(actions[1]->isEnabled());
  EXPECT_TRUE(actions[2]->isEnabled());
  menu->hide();
}

TEST_F(ToolWindows, CameraRegisterToolLogsRequestsAndResults) {
  OperationRegisterDlg dialog;
  auto model = std::make_unique<CameraModel>();
  // The worker takes ownership of the model, so this plain pointer is kept to look into it
  // afterwards. It is valid as long as the dialog's worker keeps that camera.
  CameraModel* camera = model.get();
  // All bits set, to show that the tool prints a register as a signed 32-bit number: 0xFFFFFFFF
  // reads as -1.
  camera->registers[0x2000] = 0xFFFFFFFF;
  dialog.worker()->setCamera(std::move(model));
  auto* address = dialog.findChild<QLineEdit*>("lineEdit_address");
  auto* value = dialog.findChild<QLineEdit*>("lineEdit_data");
  auto* log = dialog.findChild<QTextEdit*>("textEdit");
  address->setText("a874");
  value->setText("16");
  dialog.findChild<QPushButton*>("pushButton_write")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->toPlainText() == "Write Address:a874 , Value:16\nSuccess"; }, 5000))
      << log->toPlainText().toStdString();
  // The address field is read as hexadecimal and the value field as decimal: "16" becomes 0x10,
  // and the four bytes go out with the lowest first, as 10 00 00 00.
  EXPECT_EQ(camera->log.at(0).bytes, (std::vector<uint8_t>{0x10, 0, 0, 0}));
  address->setText("2000");
  dialog.findChild<QPushButton*>("pushButton_read")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->toPlainText().endsWith("Read Address:2000\nRead Value:-1"); }, 5000))
      << log->toPlainText().toStdString();
  EXPECT_EQ(value->text(), "-1");
  address->setText("3000");  // nothing there
  dialog.findChild<QPushButton*>("pushButton_read")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->toPlainText().endsWith("Error Code:FFFFFFFF"); }, 5000))
      << log->toPlainText().toStdString();
  // A failed read leaves the value field as it was, so it still shows the -1 of the read before.
  EXPECT_EQ(value->text(), "-1");

  // The address stays empty for both clicks. The read with an open device complains about the
  // address; the write with a closed device complains about the device, so that check comes before
  // the one on the address. The list holds just these two texts, which also shows that the failed
  // read above went to the log and opened no box.
  address->clear();
  dialog.findChild<QPushButton*>("pushButton_read")->click();
  g_deviceOpen = false;
  dialog.findChild<QPushButton*>("pushButton_write")->click();
  EXPECT_EQ(boxes.texts, (QStringList{"The read address is null !", "Please open the device !"}));
}

// The fixture marks a camera as open, yet each button still asks for a board: an open camera does
// not stand in for an open frame grabber.
TEST_F(ToolWindows, BoardRegisterToolNeedsAnOpenBoard) {
  ZunBoardRegisterDlg dialog;
  shoot(&dialog, "board_register_tool.png");
  for (const char* button : {"pushButton_read", "pushButton_write", "pushButtonCRCVerify"})
    dialog.findChild<QPushButton*>(button)->click();
  EXPECT_EQ(boxes.texts, (QStringList{"Please open the board !", "Please open the board !", "Please open the board !"}));
}

// Writes eight small table files, runs the sending thread against the camera model, and checks the
// closing message and the progress bar.
TEST_F(ToolWindows, SendTablesShowsTheRunsMessageAndProgress) {
  QTemporaryDir dir;
  const QString previous = QDir::currentPath();
  // The folder's spelling is part of the path the worker looks up, so it has to stay exactly like
  // this.
  QDir(dir.path()).mkdir("SeperateCoding");
  for (int n = 1; n <= 8; ++n) {
    // The stream closes at the end of each round, so every file is complete on disk before the run
    // starts. Each holds a heading line and 256 rows; in table 3, for example, input 7 gives the
    // row "7,3".
    std::ofstream out(dir.filePath(QString("SeperateCoding/%1.csv").arg(n)).toStdString());
    out << "input,output\n";
    for (int i = 0; i < 256; ++i) out << i << "," << n << "\n";
  }
  // The tables are found relative to the working directory, so it has to change before Start is
  // clicked.
  QDir::setCurrent(dir.path());
  ZunSendTablesDlg dialog;
  dialog.worker()->setCamera(std::make_unique<CameraModel>());
  auto* start = dialog.findChild<QPushButton*>("pushButtonStart");
  start->click();
  // The message and the button's return are awaited together, because the run ends on another
  // thread and the button must be usable again for the second click below.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty() && start->isEnabled(); }, 5000));
  EXPECT_EQ(boxes.texts, QStringList{"Write tables ok"});
  // The bar counts tables and not percent: 8 is the number of files sent.
  EXPECT_EQ(dialog.findChild<QProgressBar*>("progressBar")->value(), 8);
  shoot(&dialog, "send_tables.png");
  g_deviceOpen = false;
  start->click();
  EXPECT_EQ(boxes.texts.last(), "Please open the device!");
  // The working directory belongs to the whole process, so it is put back before the temporary
  // folder is removed and before another test runs.
  QDir::setCurrent(previous);
}

// In Chinese each refusal of the Upgrade button reads in Chinese, its title
// too, pressed with the mouse on the dialog as the user sees it.
TEST_F(ToolWindows, FirmwareDialogRefusalsFollowTheLanguage) {
  // The translation lies in the viewer's resources, so these have to be registered before the
  // translator can load it.
  initViewerResources();
  QTranslator chinese;
  ASSERT_TRUE(chinese.load(QStringLiteral(":/Language/VornChinese")));
  // Installed before the dialog is built, so that its own texts are Chinese from the start, as the
  // screenshot shows.
  QCoreApplication::installTranslator(&chinese);
  QTemporaryDir dir;
  const QString mcu = dir.filePath("a.binx");
  std::ofstream(mcu.toStdString()) << "x";
  ZunFirmwareUpgradeDlg dialog(nullptr, false);
  shoot(&dialog, "firmware_upgrade_chinese.png");
  auto* type = dialog.findChild<QComboBox*>("comboBox_type");
  auto* file = dialog.findChild<QLineEdit*>("lineEdit_fileName");
  auto* upgrade = dialog.findChild<QPushButton*>("pushButton_upgrade");
  struct Refusal {
    bool open;
    int kind;
    int type;
    QString path;
    const char* text;
  };
  // Each row breaks one condition and leaves the others in order, so the text tells which check
  // spoke. The last row picks type 0, FPGA, for an existing .binx file, which belongs to type 1,
  // MCU.
  const Refusal refusals[] = {
      {false, 7, 1, mcu, "请打开设备！"},
      {true, 1, 1, mcu, "本软件不支持CameraLink相机的固件升级，请使用Sensorpanel。"},
      {true, 7, 1, "", "文件为空，请选择文件！"},
      {true, 7, 1, dir.filePath("missing.bin"), "文件不存在，请重新选择！"},
      {true, 7, 0, mcu, "固件类型与文件不匹配，请检查原因！"},
  };
  for (const Refusal& r : refusals) {
    g_deviceOpen = r.open;
    g_openDeviceKind = r.kind;
    type->setCurrentIndex(r.type);
    file->setText(r.path);
    // The recorder keeps the texts of all rows, so a new box is recognised by the list growing by
    // one and not by the list being filled.
    const int before = boxes.texts.size();
    QTest::mouseClick(upgrade, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.texts.size() == before + 1; }, 5000)) << r.text;
    EXPECT_EQ(boxes.texts.last(), QString::fromUtf8(r.text));
    EXPECT_EQ(boxes.titles.last(), QString::fromUtf8("提示"));
    EXPECT_TRUE(upgrade->isEnabled());
  }
  // The application holds only a pointer to this local translator, and the tests that follow
  // expect English texts.
  QCoreApplication::removeTranslator(&chinese);
}

// Walks the dialog through its file filters, the refusals before a run, the progress text, a run
// that the loader refuses and a run that succeeds. One dialog serves all of it, so each part
// starts from the state the last one left.
TEST_F(ToolWindows, FirmwareDialogChecksThenRunsTheUpdate) {
  QTemporaryDir dir;
  // The suffix is in capitals on purpose: the file must still count as an MCU file, refused for
  // type 0 and let through to the loader for type 1.
  const QString mcu = dir.filePath("a.BINX");
  std::ofstream(mcu.toStdString()) << "not a container";
  ZunFirmwareUpgradeDlg dialog(nullptr, false);
  auto model = std::make_unique<CameraModel>();
  CameraModel* camera = model.get();
  camera->ints["DeviceFirmwareUpdateType"] = 0;
  dialog.worker()->setCamera(std::move(model));
  dialog.worker()->cameraModel = "QE12KDC-123KM";
  auto* type = dialog.findChild<QComboBox*>("comboBox_type");
  auto* file = dialog.findChild<QLineEdit*>("lineEdit_fileName");
  auto* upgrade = dialog.findChild<QPushButton*>("pushButton_upgrade");
  auto* bar = dialog.findChild<QProgressBar*>("progressBar");
  // Read-only stops typing by the user but not setText, which the test uses below in place of the
  // file chooser.
  EXPECT_TRUE(file->isReadOnly()) << "the file comes from its chooser button";
  EXPECT_EQ(dialog.fileFilter(), "FPGA(*.rbzx)");
  type->setCurrentIndex(1);
  EXPECT_EQ(dialog.fileFilter(), "MCU(*.binx)");
  // The second constructor argument widens the FPGA filter by the plain .rbz suffix; the dialog
  // under test was built without it.
  EXPECT_EQ(ZunFirmwareUpgradeDlg(nullptr, true).fileFilter(), "FPGA(*.rbzx;*.rbz)");

  struct Refusal {
    int type;
    QString path;
    const char* text;
  };
  const Refusal refusals[] = {
      {1, "", "The file is empty. Please select the file!"},
      {1, dir.filePath("missing.bin"), "The file does not exist. Please select it again!"},
      {0, mcu, "The firmware type does not match the file, please check the reason!"},
  };
  for (const Refusal& r : refusals) {
    type->setCurrentIndex(r.type);
    file->setText(r.path);
    upgrade->click();
    // The three texts differ, so looking at the last one is enough to tell the rows apart. The
    // button must stay enabled, since no run was started.
    EXPECT_EQ(boxes.texts.last(), r.text);
    EXPECT_TRUE(upgrade->isEnabled());
  }

  // The flag chooses whether the number is appended to the text: 37 with true gives "Download
  // Firmware 37%", 0 with false gives the bare "Waiting". An update that repeats the number shown
  // is dropped whole, its new text included.
  dialog.slot_update_progress("Download Firmware", 37, true);
  EXPECT_EQ(bar->text(), "Download Firmware 37%");
  dialog.slot_update_progress("Other", 37, true);
  EXPECT_EQ(bar->text(), "Download Firmware 37%") << "a repeated value changes nothing";
  dialog.slot_update_progress("Waiting", 0, false);
  EXPECT_EQ(bar->text(), "Waiting");

  // A plain MCU file through register method A; a container-suffixed file
  // that is no container is refused by the loader with its message.
  type->setCurrentIndex(1);
  file->setText(mcu);
  upgrade->click();
  // The recorder already holds the refusals from above, so what ends this wait is the button,
  // which the click disables and the end of the run enables again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty() && upgrade->isEnabled(); }, 5000));
  EXPECT_EQ(boxes.texts.last(), "Firmware file data format error!");
  const QString plain = dir.filePath("b.bin");
  std::ofstream(plain.toStdString()) << std::string(5000, 'x');
  file->setText(plain);
  // Created after the refused run and before the click, so its count belongs to the successful run
  // alone.
  QSignalSpy rescan(&dialog, &ZunFirmwareUpgradeDlg::signal_rescan_devices);
  upgrade->click();
  EXPECT_FALSE(upgrade->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return rescan.count() == 1; }, 10000));
  // By the time the rescan is asked for, the button is already back; no further wait is needed
  // here.
  EXPECT_TRUE(upgrade->isEnabled());
  EXPECT_EQ(camera->log.back().address, 0xA824u);
  EXPECT_EQ(bar->value(), 100);
  shoot(&dialog, "firmware_upgrade.png");
}

}  // namespace

namespace {

// The picture is chosen from the kind, the method and two polarity flags, where a set flag means
// LOW. Row {0, 2, false, true} gives METHOD3 with pulse 1 high and pulse 2 low: methods count from
// 0 but are named from 1.
TEST(BoardLegendPictures, ByKindMethodAndPolarity) {
  struct Case {
    // For kinds 2 and 3 the second number is a count and not a method: a count of 1 picks the
    // picture ending in 1, while the 5 and the 7 below pick those ending in 2.
    int kind, method;
    bool p1, p2;
    const char* picture;  // empty: unchanged
  };
  const Case cases[] = {
      {0, 0, false, true, ":/Integration/METHOD1_PULSE1_HIGH"},
      {0, 1, true, false, ":/Integration/METHOD2_PULSE1_LOW"},
      {0, 2, false, true, ":/Integration/METHOD3_PULSE1_HIGH_PULSE2_LOW"},
      {0, 2, true, false, ":/Integration/METHOD3_PULSE1_LOW_PULSE2_HIGH"},
      {0, 2, true, true, ":/Integration/METHOD3_PULSE1_LOW_PULSE2_LOW"},
      {0, 3, true, true, ":/Integration/METHOD4_HIGH"},
      {0, 4, false, false, ""},
      {3, 1, true, false, ":/Integration/METHOD5_FRAMEBURST1"},
      {3, 7, true, false, ":/Integration/METHOD5_FRAMEBURST2"},
      {1, 2, true, false, ":/Strobe/METHOD3_PULSE_LOW"},
      {1, 3, true, false, ""},
      {2, 1, false, false, ":/Integration/SOFTWARE_TRIGGER_HIGH1"},
      {2, 5, true, false, ":/Integration/SOFTWARE_TRIGGER_LOW2"},
      {4, 0, false, false, ""},
  };
  for (const Case& c : cases) {
    // An absent picture is turned into an empty string, so that it compares equal to the rows
    // marked as unchanged.
    const auto picture = legendPicture(c.kind, c.method, c.p1, c.p2);
    EXPECT_EQ(picture.value_or(""), c.picture) << c.kind << " " << c.method << " " << c.p1 << c.p2;
  }
}

TEST(BoardLegendPictures, TapFamilies) {
  struct Case {
    // The tap value is one less than the number of taps: 3 stands for four taps.
    int imageType, taps;
    bool cxp;
    int offered;  // -1: no change
  };
  // The same image type and tap value can offer different families by board: type 0 with value 1
  // has 8 arrangements on a Camera Link board and 2 on a CoaXPress one. The -1 marks combinations
  // without a family, which is not the same as a family of one.
  const Case cases[] = {{0, 1, false, 8}, {0, 1, true, 2}, {1, 3, false, 7}, {0, 5, false, 5}, {2, 1, false, 5},
                        {2, 3, false, -1}, {4, 2, true, -1}, {3, 1, false, 1}, {5, 2, false, -1}, {6, 0, false, -1},
                        {0, 0, true, 1}};
  for (const Case& c : cases) {
    const auto family = tapFamily(c.imageType, c.taps, c.cxp);
    EXPECT_EQ(family ? family->size() : -1, c.offered) << c.imageType << " " << c.taps << " " << c.cxp;
  }
  EXPECT_EQ(tapFamily(0, 1, false)->at(1), "TAP_TWO_SEPERATE_L2R");
}

// Follows the window through changing tap settings, with Cancel and OK in between. Only OK may
// emit the signal, so the count at the end equals the two clicks on it.
TEST_F(ToolWindows, TapWindowOffersTheFamilyAndHandsBackTheChoice) {
  ZunTapArrangementDlg dialog;
  QSignalSpy chosen(&dialog, &ZunTapArrangementDlg::signal_update_tap_geometry);
  auto visible = [&] {
    int n = 0;
    // isHidden tells whether the button itself was hidden. isVisible would be false for all of
    // them here, as the first count is taken before the dialog is shown.
    for (int i = 1; i <= 8; ++i) n += !dialog.findChild<QRadioButton*>(QString("radioButton_%1").arg(i))->isHidden();
    return n;
  };
  // The last argument is the arrangement now set on the board, counted from 0, so 3 checks
  // radioButton_4.
  dialog.setTapGeometry(0, 1, 3);
  EXPECT_EQ(visible(), 8);
  EXPECT_TRUE(dialog.findChild<QRadioButton*>("radioButton_4")->isChecked());
  shoot(&dialog, "tap_arrangement.png");
  dialog.setTapGeometry(2, 3, 1);  // RGB with four taps: the options stay
  EXPECT_EQ(visible(), 8);
  dialog.findChild<QRadioButton*>("radioButton_6")->click();
  dialog.findChild<QPushButton*>("pushButton_cancel")->click();
  EXPECT_EQ(chosen.count(), 0);
  // Cancel drops the click on the sixth button, and the 1 passed to setTapGeometry is what
  // remains, though that call found no family to show.
  EXPECT_EQ(dialog.arrangement(), 1);
  dialog.setTapGeometry(0, 2, 0);
  EXPECT_EQ(visible(), 1);
  dialog.setTapGeometry(0, 2, 9);  // names no option: none checked, no failure
  dialog.findChild<QPushButton*>("pushButton_ok")->click();
  EXPECT_EQ(dialog.arrangement(), 9) << "OK without a choice hands the board's value back";
  dialog.setTapGeometry(0, 1, 6);
  dialog.findChild<QPushButton*>("pushButton_ok")->click();
  EXPECT_EQ(chosen.count(), 2);
  EXPECT_EQ(dialog.arrangement(), 6);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ToolWindows, LegendTitleFollowsTheKind) {
  ZunIntergrationStobeDlg legend;
  legend.showLegend(1, 0, true, false);
  EXPECT_EQ(legend.titleBar()->findChild<QLabel*>("ZunLabelTitle")->text(), "Strobe Legend");
  // The picture is 565 by 300, so the window adds 40 pixels in each direction.
  EXPECT_EQ(legend.size(), QSize(605, 340));
  const QImage strobe = legend.pictureLabel()->pixmap(Qt::ReturnByValue).toImage();
  // Images of different formats never compare equal, and the trip through a pixmap may change the
  // format, so the resource is converted to the format that came back.
  EXPECT_EQ(strobe, QImage(":/Strobe/METHOD1_PULSE_LOW").convertToFormat(strobe.format()));
  // Kind 0 has no picture for method 9.
  legend.showLegend(0, 9, false, false);  // unchanged picture, new title
  EXPECT_EQ(legend.titleBar()->findChild<QLabel*>("ZunLabelTitle")->text(), "Integration Legend");
  EXPECT_EQ(legend.pictureLabel()->pixmap(Qt::ReturnByValue).toImage(), strobe);
  legend.showLegend(0, 2, false, true);
  shoot(&legend, "integration_legend.png");
  legend.retranslate();  // a language switch leaves no picture until the next one
  EXPECT_TRUE(legend.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
}

// Every picture the windows can ask for is drawn, at the size they show it.
TEST(BoardLegendPictures, EveryPictureIsThereAtItsSize) {
  // Tries 4 kinds, 6 methods and 4 polarity pairs, 96 combinations; the bits of p are the two
  // flags, so p = 2 means false and true. Many combinations share a picture, hence the duplicates
  // are removed before counting. A new or dropped picture has to change the expected number.
  QStringList legends;
  for (int kind = 0; kind < 4; ++kind)
    for (int method = 0; method < 6; ++method)
      for (int p = 0; p < 4; ++p)
        if (const auto picture = legendPicture(kind, method, p & 1, p & 2)) legends << *picture;
  legends.removeDuplicates();
  EXPECT_EQ(legends.size(), 21);
  // A picture missing from the resources loads as a null image of size 0 by 0, so this catches
  // absent pictures as well as wrongly sized ones.
  for (const QString& path : legends) EXPECT_EQ(QImage(path).size(), QSize(565, 300)) << path.toStdString();
  QStringList strips;
  for (int type = 0; type < 6; ++type)
    for (int taps = 0; taps < 6; ++taps)
      for (bool cxp : {false, true})
        if (const auto family = tapFamily(type, taps, cxp)) strips << *family;
  strips.removeDuplicates();
  EXPECT_EQ(strips.size(), 29);
  for (const QString& name : strips)
    EXPECT_EQ(QImage(":/TapArrange/" + name).size(), QSize(441, 19)) << name.toStdString();
}

// What a board row's picture button opens, by board kind and parameter.
TEST(BoardLegendPictures, ButtonRequests) {
  // Stands in for the board: parameter ids with their present values. An id that is not in the map
  // acts as a parameter the board cannot give.
  std::map<uint32_t, int> board = {{VRN_INTEGRATION_METHOD, 2},     {VRN_INTEGRATION_POLARITY1, 1},
                                   {VRN_INTEGRATION_POLARITY2, 0},  {VRN_STROBE_METHOD, 1},
                                   {VRN_STROBE_POLARITY, 0},        {VRN_SOFTWARE_TRIGGER_COUNT, 3},
                                   {VRN_SFOTWARE_TRIGGER_POLARITY, 1}, {VRN_TAP_NUMBER, 1},
                                   {VRN_TAP_ARRANGEMENT, 4},        {VRN_IMAGE_TYPE, 0},
                                   {VRN_INTEGRATION_TRIGGER_SOURCE, 0}, {VRN_CXP_FRAME_BURST_COUNT, 5}};
  // Captures the map by reference, so the changes and removals further down are seen by the later
  // requests.
  const auto value = [&board](uint32_t id) -> std::optional<int> {
    const auto it = board.find(id);
    return it == board.end() ? std::nullopt : std::optional<int>(it->second);
  };
  using R = BoardPictureRequest;
  struct Case {
    int boardKind;
    uint32_t clicked;
    R::Window window;
    int kind, method;
    bool p1, p2;
  };
  // The expected numbers come from the map above: the integration method 2 with polarities 1 and 0
  // becomes kind 0, method 2, true, false, whichever of the row's parameters was clicked.
  const Case cases[] = {
      {1, VRN_INTEGRATION_METHOD, R::kLegend, 0, 2, true, false},
      {1, VRN_INTEGRATION_POLARITY2, R::kLegend, 0, 2, true, false},
      {2, VRN_INTEGRATION_METHOD, R::kLegend, 0, 2, true, false},
      {1, VRN_STROBE_POLARITY, R::kLegend, 1, 1, false, false},
      {2, VRN_STROBE_METHOD, R::kLegend, 1, 1, false, false},
      {1, VRN_SFOTWARE_TRIGGER_POLARITY, R::kLegend, 2, 3, true, false},
      {2, VRN_SOFTWARE_TRIGGER_COUNT, R::kNone, 0, 0, false, false},  // not on CoaXPress boards
      {1, VRN_CXP_FRAME_BURST_COUNT, R::kNone, 0, 0, false, false},
      {1, VRN_TAP_ARRANGEMENT, R::kTap, 0, 0, false, false},
      {2, VRN_TAP_NUMBER, R::kTap, 0, 0, false, false},
      {1, VRN_IMAGE_TYPE, R::kNone, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    const R r = boardPictureRequest(c.boardKind, c.clicked, value);
    EXPECT_EQ(r.window, c.window) << c.boardKind << " " << std::hex << c.clicked;
    // The legend fields count only for a legend request. A wrong window has already been reported
    // on the line before, and the tap request's own fields are checked after the loop.
    if (r.window != R::kLegend || c.window != R::kLegend) continue;
    EXPECT_EQ(std::tie(r.kind, r.method, r.polarity1, r.polarity2), std::tie(c.kind, c.method, c.p1, c.p2))
        << c.boardKind << " " << std::hex << c.clicked;
  }
  const R tap = boardPictureRequest(1, VRN_TAP_NUMBER, value);
  EXPECT_EQ(std::tie(tap.imageType, tap.tapNumber, tap.arrangement), std::make_tuple(0, 1, 4));

  // Integration method 4 of a CoaXPress board is the frame burst, with its count.
  board[VRN_INTEGRATION_METHOD] = 4;
  // The method number passed on is no longer 4 but the burst count 5 from the map, and the kind
  // changes from 0 to 3.
  const R burst = boardPictureRequest(2, VRN_INTEGRATION_POLARITY1, value);
  EXPECT_EQ(std::tie(burst.kind, burst.method, burst.polarity1, burst.polarity2), std::make_tuple(3, 5, true, false));
  // The CoaXPress integration legend needs all five parameters.
  board.erase(VRN_INTEGRATION_TRIGGER_SOURCE);
  EXPECT_EQ(boardPictureRequest(2, VRN_INTEGRATION_METHOD, value).window, R::kNone);
  board.erase(VRN_IMAGE_TYPE);
  // The tap window likewise opens only if the image type can be read, since the family depends on
  // it.
  EXPECT_EQ(boardPictureRequest(1, VRN_TAP_ARRANGEMENT, value).window, R::kNone);
}

TEST_F(ToolWindows, ForcedIpRefusesNetworkBroadcastAndTheHostsLastOctet) {
  struct Case {
    const char* host;
    const char* entry;
    const char* refusal;  // empty: accepted
  };
  const Case cases[] = {
      {"192.168.1.10", "192.168.1.57", ""},
      {"192.168.1.10", "192.168.1.255", "The last column of an IP address cannot be 0 or 255!"},
      {"192.168.1.10", "192.168.1.", "The last column of an IP address cannot be 0 or 255!"},
      {"192.168.1.10", "192.168.1.10", "Camera IP is the same as Host NIC IP,exit!"},
      {"192.168.1.10", "10.0.0.10", "Camera IP is the same as Host NIC IP,exit!"},
      {"192.168.1.10", "192.168.1.010", ""},
      {"192.168.1.10", "192.168.1.100", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ZunForceIpDlg::refusal(c.entry, c.host), c.refusal) << c.entry;

  ZunForceIpDlg dialog;
  dialog.setInfo("Camera IP and Host NIC IP in not subnet !", {"192.168.1.57", "192.168.1.10"});
  EXPECT_EQ(dialog.findChild<QLabel*>("label_strInfor")->text(), "Camera IP and Host NIC IP in not subnet !");
  shoot(&dialog, "force_ip.png");
  dialog.findChild<MolbIpAdder*>("widget_ipAddress")->setText("192.168.1.0");
  dialog.findChild<QPushButton*>("pushButton_ok")->click();
  EXPECT_EQ(boxes.texts.last(), "The last column of an IP address cannot be 0 or 255!");
  // A refused address leaves the dialog unfinished, its result still 0, so the user can correct
  // the entry and press OK again.
  EXPECT_EQ(dialog.result(), 0);
  dialog.findChild<MolbIpAdder*>("widget_ipAddress")->setText("192.168.1.57");
  dialog.findChild<QPushButton*>("pushButton_ok")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ipAddress(), "192.168.1.57");
}

}  // namespace
