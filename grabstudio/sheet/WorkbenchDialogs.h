// The workbench's small dialogs on the skinned dialog base: the system
// configuration (Camera Link and CoaXPress forms), the register tool, the
// start prompt, the Bayer setting and the signal check.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "sheet_environment.h"
#include "sheet_resources.h"

namespace grabstudio {

// A register tool text as a hexadecimal number: every character is one digit,
// the last the lowest; a character that is no hex digit counts as 0 (so a
// leading "0x" is harmless) and an empty text is 0.
uint32_t ParseRegisterHex(const std::string& text);

class CRWRegisterDlg : public CBaseDialogEx {
 public:
  explicit CRWRegisterDlg(const SheetEnvironment& env, CWnd* parent = nullptr)
      : CBaseDialogEx(474, parent), env_(env) {
    LoadSheetResources();
  }
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg void OnRead();
  afx_msg void OnWrite();
  DECLARE_MESSAGE_MAP()

 private:
  uint32_t Field(UINT id);
  const SheetEnvironment& env_;
};

class CStartPromptDlg : public CBaseDialogEx {
 public:
  explicit CStartPromptDlg(const SheetEnvironment& env, CWnd* parent = nullptr)
      : CBaseDialogEx(501, parent), env_(env) {
    LoadSheetResources();
  }
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  const SheetEnvironment& env_;
};

// The system configuration: dialog 500 for Camera Link boards, 503 for
// CoaXPress boards (the main frame chooses by the board family).
class CQzSystemParamDlg : public CBaseDialogEx {
 public:
  explicit CQzSystemParamDlg(const SheetEnvironment& env, CWnd* parent = nullptr, UINT id = 500)
      : CBaseDialogEx(id, parent), env_(env) {
    LoadSheetResources();
  }
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnCancel() override;
  BOOL DestroyWindow() override;
  afx_msg void OnDpiKillFocus();
  DECLARE_MESSAGE_MAP()

 public:
  int videoFrameRate = 30, dpiX = 96, dpiY = 96, bufferCount = 5;

 private:
  void StoreSettings();
  const SheetEnvironment& env_;
  CToolTipCtrl tips_;
  bool closing_ = false;  // the focus leaves the edits while the window goes: no checks then
};

class CQzSystemParamCxpDlg : public CQzSystemParamDlg {
 public:
  explicit CQzSystemParamCxpDlg(const SheetEnvironment& env, CWnd* parent = nullptr)
      : CQzSystemParamDlg(env, parent, 503) {}
};

class CBayerSetting : public CBaseDialogEx {
 public:
  explicit CBayerSetting(const SheetEnvironment& env, CWnd* parent = nullptr)
      : CBaseDialogEx(342, parent), env_(env) {
    LoadSheetResources();
  }
  BOOL OnInitDialog() override;
  afx_msg void OnPattern();
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  const SheetEnvironment& env_;
};

class CCheckSignalDlg : public CBaseDialogEx {
 public:
  enum : UINT_PTR { kTimer = 300 };
  explicit CCheckSignalDlg(const SheetEnvironment& env, CWnd* parent = nullptr)
      : CBaseDialogEx(502, parent), env_(env) {
    LoadSheetResources();
  }
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnCancel() override;
  afx_msg void OnStart();
  afx_msg void OnStop();
  // The controls for the document's board (the frame calls it after the
  // board configuration changed).
  void EnableControls();
  afx_msg void OnSelectAll();
  afx_msg void OnRow(UINT id);
  afx_msg void OnMethod();
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 public:
  // The event type of a row: the polarity's bit and the row's bit.
  static unsigned EventType(int row, int polarity);

  std::array<std::atomic<uint32_t>, 8> counts{};
  int method = 0;
  int runningMethod = 0;
  bool checking = false;

 private:
  static void CountEdge(void* counter);
  static void Ignore(void*) {}
  bool Checked(int row) const;
  VORN_BOARD_HANDLE Board() const;
  const SheetEnvironment& env_;
};

}  // namespace grabstudio
