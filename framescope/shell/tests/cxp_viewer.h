// The whole viewer under Xvfb over a simulated CoaXPress board: the fixture
// that opens the board's first camera ("Master A") from the device list by a
// double click, counting and answering the board's insufficient-link notices,
// with the clicks and typing its cases share.
#pragma once

#include "viewer_fixture.h"

#include <GrabcoreParams.h>

#include <QComboBox>
#include <QTabBar>

#include <utility>

#include "QCameraPropertyFeature.h"
#include "QtZunProperty.h"
#include "ZunFrameGrabber.h"

class CxpCamera : public Viewer {
 protected:
  void SetUp() override {
    // Every insufficient-link notice is counted and answered.
    QObject::connect(&answer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QBaseMessageBox*>(QApplication::activeModalWidget())) {
        ++notices_;
        box->slotBtnYes();
      }
    });
    answer_.start(20);
  }
  void TearDown() override {
    if (g_deviceOpen || (currentFrameGrabber && currentFrameGrabber->isOpen())) {
      window->action("actionClose_device")->trigger();
      EXPECT_TRUE(QTest::qWaitFor([] { return idle() && !g_deviceOpen; }, 10000)) << "the device did not close";
    }
    answer_.stop();
  }

  static QTreeWidgetItem* boardRow() {
    QTreeWidget* list = window->cameraPanel()->deviceList();
    for (int t = 0; t < list->topLevelItemCount(); ++t)
      if (list->topLevelItem(t)->text(0).startsWith(QLatin1String("CoaXPress - Board #"))) return list->topLevelItem(t);
    return nullptr;
  }
  static QTreeWidgetItem* masterA() {
    QTreeWidgetItem* board = boardRow();
    for (int c = 0; board && c < board->childCount(); ++c)
      if (board->child(c)->text(0).startsWith(QLatin1String("Master A # "))) return board->child(c);
    return nullptr;
  }
  // A double click on a device-list row, as the user opens it.
  static void doubleClick(QTreeWidgetItem* row) {
    QTreeWidget* list = window->cameraPanel()->deviceList();
    list->scrollToItem(row);
    const QPoint at = list->visualItemRect(row).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }
  void openMasterA() {
    ASSERT_TRUE(QTest::qWaitFor([] { return masterA() != nullptr && idle(); }, 30000))
        << "the scan did not list the board's camera";
    doubleClick(masterA());
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
          return g_deviceOpen && idle() && currentFrameGrabber && currentFrameGrabber->isOpen() &&
                 window->cameraPanel()->cameraTree()->topLevelItemCount() > 0;
        },
        30000))
        << outputTexts().join(" | ").toStdString();
    QTest::qWait(300);  // a second notice would come now
  }
  static void clickTab(int index) {
    QTabBar* bar = window->cameraPanel()->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QApplication::processEvents();
  }
  // Types `text` into a spin box editor of the tree and ends it with Return.
  static void typeInto(QZunTreePropertyBrowser* tree, QtZunProperty* editor, const QString& text) {
    QWidget* w = editor->widget();
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if (tree->itemWidget(*it, 1) == w) tree->scrollToItem(*it);
    QApplication::processEvents();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
  }
  // In the Board tab: a monochrome image of the data format at `dataFormat`
  // of its list (0 "8-bit", 2 "12-bit"), packed in transfer or not.
  static void chooseBoardFormat(int dataFormat, bool packed) {
    clickTab(0);
    QtCameraProperty* panel = window->cameraPanel();
    for (const auto& [name, index] : {std::pair{"Image Type", 0}, std::pair{"Data Format", dataFormat}}) {
      QtZunProperty* editor = panel->boardEditor(name);
      ASSERT_NE(editor, nullptr) << name;
      auto* combo = dynamic_cast<QComboBox*>(editor->widget());
      ASSERT_NE(combo, nullptr) << name;
      combo->setCurrentIndex(index);
      ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, 10000)) << name;
    }
    QtZunProperty* editor = panel->boardEditor("Packed Transfer");
    ASSERT_NE(editor, nullptr);
    auto* box = dynamic_cast<QCheckBox*>(editor->widget());
    ASSERT_NE(box, nullptr);
    if (box->isChecked() != packed) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor(
        [packed] { return idle() && currentFrameGrabber->findParamById(VRN_CXP_DATA_PACKED_TRANSFER)->value == packed; },
        10000));
  }
  // In the Board tab: the Data Format row clicked by its caption, so that the
  // Feature Property dock describes it; its combo box, or null.
  static QComboBox* clickDataFormatRow() {
    clickTab(0);
    QZunTreePropertyBrowser* tree = window->cameraPanel()->boardTree();
    QtZunProperty* format = window->cameraPanel()->boardEditor("Data Format");
    auto* combo = format ? dynamic_cast<QComboBox*>(format->widget()) : nullptr;
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(tree); combo && *it; ++it)
      if (tree->itemWidget(*it, 1) == combo) row = *it;
    if (!row) return nullptr;
    tree->scrollToItem(row);
    QApplication::processEvents();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(row).center() - QPoint(tree->columnWidth(0) / 2, 0));
    const bool described = QTest::qWaitFor(
        [] { return window->featureTable()->rowCount() >= 3 && window->featureTable()->item(0, 1)->text() == "Data Format"; },
        30000);
    return described ? combo : nullptr;
  }
  static QString tableValue() {
    QCameraPropertyFeature* table = window->featureTable();
    return table->rowCount() >= 3 ? table->item(2, 1)->text() : QString();
  }

  QTimer answer_;
  int notices_ = 0;
};

