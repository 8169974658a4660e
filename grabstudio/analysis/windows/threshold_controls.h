// The per-channel threshold controls of both bad-pixel dialogs: for red (or
// gray), green, blue and the fourth channel a check box, a two-thumb slider
// selecting [lower, upper] and an edit for each end, laid out for one-channel
// (gray) or colour frames. The sliders hold the intervals; the thresholds
// follow them when they report a change and at each format update.
#pragma once

#include <mfckit/controls/RangeSlider.h>

#include <utility>

namespace grabstudio {

// The sliders' registered change message (for ON_REGISTERED_MESSAGE).
extern const mfc::UINT g_nRangeChanged;

class ThresholdControls {
 public:
  struct Ids {
    int sliders[4];
    int checks[4];
    int grayLabel;
    int lowerEdits[4];
    int upperEdits[4];
  };
  explicit ThresholdControls(const Ids& ids) : ids_(ids) {}

  // The dialog's DoDataExchange: binds the sliders.
  void Exchange(mfc::CDataExchange* dx);
  // The dialog's OnInitDialog: ticks the check boxes, repaints the sliders
  // and keeps the controls' initial places.
  void Init(mfc::CWnd* dialog);
  // A new format: bits per channel and the raw frame's channel count (0 for
  // none): slider ranges, the thresholds of the layout, what is shown where.
  void UpdateFormat(int bitsPerChannel, int channels);
  // A slider reported a change: the thresholds of the frame's layout follow.
  void FollowSliders(int channels);
  // Enter in, or focus leaving, a threshold edit; false for other controls.
  bool ApplyEdit(int id);
  bool IsEdit(int id) const;
  void Enable(bool enable);
  void InvalidateSliders();

  // Slider c's interval, as (lower, upper) also when it is inverted.
  std::pair<int, int> Interval(int c) const;
  // The largest value slider c offers.
  int Largest(int c) const;

  // Thresholds: gray, red, green, blue, fourth.
  int m_nLower[5] = {0, 0, 0, 0, 0};
  int m_nUpper[5] = {0, 200, 200, 200, 200};
  int m_nMaxValue = 255;
  bool m_bFirstFormat = true;
  bool m_bGrayLayout = false;
  CRangeSlider m_sliders[4];

 private:
  // Slider c's interval into the thresholds it stands for.
  void ReadSlider(int c, bool gray);
  void ShowThresholds(bool gray);
  void LayoutChannels(int channels);
  void Show(int id, bool visible);

  mfc::CWnd* dialog_ = nullptr;
  bool clamping_ = false;  // UpdateFormat is clamping the sliders
  Ids ids_;
  // Initial places in the dialog's client area: check boxes, sliders, lower
  // and upper edits, each by channel.
  mfc::CRect initial_[4][4];
};

}  // namespace grabstudio
