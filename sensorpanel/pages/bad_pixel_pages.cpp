/*
 * Lets the user edit a list of pixel coordinates and exchange it with the camera or a file.
 * m_entries is the single store: the owner-data list holds only a count and asks for each cell's
 * text through OnNotify, so a change to the entries has to be followed by ShowCount, directly or
 * through Sort. Buttons and the popup command arrive in OnCommand; Remove and Write go through
 * RunTransfer one entry per step. A read works the other way round: the command's reply comes back
 * as a window message, and TakeReply replaces the list with it.
 */
#include "bad_pixel_pages.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

namespace sensorpanel {
namespace {

// The ids 140 and 325 must match those BadPixelTemplate writes for the same flag. The tables are
// static, so the returned reference stays valid for the pages built on it.
const PageTable& EmptyTable(bool saveAndClear) {
  // The list and its buttons are the page's own.
  static const PageTable tables[2] = {{140, {}, {}}, {325, {}, {}}};
  return tables[saveAndClear ? 1 : 0];
}

// The format must take exactly two ints; text beyond 95 characters is cut off.
std::string Format(const char* format, int a, int b) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Maps the answer of AskFailedStep: 0 skips this step, 1 skips all, and any other value stops the
// transfer.
StepChoice Choice(int answer) {
  return answer == 0 ? StepChoice::Skip : answer == 1 ? StepChoice::SkipAll : StepChoice::Stop;
}

}  // namespace

// Writes the dialog as resource text. The control ids are literals here and must equal the
// constants in CBadPixelPage, or the buttons and the list lose their handlers.
std::string BadPixelTemplate(bool saveAndClear) {
  std::ostringstream t;
  t << (saveAndClear ? 325 : 140) << " DIALOGEX 0, 0, 316, 221\nSTYLE DS_SETFONT | WS_CHILD\nFONT 8, \"MS Shell Dlg\"\n"
    << "BEGIN\n"
    << "    CONTROL \"\", 1063, \"SysListView32\", LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_BORDER, 4, 4, 185, "
    << (saveAndClear ? 211 : 204) << "\n"
    << "    GROUPBOX \"Single Bad Pixel\", -1, 196, 4, 114, 62\n"
    << "    LTEXT \"Column:\", -1, 202, 18, 34, 10\n"
    << "    EDITTEXT 1005, 240, 16, 62, 12, ES_AUTOHSCROLL\n"
    << "    LTEXT \"Row:\", -1, 202, 34, 34, 10\n"
    << "    EDITTEXT 1006, 240, 32, 62, 12, ES_AUTOHSCROLL\n"
    << "    PUSHBUTTON \"Add\", 1002, 202, 48, 48, 14\n"
    << "    PUSHBUTTON \"Remove\", 1003, 254, 48, 48, 14\n"
    << "    GROUPBOX \"Bad Pixel Area\", -1, 196, 70, 114, " << (saveAndClear ? 146 : 110) << "\n"
    << "    AUTOCHECKBOX \"Bad Pixel Correction\", 1054, 202, 84, 100, 12\n";
  // Buttons stand 18 units apart from y = 100. Four end at 154 + 14 = 168, inside the box that
  // reaches 70 + 110 = 180; with Save and Clear the last ends at 190 + 14 = 204, inside 70 + 146 =
  // 216. Another button needs a taller group box.
  int y = 100;
  std::vector<std::pair<UINT, const char*>> buttons = {
      {1007, "Import from File"}, {1008, "Export to File"}, {1004, "Read from Camera"}, {1009, "Write to Camera"}};
  if (saveAndClear) {
    buttons.emplace_back(1138, "Save");
    buttons.emplace_back(1011, "Clear");
  }
  for (const auto& [id, caption] : buttons) {
    t << "    PUSHBUTTON \"" << caption << "\", " << id << ", 202, " << y << ", 100, 14\n";
    y += 18;
  }
  t << "END\n";
  return t.str();
}

CBadPixelPage::CBadPixelPage(bool saveAndClear, std::string pageClass)
    : CTablePage(EmptyTable(saveAndClear), std::move(pageClass)), m_bSaveAndClear(saveAndClear) {}

BOOL CBadPixelPage::OnInitDialog() {
  CTablePage::OnInitDialog();
  if (CListCtrl* list = List()) {
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CRect rc;
    list->GetClientRect(&rc);
    // Of the 75 pixels held back, 50 go to the ID column and 25 stay free. A client width of 375
    // gives the other three columns 100 each.
    const int width = (rc.Width() - 75) / 3;
    list->InsertColumn(0, "ID", LVCFMT_CENTER, 50);
    list->InsertColumn(1, "Column", LVCFMT_CENTER, width);
    list->InsertColumn(2, "Row", LVCFMT_CENTER, width);
    list->InsertColumn(3, "Status", LVCFMT_CENTER, width);
  }
  return TRUE;
}

void CBadPixelPage::AfterRead() {
  int v;
  // Any nonzero value ticks the box; if the camera's values lack "bpcr", the box keeps its state.
  if (ICameraPageHost* host = PageHost(); host && host->GetParamInt("bpcr", &v)) CheckDlgButton(kCorrection, v ? 1 : 0);
}

void CBadPixelPage::ShowCount() {
  if (CListCtrl* list = List()) {
    // The flag stops the control from repainting everything on a new count, so the Invalidate
    // below is what refreshes rows whose contents changed while the count stayed the same.
    list->SetItemCountEx(static_cast<int>(m_entries.size()), LVSICF_NOINVALIDATEALL);
    list->Invalidate();
  }
}

// Expects 0 or 1. If the command fails or there is no host, the box shows the opposite of the
// requested state, which undoes the user's click; the result tells whether the camera took the
// command.
bool CBadPixelPage::SetCorrection(int state) {
  ICameraPageHost* host = PageHost();
  const bool ok = host && host->SendCommand(("bpcr=" + std::to_string(state)).c_str(), 5000, 1);
  CheckDlgButton(kCorrection, ok ? state : !state);
  return ok;
}

void CBadPixelPage::Add() {
  ICameraPageHost* host = PageHost();
  if (!host) return;
  BadPixel p;
  p.nColumn = static_cast<int>(GetDlgItemInt(kColumn, nullptr, TRUE));
  p.nRow = static_cast<int>(GetDlgItemInt(kRow, nullptr, TRUE));
  const bool ok = host->SendCommand(Format("adbp=%d,%d", p.nColumn, p.nRow).c_str(), 5000, 1);
  // A refused pixel is listed too, with -1 shown as "Fail", so the user sees the attempt. Nothing
  // here looks for an equal pair, so adding the same pixel twice gives two rows.
  p.nStatus = ok ? 1 : -1;
  m_entries.push_back(p);  // at the end, whatever the order
  ShowCount();
  if (ok) Inform("Write Bad Pixel Success", "写入坏点成功");
  else Inform("Write Bad Pixel Failure", "写入坏点失败");
}

void CBadPixelPage::Remove() {
  ICameraPageHost* host = PageHost();
  CListCtrl* list = List();
  if (!host || !list) return;
  std::vector<int> selected;
  // The search starts before the first row and returns indexes in rising order, which the reversal
  // below relies on.
  for (int i = list->GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list->GetNextItem(i, LVNI_SELECTED))
    selected.push_back(i);
  if (selected.empty()) {
    Inform("Please select the bad pixel you want to remove!", "请选择你想要移除的坏点！");
    return;
  }
  // Highest first, so the indexes left stay valid. An entry leaves the list
  // whether or not the camera took its removal.
  std::vector<int> order(selected.rbegin(), selected.rend());
  TransferScope scope(host, static_cast<int>(order.size()), true);
  Transfer t;
  t.steps = static_cast<int>(order.size());
  t.progressAt = [](int k) { return k; };
  t.command = [&](int k) {
    const BadPixel& p = m_entries[static_cast<size_t>(order[static_cast<size_t>(k)])];
    return Format("rmbp=%d,%d", p.nColumn, p.nRow);
  };
  BadPixel taken;
  // Copies the entry before erasing it, because the failure question still has to name its
  // coordinates once it is gone from the list. With rows 1 and 4 selected, row 4 goes first and
  // row 1 keeps its index; steps that a stop leaves undone keep their rows.
  auto take = [&](int k) {
    taken = m_entries[static_cast<size_t>(order[static_cast<size_t>(k)])];
    m_entries.erase(m_entries.begin() + order[static_cast<size_t>(k)]);
    ShowCount();
  };
  t.onSuccess = take;
  t.onRefused = take;
  t.onFailure = [&](int) {
    const BadPixel& p = taken;
    return Choice(host->AskFailedStep(
        (host->Language() == 0 ? Format("移除坏点 (%d,%d) 失败!", p.nColumn, p.nRow)
                               : Format("Remove Bad Pixel (%d,%d) Error!", p.nColumn, p.nRow))
            .c_str()));
  };
  RunTransfer(host, t);
  ShowCount();
}

void CBadPixelPage::Write() {
  ICameraPageHost* host = PageHost();
  if (!host) return;
  if (m_entries.empty()) {
    Inform("No Bad Pixel Data", "无坏点数据");
    return;
  }
  // Remembered before anything is sent, because SetCorrection changes the box; a correction that
  // was off stays off after the write.
  const bool wasOn = IsDlgButtonChecked(kCorrection);
  // The progress window is up from the correction's switch-off on, the
  // status line quiet.
  TransferScope scope(host, static_cast<int>(m_entries.size()), true);
  if (wasOn) SetCorrection(0);
  bool stopped = false;
  Transfer t;
  t.steps = static_cast<int>(m_entries.size());
  t.progressAt = [](int i) { return i; };
  t.command = [&](int i) {
    const BadPixel& p = m_entries[static_cast<size_t>(i)];
    return Format("adbp=%d,%d", p.nColumn, p.nRow);
  };
  // Each entry's status shows as soon as the camera answered it.
  t.onSuccess = [&](int i) {
    m_entries[static_cast<size_t>(i)].nStatus = 1;
    ShowCount();
  };
  t.onRefused = [&](int i) {
    m_entries[static_cast<size_t>(i)].nStatus = -1;
    ShowCount();
  };
  t.onFailure = [&](int i) {
    const BadPixel& p = m_entries[static_cast<size_t>(i)];
    const int answer = host->AskFailedStep((host->Language() == 0 ? Format("添加坏点 (%d,%d) 失败!", p.nColumn, p.nRow)
                                                                   : Format("Add Bad Pixel (%d,%d) Error!", p.nColumn, p.nRow))
                                                .c_str());
    // Mirrors Choice: whatever it turns into Stop must also count as stopped here, so that the
    // correction is not switched back on after a partial write.
    if (answer != 0 && answer != 1) stopped = true;
    return Choice(answer);
  };
  const TransferResult r = RunTransfer(host, t);
  if (r == TransferResult::Cancelled || r == TransferResult::Failed) stopped = true;
  // After a stop or a cancel the correction stays off.
  if (wasOn && !stopped) SetCorrection(1);
  ShowCount();
}

// The file's pixels in place of the list: a file without pixels gives an
// empty list, one that cannot be read an empty list and the format message.
void CBadPixelPage::Import() {
  std::vector<IntPair> points;
  const PointFileResult read = ImportPoints(PageHost(), &points);
  // Leaves before the clear, so cancelling the file choice keeps the present list.
  if (read == PointFileResult::Cancelled) return;
  m_entries.clear();
  // Status 0 means not yet sent and shows as an empty cell; Write later sets 1 or -1.
  for (const IntPair& p : points) m_entries.push_back({p.first, p.second, 0});
  Sort(BadPixelOrder::Column, true);
  if (read == PointFileResult::Unreadable) Inform("File format error, please select", "文件格式错误，请重新选择");
}

void CBadPixelPage::Export() {
  if (m_entries.empty()) {
    Inform("No Bad Pixel Data", "无坏点数据");
    return;
  }
  std::vector<IntPair> points;
  // Points go out in display order, so the current sort decides the order handed to ExportPoints;
  // the status is not passed on.
  for (const BadPixel& p : m_entries) points.emplace_back(p.nColumn, p.nRow);
  ExportPoints(PageHost(), points);
}

void CBadPixelPage::Sort(BadPixelOrder order, bool ascending) {
  SortBadPixels(&m_entries, order, ascending);
  ShowCount();
}

// Copies the first selected row into the Column and Row edits. With nothing selected, or an index
// past the entries, the edits keep their text.
void CBadPixelPage::ShowSelectionInEdits() {
  CListCtrl* list = List();
  const int first = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  if (first < 0 || first >= static_cast<int>(m_entries.size())) return;
  SetDlgItemInt(kColumn, static_cast<UINT>(m_entries[static_cast<size_t>(first)].nColumn), TRUE);
  SetDlgItemInt(kRow, static_cast<UINT>(m_entries[static_cast<size_t>(first)].nRow), TRUE);
}

BOOL CBadPixelPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // BN_CLICKED is 0, and so is the high word of a menu command, which is how kClearList from the
  // right-click menu reaches this switch.
  if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == 0) {
    ICameraPageHost* host = PageHost();
    switch (id) {
      case kCorrection:
        SetCorrection(IsDlgButtonChecked(kCorrection) ? 1 : 0);
        return TRUE;
      case kRead:
        // The list arrives as WM_BAD_PIXEL_DATA before SendCommand returns.
        if (host) host->SendCommand("bplt", 300000, 1);
        return TRUE;
      case kAdd:
        Add();
        return TRUE;
      case kRemove:
        Remove();
        return TRUE;
      case kWrite:
        Write();
        return TRUE;
      case kImport:
        Import();
        return TRUE;
      case kExport:
        Export();
        return TRUE;
      case kClearList:
        // Empties the page's list only; no command goes to the camera, unlike kClear.
        m_entries.clear();
        ShowCount();
        return TRUE;
      case kSave:
        if (m_bSaveAndClear && host) host->SendCommand("BPSV", 5000, 1);
        return TRUE;
      case kClear:
        // The list is emptied only once the camera has accepted the command; on a refusal the
        // entries stay.
        if (m_bSaveAndClear && host && host->SendCommand("BPCL", 5000, 1)) {
          m_entries.clear();
          ShowCount();
        }
        return TRUE;
      default:
        break;
    }
  }
  return CTablePage::OnCommand(wParam, lParam);
}

