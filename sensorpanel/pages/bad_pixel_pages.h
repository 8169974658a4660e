// The bad-pixel pages: the camera's list of defective pixels, shown in an
// owner-data list, edited pixel by pixel, read from and written to the
// camera, kept in CSV files; the save-and-clear page adds the camera's own
// save and clear commands.
#pragma once

#include <mfckit/BaseMenu.h>

#include <atomic>
#include <memory>

#include "area1_pages.h"

namespace sensorpanel {

class CBadPixelPage : public CTablePage {
 public:
  static constexpr UINT kList = 1063, kColumn = 1005, kRow = 1006, kAdd = 1002, kRemove = 1003, kCorrection = 1054,
                        kImport = 1007, kExport = 1008, kRead = 1004, kWrite = 1009, kSave = 1138, kClear = 1011,
                        kClearList = 32777;
  CBadPixelPage(bool saveAndClear, std::string pageClass);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The entries in display order.
  const std::vector<BadPixel>& Entries() const { return m_entries; }

 protected:
  void AfterRead() override;

 private:
  void Inform(const char* english, const char* chinese) { InformUser(PageHost(), english, chinese); }
  void ShowCount();
  bool SetCorrection(int state);
  void Add();
  void Remove();
  void Write();
  void Import();
  void Export();
  void Sort(BadPixelOrder order, bool ascending);
  void ShowSelectionInEdits();
  void TakeReply(const CString& reply);
  CListCtrl* List() { return static_cast<CListCtrl*>(GetDlgItem(kList)); }

  bool m_bSaveAndClear;
  std::vector<BadPixel> m_entries;
  std::unique_ptr<CBaseMenu> m_menuPopup;  // the owner-drawn right-click menu (no save and clear)
  int m_nClickedColumn = 0;  // the header last clicked and the direction it chose
  bool m_bClickAscending = false;
  // While the load worker counts the entries of a reply into the load window.
  std::atomic<bool> m_bLoading{false};
  int m_nLoadCount = 0;  // the entries the load window was begun with
};

void RegisterCCameraSaveBadPixelDlg();
void RegisterCCameraBadPixelDlg();
std::string BadPixelTemplate(bool saveAndClear);
void RegisterBadPixelPage(bool saveAndClear, const std::string& pageClass);

}  // namespace sensorpanel
