// The log viewer's main frame: the record list, the log-source engine that
// tails the installation's log files, and the commands of its menus.
#pragma once

#include <mfc/docview.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "log_sources.h"
#include "log_view_model.h"

namespace tracelook {

class CTracelookView;
class CTracelookDoc;

class CMainFrame : public mfc::CFrameWndEx {
 public:
  DECLARE_DYNCREATE(CMainFrame)
  CMainFrame();
  ~CMainFrame() override;

  mfc::BOOL PreCreateWindow(mfc::CREATESTRUCT& cs) override;

  // "<Directory>\Bin\Logs" from the installation's registry value; false
  // when the value is missing or the text would not fit 260 characters.
  static bool ReadLogFolder(std::wstring& folder);
  void LoadLogFile(const std::wstring& fileName) { model_.LoadLogFile(fileName); }
  bool OnLogSourcesUpdate();
  void ProcessLines(const std::vector<LogLine>& lines);
  void ClearAll();
  // False when the file could not be written whole.
  bool SaveAllMessages(const std::wstring& path);
  void ToggleAlwaysOnTop();
  // Save All Messages: asks for the file, then saves (also the view's command).
  void SaveAllMessagesCommand();

  LogViewModel& Model() { return model_; }
  LogSources& Engine() { return engine_; }
  CDlgFinder& Finder() { return finder_; }
  CTracelookView* ActiveLogView() const;
  CTracelookDoc* ActiveLogDocument() const;

 protected:
  afx_msg int OnCreate(mfc::CREATESTRUCT* cs);
  afx_msg void OnDestroy();
  afx_msg void OnActivate(mfc::UINT state, mfc::CWnd* other, mfc::BOOL minimized);
  afx_msg void OnTimer(mfc::UINT_PTR id);
  mfc::LRESULT OnExecutorWake(mfc::WPARAM due, mfc::LPARAM hasDue);
  afx_msg void OnSaveAllMessages() { SaveAllMessagesCommand(); }
  afx_msg void OnLoadConfiguration();
  afx_msg void OnSaveConfiguration();
  afx_msg void OnSaveConfigurationAs();
  afx_msg void OnClearAll() { ClearAll(); }
  afx_msg void OnFind();
  afx_msg void OnAlwaysOnTop() { ToggleAlwaysOnTop(); }
  afx_msg void OnUpdateAlwaysOnTop(mfc::CCmdUI* ui);
  afx_msg void OnViewerGuiSettings();
  DECLARE_MESSAGE_MAP()

 private:
  void PumpExecutor();

  mfc::CMFCMenuBar menuBar_;
  mfc::CMFCStatusBar statusBar_;
  LogSources engine_;  // before the records, whose clock it keeps
  LogViewModel model_;
  CDlgFinder finder_;
  // When the executor's next timed call is due (user-interface thread only).
  std::optional<GuiExecutor::Clock::time_point> executorDue_;
};

}  // namespace tracelook
