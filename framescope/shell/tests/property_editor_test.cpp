// The property editors, the tree browser and the feature table, driven as a
// user would: only user edits emit, failed values restore, the wheel never
// changes a value, and the description pairs follow the editor's kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <limits>
#include <memory>
#include <utility>

#include "QCameraPropertyFeature.h"
#include "QZunTreePropertyBrowser.h"
#include "QtZunProperty.h"
#include "QBaseTitleBar.h"
#include "ViewerDialogs.h"
#include "ViewerSettings.h"

namespace {

// Each test gets a tree of its own and creates its editors through that tree's factory, the way
// the program's rows are made, instead of constructing the editor classes directly.
struct Browser : ::testing::Test {
  // One test below switches the language to 0 and leaves it so; setting 1 before each test keeps
  // the English texts expected here independent of the test order.
  void SetUp() override { LanguageType = 1; }
  QZunTreePropertyBrowser tree;
  template <class T>
  T* make(int kind, const char* name) {
    // The cast is unchecked, so the kind number has to fit T: 1 line, 2 check box, 3 combo, 5
    // integer spin box, 7 double spin box, 10 push button. A wrong pair is undefined behaviour,
    // not a test failure.
    return static_cast<T*>(tree.createEditor(kind, QString::fromLatin1(name), QString::fromLatin1(name)));
  }
};

TEST_F(Browser, ProgramValuesNeverEmitUserEditsDo) {
  auto* spin = make<QtZunPropertySpinBox>(5, "Width");
  spin->setMinimum(0, true);
  spin->setMaximum(100, true);
  auto* line = make<QtZunPropertyLineEdit>(1, "DeviceUserID");
  auto* combo = make<QtZunPropertyComboBox>(3, "PixelFormat");
  auto* button = make<QtZunPropertyPushButtn>(10, "TriggerSoftware");
  auto* check = make<QtZunPropertyCheckBox>(2, "ReverseX");
  QSignalSpy spinSpy(spin, &QtZunPropertySpinBox::signal_value_changed);
  QSignalSpy lineSpy(line, &QtZunPropertyLineEdit::signal_value_changed);
  QSignalSpy comboSpy(combo, &QtZunPropertyComboBox::signal_value_changed);
  QSignalSpy buttonSpy(button, &QtZunPropertyPushButtn::signal_value_changed);
  QSignalSpy checkSpy(check, &QtZunPropertyCheckBox::signal_value_changed);

  // These calls go through the editors' own setValue, the program's way in, which has to stay
  // silent. They also set the starting state that the user edits further down depart from.
  spin->setValue(40);
  line->setValue(QStringLiteral("cam"));
  combo->setEntries({"Mono8", "Mono16"});
  combo->setValue(QStringLiteral("Mono16"));
  check->setValue(true);
  button->setValue(QStringLiteral("Exec"));
  // Counts are never negative, so a sum of zero proves that each of the five spies is empty.
  EXPECT_EQ(spinSpy.count() + lineSpy.count() + comboSpy.count() + checkSpy.count() + buttonSpy.count(), 0);
  EXPECT_EQ(combo->currentIndex(), 1);

  // A finished edit of the same number, or a line text equal to the restore point, says nothing.
  emit spin->editingFinished();
  emit line->editingFinished();
  EXPECT_EQ(spinSpy.count() + lineSpy.count(), 0);

  // The qualified call changes only the number shown, as typing does, and leaves the held value at
  // 40. The difference between 55 and 40 is what makes editingFinished report; the old 40 then
  // stays available as the previous value.
  spin->QSpinBox::setValue(55);
  emit spin->editingFinished();
  EXPECT_EQ(spinSpy.count(), 1);
  EXPECT_EQ(spin->QtZunProperty::value().toInt(), 55);
  EXPECT_EQ(spin->previousValue().toInt(), 40);

  // The combo stands at index 1 after setValue, so choosing 0 is a real change; Qt signals nothing
  // when the index stays the same.
  combo->setCurrentIndex(0);
  EXPECT_EQ(comboSpy.count(), 1);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(buttonSpy.count(), 1);
  check->setChecked(false);
  EXPECT_EQ(checkSpy.count(), 1);
  EXPECT_FALSE(check->value().toBool());
}

// Only the visible text of entry 1 is replaced by a translation. The value still has to be the
// string given to setEntries, so a translated list cannot leak its wording into the feature's
// value.
TEST_F(Browser, ComboEditsDeliverTheUntranslatedEntry) {
  auto* combo = make<QtZunPropertyComboBox>(3, "PixelFormat");
  combo->setEntries({"Mono8", "Mono16"});
  combo->setItemText(1, QString::fromUtf8("单色16"));
  combo->setCurrentIndex(1);
  EXPECT_EQ(combo->value().toString(), "Mono16");
}

TEST_F(Browser, SpinLimitsStepsAndClamping) {
  auto* spin = make<QtZunPropertySpinBox>(5, "A");
  // The second argument says whether the limit exists. With false the 0 is ignored and the box
  // opens to the full 32-bit range; taking the 0 literally would forbid every positive number.
  spin->setMaximum(0, false);
  EXPECT_EQ(spin->QSpinBox::maximum(), std::numeric_limits<int32_t>::max());
  QVariant out;
  EXPECT_FALSE(spin->QtZunProperty::maximum(out));

  auto* dbl = make<QtZunPropertyDoubleSpinBox>(7, "B");
  dbl->setMinimum(0, false);
  dbl->setMaximum(0, false);
  // A double cannot hold the largest qint64 exactly, so the cast rounds it to 2^63. The
  // expectation uses the same cast to compare equal values.
  EXPECT_EQ(dbl->QDoubleSpinBox::maximum(), static_cast<double>(std::numeric_limits<qint64>::max()));
  EXPECT_EQ(dbl->QDoubleSpinBox::minimum(), static_cast<double>(std::numeric_limits<qint64>::min()));

  // The first two fields are the input to setPrecision, the last two the step and the decimals
  // expected from it.
  struct StepCase {
    int precision;
    bool valid;
    double step;
    int decimals;
  };
  // Without an increment the step follows the precision: 1 gives 0.1 and 0 gives 1, but 3 gives
  // 0.01 rather than 0.001. An invalid precision is ignored, so the 5 ends at 3 decimals and a
  // step of 0.01.
  for (const StepCase& c : {StepCase{3, true, 0.01, 3}, StepCase{1, true, 0.1, 1}, StepCase{0, true, 1, 0},
                            StepCase{5, false, 0.01, 3}}) {
    auto* e = make<QtZunPropertyDoubleSpinBox>(7, "C");
    e->setPrecision(c.precision, c.valid);
    e->setIncrement(0, false);
    EXPECT_DOUBLE_EQ(e->singleStep(), c.step) << c.precision;
    EXPECT_EQ(e->decimals(), c.decimals) << c.precision;
  }

  // Lowering the maximum pulls the shown value down; the held value waits for the next edit.
  spin->setMinimum(0, true);
  spin->setValue(90);
  spin->setMaximum(50, true);
  EXPECT_EQ(spin->QSpinBox::value(), 50);
  EXPECT_EQ(spin->QtZunProperty::value().toInt(), 90);
  spin->setMaximum(100, true);
  // Brings the held value, still 90, back in line with the 50 on show, so that the step below
  // starts from a known number.
  spin->setValue(50);

  // A step moves from the held value and reports at once.
  QSignalSpy spy(spin, &QtZunPropertySpinBox::signal_value_changed);
  spin->setIncrement(4, true);
  // One step down is 50 - 4 = 46, and the signal comes without any editingFinished.
  spin->stepBy(-1);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(spin->QtZunProperty::value().toInt(), 46);

  // Texts start empty, not null.
  EXPECT_FALSE(make<QtZunPropertyDoubleSpinBox>(7, "F")->category().isNull());

  // The keys move both number editors their way: the page keys as the arrows.
  auto* real = make<QtZunPropertyDoubleSpinBox>(7, "D");
  real->setMinimum(0, true);
  real->setMaximum(100, true);
  real->setIncrement(2, true);
  for (const auto& [key, up] : {std::pair{Qt::Key_Up, true}, std::pair{Qt::Key_Down, false},
                                std::pair{Qt::Key_PageUp, true}, std::pair{Qt::Key_PageDown, false}}) {
    // Both editors start each key from the middle of 0 to 100, so a move either way has room and
    // is not swallowed by a limit.
    spin->setValue(50);
    real->setValue(50.0);
    QTest::keyClick(spin, key);
    QTest::keyClick(real, key);
    EXPECT_EQ(spin->QtZunProperty::value().toInt() > 50, up) << key;
    // The comparison above cannot tell a downward move from no move, since 50 > 50 is false as
    // well. This check catches a key that does nothing.
    EXPECT_NE(spin->QtZunProperty::value().toInt(), 50) << key;
    EXPECT_EQ(real->QtZunProperty::value().toDouble() > 50.0, up) << key;
    EXPECT_NE(real->QtZunProperty::value().toDouble(), 50.0) << key;
  }
}

TEST_F(Browser, DescriptionsFollowTheKind) {
  auto* dbl = make<QtZunPropertyDoubleSpinBox>(7, "ExposureTime");
  dbl->setPrecision(2, true);
  dbl->setMinimum(0.5, true);
  dbl->setMaximum(12.25, true);
  dbl->setValue(1.5);
  dbl->setAccessCode(1);
  const ZunDescription d = dbl->describeFeature();
  // Stops the test here if pairs are missing, because the lines below index up to d[4].
  ASSERT_GE(d.size(), 5);
  // The value is padded to the set precision, 1.5 becoming "1.50", while the limits below keep
  // only the digits they need: "0.5", not "0.50".
  EXPECT_EQ(d[1], qMakePair(QStringLiteral("Value"), QStringLiteral("1.50")));
  EXPECT_EQ(d[2], qMakePair(QStringLiteral("Type"), QStringLiteral("Double")));
  EXPECT_EQ(d[3], qMakePair(QStringLiteral("Maximum"), QStringLiteral("12.25")));
  EXPECT_EQ(d[4], qMakePair(QStringLiteral("Minimum"), QStringLiteral("0.5")));
  EXPECT_EQ(d.last(), qMakePair(QStringLiteral("AccessMode"), QStringLiteral("RW")));

  auto* button = make<QtZunPropertyPushButtn>(10, "AcquisitionStart");
  button->setAccessCode(7);
  const ZunDescription b = button->describeFeature();
  // The button was never given a value, yet it describes itself with "Exec". Access code 7 has no
  // name of its own and reads "Undefined", where code 1 above reads "RW".
  EXPECT_EQ(b[1].second, "Exec");
  EXPECT_EQ(b[2].second, "Command");
  EXPECT_EQ(b.last().second, "Undefined");
  for (const auto& pair : button->describeBoardParameter()) EXPECT_NE(pair.first, "Value");

  LanguageType = 0;
  // The same button now answers in Chinese, so the texts are picked when the description is asked
  // for, not when the editor is created.
  EXPECT_EQ(button->describeFeature().first().first, QString::fromUtf8("特征名"));

  struct DecimalCase {
    double x;
    int decimals;
  };
  // This editor gets no precision. decimalsFor finds the places a number needs, 2 for 12.25 and 0
  // for 3.0, and stops at 3 for 0.0001234, which would need more.
  auto* three = make<QtZunPropertyDoubleSpinBox>(7, "D");
  for (const DecimalCase& c : {DecimalCase{0.5, 1}, {12.25, 2}, {3.0, 0}, {0.0001234, 3}})
    EXPECT_EQ(three->decimalsFor(c.x), c.decimals) << c.x;
}

TEST_F(Browser, RowsReportTheirEditors) {
  QtZunProperty* category = tree.createEditor(0, "ImageFormatControl", "Image Format Control");
  auto* spin = make<QtZunPropertySpinBox>(5, "Width");
  spin->setMinimum(0, true);
  spin->setMaximum(5000, true);
  auto* combo = static_cast<QtZunPropertyComboBoxButton*>(tree.createEditor(4, "Tap Number", "Tap Number"));
  category->addChild(spin);
  category->addChild(combo);
  tree.addProperty(category);
  // Kind 11 is unknown to the factory, which answers with null; callers have to check before they
  // use the result.
  QtZunProperty* odd = tree.createEditor(11, "X", "X");
  EXPECT_EQ(odd, nullptr);

  QSignalSpy clicked(&tree, &QZunTreePropertyBrowser::signal_item_clicked);
  QSignalSpy changed(&tree, &QZunTreePropertyBrowser::signal_value_changed);
  QSignalSpy button(&tree, &QZunTreePropertyBrowser::signal_item_buttonClicked);
  // Making a row current from code reports it just as a mouse click would, with the row's editor
  // as the argument.
  tree.setCurrentItem(tree.topLevelItem(0));
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.last().at(0).value<QtZunProperty*>(), category);