BOOL CBadPixelPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header || header->idFrom != kList) return CTablePage::OnNotify(wParam, lParam, result);
  if (header->code == LVN_GETDISPINFO) {
    auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
    LVITEM& item = info->item;
    // The index is checked because the control may ask for a row while its count and m_entries
    // differ, for example between an erase and the next ShowCount.
    if ((item.mask & LVIF_TEXT) && item.pszText && item.iItem >= 0 && item.iItem < static_cast<int>(m_entries.size())) {
      const BadPixel& p = m_entries[static_cast<size_t>(item.iItem)];
      std::string text;
      switch (item.iSubItem) {
        // The ID is the display position plus one, not a stored number, so a pixel gets another ID
        // after a sort or a removal.
        case 0: text = std::to_string(item.iItem + 1); break;
        case 1: text = std::to_string(p.nColumn); break;
        case 2: text = std::to_string(p.nRow); break;
        default: text = p.nStatus == 1 ? "Success" : p.nStatus == -1 ? "Fail" : ""; break;
      }
      // The control owns the buffer, so the text is cut to its stated size, terminator included.
      std::snprintf(item.pszText, static_cast<size_t>(std::max(item.cchTextMax, 1)), "%s", text.c_str());
    }
    *result = 0;
    return TRUE;
  }
  if (header->code == LVN_COLUMNCLICK) {
    const int column = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
    if (column == 0) return TRUE;  // "ID" keeps the order
    // A first click sorts descending, the next on the same header ascending.
    m_bClickAscending = column == m_nClickedColumn ? !m_bClickAscending : false;
    m_nClickedColumn = column;
    // The Status header has no order of its own and passes None.
    Sort(column == 1 ? BadPixelOrder::Column : column == 2 ? BadPixelOrder::Row : BadPixelOrder::None,
         m_bClickAscending);
    *result = 0;
    return TRUE;
  }
  if (header->code == LVN_ITEMCHANGED) {
    ShowSelectionInEdits();
    return TRUE;
  }
  if (header->code == NM_RCLICK && !m_entries.empty()) {
    // The page without save and clear shows the kit's owner-drawn menu.
    m_menuPopup = std::make_unique<CBaseMenu>();
    CMenu plain;
    CMenu& menu = m_bSaveAndClear ? plain : *m_menuPopup;
    menu.CreatePopupMenu();
    ICameraPageHost* host = PageHost();
    menu.AppendMenu(MF_STRING, kClearList, host && host->Language() == 0 ? "清除" : "Clear");
    if (!m_bSaveAndClear) m_menuPopup->MakeOwnerDrawn(m_menuPopup.get(), kClearList, FALSE);
    CPoint at;
    GetCursorPos(&at);
    menu.TrackPopupMenu(TPM_LEFTALIGN, at.x, at.y, this);
    return TRUE;
  }
  return CTablePage::OnNotify(wParam, lParam, result);
}

