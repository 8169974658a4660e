// Samples deeper than 8 bits on screen: the central view of the main window
// shows the top byte of their significant bits (the adaptive window) as soon
// as the source says how deep they are, and its "Display Setting" offers the
// other windows. Sources: the GigE Vision camera in mono, Bayer and colour
// formats of 12 and 16 bits, and 16-bit TIFF files opened from the File menu.
// Checked at the pixels the view paints. The camera's width goes in steps of
// 4: a width typed off the steps is sent and shown snapped to them.
#include "cxp_viewer.h"

#include <QMenu>
#include <QRadioButton>
#include <QToolBar>
#include <opencv2/imgcodecs.hpp>

#include "MolbMainWidget.h"
#include "MolbScrollRangeWidget.h"
#include "PipelineState.h"
#include "QtZunProperty.h"

namespace {

const int kWait = qEnvironmentVariableIntValue("DEEP_WAIT") ? qEnvironmentVariableIntValue("DEEP_WAIT") : 30000;

// The fake camera's formats beyond its own Mono16 (codes of the GigE Vision
// pixel-format naming), added to its description.
struct ExtraFormat {
  const char* name;
  uint32_t code;
};
constexpr ExtraFormat kExtraFormats[] = {
    {"Mono12", 0x01100005}, {"BayerRG12", 0x01100011}, {"RGB16", 0x02300033}};

bool writeDeepDescription(const std::string& path) {
  std::string text = vornctest::PlainDescription();
  const std::string end = "<pValue>PixelFormatRegister</pValue>";
  const size_t at = text.find(end);
  if (at == std::string::npos) return false;
  std::string entries;
  for (const ExtraFormat& f : kExtraFormats)
    entries += std::string("<EnumEntry Name=\"") + f.name + "\"><Value>" + std::to_string(f.code) +
               "</Value></EnumEntry>\n";
  text.insert(at, entries);
  // Widths in steps of 4 from 1.
  const size_t width = text.find("<Integer Name=\"Width\"");
  const size_t step = text.find("<Inc>1</Inc>", width);
  if (width == std::string::npos || step == std::string::npos) return false;
  text.replace(step, 12, "<Inc>4</Inc>");
  return vornctest::WriteDescription(path, text);
}

// What the camera sends: every pixel the same red, green and blue samples
// (mono formats send the red one; a Bayer RGGB mosaic its colour's).
struct Samples {
  uint16_t red, green, blue;
};
Samples sent{0, 0, 0};

// The buffer's own size is set only after the fill: the camera's payload
// tells what it holds.
void fillUniform(ArvBuffer* buffer, void* camera, guint32, guint32, ArvPixelFormat format) {
  auto* data = static_cast<uint16_t*>(const_cast<void*>(arv_buffer_get_data(buffer, nullptr)));
  const size_t width = arv_buffer_get_image_width(buffer), height = arv_buffer_get_image_height(buffer);
  const size_t perPixel = ARV_PIXEL_FORMAT_BIT_PER_PIXEL(format) / 16;
  if (perPixel == 0 || width * height * perPixel * 2 > arv_fake_camera_get_payload(static_cast<ArvFakeCamera*>(camera)))
    return;
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x) {
      uint16_t* px = data + (y * width + x) * perPixel;
      if (perPixel == 3) {
        px[0] = sent.red;
        px[1] = sent.green;
        px[2] = sent.blue;
      } else if (format == ARV_PIXEL_FORMAT_BAYER_RG_12) {
        px[0] = y % 2 == 0 ? (x % 2 == 0 ? sent.red : sent.green) : (x % 2 == 0 ? sent.green : sent.blue);
      } else {
        px[0] = sent.red;
      }
    }
}

// The Part's window: a sample of `bits` significant bits shows as its bits
// (bits - 8) .. (bits - 1), or bits shift .. shift + 7 of a chosen window.
int windowed(uint16_t sample, int shift) { return (sample >> shift) & 0xFF; }
QRgb windowed(const Samples& s, int shift) {
  return qRgb(windowed(s.red, shift), windowed(s.green, shift), windowed(s.blue, shift));
}

