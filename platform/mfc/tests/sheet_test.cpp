// Property sheets: two pages, lazy creation, activation, validation and Apply.
#include <gtest/gtest.h>
#include <mfc/mfc.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QWidget>
#include <cstdlib>

using namespace mfc;

namespace {

// The template text below is read at run time and spells these ids as plain numerals, so a changed
// value here must be changed there too.
enum : UINT { kGeneral = 840, kAdvanced = 841, IDC_WIDTH = 4001, IDC_AUTO = 4002 };

const char kPages[] = R"(
840 DIALOGEX 0, 0, 180, 90
STYLE DS_SETFONT | WS_CHILD
CAPTION "General"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Image width:", IDC_STATIC, 7, 9, 50, 8
    EDITTEXT 4001, 60, 7, 50, 12, ES_AUTOHSCROLL
END
841 DIALOGEX 0, 0, 160, 100
STYLE DS_SETFONT | WS_CHILD
CAPTION "Advanced"
FONT 8, "MS Shell Dlg"
BEGIN
    AUTOCHECKBOX "Automatic exposure", 4002, 7, 7, 100, 10
END
)";

// Holds the width edit through three paths: DoDataExchange moves and checks the value, OnChange
// marks the page modified, and OnApply counts successful applies for the tests.
struct GeneralPage : CPropertyPage {
  GeneralPage() : CPropertyPage(kGeneral) {}
  int m_width = 640;
  int applied = 0;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, IDC_WIDTH, m_width);
    // Must follow the transfer, because it checks the value just read into m_width. The limits
    // also appear in the prompt text that the invalid-page test compares.
    DDV_MinMaxInt(dx, m_width, 16, 8192);
  }
  BOOL OnApply() override {
    ++applied;
    return CPropertyPage::OnApply();
  }
  // The first exchange sets the text too (EN_CHANGE): only later edits count.
  bool ready = false;
  BOOL OnInitDialog() override {
    CPropertyPage::OnInitDialog();
    // Set after the base call, which does the first exchange. Set any earlier, filling in 640
    // would count as an edit and Apply would start out enabled.
    ready = true;
    return TRUE;
  }
  afx_msg void OnChange() {
    if (ready) SetModified(TRUE);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(GeneralPage, CPropertyPage)
  ON_EN_CHANGE(IDC_WIDTH, OnChange)
END_MESSAGE_MAP()

struct AdvancedPage : CPropertyPage {
  AdvancedPage() : CPropertyPage(kAdvanced) {}
  int m_auto = 1;
  int activations = 0;
  void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, IDC_AUTO, m_auto); }
  BOOL OnSetActive() override {
    ++activations;
    return CPropertyPage::OnSetActive();
  }
};

// Builds a fresh modeless sheet for each test. The sheet is given the addresses of the two page
// members, so the pages have to stay in place while it uses them.
class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    SetScreenDpi(96);
    LoadDialogTemplates(kPages);
    // Records message boxes instead of showing them, so a failed validation cannot stall the run
    // waiting for a click. The lambda captures the fixture, which is why TearDown has to remove
    // it.
    SetMessageBoxHandler([this](const CString& text, const CString&, UINT) {
      prompts.push_back(text);
      return IDOK;
    });
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    ASSERT_TRUE(sheet.Create());
    sheet.ShowWindow(SW_SHOW);
  }
  void TearDown() override { SetMessageBoxHandler(nullptr); }
  BOOL ApplyEnabled() { return sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled(); }
  CPropertySheet sheet{"Board Configuration"};
  GeneralPage general;
  AdvancedPage advanced;
  std::vector<CString> prompts;
};