BOOL CBadPixelPage::PreTranslateMessage(MSG* msg) {
  // Ctrl+A selects every entry.
  if (msg->message == WM_KEYDOWN && (msg->wParam == 'A' || msg->wParam == 97) && (GetKeyState(VK_CONTROL) & 0x8000)) {
    if (CListCtrl* list = List())
      for (int i = 0; i < list->GetItemCount(); ++i) list->SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return TRUE;
  }
  // Of the settings pages' keys only Enter and Escape are swallowed here: the
  // wheel scrolls the list.
  if (msg->message == WM_MOUSEWHEEL) return CCameraPage::PreTranslateMessage(msg);
  return CTablePage::PreTranslateMessage(msg);
}

LRESULT CBadPixelPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_BAD_PIXEL_DATA) {
    // The lParam carries a pointer to the reply text, and a null one leaves the list as it is.
    if (const auto* reply = reinterpret_cast<const CString*>(lParam)) TakeReply(*reply);
    return 0;
  }
  if (message == WM_LOAD_PROGRESS) {
    const int index = static_cast<int>(lParam);
    // Indexes outside the count given to BeginLoad are dropped.
    if (index >= 0 && index < m_nLoadCount)
      if (ICameraPageHost* host = PageHost()) host->SetLoadProgress(index);
    return 0;
  }
  return CTablePage::WindowProc(message, wParam, lParam);
}

