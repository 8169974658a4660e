// The viewer in the program's own look (its font and style sheet, as the
// program starts): every caption of the settings dialogs and the analysis
// windows shows its whole text.
// Aravis' headers first (through the fixture): Qt's "signals" keyword would break them.
#include "viewer_fixture.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>

#include "MolbHistogram.h"
#include "MolbRoiHistogram.h"
#include "ViewerLook.h"

namespace {

class ProgramLook : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(applyViewerLook(*qApp)); }
};
::testing::Environment* const look = ::testing::AddGlobalTestEnvironment(new ProgramLook);

// The span of the dark pixels (text, not the lighter frame lines) in the
// top `rows` rows of `image`.
int inkWidth(const QImage& image, int rows) {
  int first = image.width(), last = -1;
  for (int y = 0; y < std::min(rows, image.height()); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 100) first = std::min(first, x), last = std::max(last, x);
  return last < first ? 0 : last - first + 1;
}

// The captions of `w` whose text does not fit, as "name: text".
QStringList cutCaptions(QWidget* w) {
  QStringList cut;
  for (QLabel* l : w->findChildren<QLabel*>()) {
    if (!l->isVisible() || l->wordWrap() || l->text().isEmpty() || Qt::mightBeRichText(l->text())) continue;
    if (l->contentsRect().width() < l->fontMetrics().horizontalAdvance(l->text())) cut << l->objectName() + ": " + l->text();
  }
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || b->text().isEmpty() || (!b->inherits("QCheckBox") && !b->inherits("QRadioButton"))) continue;
    if (b->width() < b->sizeHint().width()) cut << b->objectName() + ": " + b->text();
  }
  // A group box's title, as drawn, inks as wide as its text drawn unclipped
  // in the box's font (a pixel of antialiasing either way).
  for (QGroupBox* g : w->findChildren<QGroupBox*>()) {
    if (!g->isVisible() || g->title().isEmpty()) continue;
    const QString title = QString(g->title()).replace(QLatin1String("&&"), QLatin1String("&"));
    const QFontMetrics fm(g->font());
    QImage alone(fm.horizontalAdvance(title) + 20, fm.height(), QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
      QPainter p(&alone);
      p.setFont(g->font());
      p.setPen(Qt::black);
      p.drawText(10, fm.ascent(), title);
    }
    const int drawn = inkWidth(g->grab().toImage(), fm.height() + 2), whole = inkWidth(alone, fm.height());
    if (drawn + 1 < whole) cut << QString("%1: %2 (%3 of %4 pixels)").arg(g->objectName(), title).arg(drawn).arg(whole);
  }
  return cut;
}

TEST_F(Viewer, CaptionsShowTheirWholeTextsInTheProgramsLook) {
  for (const char* command : {"actionOptions", "actionPreference"}) {
    QStringList cut;
    ASSERT_TRUE(answerModal([command] { window->action(command)->trigger(); },
                            [&](QBaseDialog* dialog) {
                              QTest::qWait(200);
                              cut = cutCaptions(dialog);
                              shoot((std::string("look/") + command + ".png").c_str(), dialog);
                              dialog->reject();
                            }))
        << command;
    EXPECT_TRUE(cut.isEmpty()) << command << ": " << cut.join(" | ").toStdString();
  }
  struct Case {
    const char* action;
    const QMetaObject* type;
  } const windows[] = {{"actionImage_Analytics", &MolbHistogram::staticMetaObject},
                       {"actionROi_Analytics", &MolbRoiHistogram::staticMetaObject}};
  for (const Case& c : windows) {
    window->action(c.action)->trigger();
    QWidget* tool = shownToolWindow(c.type);
    ASSERT_NE(tool, nullptr) << c.action;
    QTest::qWait(200);
    const QStringList cut = cutCaptions(tool);
    shoot((std::string("look/") + c.action + ".png").c_str(), tool);
    tool->close();
    EXPECT_TRUE(cut.isEmpty()) << c.action << ": " << cut.join(" | ").toStdString();
  }
}

}  // namespace

int main(int argc, char** argv) { return runViewerTests(argc, argv); }
