// The continuous image saving dialog ("Save Image") and the marker's pixel
// setting dialog of the workbench, on the skinned dialog base.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <string>

#include "sheet_environment.h"
#include "sheet_resources.h"

namespace grabstudio {

// "File Name(<prefix>-<number>.<extension>)".
std::string SaveNamePattern(const std::string& prefix, int firstNumber,
                            const std::string& extension);

class CPageSaveContinuousImage : public CBaseDialogEx {
 public:
  explicit CPageSaveContinuousImage(const SheetEnvironment& env, CWnd* parent = nullptr)
      : CBaseDialogEx(429, parent), env_(env) {
    LoadSheetResources();
  }
  BOOL OnInitDialog() override;
  void OnCancel() override;
  BOOL DestroyWindow() override {
    leaving = true;  // the focus leaves the edits while the window goes
    return CBaseDialogEx::DestroyWindow();
  }
  afx_msg void OnSave();
  afx_msg void OnFormat();
  afx_msg void OnPrefix();
  afx_msg void OnFirstNumber();
  afx_msg void OnCount();
  afx_msg void OnPixelDepth();
  afx_msg void OnImageType();
  afx_msg void OnBitRange();
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 public:
  CString savePath;
  CString prefix = "Image";
  int firstNumber = 0;
  int fileCount = 20;
  bool leaving = false;
  CToolTipCtrl tips;

 private:
  CString Extension() const;
  bool EightBitChosen() const;
  int Samples() const;  // bits per sample of the document's settings
  void ShowPattern();
  void ShowNumbers();
  const SheetEnvironment& env_;
};

class CPagePixelSetting : public CBaseDialogEx {
 public:
  explicit CPagePixelSetting(const SheetEnvironment& env, CWnd* parent = nullptr)
      : CBaseDialogEx(462, parent), env_(env) {
    LoadSheetResources();
  }
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL DestroyWindow() override {
    leaving = true;
    return CBaseDialogEx::DestroyWindow();
  }
  afx_msg void OnEdit();
  DECLARE_MESSAGE_MAP()

 public:
  int x = 0, y = 0, maxX = 0, maxY = 0;
  bool leaving = false;

 private:
  void Clamp();
  const SheetEnvironment& env_;
};

}  // namespace grabstudio
