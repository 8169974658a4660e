// The command mode in which tests drive the program: one command per line on
// standard input, answers on standard output ending with "ok". Message boxes
// answer themselves and say what they showed.
#pragma once

#include <mfckit/metrics.h>  // the window layer and its names

#include <memory>

class CBaseMessageBox;
class CSensorpanelDlg;
class QSocketNotifier;

class ScriptMode {
 public:
  explicit ScriptMode(CSensorpanelDlg& dialog);
  ~ScriptMode();
  // Runs the box modally, reports its caption, text, buttons and icon, and
  // closes it with the answer set by "answer" (IDOK for yes, else IDCANCEL).
  static INT_PTR RunMessageBox(CBaseMessageBox& box);

 private:
  std::unique_ptr<QSocketNotifier> input_;
};
