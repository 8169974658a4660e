/*
 * Keeps four range sliders, their edits and five pairs of thresholds in step across gray and
 * colour frames. Slider 0 serves both gray (threshold 0) and red (threshold 1), so a layout change
 * has to store and reload its interval, which UpdateFormat does. User changes go from edit to
 * slider in ApplyEdit and from slider to thresholds in FollowSliders. The owner calls Exchange,
 * then Init, before the controls can be laid out; until Init, UpdateFormat updates the values
 * alone.
 */
#include "threshold_controls.h"

#include <algorithm>

#include "analysis_host.h"

namespace grabstudio {

using namespace mfc;

// ON_REGISTERED_MESSAGE takes the address of a UINT variable, so the registered id has to live in
// one.
const UINT g_nRangeChanged = RangeSliderMessage();

void ThresholdControls::Exchange(CDataExchange* dx) {
  for (int c = 0; c < 4; ++c) DDX_Control(dx, ids_.sliders[c], m_sliders[c]);
}

void ThresholdControls::Init(CWnd* dialog) {
  dialog_ = dialog;
  for (int id : ids_.checks) dialog->CheckDlgButton(id, BST_CHECKED);
  const int* rows[4] = {ids_.checks, ids_.sliders, ids_.lowerEdits, ids_.upperEdits};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      CWnd* item = dialog->GetDlgItem(rows[r][c]);
      // The places are kept in client coordinates, which MoveWindow expects for a child window.
      // LayoutChannels starts from them each time, so repeated format changes do not add up.
      item->GetWindowRect(&initial_[r][c]);
      dialog->ScreenToClient(&initial_[r][c]);
    }
  ShowThresholds(m_bGrayLayout);
  InvalidateSliders();
}

std::pair<int, int> ThresholdControls::Interval(int c) const {
  const CRangeSlider& s = m_sliders[c];
  // An inverted slider holds negated values, so the ends swap as well as change sign: thumbs at
  // -200 and -50 mean the interval 50 to 200.
  return s.m_bInverted ? std::pair{-s.m_nRight, -s.m_nLeft} : std::pair{s.m_nLeft, s.m_nRight};
}

int ThresholdControls::Largest(int c) const {
  return m_sliders[c].m_bInverted ? -m_sliders[c].m_nMin : m_sliders[c].m_nMax;
}

void ThresholdControls::ReadSlider(int c, bool gray) {
  const int t = gray ? 0 : c + 1;
  std::tie(m_nLower[t], m_nUpper[t]) = Interval(c);
}

void ThresholdControls::UpdateFormat(int bitsPerChannel, int channels) {
  // 12 bits give 4095. The clamp keeps the shift in range: 0 bits count as 1, and more than 16 as
  // 16.
  m_nMaxValue = (1 << std::clamp(bitsPerChannel, 1, 16)) - 1;
  // The thumbs each clamp moves are reported, but the thresholds are taken
  // below, by the layout: a slider hidden under the gray layout holds no
  // thresholds of the colour one.
  clamping_ = true;
  for (CRangeSlider& s : m_sliders) {
    s.m_nMin = s.m_bInverted ? -m_nMaxValue : 0;
    s.m_nMax = s.m_bInverted ? 0 : m_nMaxValue;
    s.ClampRange();  // reports each moved thumb
    if (s.m_hWnd) s.Invalidate();
  }
  clamping_ = false;
  const bool gray = channels == 1;
  if (m_bFirstFormat) {
    // Every channel starts with the whole range, the fourth too, so that its
    // edits show what its slider holds.
    for (int t = 0; t < 5; ++t) m_nUpper[t] = m_nMaxValue;
    if (gray)
      m_sliders[0].SetRange(0, m_nUpper[1]);
    else
      for (CRangeSlider& s : m_sliders) s.SetRange(0, m_nMaxValue);
    m_bFirstFormat = false;
  } else if (gray) {
    // Slider 0 is read only if it held gray before; coming from a colour layout it still holds
    // red's interval, and the stored gray thresholds are loaded instead.
    if (m_bGrayLayout) ReadSlider(0, true);
    m_nUpper[0] = std::min(m_nUpper[0], m_nMaxValue);
    m_nLower[0] = std::min(m_nLower[0], m_nMaxValue);
    m_sliders[0].SetRange(m_nLower[0], m_nUpper[0]);
  } else {
    for (int c = 0; c < 4; ++c) {
      if (!m_bGrayLayout) ReadSlider(c, false);
      // Stored thresholds shrink with the range but do not grow: going from 8 to 12 bits, an upper
      // threshold of 255 stays 255.
      m_nUpper[c + 1] = std::min(m_nUpper[c + 1], m_nMaxValue);
      m_nLower[c + 1] = std::min(m_nLower[c + 1], m_nMaxValue);
      m_sliders[c].SetRange(m_nLower[c + 1], m_nUpper[c + 1]);
    }
  }
  m_bGrayLayout = gray;
  ShowThresholds(gray);
  if (!dialog_) return;
  // Gray hides the first check box as well, while the first slider and its edits stay visible for
  // the gray interval. The fourth column is left to LayoutChannels.
  for (int c = 0; c < 3; ++c) Show(ids_.checks[c], !gray);
  for (int c = 1; c < 3; ++c) {
    Show(ids_.sliders[c], !gray);
    Show(ids_.lowerEdits[c], !gray);
    Show(ids_.upperEdits[c], !gray);
  }
  Show(ids_.grayLabel, gray);
  LayoutChannels(channels);
}

