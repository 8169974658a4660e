// The two small dialogs of the flat-field pages that compute correction data
// from an imported image: the region of the line to calibrate, and the
// geometry of a raw image file.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Offset and width of the calibration region, both whole steps, the region
// ending at the line's end at most. The caller fills the four values and
// reads offset and width back after IDOK.
// How the dialogs show a message ("Information", information icon): the
// page passes its host's information box.
using InformFunction = std::function<void(const CString& text)>;

class CManualFFCDlg : public CBaseDialogEx {
 public:
  CManualFFCDlg(CWnd* parent, InformFunction inform);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override { CBaseDialogEx::OnCancel(); }

  static constexpr UINT IDD = 353;
  int m_nStep = 0;
  int m_nMaximum = 0;
  int m_nOffset = 0;
  int m_nWidth = 0;

  InformFunction m_inform;
  CEdit m_editOffset, m_editWidth;
  CSpinButtonCtrl m_spinOffset, m_spinWidth;
  int m_nOffsetEdit = 0, m_nWidthEdit = 0;

 protected:
  afx_msg void OnOffsetDeltaPos(NMHDR* nm, LRESULT* result);
  afx_msg void OnWidthDeltaPos(NMHDR* nm, LRESULT* result);
  afx_msg void OnOffsetKillFocus();
  afx_msg void OnWidthKillFocus();
  DECLARE_MESSAGE_MAP()

 private:
  void Step(CSpinButtonCtrl& spin, int& value, int delta);
  void Clamp(CSpinButtonCtrl& spin, int& value);
  int Whole(int value) const { return m_nStep > 0 ? value / m_nStep * m_nStep : value; }
};

// The geometry of a raw image: width (given), height and depth, accepted only
// when it accounts for the whole file and has at least 1000 lines.
class COpenRawImageDlg : public CBaseDialogEx {
 public:
  explicit COpenRawImageDlg(InformFunction inform);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // What the dialog offers for a file of that size: the width, 1000 lines,
  // one channel and 8 bits.
  void Offer(int width, uint64_t fileSize);

  static constexpr UINT IDD = 320;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nChannelIndex = 0;  // 0 one channel, 1 three, 2 four
  int m_nDepthIndex = 0;    // 0 8 bits, 1 16 bits
  uint64_t m_nFileSize = 0;  // the whole file, in 64 bits
  int m_nImageWidth = 0, m_nImageHeight = 0, m_nChannels = 0, m_nBitDepth = 0;
  bool m_bEightBitOnly = false;
  CFont* m_pFont = nullptr;
  InformFunction m_inform;

 protected:
  afx_msg void OnBnClickedOk();
  DECLARE_MESSAGE_MAP()
};

// A raw image the user confirmed: its geometry and the whole file as pixels.
struct RawImage {
  int width = 0, height = 0, channels = 0, bitDepth = 0;
  std::vector<unsigned char> pixels;
};

// Reads a file of pixels whose geometry the user confirms in dlg (16384
// pixels wide, 1000 lines and 8 bits offered). False when the file cannot be
// read (dlg's information box says "Failed to read image !") or the user
// cancels.
bool ReadRawImageFile(const std::string& path, COpenRawImageDlg& dlg, RawImage* image);

void RegisterFlatFieldToolResources();
