// The viewer started in this process as the program starts it, on an
// installation folder of the test's own whose "Bin" holds the log files.
#pragma once

#include <mfc/mfc.h>

#include <gtest/gtest.h>

#include <QFileDialog>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MainFrm.h"
#include "TracelookApp.h"
#include "TracelookDoc.h"
#include "TracelookView.h"
#include "temp_dir.h"
#include "win32/registry.h"

namespace tracelook {

namespace fs = std::filesystem;

// The whole key is deleted first, so no value set earlier survives; an empty folder stops there
// and leaves no installation registered.
inline void SetInstallFolder(const std::string& folder) {
  win32::RegDeleteTreeA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio");
  if (folder.empty()) return;
  // The size counts the terminating zero: a folder of 12 characters is stored as 13 bytes.
  ASSERT_EQ(win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory",
                                   win32::REG_SZ, folder.c_str(), static_cast<win32::DWORD>(folder.size() + 1)),
            win32::ERROR_SUCCESS);
}

// What a command prints on standard output.
inline std::string Output(const std::string& command) {
  // Stays empty when the command cannot be started. The exit status is dropped, and standard error
  // is caught only if the command redirects it.
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class ViewerFixture : public ::testing::Test {
 protected:
  // Declared before bin, whose initialiser reads temp.path, and so also destroyed after the
  // members below.
  TempDir temp{"tracelook_viewer"};
  fs::path bin = temp.path / "install" / "Bin";
  std::unique_ptr<CTracelookApp> app;
  // These three are borrowed from the running application: null until Start() fills them, and not
  // to be used once TearDown() has destroyed the main window.
  CMainFrame* frame = nullptr;
  CTracelookView* view = nullptr;
  CTracelookDoc* doc = nullptr;
  std::vector<std::string> boxes;  // "caption | text" of every message box

  void SetUp() override {
    mfc::EnsureApplication();
    fs::create_directories(bin);
    SetInstallFolder((temp.path / "install").string());
    // Answering IDOK at once keeps a message box from waiting for a user. The handler captures
    // this, so TearDown() must remove it before the fixture goes.
    mfc::SetMessageBoxHandler([this](const mfc::CString& text, const mfc::CString& caption, mfc::UINT) {
      boxes.push_back(std::string(caption.GetString()) + " | " + text.GetString());
      return mfc::IDOK;
    });
  }
  void TearDown() override {
    // The window goes first, while the application object still exists; then ExitInstance() runs
    // and the object is freed. Both checks matter when a test never called Start() or start-up
    // failed early.
    if (app && app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    if (app) app->ExitInstance();
    app.reset();
    mfc::PumpMessages();
    mfc::SetMessageBoxHandler(nullptr);
    mfc::CFileDialog::SetHook(nullptr);
  }

  fs::path Write(const std::string& name, const std::string& text, std::ios::openmode mode = std::ios::trunc) {
    fs::path p = bin / name;
    // Binary mode keeps line feeds as written. The temporary stream closes at the end of this
    // statement, so the text is in the file before the caller goes on. Passing std::ios::app adds
    // to the file instead of replacing it.
    std::ofstream(p, std::ios::binary | mode) << text;
    return p;
  }

  void Start() {
    app = std::make_unique<CTracelookApp>();
    ASSERT_TRUE(app->InitInstance());
    frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    view = frame->ActiveLogView();
    ASSERT_NE(view, nullptr);
    doc = view->GetDocument();
    ASSERT_NE(doc, nullptr);
    frame->MoveWindow(0, 0, 1000, 600);
    mfc::PumpMessages();
  }

  // Runs the event loop until the condition holds (or a few seconds pass).
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // The condition is tested before the deadline, so one that already holds returns true without
    // pumping. A condition that is never true simply runs events for the whole limit.
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      mfc::PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  mfc::CListCtrl& List() { return view->GetListCtrl(); }
  int Rows() { return List().GetItemCount(); }
  std::string Cell(int row, int column) { return List().GetItemText(row, column).GetString(); }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (int r = 0; r < Rows(); ++r) out.push_back(Cell(r, 3));
    return out;
  }
  int Focused() { return List().GetNextItem(-1, mfc::LVNI_FOCUSED); }
  // The next file dialogs choose this file.
  void FileDialogHook(const fs::path& file) {
    // The path is captured by value because the hook outlives this call, staying until another
    // replaces it or TearDown() clears it.
    mfc::CFileDialog::SetHook([file](QFileDialog& dialog, mfc::CFileDialog&) {
      dialog.selectFile(QString::fromStdString(file.string()));
      return mfc::IDOK;
    });
  }
  std::string Clipboard() {
    std::string text;
    if (mfc::OpenClipboard(nullptr)) {
      if (mfc::HANDLE mem = mfc::GetClipboardData(mfc::CF_TEXT)) text = static_cast<const char*>(mfc::GlobalLock(mem));
      mfc::CloseClipboard();
    }
    return text;
  }
};

}  // namespace tracelook