class DeepPixels : public CxpCamera {
 protected:
  static MolbMainWidget* central() { return qobject_cast<MolbMainWidget*>(window->centralView()); }

  // The colour most of the view's picture shows around `at`, as painted
  // (the marker's lines cross the centre).
  static QRgb shownAround(const QImage& shot, QPoint at) {
    QHash<QRgb, int> counts;
    for (int y = at.y() - 12; y <= at.y() + 12; ++y)
      for (int x = at.x() - 12; x <= at.x() + 12; ++x) ++counts[shot.pixel(x, y)];
    QRgb most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
      if (it.value() > counts.value(most)) most = it.key();
    return most;
  }
  static QString rgb(QRgb c) { return QString("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

  // Waits until the view shows `expected` (each component within `slack`)
  // at its centre and near the image's bottom edge (the whole frame arrived);
  // false with what the last picture showed there in `seen`.
  static bool showsAtCentre(QRgb expected, QString* seen, int slack = 0) {
    const auto near = [slack](QRgb a, QRgb b) {
      return std::abs(qRed(a) - qRed(b)) <= slack && std::abs(qGreen(a) - qGreen(b)) <= slack &&
             std::abs(qBlue(a) - qBlue(b)) <= slack;
    };
    return QTest::qWaitFor(
        [&] {
          MolbGLWidget* view = central()->view();
          const QImage shot = view->grab().toImage();
          const auto [first, second] = view->visibleViewRect();
          const QPoint centre = view->rect().center();
          const QPoint low((first.x() + 3 * second.x()) / 4, second.y() - 16);
          const QRgb a = shownAround(shot, centre), b = shownAround(shot, low);
          *seen = rgb(a) + " at the centre, " + rgb(b) + " near the bottom";
          return near(a, expected) && near(b, expected);
        },
        kWait);
  }

  // Clicks the tool bar's button of `command`.
  static void clickTool(const char* command) {
    QWidget* button = window->toolBar()->widgetForAction(window->action(command));
    ASSERT_NE(button, nullptr) << command;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Chooses a pixel format in the camera's feature tree with the arrow keys.
  static void choosePixelFormat(const QString& name) {
    auto* combo = dynamic_cast<QtZunPropertyComboBox*>(window->cameraPanel()->cameraEditor("PixelFormat"));
    ASSERT_NE(combo, nullptr);
    const int target = combo->findText(name);
    ASSERT_GE(target, 0) << name.toStdString();
    combo->setFocus();
    while (combo->currentIndex() != target)
      QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, kWait));
    char text[32] = {};
    uint32_t size = sizeof text;
    ASSERT_EQ(ZunDevToString(g_deviceHandle, "PixelFormat", text, &size), 0);
    ASSERT_EQ(QString(text), name) << "the camera took the format";
  }

  // A continuous grab of a few frames from the tool bar, stopped there.
  static void grabSome() {
    clickTool("actionGrab_Continuous");
    ASSERT_TRUE(QTest::qWaitFor([] { return g_grabbing && window->acquisition()->frameCount() >= 3; }, kWait))
        << outputTexts().join(" | ").toStdString();
    clickTool("actionGrab_Stop");
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, kWait));
  }

  // Opens the view's context menu with a right click and runs its "Display
  // Setting" entry; `answer` gets the dialog.
  static void displaySetting(const std::function<void(QBaseDialog*)>& answer) {
    MolbGLWidget* view = central()->view();
    QMenu* menu = central()->contextMenu();
    ASSERT_TRUE(answerModal(
        [&] {
          QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
          ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
          QAction* entry = menu->actions().value(0);
          ASSERT_NE(entry, nullptr);
          ASSERT_EQ(entry->text(), "Display Setting");
          const QPoint at = menu->actionGeometry(entry).center();
          QTest::mouseMove(menu, at);
          QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        },
        answer));
  }
  // The entries the view's context menu shows (a right click opens it, Escape
  // closes it), with those of its "Display Mode" submenu after a "/".
  static QStringList shownMenuEntries() {
    MolbGLWidget* view = central()->view();
    QMenu* menu = central()->contextMenu();
    QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    QStringList shown;
    for (QAction* a : menu->actions()) {
      if (!a->isVisible() || a->isSeparator()) continue;
      shown << a->text();
      if (a->menu() && a->text() == "Display Mode")
        for (QAction* m : a->menu()->actions())
          if (m->isVisible()) shown << "/" + m->text();
    }
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
    return shown;
  }
  static QRadioButton* radio(QBaseDialog* dialog, const char* name) {
    auto* r = dialog->findChild<QRadioButton*>(QLatin1String(name));
    EXPECT_NE(r, nullptr) << name;
    return r;
  }
  static void clickOk(QBaseDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("pushButtonOk"), Qt::LeftButton);
  }

  // The dialog of a deep source: all three depths offered, "adaptive" chosen.
  static void expectDeepChoices(QBaseDialog* dialog) {
    EXPECT_TRUE(radio(dialog, "radioButton16bits")->isEnabled());
    EXPECT_TRUE(radio(dialog, "radioButtonAdaptive")->isEnabled());
    EXPECT_TRUE(radio(dialog, "radioButtonAdaptive")->isChecked());
    EXPECT_FALSE(radio(dialog, "radioButton8bits")->isChecked());
  }

  // In the dialog: "8bits", then the window dragged `units` bits up (to the left).
  static void chooseWindowFrom(QBaseDialog* dialog, int units) {
    QTest::mouseClick(radio(dialog, "radioButton8bits"), Qt::LeftButton);
    auto* selector = dialog->findChild<MolbScrollRangeWidget*>();
    ASSERT_NE(selector, nullptr);
    QTest::qWait(50);  // painted once: the handle's place is known
    selector->repaint();
    const QRect handle = selector->handleRect();
    ASSERT_FALSE(handle.isEmpty());
    // The handle spans 7 units (8 bits).
    const double unit = handle.width() / 7.0;
    const QPoint from = handle.center(), to = from - QPoint(static_cast<int>((units + 0.5) * unit), 0);
    QTest::mousePress(selector, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, selector->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(selector, &move);
    QTest::mouseRelease(selector, Qt::LeftButton, {}, to);
    int low = -1, high = -1;
    selector->values(&low, &high);
    EXPECT_EQ(low, units);
    EXPECT_EQ(high, units + 7);
  }

  // In the Board tab: a monochrome image of the data format at `index` of
  // its list ("8-bit", "10-bit", "12-bit", "14-bit", "16-bit"), chosen with
  // the arrow keys.
  static void chooseMonochrome(int index) {
    clickTab(0);
    for (const auto& [name, at] : {std::pair{"Image Type", 0}, std::pair{"Data Format", index}}) {
      QtZunProperty* editor = window->cameraPanel()->boardEditor(name);
      ASSERT_NE(editor, nullptr) << name;
      auto* combo = dynamic_cast<QComboBox*>(editor->widget());
      ASSERT_NE(combo, nullptr) << name;
      combo->setFocus();
      while (combo->currentIndex() != at) QTest::keyClick(combo, combo->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
      ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, kWait)) << name;
    }
  }

  // The view at 1:1 (its menu's "Original Size") shows every sample of the
  // frame as bits (bits - 8) .. (bits - 1): checked on a grid of points
  // off the marker's lines; false with the first point that differs.
  static bool showsTopBytesOneToOne(int bits, QString* seen) {
    MolbGLWidget* view = central()->view();
    QMenu* menu = central()->contextMenu();
    QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) return false;
    QAction* original = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == "Original Size") original = a;
    if (!original) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(original).center());
    return QTest::qWaitFor(
        [&] {
          const QImage shot = view->grab().toImage();
          const QPoint marker = view->cursorPosition();
          FrameLocker lock(FrameLocker::kRead);
          if (isImageBufferEmpty(currentFrame) || currentFrame->depth != 16 || currentFrame->channels != 1) {
            *seen = "no 16-bit grey frame";
            return false;
          }
          int checked = 0;
          for (int y = 7; y < view->height(); y += 37)
            for (int x = 5; x < view->width(); x += 41) {
              if (std::abs(x - marker.x()) < 3 || std::abs(y - marker.y()) < 3) continue;
              const QPoint p = view->viewToImage(x, y);
              if (p.x() < 0 || p.y() < 0 || p.x() >= currentFrame->width || p.y() >= currentFrame->height) continue;
              const auto* row = reinterpret_cast<const uint16_t*>(currentFrame->data + size_t(p.y()) * currentFrame->step);
              const int expected = windowed(row[p.x()], bits - 8), shown = qGray(shot.pixel(x, y));
              if (shown != expected) {
                *seen = QString("view (%1, %2), pixel (%3, %4): sample %5 shows %6, its top byte is %7")
                            .arg(x).arg(y).arg(p.x()).arg(p.y()).arg(row[p.x()]).arg(shown).arg(expected);
                return false;
              }
              ++checked;
            }
          *seen = QString("%1 points").arg(checked);
          return checked > 20;
        },
        kWait);
  }

  // The adaptive window, back again.
  static void chooseAdaptive() {
    displaySetting([](QBaseDialog* d) {
      QTest::mouseClick(radio(d, "radioButtonAdaptive"), Qt::LeftButton);
      clickOk(d);
    });
  }
};

