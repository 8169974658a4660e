// The command mode in which tests drive the program: one command per line on
// standard input, answers on standard output ending with "ok". Message boxes
// answer themselves and say what they showed.
#pragma once

#include <mfckit/metrics.h>  // the window layer and its names

#include <memory>

class CSensorpanelDlg;
class QSocketNotifier;

class ScriptMode {
 public:
  explicit ScriptMode(CSensorpanelDlg& dialog);
  ~ScriptMode();
  static int MessageBox(const CString& text, const CString& caption, bool question);

 private:
  std::unique_ptr<QSocketNotifier> input_;
};
