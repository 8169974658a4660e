// The seven pages of the board configuration sheet. Each edits the sheet's
// ConfigurationModel in place as its controls change; the sheet stores the
// model into the document on "Apply".
#pragma once

#include <mfc/mfc.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "configuration_model.h"
#include "sheet_environment.h"
#include "tap_geometry.h"

namespace grabstudio {

using namespace mfc;

// What the pages share: the model, the environment, Cancel's `leaving` and
// the vertical scrolling of a page taller than the sheet's tab area.
class CConfigurationPage : public CPropertyPage {
 public:
  explicit CConfigurationPage(UINT idTemplate) : CPropertyPage(idTemplate) {}
  ConfigurationModel* model = nullptr;
  const SheetEnvironment* env = nullptr;
  bool leaving = false;
  int scrollMax = 0, scrollPos = 0, scrollSteps = 0;

  void OnCancel() override {
    leaving = true;
    CPropertyPage::OnCancel();
  }
  // Scroll range in 5-pixel steps for a content height; the pages other than
  // General first move to the model's page area.
  void SetupScroll(int contentHeight, bool moveToPageArea);
  // The range tip of an edit ("%d~%d" ...), empty for other controls.
  virtual CString RangeTip(UINT id) const;
  // Shows every control's range tip (again: some follow the model).
  BOOL OnSetActive() override;
  CToolTipCtrl tips;
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  DECLARE_MESSAGE_MAP()

 protected:
  void Fill(UINT id, std::initializer_list<const char*> items);
  void Select(UINT id, int index);
  int Selected(UINT id) const;
  long long Number(UINT id) const;
  double Decimal(UINT id) const;
  void ShowNumber(UINT id, long long value);
  void ShowDecimal(UINT id, double value);
  void Show(UINT id, bool show);
  void Enable(UINT id, bool enable);
  void Message(const CString& text);
  void Message(const char* format, long long value);
  // Creates a picture control of a bitmap at `at` (page coordinates).
  std::unique_ptr<CStatic> Picture(UINT bitmapId, UINT controlId, CPoint at,
                                   std::unique_ptr<CBitmap>& bitmap);
  BOOL InitPage();
  // Kill-focus handlers do nothing after Cancel.
  bool Ignored() const { return leaving || !model; }
};

class CPageGeneralConfiguraion : public CConfigurationPage {
 public:
  CPageGeneralConfiguraion() : CConfigurationPage(434) {}
  BOOL OnInitDialog() override;
  CString RangeTip(UINT id) const override;
  int boardChoice = -1;
  int alignUnit = 1;
  int widthDivisor = 1;

  afx_msg void OnBoardChange();
  afx_msg void OnScanLinear();
  afx_msg void OnScanArea();
  afx_msg void OnDataFormat();
  afx_msg void OnImageType();
  afx_msg void OnWidth();
  afx_msg void OnHeight();
  afx_msg void OnTapOffset();
  afx_msg void OnImageOffset();
  afx_msg void OnJpegEnable();
  afx_msg void OnJpegQuality();
  afx_msg void OnBayerPattern();
  afx_msg void OnWorkingMode();
  afx_msg void OnTriggerSource();
  afx_msg void OnFrameCount();
  afx_msg void OnDelayMode();
  afx_msg void OnDelayLines();
  afx_msg void OnDelayUs();
  afx_msg void OnTimeOut();
  afx_msg void OnLineTimeOut();
  afx_msg void OnPcieBlock();
  afx_msg void OnLightCount();
  afx_msg void OnListOrCheck(UINT id);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void BoardProbe();
  void BoardFamilyRule();
  void BayerRule();
  void JpegRule();
  void ScanTypeRule(bool resetFrameValid);
  void GrabModeRule();
  void TriggerDelayRule(int source);
  void RebuildTriggerSources();
  void ShowTimeOuts();
  int ChosenBits() const;
  int FrameCheck(int bits, int width, int height, int typeIndex) const;
  int WidthAlignment(int bits, int width, bool widthHandler);
  BoardEntry* ChosenBoard();
};

class CPageTapPatternConfiguration : public CConfigurationPage {
 public:
  explicit CPageTapPatternConfiguration(const std::vector<TapGeometry>* table)
      : CConfigurationPage(435), table_(table) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int arrangement = 1;
  int divisor = 1;
  bool acceptNextClick = true;
  // The arrangement buttons shown now (tests read them).
  int ButtonCount() const { return static_cast<int>(radios_.size()); }
  // 0 when the arrangement suits the model's width, else the divisor to name.
  int CheckArrangement(int tapNumber, int tapArrangement) const;