TEST_F(SheetTest, TwoPagesWithApply) {
  EXPECT_EQ(sheet.GetPageCount(), 2);
  EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 2);
  EXPECT_EQ(sheet.GetActivePage(), &general);
  ASSERT_TRUE(general.m_hWnd);
  EXPECT_FALSE(advanced.m_hWnd);  // made when first shown
  EXPECT_TRUE(general.GetStyle() & WS_CHILD);
  EXPECT_EQ(general.GetParent(), &sheet);
  // The page lies inside the tab control's display area.
  CRect tab, page;
  sheet.GetTabControl()->GetWindowRect(&tab);
  general.GetWindowRect(&page);
  EXPECT_TRUE(tab.PtInRect(page.TopLeft()));
  EXPECT_LE(page.bottom, tab.bottom);
  CString text;
  general.GetDlgItemText(IDC_WIDTH, text);
  EXPECT_EQ(text, "640");

  // An edit marks the page changed, Apply applies it and is disabled again.
  EXPECT_FALSE(ApplyEnabled());
  // Setting the text raises EN_CHANGE, which reaches OnChange and then SetModified, the same path
  // a typed edit takes.
  general.SetDlgItemText(IDC_WIDTH, "1024");
  EXPECT_TRUE(general.IsModified());
  EXPECT_TRUE(ApplyEnabled());
  // Sent rather than posted, so the apply has finished when the next line checks its results.
  sheet.SendMessage(WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED));
  EXPECT_EQ(general.applied, 1);
  EXPECT_EQ(general.m_width, 1024);
  EXPECT_FALSE(ApplyEnabled());
  EXPECT_FALSE(general.IsModified());

  // Switching pages: the second is made and shown, the first hidden.
  ASSERT_TRUE(sheet.SetActivePage(1));
  ASSERT_TRUE(advanced.m_hWnd);
  EXPECT_EQ(advanced.activations, 1);
  EXPECT_TRUE(advanced.IsWindowVisible());
  EXPECT_FALSE(general.IsWindowVisible());
  EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 1);
  EXPECT_EQ(advanced.IsDlgButtonChecked(IDC_AUTO), 1u);

  const char* dir = std::getenv("VORN_BINARY_DIR");
  // Without the environment variable the picture goes below the current directory.
  QString out = QString(dir ? dir : ".") + "/screenshots/mfc";
  QDir().mkpath(out);
  // Goes back to the first page so that the picture shows General, not Advanced.
  sheet.SetActivePage(0);
  QImage shot = sheet.GetClientWidget()->window()->grab().toImage();
  EXPECT_TRUE(shot.save(out + "/propertysheet.png"));
}

TEST_F(SheetTest, InvalidPageKeepsTheFocusAndTheSheetOpen) {
  // 8 lies below the minimum of 16, so the exchange done on leaving the page fails and the switch
  // is refused.
  general.SetDlgItemText(IDC_WIDTH, "8");
  EXPECT_FALSE(sheet.SetActivePage(1));
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 0);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], "Please enter an integer between 16 and 8192.");
  // OK with the bad value applies nothing and leaves the sheet open.
  EXPECT_TRUE(sheet.PressButton(IDOK));
  // PressButton returned TRUE for the rejected press as well, so its result does not tell success
  // from failure; the surviving window and the apply count do.
  EXPECT_TRUE(sheet.m_hWnd);
  EXPECT_EQ(general.applied, 0);
  general.SetDlgItemText(IDC_WIDTH, "32");
  EXPECT_TRUE(sheet.PressButton(IDOK));
  EXPECT_EQ(general.applied, 1);
  EXPECT_EQ(general.m_width, 32);
  EXPECT_FALSE(sheet.m_hWnd);  // a modeless sheet goes on OK
}

// A save dialog with an appended template whose controls the program reads
// when the name is chosen.
enum : UINT { kSaveExtra = 842, IDC_COMPRESS = 4010 };
// Reads the extra check box in OnFileNameOK, while the dialog's controls still exist, and keeps
// the state for use after DoModal returns. Returning FALSE there accepts the name.
struct SaveDialog : CFileDialog {
  SaveDialog()
      : CFileDialog(FALSE, "tif", "frame", OFN_OVERWRITEPROMPT,
                    "TIFF images (*.tif)|*.tif|Bitmaps (*.bmp)|*.bmp||") {
    SetTemplate(kSaveExtra);
  }
  UINT compress = 0;
  BOOL OnFileNameOK() override {
    compress = IsDlgButtonChecked(IDC_COMPRESS);
    return FALSE;
  }
};

TEST(FileDialog, AppendedTemplateTakesPartInTheChoice) {
  EnsureApplication();
  LoadDialogTemplates(R"(
842 DIALOGEX 0, 0, 200, 20
STYLE WS_CHILD | DS_SETFONT
FONT 8, "MS Shell Dlg"
BEGIN
    AUTOCHECKBOX "Compress", 4010, 5, 5, 80, 10
END
)");
  CFileDialog::SetHook([](QFileDialog& dlg, CFileDialog& self) {
    auto* box = dlg.findChild<QCheckBox*>();
    // Cancelling here makes the IDOK check on DoModal fail when the template's check box was not
    // added to the dialog.
    if (!box || box->text() != "Compress") return IDCANCEL;
    box->setChecked(true);
    dlg.selectNameFilter("Bitmaps (*.bmp)");
    dlg.selectFile("/tmp/shot.bmp");
    (void)self;
    return IDOK;
  });
  SaveDialog save;
  EXPECT_EQ(save.DoModal(), IDOK);
  // The hook is static and would otherwise answer later file dialogs in the same process.
  CFileDialog::SetHook(nullptr);
  EXPECT_EQ(save.compress, 1u);
  EXPECT_EQ(save.GetFileName(), "shot.bmp");
  // The extension comes from the chosen name; the constructor's default "tif" does not replace it.
  EXPECT_EQ(save.GetFileExt(), "bmp");
  EXPECT_EQ(save.GetFileTitle(), "shot");
  // Filter indexes count from 1, and Bitmaps is the second pair in the filter string.
  EXPECT_EQ(save.m_ofn.nFilterIndex, 2u);
}

}  // namespace
