// A document on the simulated Camera Link board and the environment the
// configuration sheet and the dialogs run in, with their messages recorded.
#pragma once

#include <gtest/gtest.h>
#include <mfckit/resources.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConfigurationSheet.h"
#include "memory_profile.h"
#include "test_support.h"
#include "win32/file.h"

namespace grabstudio::test {

// Each case runs in a process of its own, with its own folder for the
// cross-process board locks, so parallel cases do not hold each other's board.
inline void UseSimulatedBoards() {
  const char* src = std::getenv("VORN_SOURCE_DIR");
  setenv("VORN_SIM_FILE",
         (std::string(src ? src : ".") + "/grabstudio/tests/workbench_boards.sim").c_str(), 1);
  const char* base = std::getenv("VORN_RUNTIME_DIR");
  setenv("VORN_RUNTIME_DIR",
         (std::string(base ? base : "/tmp") + "/case-" + std::to_string(getpid())).c_str(), 1);
  win32::EnsureDeviceHostStarted();
}

class SheetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UseSimulatedBoards();
    mfc::EnsureApplication();
    mfc::SetScreenDpi(96);
    UseKitResources(kWorkbenchKit);
    doc = std::make_unique<CGrabstudioDoc>(app);
    doc->mainFrame = &frame;
    doc->outputPane = &pane;
    env.document = doc.get();
    env.app = &app;
    env.settings = &settings;
    env.profile = &profile;
    env.showMessage = [this](mfc::CWnd*, const mfc::CString& text) {
      messages.push_back(std::string(text));
      return static_cast<int>(mfc::IDOK);
    };
  }

  // A modeless sheet for the page rules.
  std::unique_ptr<CSheetConfigurationContainer> Open() {
    auto sheet = std::make_unique<CSheetConfigurationContainer>(env);
    EXPECT_TRUE(sheet->Create());
    sheet->ShowWindow(mfc::SW_SHOW);
    mfc::PumpMessages();
    return sheet;
  }

  WorkbenchState app;
  AppSettings settings;
  MemoryProfile profile;
  NoticeRecorder frame, pane;
  std::unique_ptr<CGrabstudioDoc> doc;
  SheetEnvironment env;
  std::vector<std::string> messages;
};

// Control helpers: what a user's action sends to the page.
inline void Command(mfc::CWnd* page, unsigned id, unsigned code) {
  page->SendMessage(mfc::WM_COMMAND, mfc::MAKEWPARAM(static_cast<int>(id), static_cast<int>(code)),
                    reinterpret_cast<mfc::LPARAM>(page->GetDlgItem(static_cast<int>(id))->m_hWnd));
}
inline void Type(mfc::CWnd* page, unsigned id, const char* text) {
  page->SetDlgItemText(static_cast<int>(id), text);
  Command(page, id, mfc::EN_KILLFOCUS);
}
inline void Choose(mfc::CWnd* page, unsigned id, int index) {
  static_cast<mfc::CComboBox*>(page->GetDlgItem(static_cast<int>(id)))->SetCurSel(index);
  Command(page, id, mfc::CBN_SELCHANGE);
}
inline void Click(mfc::CWnd* page, unsigned id, bool check = true) {
  page->CheckDlgButton(static_cast<int>(id), check);
  Command(page, id, mfc::BN_CLICKED);
}
inline std::string Text(mfc::CWnd* page, unsigned id) {
  mfc::CString t;
  page->GetDlgItemText(static_cast<int>(id), t);
  return std::string(t);
}
inline int Count(mfc::CWnd* page, unsigned id) {
  return static_cast<mfc::CComboBox*>(page->GetDlgItem(static_cast<int>(id)))->GetCount();
}
inline int Current(mfc::CWnd* page, unsigned id) {
  return static_cast<mfc::CComboBox*>(page->GetDlgItem(static_cast<int>(id)))->GetCurSel();
}
inline bool Enabled(mfc::CWnd* page, unsigned id) {
  return page->GetDlgItem(static_cast<int>(id))->IsWindowEnabled();
}
inline bool Visible(mfc::CWnd* page, unsigned id) {
  return page->GetDlgItem(static_cast<int>(id))->IsWindowVisible();
}

}  // namespace grabstudio::test