// The camera's deep formats, each grabbed from the tool bar: the view shows
// the top byte, the Display Setting offers all depths and a window chosen
// there shows those bits.
TEST_F(DeepPixels, GigEDeepFormatsShowTheirTopByte) {
  openCamera();
  if (HasFatalFailure()) return;
  ArvFakeCamera* camera = arv_gv_fake_camera_get_fake_camera(vornctest::FakeCamera());
  arv_fake_camera_set_fill_pattern(camera, fillUniform, camera);
  const struct {
    const char* format;
    int bits;
    bool colour;
    Samples samples;
    int slack;  // a demosaiced mosaic may round
  } kCases[] = {
      {"Mono16", 16, false, {0xC83A, 0, 0}, 0},
      {"Mono12", 12, false, {0x0C83, 0, 0}, 0},
      {"BayerRG12", 12, true, {0x0C83, 0x0645, 0x0326}, 1},
      {"RGB16", 16, true, {0xC83A, 0x6455, 0x3266}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.format);
    sent = c.samples;
    const Samples grey{c.samples.red, c.samples.red, c.samples.red};
    const Samples& shown = c.colour ? c.samples : grey;
    choosePixelFormat(c.format);
    if (HasFatalFailure()) break;
    grabSome();
    if (HasFatalFailure()) break;
    QString seen;
    EXPECT_TRUE(showsAtCentre(windowed(shown, c.bits - 8), &seen, c.slack))
        << "shown " << seen.toStdString() << ", the top byte is " << rgb(windowed(shown, c.bits - 8)).toStdString();
    shoot((std::string("deep/") + c.format + ".png").c_str());
    // Without the debug switch: no rows, columns, Bayer planes or FFT.
    const QStringList entries = shownMenuEntries();
    for (const char* hidden : {"/Odd Row", "/Even Column", "/Channel0", "/Channel3", "FFT"})
      EXPECT_FALSE(entries.contains(hidden)) << hidden << " in " << entries.join(", ").toStdString();
    EXPECT_TRUE(entries.contains(c.colour && std::string(c.format) != "BayerRG12" ? "/Red" : "/Gray"))
        << entries.join(", ").toStdString();
    // The window 4 .. 11 chosen in the Display Setting.
    displaySetting([](QBaseDialog* d) {
      expectDeepChoices(d);
      chooseWindowFrom(d, 4);
      clickOk(d);
    });
    EXPECT_TRUE(showsAtCentre(windowed(shown, 4), &seen, c.slack)) << "shown " << seen.toStdString();
    chooseAdaptive();
    EXPECT_TRUE(showsAtCentre(windowed(shown, c.bits - 8), &seen, c.slack)) << "shown " << seen.toStdString();
  }
  arv_fake_camera_set_fill_pattern(camera, nullptr, nullptr);
  choosePixelFormat("Mono8");
}