void ThresholdControls::FollowSliders(int channels) {
  // Clamping moves the sliders one by one under a layout that may be changing; reading them now
  // could store gray values as red, or the reverse.
  if (clamping_) return;
  const bool gray = channels == 1;
  for (int c = 0; c < (gray ? 1 : 4); ++c) ReadSlider(c, gray);
  ShowThresholds(gray);
}

void ThresholdControls::ShowThresholds(bool gray) {
  if (!dialog_) return;
  for (int c = 0; c < (gray ? 1 : 4); ++c) {
    const int t = gray ? 0 : c + 1;
    dialog_->SetDlgItemText(ids_.lowerEdits[c], DecimalText(m_nLower[t]));
    dialog_->SetDlgItemText(ids_.upperEdits[c], DecimalText(m_nUpper[t]));
  }
}

// Four channels show the fourth column; three spread red, green and blue over
// the four columns' width.
void ThresholdControls::LayoutChannels(int channels) {
  const int* rows[4] = {ids_.checks, ids_.sliders, ids_.lowerEdits, ids_.upperEdits};
  for (int r = 0; r < 4; ++r) {
    Show(rows[r][3], channels == 4);
    const CRect& red = initial_[r][0];
    const CRect& fourth = initial_[r][3];
    CRect green = initial_[r][1], blue = initial_[r][2];
    if (channels == 3) {
      // Green goes midway between the first and fourth columns: with those at 0 to 40 and 300 to
      // 340, it gets 150 to 190. Blue takes the fourth column's place, which is hidden for three
      // channels.
      green = CRect((red.left + fourth.left) / 2, red.top, (red.right + fourth.right) / 2, red.bottom);
      blue = fourth;
    }
    dialog_->GetDlgItem(rows[r][1])->MoveWindow(&green);
    dialog_->GetDlgItem(rows[r][2])->MoveWindow(&blue);
  }
}

bool ThresholdControls::IsEdit(int id) const {
  return std::find(std::begin(ids_.lowerEdits), std::end(ids_.lowerEdits), id) != std::end(ids_.lowerEdits) ||
         std::find(std::begin(ids_.upperEdits), std::end(ids_.upperEdits), id) != std::end(ids_.upperEdits);
}

// Limits the typed value by the opposite end, so the interval cannot turn over: with 50 to 200, a
// lower of 300 becomes 200 and an upper of 20 becomes 50. The corrected text is written back and
// the slider moved; the threshold arrays are not touched here but follow the slider's report.
bool ThresholdControls::ApplyEdit(int id) {
  for (int c = 0; c < 4; ++c) {
    const bool lower = ids_.lowerEdits[c] == id;
    if (!lower && ids_.upperEdits[c] != id) continue;
    auto [lo, hi] = Interval(c);
    int v = DlgItemValue(dialog_, id);
    if (lower)
      v = std::min(std::max(v, 0), hi);
    else
      v = std::min(std::max(v, lo), Largest(c));
    dialog_->SetDlgItemText(id, DecimalText(v));
    (lower ? lo : hi) = v;
    m_sliders[c].SetRange(lo, hi);
    return true;
  }
  return false;
}

// Hidden controls are switched too, so they have the right state when a later format shows them.
void ThresholdControls::Enable(bool enable) {
  for (int c = 0; c < 4; ++c)
    for (int id : {ids_.sliders[c], ids_.checks[c], ids_.lowerEdits[c], ids_.upperEdits[c]})
      dialog_->GetDlgItem(id)->EnableWindow(enable);
}

void ThresholdControls::InvalidateSliders() {
  for (CRangeSlider& s : m_sliders)
    if (s.m_hWnd) s.Invalidate();
}

void ThresholdControls::Show(int id, bool visible) {
  if (CWnd* item = dialog_->GetDlgItem(id)) item->ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

}  // namespace grabstudio