  afx_msg void OnTapNumber();
  afx_msg void OnArrangement(UINT id);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void FillTapNumbers();
  void RebuildButtons();
  int TapNumberShown() const;
  const std::vector<TapGeometry>* table_;
  std::vector<std::unique_ptr<CStatic>> pictures_;
  std::vector<std::unique_ptr<CBitmap>> bitmaps_;
  std::vector<std::unique_ptr<CButton>> radios_;
};

class CPageIOControlConfiguration : public CConfigurationPage {
 public:
  CPageIOControlConfiguration() : CConfigurationPage(436) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  CString RangeTip(UINT id) const override;

  afx_msg void OnInputMode1();
  afx_msg void OnInputMode2();
  afx_msg void OnList(UINT id);
  afx_msg void OnMultiply();
  afx_msg void OnQuadSource();
  afx_msg void OnDirection();
  afx_msg void OnCompensation();
  afx_msg void OnProtectMode();
  afx_msg void OnSignal();
  afx_msg void OnCc1();
  afx_msg void OnEdit(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  void PolarityList(UINT list, int mode);
  void ChannelList();
  void MultiplyList();
  void DirectionRule();
  void CompensationRule();
  void Cc1Rule();
  void ShowEncoder();
  CRect triggerFrame_, ccFrame_;
};

class CPageIOAdvancedConfiguration : public CConfigurationPage {
 public:
  CPageIOAdvancedConfiguration() : CConfigurationPage(480) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  afx_msg void OnSelection(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  void SourceLists();
};

// Integration, strobe and software trigger: a method, polarities, four
// parameters and a timing picture under the "Legend" frame.
class CPulsePage : public CConfigurationPage {
 public:
  using CConfigurationPage::CConfigurationPage;
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 protected:
  void PlacePicture(UINT bitmapId, UINT legendFrame);
  UINT pictureId = 0;  // the bitmap shown (tests read it)
  std::unique_ptr<CStatic> picture_;
  std::unique_ptr<CBitmap> bitmap_;

 public:
  UINT PictureShown() const { return pictureId; }
};

class CPageAdvancedIOIntegration : public CPulsePage {
 public:
  CPageAdvancedIOIntegration() : CPulsePage(437) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  CString RangeTip(UINT id) const override;
  afx_msg void OnSource();
  afx_msg void OnMethod();
  afx_msg void OnPolarity1();
  afx_msg void OnPolarity2();
  afx_msg void OnParam(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  bool CoaXPress() const { return model->boardFamily == 2; }
  void SourceList();
  void MethodList();
  void MethodRefresh();
  void PolarityAndParams();
  PulseMethod& Method() {
    return model->pulseMethods[static_cast<size_t>(model->integrationMethod)];
  }
};

class CPageAdvancedIOSoftwareTrigger : public CPulsePage {
 public:
  CPageAdvancedIOSoftwareTrigger() : CPulsePage(513) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  CString RangeTip(UINT id) const override;
  afx_msg void OnPolarity();
  afx_msg void OnSyncMode();
  afx_msg void OnDelay();
  afx_msg void OnWidth();
  afx_msg void OnPeriod();
  afx_msg void OnCount();
  DECLARE_MESSAGE_MAP()

 private:
  PulseMethod& Trigger() { return model->pulseMethods[4]; }
  void ShowValues();
  void Refresh();
};

class CPageAdvancedIOStrobeConfiguration : public CPulsePage {
 public:
  CPageAdvancedIOStrobeConfiguration() : CPulsePage(438) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  CString RangeTip(UINT id) const override;
  afx_msg void OnSource();
  afx_msg void OnMethod();
  afx_msg void OnPolarity();
  afx_msg void OnParam(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  // A method the list does not offer (a board or a file may hold 3) has no
  // record: it shows no polarity and no parameters, and edits go nowhere.
  StrobeMethod& Method() {
    const int s = model->strobeMethod;
    return s >= 0 && static_cast<size_t>(s) < model->strobeMethods.size()
               ? model->strobeMethods[static_cast<size_t>(s)]
               : noMethod_;
  }
  void SourceList();
  void Rules();
  StrobeMethod noMethod_{};
};

// Pulse-width checks shared by the Integration page's "Method 5" and the
// Software Trigger page (unsigned comparisons): the message of a refusal, or
// nullptr when the value is accepted.
const char* SoftwareTriggerWidthRefusal(unsigned width, unsigned period, int syncMode);
const char* SoftwareTriggerPeriodRefusal(unsigned width, unsigned period);

}  // namespace grabstudio