  clicked.clear();
  spin->QSpinBox::setValue(640);
  emit spin->editingFinished();
  // Finishing an edit also makes the edited row current, so one edit yields both a click report
  // and a change report.
  ASSERT_EQ(clicked.count(), 1);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.last().at(0).value<QtZunProperty*>(), spin);

  tree.show();
  QTest::mouseClick(combo->button(), Qt::LeftButton);
  ASSERT_EQ(button.count(), 1);
  EXPECT_EQ(button.last().at(0).value<QtZunProperty*>(), combo);
  // The combo was added second, hence child 1. Pressing the button inside a row selects that row
  // too.
  EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0)->child(1));

  clicked.clear();
  tree.setCurrentItem(nullptr);
  ASSERT_GE(clicked.count(), 1);
  EXPECT_EQ(clicked.last().at(0).value<QtZunProperty*>(), nullptr);

  // This editor was never added to the tree, so retranslating it has to work without a row.
  tree.retranslateEditor(tree.createEditor(10, "Go", "Go"), false, false);
  tree.clearProperties();
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  QtZunProperty* again = tree.createEditor(1, "Name", "Name");
  tree.addProperty(again);
  QSignalSpy afresh(&tree, &QZunTreePropertyBrowser::signal_item_clicked);
  // After clearing, numbering starts again: index 0 has to mean the new editor, not the category
  // that held it before.
  tree.slot_mapped(0);
  ASSERT_EQ(afresh.count(), 1);
  EXPECT_EQ(afresh.last().at(0).value<QtZunProperty*>(), again);
}

