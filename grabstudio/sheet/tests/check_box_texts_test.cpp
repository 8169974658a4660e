// Check boxes of the configuration sheet whose texts are long for their
// place: each box is at least as wide as its text and indicator need.
#include <QAbstractButton>
#include <QWidget>

#include "sheet_fixture.h"

namespace grabstudio {
namespace {

using namespace test;

class CheckBoxTexts : public SheetFixture {};

TEST_F(CheckBoxTexts, FitTheirBoxes) {
  // The templates' font, then the 11-pixel dialog font the program gives its sheet.
  mfc::CFont programFont;
  programFont.CreateFont(-11, 0, 0, 0, mfc::FW_NORMAL, FALSE, FALSE, FALSE, mfc::ANSI_CHARSET, 0, 0, 0, 0,
                         "DejaVu Sans");
  for (mfc::CFont* font : {static_cast<mfc::CFont*>(nullptr), &programFont}) {
    env.dialogFont = font;
    auto sheet = Open();
    const struct {
      int page;
      unsigned id;
      const char* text;
    } boxes[] = {{0, 1401, "Infinite"}, {0, 1405, "Infinite"}, {2, 1419, "Reverse Compensation"}};
    for (const auto& b : boxes) {
      ASSERT_TRUE(sheet->SetActivePage(b.page));
      CWnd* page = sheet->GetActivePage();
      ASSERT_NE(page, nullptr);
      CWnd* control = page->GetDlgItem(static_cast<int>(b.id));
      ASSERT_NE(control, nullptr) << b.id;
      EXPECT_EQ(Text(page, b.id), b.text);
      auto* box = qobject_cast<QAbstractButton*>(control->GetClientWidget());
      ASSERT_NE(box, nullptr) << b.id;
      EXPECT_GE(box->width(), box->sizeHint().width()) << b.id << " " << b.text << (font ? " program font" : "");
    }
  }
}

}  // namespace
}  // namespace grabstudio
