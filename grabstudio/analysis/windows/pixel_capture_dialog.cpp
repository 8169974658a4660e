/*
 * Binds a form of numbered controls to a shared settings record. Creation and format changes load
 * the record into the controls, the mode and type radios decide which controls are shown and
 * enabled, and Start reads the controls back and raises the armed flag as its last change to the
 * record. While armed is set, EnableControls locks the inputs; Stop and closing clear the flag and
 * unlock them. Captured records sit in the same settings object behind a lock, and RefreshList
 * copies them from there into the list that SaveListTo writes out.
 */
#include "pixel_capture_dialog.h"

#include <cstdio>

#include "tool_dialogs.h"

namespace grabstudio {

using namespace mfc;

namespace {

// Mode radios in the order of the mode codes: Point, Row, Column, Frame, Test Image.
const int kModeRadios[5] = {1343, 1345, 1344, 1346, 1349};
// Conditions of red (or gray), green, blue, clear: check box, list, edit.
const int kChecks[4] = {1327, 1336, 1337, 1338};
// Index c here pairs with slot c + 1 of the per-channel settings arrays. Entry 0 also serves the
// one-channel format, which has its own mono fields.
const int kLists[4] = {1005, 1006, 1007, 1008};
const int kEdits[4] = {1295, 1296, 1297, 1298};
constexpr int kTestImageMode = 4, kFrameMode = 3;


}  // namespace

// The range covers the first four mode radios; 1349 lies outside it and needs its own entry.
BEGIN_MESSAGE_MAP(CPixelCaptureDlg, CBaseDialogEx)
  ON_CONTROL_RANGE(BN_CLICKED, 1343, 1346, OnMode)
  ON_BN_CLICKED(1349, OnModeTestImage)
  ON_BN_CLICKED(1347, OnCaptureType)
  ON_BN_CLICKED(1348, OnStaticalType)
  ON_BN_CLICKED(1351, OnSlantType)
  ON_BN_CLICKED(1334, OnStart)
  ON_BN_CLICKED(1335, OnStop)
  ON_BN_CLICKED(1090, OnSave)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CPixelCaptureDlg::CPixelCaptureDlg(CWnd* parent) : CBaseDialogEx(IDD_PIXEL_CAPTURE, parent) {}

BOOL CPixelCaptureDlg::CreateHidden(CWnd* parent) { return CreateToolWindow(*this, parent); }

BOOL CPixelCaptureDlg::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  if (m_pHost) ApplyDialogFont(*this, *m_pHost);
  SetTitle("Pixel Capture");
  m_list.SubclassDlgItem(1427, this);
  m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  CRect rc;
  m_list.GetClientRect(&rc);
  // The ID column takes 30 and the other two share five parts: a client width of 300 gives parts
  // of 50, so columns of 30, 150 and 100, with 20 left over.
  const int part = (rc.Width() - 50) / 5;
  m_list.InsertColumn(0, "ID", LVCFMT_CENTER, 30);
  m_list.InsertColumn(1, "Time", LVCFMT_CENTER, 3 * part);
  m_list.InsertColumn(2, "Pixel", LVCFMT_CENTER, 2 * part);
  // The position in this list is the comparison code kept in the settings: Equal 0, Greater 1,
  // Less 2, Unequal 3. The entries must exist before UpdateImageFormat selects one by index.
  for (int id : kLists) {
    auto* list = static_cast<CComboBox*>(GetDlgItem(id));
    for (const char* op : {"Equal", "Greater", "Less", "Unequal"}) list->AddString(op);
  }
  if (m_pSettings) {
    CString s;
    for (int c = 0; c < 4; ++c) {
      s.Format("%d", m_pSettings->channelThreshold[c + 1]);
      SetDlgItemText(kEdits[c], s);
    }
    const struct {
      int id, value;
    } numbers[] = {{1418, m_pSettings->consecutiveRows}, {1419, m_pSettings->patternIncrement},
                   {1420, m_pSettings->patternRowIncrement}, {1421, m_pSettings->patternStep}};
    for (const auto& n : numbers) {
      s.Format("%d", n.value);
      SetDlgItemText(n.id, s);
    }
    SetDlgItemText(1429, m_pSettings->savePath.c_str());
  }
  CenterWindow();
  UpdateImageFormat();
  // Runs last because SelectMode and SelectType, reached through UpdateImageFormat, enable
  // controls without looking at the armed flag.
  EnableControls();
  return TRUE;
}

