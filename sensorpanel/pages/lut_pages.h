// The look-up-table pages: the editor (a curve through control points, a
// gamma table, CSV files and the camera's table, written entry by entry) and
// the two selection pages of cameras that keep several tables (a mode and a
// table choice; the second with the camera's own gamma). One body serves all
// three; what differs is said by the page's kind and the camera type.
#pragma once

#include "MolbCurve.h"
#include "area1_pages.h"

namespace sensorpanel {

enum class LutKind { Editor, Select, SelectGamma };

// The table length and the value limit of a camera type.
int LutLength(LutKind kind, int cameraType);
int LutLimit(LutKind kind, int cameraType);

class CLutPage : public CTablePage {
 public:
  CLutPage(LutKind kind, std::string pageClass);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CMolbCurve m_curve;
  int m_nLutSize = 0;    // the table length last applied to the curve
  double m_dGamma = 0.5;

 protected:
  void AfterRead() override;

 private:
  struct Ids {
    UINT curve, output, outputLabel, input, inputLabel;
  };
  int Type() const;
  void Inform(const std::string& english, const std::string& chinese);
  void ShowPointEdits(bool shown);
  void ShowTable(const std::vector<IntPair>& pairs);  // display only, from outside
  void Calc();
  void SetGamma();
  void ClampGamma();
  void ApplyOutput();
  void ApplyInput();
  void ToggleSpline();
  void Import();
  void Export();
  void Write();
  bool WriteEntries(ICameraPageHost* host, int waitMs, bool* stopped);
  bool WriteBlocks(ICameraPageHost* host, bool* stopped);
  // The LUT switch: the editor's radios, the selection pages' mode combo.
  bool SendSwitch(int on);
  void ChooseSelection();
  double GammaMax() const;
  std::string ModeKey() const;
  std::string SelectKey() const;

  LutKind m_kind;
  Ids m_ids;
  int m_nSwitch = 0, m_nSelect = 0;
};

void RegisterCCamera_LutDlg();
void RegisterCCamera_SelectLutDlg();
void RegisterCCamera_SelectGammaLutDlg();
std::string LutTemplate(LutKind kind);
void RegisterLutPage(LutKind kind, const std::string& pageClass);

}  // namespace sensorpanel
