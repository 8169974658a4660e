// The kit's message box and file dialog, driven with clicks and keys inside
// their modal loops.
#include "qt_app.h"

#include "QBaseFileDialog.h"
#include "QBaseMessageBox.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

namespace {


// The ways a test can end the message box: its two buttons, two keys and the title bar's close
// button.
enum class Act { Yes, No, Enter, Escape, Close };

void act(QBaseMessageBox* box, Act a) {
  switch (a) {
    case Act::Yes: QTest::mouseClick(box->yesButton(), Qt::LeftButton); break;
    case Act::No: QTest::mouseClick(box->noButton(), Qt::LeftButton); break;
    // The key goes to whichever widget holds the focus, as a real key press would, so this also
    // checks that setMessage() focused the default button.
    case Act::Enter: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); break;
    // With both buttons hidden there may be no focus widget; the box itself then takes the key.
    case Act::Escape: QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Escape); break;
    case Act::Close: QTest::mouseClick(box->titleBar()->closeButton(), Qt::LeftButton); break;
  }
}

// Runs each static function to its end and compares the plain numbers callers receive, so a
// changed enum value would show up here.
TEST(KitMessageBox, ResultsOfEachEnding) {
  using Fn = int (*)(QWidget*, const QString&, const QString&, int, int);
  // Enter appears with either default button and must follow it: 512 gives 512, 1024 gives 1024.
  // The rows without buttons keep 512 as the default and must still return 1024.
  const struct {
    Fn fn;
    int buttons, defaultButton;
    Act act;
    int result;
  } cases[] = {
      {&QBaseMessageBox::warning, 2048, 512, Act::Yes, 512},
      {&QBaseMessageBox::warning, 2048, 512, Act::No, 1024},
      {&QBaseMessageBox::warning, 2048, 512, Act::Enter, 512},
      {&QBaseMessageBox::critical, 2048, 1024, Act::Enter, 1024},
      {&QBaseMessageBox::critical, 2048, 1024, Act::Yes, 512},
      {&QBaseMessageBox::information, 512, 512, Act::Yes, 512},
      {&QBaseMessageBox::information, 512, 512, Act::Enter, 512},
      {&QBaseMessageBox::information, 2048, 512, Act::Close, 1024},
      {&QBaseMessageBox::information, 0, 512, Act::Escape, 1024},
      {&QBaseMessageBox::information, 0, 512, Act::Close, 1024},
  };
  for (const auto& c : cases) {
    // The first function blocks in the box's modal loop, and the second acts on the box while that
    // loop runs.
    int result = whileModal<QBaseMessageBox>([&] { return c.fn(nullptr, "Title", "Text", c.buttons, c.defaultButton); },
                                             [&](QBaseMessageBox* box) {
                                               EXPECT_EQ(box->titleBar()->titleLabel()->text(), "Title");
                                               act(box, c.act);
                                             });
    EXPECT_EQ(result, c.result) << c.buttons << " " << c.defaultButton << " " << int(c.act);
    // The box is gone once the function returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

// Covers the values outside the enums too: button set 4096 leaves both buttons visible, kind 3
// shows the error picture and kind 7 the information picture.
TEST(KitMessageBox, ButtonSetsAndPictures) {
  const struct {
    int buttons;
    bool yes, no;
  } sets[] = {{0, false, false}, {512, true, false}, {1024, false, true}, {2048, true, true}, {4096, true, true}};
  for (const auto& s : sets) {
    QBaseMessageBox box;
    box.setMessage(0, "T", "x", s.buttons, 512);
    // isVisible() is false for children of a window that is not shown, so the box has to be on
    // screen before the checks.
    box.show();
    EXPECT_EQ(box.yesButton()->isVisible(), s.yes) << s.buttons;
    EXPECT_EQ(box.noButton()->isVisible(), s.no) << s.buttons;
    // A box nobody has answered already reads as No.
    EXPECT_EQ(box.result(), 1024);
  }
  // Scales with Qt's defaults, which are the same modes setMessage() names, so the images can be
  // compared pixel by pixel.
  auto picture = [](const char* resource) { return QPixmap(resource).scaled(32, 32).toImage(); };
  const struct {
    int kind;
    const char* resource;
  } kinds[] = {{0, ":/Resource/Information"}, {1, ":/Resource/Warning"}, {2, ":/Resource/Error"},
               {3, ":/Resource/Error"},       {7, ":/Resource/Information"}};
  for (const auto& k : kinds) {
    QBaseMessageBox box;
    box.setMessage(k.kind, "T", "x", 2048, 512);
    // Checked first, because two missing pictures would compare as equal.
    ASSERT_FALSE(box.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(box.pictureLabel()->pixmap(Qt::ReturnByValue).toImage(), picture(k.resource)) << k.kind;
  }
  QBaseMessageBox box;
  EXPECT_EQ(box.yesButton()->size(), QSize(75, 25));
  EXPECT_EQ(box.pictureLabel()->size(), QSize(32, 32));
}

// Gives each test its own temporary directory with two empty files, removed again along with the
// fixture.
class KitFileDialog : public ::testing::Test {
 protected:
  // The files must exist beforehand, as choosing a file to open accepts only existing ones.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"a.txt", "b.dat"}) {
      QFile f(dir.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
  }
  // Runs a static function; `choose` drives the chooser inside the frame.
  QString run(bool save, std::function<void(QBaseFileDialog*)> choose) {
    return whileModal<QBaseFileDialog>(
        [&] {
          // The preselected filter is the second in the list, so the check below fails if the
          // argument is ignored and the first one stays active.
          const QString filter = "Text (*.txt);;All (*)";
          return save ? QBaseFileDialog::getSaveFileName(nullptr, "Save it", dir.path(), filter, "All (*)")
                      : QBaseFileDialog::getOpenFileName(nullptr, "Open it", dir.path(), filter, "All (*)");
        },
        [&](QBaseFileDialog* d) {
          EXPECT_EQ(d->titleBar()->titleLabel()->text(), save ? "Save it" : "Open it");
          EXPECT_EQ(d->chooser()->selectedNameFilter(), "All (*)");
          // The chooser has to be embedded in the frame's content, not opened as a window of its
          // own.
          EXPECT_EQ(d->chooser()->parentWidget(), d->contentWidget());
          choose(d);
        });
  }
  // Returns void because the ASSERT macros leave the function with a plain return. On such a
  // failure the caller carries on.
  static void type(QBaseFileDialog* d, const QString& name) {
    // Found by the object name Qt's own file dialog gives its name field; a native dialog would
    // have no such child.
    auto* edit = d->chooser()->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    // Any name already in the field would otherwise be joined to the typed one.
    edit->clear();
    QTest::keyClicks(edit, name);
  }
  static void click(QBaseFileDialog* d, QDialogButtonBox::StandardButton which) {
    auto* buttons = d->chooser()->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(which), nullptr);
    QTest::mouseClick(buttons->button(which), Qt::LeftButton);
  }
  QTemporaryDir dir;
};

TEST_F(KitFileDialog, OpenTakesTheChosenFile) {
  EXPECT_EQ(run(false, [](QBaseFileDialog* d) { type(d, "a.txt"), click(d, QDialogButtonBox::Open); }),
            dir.filePath("a.txt"));
}

// The name is not among the fixture's files, so no question about overwriting interrupts the run.
TEST_F(KitFileDialog, SaveTakesANewName) {
  EXPECT_EQ(run(true, [](QBaseFileDialog* d) { type(d, "new.bin"), click(d, QDialogButtonBox::Save); }),
            dir.filePath("new.bin"));
}

// A name is typed before Cancel and before the close button, to show that text left in the field
// does not count as a choice.
TEST_F(KitFileDialog, EveryOtherEndingIsNoChoice) {
  EXPECT_EQ(run(false, [](QBaseFileDialog* d) { type(d, "a.txt"), click(d, QDialogButtonBox::Cancel); }), "");
  EXPECT_EQ(run(true, [](QBaseFileDialog* d) {
              type(d, "new.bin");
              QTest::mouseClick(d->titleBar()->closeButton(), Qt::LeftButton);
            }),
            "");
  // Escape is sent to the chooser, not the frame, so the inner dialog's rejection has to end the
  // outer one as well.
  EXPECT_EQ(run(true, [](QBaseFileDialog* d) { QTest::keyClick(d->chooser(), Qt::Key_Escape); }), "");
}

}  // namespace