void CPixelCaptureDlg::Show(std::initializer_list<int> ids, bool show) {
  for (int id : ids) GetDlgItem(id)->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CPixelCaptureDlg::Enable(std::initializer_list<int> ids, bool enable) {
  for (int id : ids) GetDlgItem(id)->EnableWindow(enable);
}

// Reloads checks, comparisons, mode and type from the settings, replacing choices not yet stored
// by Start. Of the thresholds only edit 1295 is rewritten, since the mono and first-channel values
// share it.
void CPixelCaptureDlg::UpdateImageFormat() {
  if (!m_pSettings) return;
  PixelCaptureSettings& s = *m_pSettings;
  const int channels = s.channelMode;
  CString text;
  if (channels == 1) {
    CheckDlgButton(1327, s.monoEnabled ? BST_CHECKED : BST_UNCHECKED);
    static_cast<CComboBox*>(GetDlgItem(1005))->SetCurSel(s.monoOp);
    text.Format("%d", s.monoThreshold);
    SetDlgItemText(1295, text);
  } else {
    for (int c = 0; c < (channels == 4 ? 4 : 3); ++c) {
      CheckDlgButton(kChecks[c], s.channelEnabled[c + 1] ? BST_CHECKED : BST_UNCHECKED);
      static_cast<CComboBox*>(GetDlgItem(kLists[c]))->SetCurSel(s.channelOp[c + 1]);
    }
    text.Format("%d", s.channelThreshold[1]);
    SetDlgItemText(1295, text);
  }
  SelectMode(s.kind);
  // Reverses the encoding of OnStart: patternKind 2 means Slant, otherwise recordMode 0 or 1 is
  // already the type index.
  SelectType(s.patternKind == 2 ? 2 : s.recordMode);
}

int CPixelCaptureDlg::CheckedMode() const {
  for (int m = 0; m < 5; ++m)
    if (IsDlgButtonChecked(kModeRadios[m])) return m;
  return 0;
}

// The ids are not in mode order (1345 is mode 1, 1344 is mode 2), so the mode comes from the table
// and not from id - 1343.
void CPixelCaptureDlg::OnMode(UINT id) {
  for (int m = 0; m < 5; ++m)
    if (kModeRadios[m] == static_cast<int>(id)) SelectMode(m);
}

void CPixelCaptureDlg::SelectMode(int mode) {
  // Slant is offered only for the test image. Falling back to type 0 avoids a checked but hidden
  // radio, and also hides 1449 and 1420, which the calls below leave alone.
  if (mode != kTestImageMode && IsDlgButtonChecked(1351)) SelectType(0);
  for (int m = 0; m < 5; ++m) CheckDlgButton(kModeRadios[m], m == mode ? BST_CHECKED : BST_UNCHECKED);
  GetDlgItem(1418)->EnableWindow(mode == kFrameMode);
  const bool test = mode == kTestImageMode;
  const int channels = m_pSettings ? m_pSettings->channelMode : 3;
  Show({1447, 1421, 1448, 1419}, test);
  Show({1446, 1418}, !test);
  SetDlgItemText(1347, test ? "Horizontal Equal" : "Capture");
  SetDlgItemText(1348, test ? "Vertical Equal" : "Statical");
  Show({1351}, test);
  Show({1427, 1430, 1429, 1090, 1295, 1327, 1005}, !test);
  Show({1336, 1006, 1296, 1337, 1007, 1297}, !test && channels >= 3);
  Show({1338, 1008, 1298}, !test && channels == 4);
  // One channel: only the gray threshold and its comparison; the engine takes
  // the gray condition always, so no check box is shown.
  if (channels == 1) Show({1327, 1336, 1337, 1338, 1006, 1007, 1008, 1296, 1297, 1298}, false);
  // Applies the checked type again, so that the caption of 1448 and the visibility of 1420 match
  // it.
  if (test) {
    if (IsDlgButtonChecked(1347)) SelectType(0);
    else if (IsDlgButtonChecked(1348)) SelectType(1);
    else if (IsDlgButtonChecked(1351)) SelectType(2);
  }
}

void CPixelCaptureDlg::SelectType(int type) {
  const int radios[3] = {1347, 1348, 1351};
  for (int t = 0; t < 3; ++t) CheckDlgButton(radios[t], t == type ? BST_CHECKED : BST_UNCHECKED);
  const bool statical = type == 1;
  Enable({1427, 1090, 1429}, statical);
  GetDlgItem(1421)->EnableWindow(statical);
  SetDlgItemText(1448, type == 2 ? "Horizontal Add Pixel:" : "Add Pixel:");
  Show({1449, 1420}, type == 2);
}

// The list, the save button and the folder edit are left out, so they keep the state SelectType
// gave them during a run. 1418 and 1421 depend on a radio as well as on the armed flag and are set
// separately.
void CPixelCaptureDlg::EnableControls() {
  const bool running = m_pSettings && m_pSettings->armed;
  Enable({1343, 1345, 1344, 1346, 1349, 1347, 1348, 1351, 1327, 1336, 1337, 1338, 1005, 1006, 1007, 1008, 1295,
          1296, 1297, 1298, 1419, 1420, 1334},
         !running);
  GetDlgItem(1335)->EnableWindow(running);
  GetDlgItem(1418)->EnableWindow(!running && IsDlgButtonChecked(1346));
  GetDlgItem(1421)->EnableWindow(!running && IsDlgButtonChecked(1348));
}

void CPixelCaptureDlg::ShowCapturePoint() {
  if (!m_pSettings || !m_hWnd) return;
  CString s;
  s.Format("%d", m_pSettings->column.load());
  SetDlgItemText(1328, s);
  s.Format("%d", m_pSettings->row.load());
  SetDlgItemText(1329, s);
}

void CPixelCaptureDlg::OnStart() {
  if (!m_pSettings) return;
  PixelCaptureSettings& s = *m_pSettings;
  const int channels = s.channelMode;
  if (channels == 1) {
    s.monoEnabled = IsDlgButtonChecked(1327) != 0;
    s.monoThreshold = DlgItemValue(this, 1295);
    // GetCurSel gives -1 when nothing is selected; max turns that into 0, Equal.
    s.monoOp = std::max(0, static_cast<CComboBox*>(GetDlgItem(1005))->GetCurSel());
  } else {
    bool any = false;
    for (int c = 0; c < (channels == 4 ? 4 : 3); ++c) {
      s.channelEnabled[c + 1] = IsDlgButtonChecked(kChecks[c]) != 0;
      s.channelThreshold[c + 1] = DlgItemValue(this, kEdits[c]);
      s.channelOp[c + 1] = std::max(0, static_cast<CComboBox*>(GetDlgItem(kLists[c]))->GetCurSel());
      any = any || s.channelEnabled[c + 1];
    }
    // Leaves before the records are cleared or the flag is raised, so earlier records stay.
    if (!any) {
      ShowToolMessage(this, "Select the pixel capture type");
      return;
    }
  }
  s.kind = CheckedMode();
  if (IsDlgButtonChecked(1348)) {
    s.recordMode = 1;
    s.patternKind = 1;
  } else {
    s.recordMode = 0;
    s.patternKind = IsDlgButtonChecked(1351) ? 2 : 0;
  }
  {
    std::lock_guard<std::mutex> hold(s.recordsLock);
    s.records.clear();
  }
  s.consecutiveRows = DlgItemValue(this, 1418);
  s.patternIncrement = DlgItemValue(this, 1419);
  s.patternRowIncrement = DlgItemValue(this, 1420);
  s.patternStep = DlgItemValue(this, 1421);
  CString folder;
  GetDlgItem(1429)->GetWindowText(folder);
  s.savePath = std::string(folder);
  // Bits per channel: 24 buffer bits over 3 channels give 8. The max keeps a channel count of 0
  // from dividing.
  if (m_pHost) s.patternBits = m_pHost->BufferBits() / std::max(1, channels);
  // Raised only after the old records are gone and every setting above is stored.
  s.armed = true;
  EnableControls();
  RefreshList();
}

void CPixelCaptureDlg::OnStop() {
  if (!m_pSettings) return;
  m_pSettings->armed = false;
  EnableControls();
}

// Appends only what the list lacks: with 3 rows shown and 5 records, rows 4 and 5 are added. Rows
// already shown are not rewritten, so this relies on records only growing until they are cleared;
// an empty copy empties the list.
void CPixelCaptureDlg::RefreshList() {
  if (!m_pSettings) return;
  std::vector<_pixelcapturerecord_> records;
  {
    // Copying under the lock keeps it short, as the list control calls below run without it.
    std::lock_guard<std::mutex> hold(m_pSettings->recordsLock);
    records = m_pSettings->records;
  }
  if (records.empty()) {
    m_list.DeleteAllItems();
    return;
  }
  CString id;
  for (int i = m_list.GetItemCount(); i < static_cast<int>(records.size()); ++i) {
    id.Format("%d", i + 1);
    m_list.InsertItem(i, id);
    m_list.SetItemText(i, 1, records[i].time.c_str());
    m_list.SetItemText(i, 2, records[i].values.c_str());
  }
  m_list.EnsureVisible(m_list.GetItemCount() - 1, FALSE);
}

bool CPixelCaptureDlg::SaveListTo(const std::string& path) {
  std::string text;
  for (int i = 0; i < m_list.GetItemCount(); ++i)
    text += std::string(m_list.GetItemText(i, 1)) + std::string(m_list.GetItemText(i, 2)) + "\r\n";
  // Binary mode keeps the CR LF pairs as built; text mode would expand each LF again.
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  // Closing comes first in the test so that it happens even after a short write, and buffered data
  // that fails to reach the file there also gives false.
  return fclose(f) == 0 && ok;
}

void CPixelCaptureDlg::OnSave() {
  CFileDialog dialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "文件(*.txt)|*.txt||", this);
  if (dialog.DoModal() != IDOK) return;
  if (SaveListTo(std::string(dialog.GetPathName())))
    ShowToolMessage(this, "Save data success");
}

// Wheel messages are dropped for the child controls too, so a turn of the wheel cannot change a
// focused comparison list.
BOOL CPixelCaptureDlg::PreTranslateMessage(MSG* msg) {
  if (SwallowDialogKeys(msg) || msg->message == WM_MOUSEWHEEL) return TRUE;
  return CBaseDialogEx::PreTranslateMessage(msg);
}

// Hides the window instead of destroying it, so its controls and list rows survive until it is
// shown again.
void CPixelCaptureDlg::OnClose() {
  if (m_pSettings) m_pSettings->armed = false;
  EnableControls();
  ShowWindow(SW_HIDE);
}

}  // namespace grabstudio
