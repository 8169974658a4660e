// The main window's rules without a window: the format validation table, the
// command state table, the status-bar texts, the pixel-format codes, the
// settings store as another reader sees it, and the output pane's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <map>

#include <GrabcoreParams.h>

#include "CommandRules.h"
#include "FormatValidation.h"
#include "QOutputWidget.h"
#include "ViewerGlobals.h"
#include "ViewerSettings.h"

namespace {

// A camera and a board made of plain values.
struct Devices {
  // A name or id missing from its map makes the reader below return nullopt, which is how a case
  // stands in for a value that could not be read; erase a key to get that, as a stored zero is a
  // successful read.
  std::map<std::string, QString> texts;
  std::map<std::string, int64_t> ints;
  std::map<uint32_t, int> board;
  int kind = 1;
  // The three lambdas capture this, so the Devices object must outlive the FormatSource and must
  // not be moved while it is in use. They look the maps up at each call, whereas boardKind is
  // copied here, so a later change of kind needs a new source.
  FormatSource source() const {
    FormatSource s;
    s.cameraText = [this](const char* name, int) -> std::optional<QString> {
      auto it = texts.find(name);
      return it == texts.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    s.cameraInt = [this](const char* name) -> std::optional<int64_t> {
      auto it = ints.find(name);
      return it == ints.end() ? std::nullopt : std::optional<int64_t>(it->second);
    };
    s.boardValue = [this](uint32_t id) -> std::optional<int> {
      auto it = board.find(id);
      return it == board.end() ? std::nullopt : std::optional<int>(it->second);
    };
    s.boardKind = kind;
    return s;
  }
};

// A Camera Link board and camera that agree: 2048 x 1024 Mono8, area scan, one tap.
Devices agreeing() {
  Devices d;
  d.texts = {{"DeviceScanType", "AreaScan"}, {"PixelFormat", "Mono8"}, {"DeviceTapGeometry", "Geometry_1X"}};
  d.ints = {{"Width", 2048}, {"Height", 1024}};
  // The board repeats the camera's 2048 and 1024, so a case has to change just one side to make
  // the two disagree.
  d.board = {{VRN_SCAN_TYPE, 1}, {VRN_IMAGE_WIDTH, 2048}, {VRN_IMAGE_HEIGHT, 1024}, {VRN_DATA_FORMAT, 0},
             {VRN_IMAGE_TYPE, 0}, {VRN_BAYER_PATTERN, 0}, {VRN_TAP_NUMBER, 0}, {VRN_TAP_ARRANGEMENT, 0}};
  return d;
}

// Returns the message texts in the order the validator holds them. The source is a named local so
// that it, like d, is still alive while validateAll() runs and the lines are copied out.
QStringList run(const Devices& d, bool chinese = false) {
  const FormatSource s = d.source();
  FormatValidator v(s, chinese);
  v.validateAll();
  QStringList out;
  for (const FormatLine& l : v.lines()) out << l.text;
  return out;
}

TEST(FormatValidation, MessagesOfTheChecks) {
  struct Case {
    const char* what;
    std::function<void(Devices&)> change;
    QStringList lines;
  };
  // Each case lists the complete output, so an extra line fails as well as a missing one. With the
  // board width at 4096 against the camera's 2048, the message names 2048: the camera is the
  // reference and the board is what gets set. The empty list of Geometry_9X differs from success,
  // which has a line of its own. The last case shows that a failed check does not stop the later
  // ones: scan type and height are both reported.
  const Case cases[] = {
      {"agreeing", [](Devices&) {}, {"Validation success"}},
      {"width", [](Devices& d) { d.board[VRN_IMAGE_WIDTH] = 4096; },
       {"Validation fail, please set image width as 2048"}},
      {"height 1 passes without a board height", [](Devices& d) { d.ints["Height"] = 1; d.board.erase(VRN_IMAGE_HEIGHT); },
       {"Validation success"}},
      {"line scan", [](Devices& d) { d.texts["DeviceScanType"] = "LineScan"; },
       {"Validation fail, please set scan type as Linear"}},
      {"unknown scan type", [](Devices& d) { d.texts["DeviceScanType"] = "Other"; }, {"Validation success"}},
      {"packed mono", [](Devices& d) { d.texts["PixelFormat"] = "Mono10Packed"; },
       {"Validation fail,The Board don't support Mono10Packed"}},
      {"packed bayer compared unpacked", [](Devices& d) { d.texts["PixelFormat"] = "BayerRG12Packed"; },
       {"Validation fail,please set data format as 12-bit , image type as Bayer and bayer pattern as RGGB"}},
      {"unknown pixel format", [](Devices& d) { d.texts["PixelFormat"] = "Coord3D_C16"; },
       {"Validation fail,pixel format Unknown"}},
      {"no bayer pattern", [](Devices& d) { d.board.erase(VRN_BAYER_PATTERN); }, {"Get board bayer pattern failure"}},
      {"no camera width", [](Devices& d) { d.ints.erase("Width"); }, {"Get camera width fail"}},
      {"tap geometry", [](Devices& d) { d.texts["DeviceTapGeometry"] = "Geometry_1X2_1Y"; },
       {"Validation fail,please set tap number as 2 and tap arrangement as 1X2"}},
      {"unknown tap geometry fails silently", [](Devices& d) { d.texts["DeviceTapGeometry"] = "Geometry_9X"; }, {}},
      {"CoaXPress arrangement",
       [](Devices& d) { d.kind = 2; d.texts["DeviceTapGeometry"] = "Geometry_1X_1Y"; d.board[VRN_TAP_ARRANGEMENT] = 1; },
       {"Validation fail,please set tap arrangement as Geometry_1X_1Y"}},
      {"several in check order",
       [](Devices& d) { d.texts["DeviceScanType"] = "LineScan"; d.board[VRN_IMAGE_HEIGHT] = 7; },
       {"Validation fail, please set scan type as Linear", "Validation fail, please set image height as 1024"}},
  };
  for (const Case& c : cases) {
    // A fresh agreeing set for each case keeps one case's change out of the next.
    Devices d = agreeing();
    c.change(d);
    EXPECT_EQ(run(d), c.lines) << c.what;
  }
}

TEST(FormatValidation, ChineseRowMessagesAndLineScanTest) {
  Devices d = agreeing();
  d.texts["PixelFormat"] = "BayerGB10";
  d.board[VRN_DATA_FORMAT] = 1;
  // The bayer pattern stays at the 0 of agreeing(), so the check still fails, and the message
  // names all three settings although two of them have been changed.
  d.board[VRN_IMAGE_TYPE] = 1;
  EXPECT_EQ(run(d, true), QStringList{QString::fromUtf8("Validation fail,请设置数据格式为10-bit,图片类型为Bayer,bayer模式为GBRG")});

  Devices line = agreeing();
  // The temporary source lives until the end of this full expression, which includes the
  // isLineScan() call.
  EXPECT_FALSE(FormatValidator(line.source(), false).isLineScan());
  // With the board's scan type gone, the answer rests on the camera's text, and the lower-case
  // spelling has to count as line scan too.
  line.board.erase(VRN_SCAN_TYPE);
  line.texts["DeviceScanType"] = "linescan";
  const FormatSource s = line.source();
  EXPECT_TRUE(FormatValidator(s, false).isLineScan());
}

TEST(PixelFormatCodes, Table) {
  EXPECT_EQ(cameraPixelFormatCode("BayerRG8"), 0x01080813u);
  EXPECT_EQ(cameraPixelFormatCode("Mono8Packed"), cameraPixelFormatCode("Mono8"));
  EXPECT_EQ(cameraPixelFormatCode("YUV422_8_UYVY"), 0x01081027u);
  // These two check that there is no code at all, not that the code is zero.
  EXPECT_FALSE(cameraPixelFormatCode("BayerRG14"));
  EXPECT_FALSE(cameraPixelFormatCode("RGBA8"));
  // The view's Bayer pattern of each family's four orders; other codes none.
  const struct {
    const char* name;
    int pattern;
  } kBayer[] = {{"BayerGR8", 4}, {"BayerRG10Packed", 2}, {"BayerGB10", 3}, {"BayerBG12Packed", 1},
                {"BayerRG12", 2}, {"Mono8", 0}, {"RGB8", 0}};
  // The result is dereferenced unchecked, so a name added to kBayer must be one that
  // cameraPixelFormatCode knows.
  for (const auto& c : kBayer) EXPECT_EQ(viewBayerCode(*cameraPixelFormatCode(c.name)), c.pattern) << c.name;
  // BayerRG8 is 0x01080813, so this code lies three above it, close enough to catch a range test
  // that reaches too far.
  EXPECT_EQ(viewBayerCode(0x01080816), 0) << "past the last order of a family";
}

TEST(CommandStates, FollowTheDeviceAndAcquisition) {
  struct Case {
    const char* what;
    CommandInputs in;
    // open, close, grab one, grab continuous, stop, save sequence, open image, save trcf, open trcf, calibration
    std::array<bool, 10> expected;
  };
  CommandInputs none;
  // The inputs are built by copying, so open must be complete before grabbing and synthesized are
  // derived from it; a field set on open later would not reach them.
  CommandInputs open = none;
  open.deviceOpen = open.boardOpen = open.cameraHandle = true;
  open.boardKind = 1;
  open.boardLoaded = 1;
  CommandInputs grabbing = open;
  grabbing.running = true;
  CommandInputs closed = none;
  closed.boardLoaded = 0;
  CommandInputs synthesized = open;
  // Compared with the plain open device, these two flags together take away grab one and nothing
  // else among the ten.
  synthesized.modelNameFlag = synthesized.pixelDisSynthesize = true;
  const Case cases[] = {
      {"nothing open", none, {true, false, false, false, false, false, true, false, false, false}},
      {"device open", open, {false, true, true, true, false, false, true, true, true, true}},
      {"acquisition", grabbing, {false, true, false, false, true, true, false, true, false, false}},
      {"after a close", closed, {true, false, false, false, false, false, true, false, false, false}},
      {"pixel displacement", synthesized, {false, true, false, true, false, false, true, true, true, true}},
  };
  for (const Case& c : cases) {
    const CommandStates s = commandStates(c.in);
    // The order here must match the column list above expected. All ten are bool, so two swapped
    // entries would still compile and would be compared with the wrong command.
    const std::array<bool, 10> got{s.open, s.close, s.grabOne, s.grabContinuous, s.grabStop, s.saveSequence,
                                   s.openImage, s.saveTrcf, s.openTrcf, s.calibration};
    EXPECT_EQ(got, c.expected) << c.what;
  }
  // The video commands are outside the ten columns. Recording on top of a running acquisition
  // offers stop and not start, and an open device without acquisition does not offer start either.
  CommandInputs video = grabbing;
  video.recording = true;
  EXPECT_FALSE(commandStates(video).startVideo);
  EXPECT_TRUE(commandStates(video).stopVideo);
  EXPECT_FALSE(commandStates(open).startVideo);
}

TEST(StatusTexts, RatesPcieMarkerAndLinks) {
  RateInputs area;
  area.boardOpen = true;
  // For an area scan the board's 25 is the frame rate and the stream's 10 is not shown. The
  // refresh rate of 40 is cut to 25.
  area.boardRate = 25;
  area.streamRate = 10;
  area.refreshRate = 40;
  RateTexts t = rateTexts(area, true);
  EXPECT_FALSE(t.showLineRate);
  EXPECT_EQ(t.frameRate, "Frame Rate:25.00 fps");
  EXPECT_EQ(t.refreshRate, "Refresh Rate:25.00 fps") << "never above the acquisition rate";
  EXPECT_EQ(rateTexts(area, false).frameRate, QString::fromUtf8("帧率:25.00 fps"));
  RateInputs line = area;
  // With line scan the same inputs change places: the board's 25 becomes the line rate and the
  // stream's 10 the frame rate.
  line.lineScan = true;
  t = rateTexts(line, true);
  EXPECT_TRUE(t.showLineRate);
  EXPECT_EQ(t.frameRate, "Frame Rate:10.00 fps");
  EXPECT_EQ(t.lineRate, "Line Rate:25.00 lps");

  EXPECT_EQ(pcieText(0x22, 1, true), "PCIe State:5.0GT/s x2");
  // The same link is judged insufficient or sufficient by the third argument alone, 0 or 3.
  // Further down, 0x43 and 0x42 differ in the lowest bit only, and that flips the result as well.
  EXPECT_FALSE(pcieLinkSufficient(0x22, 1, 0));
  EXPECT_TRUE(pcieLinkSufficient(0x22, 1, 3));
  EXPECT_TRUE(pcieLinkSufficient(0x43, 2, 0));
  EXPECT_FALSE(pcieLinkSufficient(0x42, 2, 0));
  EXPECT_EQ(pcieText(0, 1, true), "PCIe State:2.5GT/s x0");

  // The values come in blue, green, red order and are printed red first, so 10, 20, 30 reads
  // (30,20,10). With three channels the fourth value is left out.
  const double bgr[4] = {10, 20, 30, 0};
  EXPECT_EQ(markerText(5, 7, 3, bgr, true), "Marker(5,7) Value(30,20,10)");

  // The colour is handed back through the pointer, for a missing link too, where it turns to
  // kColourAbsent.
  const char* colour = nullptr;
  EXPECT_EQ(cxpLinkText(0x13, true, &colour), "Conncet:5Gbps");
  EXPECT_STREQ(colour, kColourPresent);
  EXPECT_EQ(cxpLinkText(0x1A, true, &colour), "Conncet:6.25Gbps");
  EXPECT_EQ(cxpLinkText(0x05, false, &colour), QString::fromUtf8("断开连接"));
  EXPECT_STREQ(colour, kColourAbsent);

  // 0x5 has bits 0 and 2 set, which light the pixel clock and line valid and leave frame valid
  // absent. With the third argument 0, the same status makes frame valid not applicable rather
  // than absent.
  LampStates l = cameraLinkLamps(true, 0x5, 1, 0);
  EXPECT_STREQ(l.pixelClock, kColourPresent);
  EXPECT_STREQ(l.lineValid, kColourPresent);
  EXPECT_STREQ(l.frameValid, kColourAbsent);
  EXPECT_STREQ(cameraLinkLamps(true, 0x5, 0, 0).frameValid, kColourNotApplicable);
  // Every bit is set here, yet the pixel clock is absent, so this value must not be tested bit by
  // bit like the others.
  EXPECT_STREQ(cameraLinkLamps(true, 0xFFFFFFFFu, 1, 1).pixelClock, kColourAbsent);
  // The status is 0, so the lit lamp comes from the other arguments and not from a status bit.
  EXPECT_STREQ(cameraLinkLamps(false, 0, 1, 1).frameValid, kColourPresent);
}

// The store as Python's configparser reads and changes it.
QString python(const QString& script) {
  QProcess p;
  // The script is passed as one argument without a shell, so its newlines and quotes arrive
  // unchanged.
  p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
  p.waitForFinished(20000);
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(ViewerSettings, RoundTripThroughTheStore) {
  const QString file = QSettings(QSettings::NativeFormat, QSettings::UserScope, "VornC", "Param").fileName();
  // This deletes the user's own settings file, so that the first load finds no keys and every
  // value checked after it is a default.
  QFile::remove(file);
  loadOrSaveViewerSettings(true, false);
  EXPECT_EQ(softwareLevel, 1);
  EXPECT_EQ(pixelLen, 1);
  EXPECT_EQ(shift, -1);
  EXPECT_EQ(switchType, -1);
  EXPECT_EQ(LanguageType, 1);
  EXPECT_EQ(TifDpiY, 96);

  TifDpiX = 300;
  TifDpiY = 300;
  // Above 2147483647, the largest signed 32-bit value, so a detour through int on the way to the
  // store or back would show.
  nCoaxPressControlPacketMaxSize = 4000000000u;
  LanguageType = 0;
  loadOrSaveViewerSettings(false, false);
  // Without optionxform = str, configparser would lower-case the keys and write them back that
  // way. Both %1 markers are replaced by the one arg() call. Deleting TifDpiY before the rewrite
  // prepares the missing-key check below.
  const QString script = QStringLiteral(
      "import configparser\nc = configparser.ConfigParser()\nc.optionxform = str\nc.read(r'%1')\n"
      "g = c['General']\nprint(g['TifDpiX'], g['nCoaxPressControlPacketMaxSize'], g['LanguageType'])\n"
      "del g['TifDpiY']\nwith open(r'%1', 'w') as f: c.write(f)\n").arg(file);
  EXPECT_EQ(python(script), "300 4000000000 0");
  // 1 is neither the stored 300 nor the default 96, so both values must really be set by the load.
  TifDpiX = TifDpiY = 1;
  loadOrSaveViewerSettings(true, false);
  EXPECT_EQ(TifDpiX, 300);
  EXPECT_EQ(TifDpiY, 96) << "a missing key takes its default";
  EXPECT_EQ(nCoaxPressControlPacketMaxSize, 4000000000u);
  EXPECT_EQ(LanguageType, 0);
  // The settings are globals shared by all tests of the process, so the language is put back to
  // English for those that follow.
  LanguageType = 1;
}

TEST(OutputPane, RefreshesInOneStepAndDropsBeyondItsCapacity) {
  LanguageType = 1;
  QOutputWidget pane;
  pane.slot_add_info("first", Information);
  pane.slot_add_info("second", Error);
  // A status of 3 still gets its row, with an empty status text and a null icon.
  pane.slot_add_info("odd", static_cast<OutPutStatus>(3));
  OutputModel* m = pane.outputModel();
  EXPECT_EQ(m->rowCount(), 3);
  EXPECT_EQ(m->data(m->index(1, 0), Qt::DisplayRole).toString(), "Error");
  EXPECT_EQ(m->data(m->index(1, 2), Qt::DisplayRole).toString(), "second");
  EXPECT_EQ(m->data(m->index(2, 0), Qt::DisplayRole).toString(), "");
  EXPECT_TRUE(m->data(m->index(2, 0), Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Message");
  const QString time = m->data(m->index(0, 1), Qt::DisplayRole).toString();
  EXPECT_TRUE(QDateTime::fromString(time, "yyyy.MM.dd hh:mm:ss.zzz").isValid()) << time.toStdString();

  // Starts at 3 because three rows are already there, which fills the pane to exactly kCapacity.
  for (int i = 3; i < OutputModel::kCapacity; ++i) pane.slot_add_info("x", Warning);
  EXPECT_EQ(m->rowCount(), OutputModel::kCapacity);
  pane.slot_add_info("dropped", Warning);
  EXPECT_EQ(m->rowCount(), OutputModel::kCapacity);
  pane.clearAction()->trigger();
  EXPECT_EQ(m->rowCount(), 0);
  // After a clear the full pane takes messages again, starting at row 0. This row also gives the
  // language switch below something to empty.
  pane.slot_add_info("again", Warning);
  EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "again");

  LanguageType = 0;
  pane.retranslateUi();
  EXPECT_EQ(pane.clearAction()->text(), QString::fromUtf8("清除"));
  EXPECT_EQ(m->rowCount(), 0) << "a language switch empties the pane";
  LanguageType = 1;
}

}  // namespace

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "ZunOptionsDlg.h"

namespace {

TEST(OptionsDialog, ShowsTheSettingsAndWritesThemOnlyOnOk) {
  softwareLevel = 1;
  // This and the next three values lie outside what the dialog accepts. It shows 0 as 1, 50 as 96,
  // 5000 as 1000, and resize method 7 as the NN button. They are set before the dialog is
  // constructed, which is when it reads them.
  JpegQuality = 0;
  TifDpiX = 50;
  ExtractFrameInterval = 5000;
  ResizeInterMethod = 7;
  ExtractFrame = true;
  lengthUnit = 0;
  {
    ZunOptionsDlg d;
    EXPECT_TRUE(d.control<QRadioButton>("radioButton_beginner")->isChecked());
    EXPECT_EQ(d.control<QSpinBox>("spinBoxJpegQuality")->value(), 1);
    EXPECT_EQ(d.control<QSpinBox>("spinBox_tif_dpiX")->value(), 96);
    EXPECT_EQ(d.control<QSpinBox>("spinBoxExtractFrame")->value(), 1000);
    EXPECT_TRUE(d.control<QRadioButton>("radioButtonResizeNN")->isChecked());
    EXPECT_TRUE(d.control<QSpinBox>("spinBoxExtractFrame")->isEnabled());
    d.control<QRadioButton>("radioButton_guru")->setChecked(true);
    d.control<QPushButton>("pushButton_cancel")->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
  }
  EXPECT_EQ(softwareLevel, 1);
  EXPECT_EQ(JpegQuality, 0) << "cancel writes nothing";
  {
    ZunOptionsDlg d;
    d.show();
    // The box starts checked because ExtractFrame is true, so one click clears it and disables the
    // interval.
    d.control<QCheckBox>("checkBoxExtractFrame")->click();
    EXPECT_FALSE(d.control<QSpinBox>("spinBoxExtractFrame")->isEnabled());
    d.control<QRadioButton>("radioButton_expert")->setChecked(true);
    d.control<QComboBox>("comboBox_uint")->setCurrentIndex(2);
    d.control<QRadioButton>("radioButtonLine")->setChecked(true);
    d.control<QPushButton>("pushButton_apply")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  // 2 comes from the expert button of this dialog; the guru choice of the cancelled one is gone.
  EXPECT_EQ(softwareLevel, 2);
  // The corrected values are written on accepting although nobody touched these controls.
  EXPECT_EQ(JpegQuality, 1);
  EXPECT_EQ(TifDpiX, 96);
  EXPECT_EQ(ExtractFrameInterval, 1000);
  EXPECT_EQ(ResizeInterMethod, 0);
  EXPECT_FALSE(ExtractFrame);
  EXPECT_EQ(lengthUnit, 2);
  EXPECT_FALSE(lineProfileBar);
}

}  // namespace

#include <QDoubleSpinBox>
#include <QLineEdit>

#include "ZunPreferenceDlg.h"

namespace {

TEST(PreferenceDialog, ClampsShowsLargeSizesAndKeepsTheHiddenRow) {
  boardBufferCount = 50;
  bufferCount = 0;
  streamTimeOut = -1;
  streamGvActiveLostPacketRate = 80;
  bStreamGvFrequentRetransmissionMode = true;
  // Too large for the int of a QSpinBox, hence the QDoubleSpinBox, whose double holds whole
  // numbers of this size exactly.
  nCoaxPressControlPacketMaxSize = 3000000000u;
  bStreamInfinite = true;
  {
    ZunPreferenceDlg d;
    EXPECT_EQ(d.control<QSpinBox>("spinBoxBoardBufferCount")->value(), 20);
    EXPECT_EQ(d.control<QSpinBox>("spinBoxBufferCount")->value(), 1);
    EXPECT_EQ(d.control<QSpinBox>("spinBoxStreamTimeOut")->value(), 1);
    EXPECT_FALSE(d.control<QSpinBox>("spinBoxStreamTimeOut")->isEnabled());
    EXPECT_EQ(d.control<QDoubleSpinBox>("doubleSpinBoxCoaXpressControlPacketMaxSize")->text(), "3000000000");
    d.control<QCheckBox>("checkBoxStreamInfinite")->click();
    EXPECT_TRUE(d.control<QSpinBox>("spinBoxStreamTimeOut")->isEnabled());
    d.control<QLineEdit>("lineEditStreamDectionImageSavePath")->setText("/tmp/chosen");
    d.control<QPushButton>("pushButtonCancel")->click();
  }
  EXPECT_EQ(boardBufferCount, 50) << "cancel writes nothing";
  // The test never assigns this path, so the expected text is whatever the global held beforehand;
  // a test that changes it must restore it.
  EXPECT_EQ(streamDectionImageSavePath, "C:\\burrDection");
  {
    ZunPreferenceDlg d;
    d.control<QPushButton>("pushButtonOk")->click();
  }
  EXPECT_EQ(boardBufferCount, 20);
  EXPECT_EQ(bufferCount, 1);
  EXPECT_EQ(streamGvActiveLostPacketRate, 50) << "stored clamped although never shown";
  EXPECT_TRUE(bStreamGvFrequentRetransmissionMode);
  EXPECT_EQ(nCoaxPressControlPacketMaxSize, 3000000000u);
  // Still true, because the click that cleared the box belonged to the cancelled dialog.
  EXPECT_TRUE(bStreamInfinite);
}

}  // namespace

#include "StatisticsFrame.h"

namespace {

TEST(StatisticsFrameCopy, PlaneOrWholeFrame) {
  ImageBuffer f;
  // The odd size makes the halving visible: 1001 / 2 gives planes of 500 x 500, dropping the last
  // column and row.
  f.create(1001, 1001, 8, 1);
  // Each pixel holds its place in the 2 x 2 cell: 0 and 1 on even rows, 2 and 3 on odd ones, the
  // odd column being the higher. A plane is therefore one constant value, and that value tells
  // which plane was copied.
  for (int y = 0; y < 1001; ++y)
    for (int x = 0; x < 1001; ++x) f.data[y * 1001 + x] = static_cast<uint8_t>((x % 2) + 2 * (y % 2));
  copyFrameForStatistics(&f, 2, 3);
  EXPECT_EQ(statisticsFrame.width, 500);
  EXPECT_EQ(statisticsFrame.height, 500);
  EXPECT_EQ(statisticsFrame.data[0], 0);  // red: even column of an even row
  copyFrameForStatistics(&f, 2, 4);
  EXPECT_EQ(statisticsFrame.data[123], 3);  // clear: odd column of an odd row
  copyFrameForStatistics(&f, 0, 3);
  EXPECT_EQ(statisticsFrame.width, 1001) << "no Bayer pattern: the whole frame";
  // Fatal, because memcmp reads f.byteSize bytes from both buffers and would run past a shorter
  // copy.
  ASSERT_EQ(statisticsFrame.byteSize, f.byteSize);
  EXPECT_EQ(std::memcmp(statisticsFrame.data, f.data, f.byteSize), 0);
  ImageBuffer empty;
  copyFrameForStatistics(&empty, 2, 3);
  EXPECT_EQ(statisticsFrame.width, 1001) << "an empty frame leaves the copy";
}

}  // namespace

#include "QtCameraProperty.h"

namespace {

TEST(CameraAddresses, SubnetPrefix) {
  // The trailing dot belongs to the prefix: without it 192.168.1 would also match hosts in
  // 192.168.10.
  EXPECT_EQ(subnetPrefix("192.168.1.7"), "192.168.1.");
  EXPECT_EQ(subnetPrefix("192.168.1"), "");
  EXPECT_EQ(subnetPrefix("fe80::1"), "") << "an empty prefix, which every host text contains";
}

}  // namespace

// The event pump that long waits call: a call from a slot that the pump is
// running returns at once, so an event queued meanwhile runs after that slot.
TEST(ProcessUiEvents, ACallFromInsideThePumpReturnsAtOnce) {
  // step numbers the two events in the order they happen, and -1 means not yet. If the inner call
  // ran the queued event, queued would be 0 and slotEnd 1; the expected result is the reverse.
  int step = 0, queued = -1, slotEnd = -1;
  QTimer::singleShot(0, [&] {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { queued = step++; }, Qt::QueuedConnection);
    processUiEvents();
    slotEnd = step++;
  });
  // qWaitFor tries its predicate before it processes events itself, so the timer's slot first
  // comes due inside the pump called here, which is the nesting the test needs.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    processUiEvents();
    return queued >= 0 && slotEnd >= 0;
  }, 5000));
  EXPECT_EQ(slotEnd, 0) << "the inner call ran nothing";
  EXPECT_EQ(queued, 1);
}