TEST_F(Browser, TheWheelNeverChangesAValue) {
  QtZunProperty* category = tree.createEditor(0, "C", "C");
  std::vector<QtZunPropertySpinBox*> spins;
  // Forty rows are far more than a 200-pixel-high tree can show, which gives the scroll bar the
  // range the test relies on.
  for (int i = 0; i < 40; ++i) {
    auto* s = make<QtZunPropertySpinBox>(5, "S");
    s->setMinimum(0, true);
    s->setMaximum(100, true);
    s->setValue(50);
    category->addChild(s);
    spins.push_back(s);
  }
  tree.addProperty(category);
  tree.expandAll();
  tree.resize(400, 200);
  tree.show();
  QApplication::processEvents();
  QTest::qWait(20);
  ASSERT_GT(tree.verticalScrollBar()->maximum(), 0);
  auto wheel = [](QWidget* w) {
    // An angle delta of -120 is one notch of a common wheel turned towards the user, which scrolls
    // down.
    QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  };
  tree.setFocus();  // no editor holds the focus
  const int before = tree.verticalScrollBar()->value();
  wheel(spins[0]);
  EXPECT_EQ(spins[0]->QSpinBox::value(), 50);
  EXPECT_GT(tree.verticalScrollBar()->value(), before) << "the tree scrolls instead";

  QTest::mouseClick(spins[1], Qt::LeftButton);
  // Read after the click, because selecting the row may itself scroll the tree.
  const int scrolled = tree.verticalScrollBar()->value();
  wheel(spins[1]);
  EXPECT_EQ(spins[1]->QSpinBox::value(), 50);
  EXPECT_EQ(tree.verticalScrollBar()->value(), scrolled) << "over the active editor nothing moves";
}

