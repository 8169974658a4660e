// A skinned dialog with a menu bar whose File menu opens the skinned message box.
// With --script the program follows commands on standard input (menu, escape,
// msgbox, answer, quit) and reports where its windows are, for screenshot tests.
#include <mfckit/BaseDialogEx.h>
#include <mfckit/BaseMessageBox.h>
#include <mfckit/resources.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

enum : UINT { IDD_DEMO = 100, IDR_DEMO_MENU = 101, IDC_HINT = 1000, ID_FILE_MESSAGE = 40001,
              ID_FILE_EXIT = 40002, ID_VIEW_GRID = 40003, ID_HELP_ABOUT = 40004 };

class CDemoDlg : public CBaseDialogEx {
 public:
  CDemoDlg() : CBaseDialogEx(IDD_DEMO) {}
  CBaseMessageBox* m_pBox = nullptr;
  BOOL m_bGrid = TRUE;

  BOOL OnInitDialog() override {
    CBaseDialogEx::OnInitDialog();
    // The caption font is a copy of the dialog font.
    LOGFONT lf;
    GetFont()->GetLogFont(&lf);
    g_fontCaption.DeleteObject();
    g_fontCaption.CreateFontIndirect(&lf);
    m_bMinBox = TRUE;
    SetTitle("Skinned dialog");
    LoadMenuBar(IDR_DEMO_MENU);
    LayoutCaption();
    OnNcPaint();
    return TRUE;
  }

  void ShowBox() {
    g_bMessageBoxEnglish = TRUE;
    CBaseMessageBox box(this, "Information", "The frame grabber is ready.", TRUE, 0);
    m_pBox = &box;
    INT_PTR r = box.DoModal();
    m_pBox = nullptr;
    std::printf("box-result %d\n", static_cast<int>(r));
    std::fflush(stdout);
  }

 protected:
  afx_msg void OnFileMessage() { ShowBox(); }
  afx_msg void OnFileExit() { EndDialog(IDOK); }
  afx_msg void OnViewGrid() { m_bGrid = !m_bGrid; }
  afx_msg void OnUpdateViewGrid(CCmdUI* ui) { ui->SetCheck(m_bGrid); }
  afx_msg void OnUpdateHelpAbout(CCmdUI* ui) { ui->Enable(FALSE); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoDlg, CBaseDialogEx)
  ON_COMMAND(ID_FILE_MESSAGE, OnFileMessage)
  ON_COMMAND(ID_FILE_EXIT, OnFileExit)
  ON_COMMAND(ID_VIEW_GRID, OnViewGrid)
  ON_UPDATE_COMMAND_UI(ID_VIEW_GRID, OnUpdateViewGrid)
  ON_UPDATE_COMMAND_UI(ID_HELP_ABOUT, OnUpdateHelpAbout)
END_MESSAGE_MAP()

void RegisterDemoResources() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;
  t.x = 40;
  t.y = 40;
  t.cx = 240;
  t.cy = 120;
  t.controls = {
      {ControlKind::Static, "Open File > Message box... to see the skinned message box.", IDC_HINT, 10, 10, 220, 24, WS_VISIBLE},
      {ControlKind::Button, "OK", IDOK, 126, 98, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {ControlKind::Button, "Cancel", IDCANCEL, 182, 98, 50, 14, WS_VISIBLE | WS_TABSTOP}};
  RegisterDialog(IDD_DEMO, t);
  RegisterMenu(IDR_DEMO_MENU, {{"File", 0, MF_STRING, {{"Message box...", ID_FILE_MESSAGE}, {"", 0, MF_SEPARATOR}, {"Exit", ID_FILE_EXIT}}},
                               {"View", 0, MF_STRING, {{"Grid", ID_VIEW_GRID}}},
                               {"Help", 0, MF_STRING, {{"About", ID_HELP_ABOUT}}}});
}

class CDemoApp : public CWinApp, public IDpiScaleSource {
 public:
  CDemoApp() : CWinApp("Demo") {}
  double m_dDpiScale = 1.0;
  double GetDpiScale() const override { return m_dDpiScale; }
  bool m_bScript = false;
  CDemoDlg* m_pDlg = nullptr;