// 16-bit TIFF files from File -> Open Image, grey and colour.
TEST_F(DeepPixels, SixteenBitTiffFilesShowTheirTopByte) {
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_deep_pixels_test";
  QDir().mkpath(dir);
  const Samples colour{0xC83A, 0x6455, 0x3266};
  const cv::Mat grey(96, 128, CV_16UC1, cv::Scalar(colour.red));
  // OpenCV keeps colour samples blue first.
  const cv::Mat bgr(96, 128, CV_16UC3, cv::Scalar(colour.blue, colour.green, colour.red));
  ASSERT_TRUE(cv::imwrite((dir + "/grey16.tif").toStdString(), grey));
  ASSERT_TRUE(cv::imwrite((dir + "/colour16.tif").toStdString(), bgr));
  const struct {
    const char* name;
    Samples shown;
  } kFiles[] = {{"grey16.tif", {colour.red, colour.red, colour.red}}, {"colour16.tif", colour}};
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(chooseFile("actionOpen_Image", dir, f.name, QDialogButtonBox::Open));
    QString seen;
    EXPECT_TRUE(showsAtCentre(windowed(f.shown, 8), &seen)) << "shown " << seen.toStdString();
    shoot((std::string("deep/") + f.name + ".png").c_str());
    displaySetting([](QBaseDialog* d) {
      expectDeepChoices(d);
      chooseWindowFrom(d, 4);
      clickOk(d);
    });
    EXPECT_TRUE(showsAtCentre(windowed(f.shown, 4), &seen)) << "shown " << seen.toStdString();
    chooseAdaptive();
  }
  // An 8-bit picture after them: one depth only, shown as it is.
  QImage plain(64, 48, QImage::Format_Grayscale8);
  plain.fill(77);
  ASSERT_TRUE(plain.save(dir + "/grey77.png"));
  ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "grey77.png", QDialogButtonBox::Open));
  QString seen;
  EXPECT_TRUE(showsAtCentre(qRgb(77, 77, 77), &seen)) << "shown " << seen.toStdString();
  displaySetting([](QBaseDialog* d) {
    EXPECT_FALSE(radio(d, "radioButton16bits")->isEnabled());
    EXPECT_FALSE(radio(d, "radioButtonAdaptive")->isEnabled());
    d->reject();
  });
}