TEST(FeatureTable, CopiesTheValueOfTheSelectedRow) {
  QCameraPropertyFeature table;
  table.slot_add_data({{"Name", "Width"}, {"Value", "640"}, {"Type", "Int64"}});
  table.slot_add_data({{"Name", "Gain"}, {"Value", "2.5"}});
  ASSERT_EQ(table.rowCount(), 2);
  table.setCurrentCell(1, 0);
  table.item(1, 0)->setSelected(true);
  table.slot_action_copy();
  EXPECT_EQ(QApplication::clipboard()->text(), "2.5");
  // Clearing the selection leaves the current cell where it was, so the copy below shows that the
  // selection decides, not the current cell.
  table.clearSelection();
  QApplication::clipboard()->setText("unchanged");
  table.slot_action_copy();
  EXPECT_EQ(QApplication::clipboard()->text(), "unchanged");
}

TEST(AddressEdits, TextsFillPartsOnlyInTheirWholeForm) {
  struct Case {
    const char* text;
    bool filled;
  };
  QtMacAddrEdit mac;
  // One editor takes all the cases in turn. The first fills it, so the empty part expected
  // afterwards shows that a refused text also clears the old address. Colons and a missing sixth
  // group are refused.
  for (const Case& c : {Case{"0a-1b-2c-3d-4e-5f", true}, {"0A:1B:2C:3D:4E:5F", false}, {"0a-1b-2c-3d-4e", false}}) {
    mac.setText(QString::fromLatin1(c.text));
    EXPECT_EQ(mac.part(0)->text().isEmpty(), !c.filled) << c.text;
    if (c.filled) {
      EXPECT_EQ(mac.text(), QString::fromLatin1(c.text));
    }
  }
  QtIpAddrEdit ip;
  // A leading zero is accepted; 300 exceeds the 255 an address part can hold, and three parts are
  // too few.
  for (const Case& c : {Case{"010.1.1.1", true}, {"192.168.1.300", false}, {"1.2.3", false}}) {
    ip.setText(QString::fromLatin1(c.text));
    EXPECT_EQ(ip.part(0)->text().isEmpty(), !c.filled) << c.text;
  }
  // Return reports even an unchanged address; the editor compares with what the mouse saw.
  QSignalSpy finished(&mac, &QtMacAddrEdit::signal_editingFinished);
  emit mac.part(2)->returnPressed();
  EXPECT_EQ(finished.count(), 1);
  emit mac.part(2)->editingFinished();
  EXPECT_EQ(finished.count(), 1) << "the mouse never left";
}

}  // namespace

