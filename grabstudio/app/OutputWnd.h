// The docking "Message Window", in which every part of the workbench reports
// what it did, one time-stamped line per message; and the frame's status bar
// and toolbar classes.
#pragma once

#include <mfc/docview.h>
#include <mfc/mfc.h>

#include <ctime>
#include <map>
#include <string>

namespace grabstudio {

// "%04d-%02d-%02d %02d:%02d:%02d" and seven blanks: the stamp of a message line.
std::string MessageLine(const std::tm& local, const std::string& text);

class COutputList : public mfc::CListBox {
 public:
  afx_msg void OnClear();
  afx_msg void OnHidePane();
  afx_msg void OnCopy() {}
  afx_msg void OnContextMenu(mfc::CWnd*, mfc::CPoint point);
  DECLARE_MESSAGE_MAP()
};

class COutputWnd : public mfc::CDockablePane {
 public:
  // Appends one line (user-interface thread; workers post their texts to the
  // frame, which appends them in the order they were posted).
  void AppendMessage(const std::string& text);
  COutputList& List() { return list_; }

  afx_msg int OnCreate(mfc::CREATESTRUCT* cs);
  afx_msg void OnSize(mfc::UINT type, int cx, int cy);

 private:
  COutputList list_;
  DECLARE_MESSAGE_MAP()
};

class CMolbMFCStatusBar : public mfc::CMFCStatusBar {
 public:
  // Hiding keeps the pane's width for showing it again.
  void ShowStatusPane(int index, bool show);
  std::map<int, int> paneWidths;
};

class CMolbMFCToolBar : public mfc::CMFCToolBar {
 public:
  void GetMinSize(mfc::CSize& size) const override;
};

}  // namespace grabstudio