// A display mode the next picture cannot show: "Clear" (the fourth sample)
// chosen for a four-sample picture, then a three-sample picture opened. It
// is shown in colour, the view's menu marks "RGB", and a four-sample picture
// opened after it is shown in colour too.
TEST_F(DeepPixels, AModeTheNextPictureCannotShowBecomesItsColourMode) {
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_deep_pixels_modes";
  QDir().mkpath(dir);
  QImage four(64, 48, QImage::Format_ARGB32);
  four.fill(qRgba(30, 90, 150, 200));
  ASSERT_TRUE(four.save(dir + "/four.png"));
  QImage three(64, 48, QImage::Format_RGB888);
  three.fill(qRgb(40, 100, 160));
  ASSERT_TRUE(three.save(dir + "/three.png"));

  // Opens the context menu and clicks "Display Mode" -> `entry`.
  const auto chooseMode = [](const char* entry) {
    MolbGLWidget* view = central()->view();
    QMenu* menu = central()->contextMenu();
    QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    QAction* modes = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == "Display Mode") modes = a;
    ASSERT_NE(modes, nullptr);
    QTest::mouseMove(menu, menu->actionGeometry(modes).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(modes).center());
    QMenu* sub = modes->menu();
    ASSERT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }, 5000));
    QAction* chosen = nullptr;
    for (QAction* a : sub->actions())
      if (a->isVisible() && a->text() == entry) chosen = a;
    ASSERT_NE(chosen, nullptr) << entry;
    QTest::mouseMove(sub, sub->actionGeometry(chosen).center());
    QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(chosen).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
  };
  // The entry of "Display Mode" the menu marks, read with a right click.
  const auto markedMode = [] {
    // The render thread's word of a corrected mode was sent before the picture it made.
    QApplication::processEvents();
    MolbGLWidget* view = central()->view();
    QMenu* menu = central()->contextMenu();
    QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    QString marked;
    for (QAction* a : menu->actions())
      if (a->menu() && a->text() == "Display Mode")
        for (QAction* m : a->menu()->actions())
          if (m->isVisible() && m->isChecked()) marked = m->text();
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
    return marked;
  };

  QString seen;
  ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "four.png", QDialogButtonBox::Open));
  ASSERT_TRUE(showsAtCentre(qRgb(30, 90, 150), &seen)) << "shown " << seen.toStdString();
  chooseMode("Clear");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(showsAtCentre(qRgb(200, 200, 200), &seen)) << "the fourth sample: shown " << seen.toStdString();

  ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "three.png", QDialogButtonBox::Open));
  EXPECT_TRUE(showsAtCentre(qRgb(40, 100, 160), &seen)) << "shown " << seen.toStdString();
  EXPECT_EQ(markedMode(), "RGB");

  ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "four.png", QDialogButtonBox::Open));
  EXPECT_TRUE(showsAtCentre(qRgb(30, 90, 150), &seen)) << "shown " << seen.toStdString();
  EXPECT_EQ(markedMode(), "RGB");
}