namespace {

TEST(ViewerDialogs, AboutBoxAndProgressWindow) {
  RoVadozoAboutDlg about;
  EXPECT_EQ(about.titleBar()->titleLabel()->text(), "About Framescope");
  EXPECT_EQ(about.programLine()->text(), "Framescope V2.5.8");
  // The camera library this process loaded, by the version in its file name.
  EXPECT_FALSE(about.libraryLine()->isHidden());
  EXPECT_EQ(about.libraryLine()->text(), "VornC V3.1.0.12");
  // The version is whatever follows ".so." in the file name; a name without that tail, or an empty
  // path, gives an empty string.
  EXPECT_EQ(RoVadozoAboutDlg::productVersion("/lib/libVornC.so.3.1.0.12"), "3.1.0.12");
  EXPECT_EQ(RoVadozoAboutDlg::productVersion("/lib/libVornC.so"), "");
  EXPECT_EQ(RoVadozoAboutDlg::productVersion(""), "");

  // Declared before the progress window so that it is destroyed after it; the other way round the
  // owner would delete a child that lives on the stack.
  QWidget owner;
  ZunProgressDlg progress(&owner);
  EXPECT_EQ(progress.bar()->value(), 24);
  EXPECT_EQ(progress.bar()->maximum(), 100);
  progress.show();
  QSignalSpy cancel(&progress, &ZunProgressDlg::signalCancel);
  QTest::mouseClick(progress.cancelButton(), Qt::LeftButton);
  EXPECT_EQ(cancel.count(), 1);
  EXPECT_FALSE(progress.isVisible());
  progress.show();
  progress.close();
  // The count runs on from the button click, so 2 means that closing added exactly one signal.
  EXPECT_EQ(cancel.count(), 2) << "closing is cancelling";
  EXPECT_FALSE(progress.isVisible());
  // Escape, on the frame or on its form, is a Cancel too.
  for (QWidget* target : {static_cast<QWidget*>(&progress), static_cast<QWidget*>(progress.contentWidget())}) {
    const int before = cancel.count();
    progress.show();
    QTest::keyClick(target, Qt::Key_Escape);
    // Exactly one more: a key pressed on the form must not be counted again by the frame around
    // it. The window is shown anew each round because a cancel hides it.
    EXPECT_EQ(cancel.count(), before + 1);
    EXPECT_FALSE(progress.isVisible());
  }
}

}  // namespace