// The camera's list in place of the page's. A worker counts its entries into
// the load window, one sent message per entry, while this thread keeps the
// windows going; the main dialog is disabled meanwhile.
void CBadPixelPage::TakeReply(const CString& reply) {
  m_entries.clear();
  for (const IntPair& p : ParseBadPixelReply(std::string(reply))) m_entries.push_back({p.first, p.second, 0});
  ICameraPageHost* host = PageHost();
  m_nLoadCount = static_cast<int>(m_entries.size());
  if (host) host->BeginLoad(m_nLoadCount);
  // Must be set before the thread starts: for an empty reply the worker may finish at once, and
  // setting the flag after its reset would keep the pump loop below running forever.
  m_bLoading = true;
  // The count is captured by value, so the worker does not touch m_entries. SendMessage blocks the
  // worker until this thread has handled the message, so waiting here without pumping would
  // deadlock the two.
  std::thread worker([this, count = m_nLoadCount] {
    for (int i = 0; i < count; ++i) SendMessage(WM_LOAD_PROGRESS, 0, i);
    m_bLoading = false;
  });
  while (m_bLoading) mfc::PumpMessages();
  // The flag drops only after the last message was handled, so the join cannot wait on this
  // thread. It is required because destroying a joinable std::thread ends the program.
  worker.join();
  Sort(BadPixelOrder::Column, true);
  if (host) host->EndLoad();
}

void RegisterBadPixelPage(bool saveAndClear, const std::string& pageClass) {
  LoadDialogTemplates(BadPixelTemplate(saveAndClear));
  // The factory keeps its own copies of the flag and class name, since it runs after this function
  // has returned.
  RegisterPageClass(pageClass,
                    [saveAndClear, pageClass] { return std::make_unique<CBadPixelPage>(saveAndClear, pageClass); });
}

}  // namespace sensorpanel