  BOOL InitInstance() override {
    CWindowDC screen(nullptr);
    m_dDpiScale = screen.GetDeviceCaps(LOGPIXELSX) / 96.0;
    UseKitResources(kSensorpanelKit);
    RegisterDemoResources();
    for (int i = 1; i < QApplication::arguments().size(); ++i)
      if (QApplication::arguments()[i] == "--script") m_bScript = true;
    CDemoDlg dlg;
    m_pDlg = &dlg;
    m_pMainWnd = &dlg;
    QSocketNotifier* input = nullptr;
    if (m_bScript) {
      input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read);
      QObject::connect(input, &QSocketNotifier::activated, [this] { Command(); });
      QObject::connect(qApp, &QApplication::focusChanged, [] {});
    }
    dlg.DoModal();
    delete input;
    m_pMainWnd = nullptr;
    return FALSE;
  }

 private:
  static void Report(const char* what, CWnd* w) {
    CRect rc;
    w->GetWindowRect(&rc);
    std::printf("%s %d %d %d %d\n", what, int(rc.left), int(rc.top), rc.Width(), rc.Height());
  }

  void Command() {
    char line[128] = {};
    ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
    if (n <= 0) { QApplication::exit(0); _exit(0); }
    std::string cmd(line, static_cast<size_t>(n));
    while (!cmd.empty() && (cmd.back() == '\n' || cmd.back() == '\r')) cmd.pop_back();
    CDemoDlg& dlg = *m_pDlg;
    if (cmd == "where") {
      Report("dialog", &dlg);
      const KitMetrics& m = g_kitMetrics;
      std::printf("metrics %d %d %d\n", m.CaptionHeight, m.FrameWidth, m.MenuBarHeight);
      std::printf("close %d %d %d %d\n", int(dlg.m_rcCloseBtn.left), int(dlg.m_rcCloseBtn.top),
                  int(dlg.m_rcCloseBtn.right), int(dlg.m_rcCloseBtn.bottom));
      const RECT& file = dlg.m_menuBarItems[0]->m_rect;
      std::printf("file %d %d %d %d\n", int(file.left), int(file.top), int(file.right), int(file.bottom));
    } else if (cmd == "menu") {
      // A click on the first menu-bar entry, as the window system would deliver it.
      CRect rc;
      dlg.GetWindowRect(&rc);
      const RECT& file = dlg.m_menuBarItems[0]->m_rect;
      CPoint p(rc.left + file.left + 3, rc.top + file.top + 3);
      std::printf("ok\n");
      std::fflush(stdout);
      dlg.SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
      return;
    } else if (cmd == "escape") {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->hide();
    } else if (cmd == "msgbox") {
      std::printf("ok\n");
      std::fflush(stdout);
      dlg.PostMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_MESSAGE, 0));
      return;
    } else if (cmd == "box") {
      if (dlg.m_pBox) {
        Report("box", dlg.m_pBox);
        CRect yes, no;
        dlg.m_pBox->m_btnYes.GetWindowRect(&yes);
        dlg.m_pBox->m_btnNo.GetWindowRect(&no);
        std::printf("yes %d %d %d %d\nno %d %d %d %d\n", int(yes.left), int(yes.top), yes.Width(), yes.Height(),
                    int(no.left), int(no.top), no.Width(), no.Height());
      } else {
        std::printf("no-box\n");
      }
    } else if (cmd == "answer") {
      if (dlg.m_pBox) dlg.m_pBox->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    } else if (cmd == "quit") {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->hide();
      if (dlg.m_pBox) dlg.m_pBox->EndDialog(IDCANCEL);
      dlg.EndDialog(IDCANCEL);
    }
    std::printf("ok\n");
    std::fflush(stdout);
  }
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) { return RunApplication(argc, argv); }