// The boards' deep cameras, grabbed from the tool bar after the board was
// set to a monochrome image of their depth: a Camera Link camera of 12 bits
// and a CoaXPress camera of 16 bits.
TEST_F(DeepPixels, DeepBoardCamerasShowTheirTopByte) {
  // Camera Link: the first port's 12-bit camera.
  openCameraLinkBoard();
  if (HasFatalFailure()) return;
  chooseMonochrome(2);
  if (HasFatalFailure()) return;
  grabSome();
  if (HasFatalFailure()) return;
  QString seen;
  EXPECT_TRUE(showsTopBytesOneToOne(12, &seen)) << "Camera Link 12-bit: " << seen.toStdString();
  shoot("deep/camera_link_12.png");
  window->action("actionClose_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return idle() && !(currentFrameGrabber && currentFrameGrabber->isOpen()); }, kWait));
  // CoaXPress: the first board's 16-bit camera.
  openMasterA();
  if (HasFatalFailure()) return;
  chooseMonochrome(4);
  if (HasFatalFailure()) return;
  grabSome();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(showsTopBytesOneToOne(16, &seen)) << "CoaXPress 16-bit: " << seen.toStdString();
  shoot("deep/coaxpress_16.png");
}

// Typed 18 into a width of minimum 1 and increment 4: the camera gets 17
// and the editor shows 17, also after the write ended.
TEST_F(DeepPixels, AWidthTypedOffItsStepsIsSentAndShownOnThem) {
  openCamera();
  if (HasFatalFailure()) return;
  QtZunProperty* width = window->cameraPanel()->cameraEditor("Width");
  ASSERT_NE(width, nullptr);
  auto* spin = qobject_cast<QAbstractSpinBox*>(width->widget());
  ASSERT_NE(spin, nullptr);
  const int64_t before = cameraInt("Width");
  // Without the camera's change events, which read the width again and hide
  // what the write showed.
  g_featureEventsEnabled = false;
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(spin, "18");
  QTest::keyClick(spin, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && cameraInt("Width") != before; }, kWait));
  EXPECT_EQ(cameraInt("Width"), 17);
  QTest::qWait(300);  // the write's result
  EXPECT_EQ(width->value().toLongLong(), 17);
  EXPECT_EQ(spin->text().toLongLong(), 17) << "shown: " << spin->text().toStdString();
  // Back to the width of the other cases.
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(spin, QByteArray::number(static_cast<qlonglong>(before)).constData());
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return idle() && cameraInt("Width") != 17; }, kWait));
  g_featureEventsEnabled = true;
}

}  // namespace

int main(int argc, char** argv) {
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_deep_pixels_test";
  QDir().mkpath(dir);
  vornctest::FakeCameraDescription() = (dir + "/camera.xml").toStdString();
  if (!writeDeepDescription(vornctest::FakeCameraDescription())) return 1;
  return runViewerTests(argc, argv);
}
