/*
 * Carries out the firmware menu commands: Download loads a chosen file and sends it to the camera,
 * and Upgrade then works from the record that the download filled for that kind. Both need an open
 * camera and hand the work to a CFirmwareTransfer, which gets this object as its link to the user.
 * The remaining methods are that link: questions, status text, progress windows, timing and a
 * worker thread, with messages pumped on the calling thread during long waits.
 */
#include "FirmwareMenu.h"

#include <chrono>
#include <future>
#include <thread>

#include "FirmwareDlgs.h"
#include "SensorpanelApp.h"
#include "SensorpanelDlg.h"
#include "SetProcessDlg.h"
#include "camera_config.h"
#include "language.h"

using sensorpanel::FirmwareKind;
using sensorpanel::Pick;

namespace {

struct Entry {
  unsigned download, both, upgrade;
  FirmwareKind kind;
};
// Each row ties three menu ids to one kind. Id 32836, for example, is the first row's "both": it
// downloads Fpga and, if that completes, upgrades it.
constexpr Entry kEntries[] = {{32820, 32836, 32818, FirmwareKind::Fpga},
                              {32816, 32837, 32817, FirmwareKind::Mcu},
                              {32896, 32895, 32897, FirmwareKind::Xml}};

bool TakesFwdt(FirmwareKind kind) {
  return (theApp.m_nCameraType == 29 || theApp.m_nCameraType == 30) && kind != FirmwareKind::Xml;
}

}  // namespace

CFirmwareMenu::CFirmwareMenu(CSensorpanelDlg& dialog) : m_dialog(dialog) {}
CFirmwareMenu::~CFirmwareMenu() = default;

const sensorpanel::FirmwareRecord& CFirmwareMenu::Record(FirmwareKind kind) const {
  return m_records[static_cast<int>(kind)];
}

// True means the id belongs to this menu, not that the work succeeded: a cancelled file dialog or
// a refused upgrade still returns true. Ids found in no row return false.
bool CFirmwareMenu::OnCommand(unsigned id) {
  for (const Entry& e : kEntries) {
    if (id == e.download) Download(e.kind);
    else if (id == e.upgrade) Upgrade(e.kind);
    else if (id == e.both) {
      if (Download(e.kind)) Upgrade(e.kind);
    } else continue;
    return true;
  }
  return false;
}

// Returns true only when the transfer ran to Complete, which is what lets the "both" command go on
// to Upgrade. A closed camera, a cancelled dialog or a rejected file returns false before the main
// window is disabled.
bool CFirmwareMenu::Download(FirmwareKind kind) {
  if (!theApp.m_pCameraConfig || !theApp.m_pCameraConfig->IsOpen()) return false;
  CFileDialog open(TRUE, "文件", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, sensorpanel::FirmwareFilter(kind, theApp.m_bHighInstallVersion), &m_dialog, 0, TRUE);
  if (open.DoModal() != IDOK) return false;
  sensorpanel::FirmwareRequest request;
  request.path = open.GetPathName().str();
  request.fileTitle = open.GetFileTitle().str();
  request.extension = open.GetFileExt().str();
  request.kind = kind;
  request.cameraModel = theApp.m_strCameraModel;
  request.cameraTypeText = m_dialog.m_strCameraType;
  request.cameraVersion = m_dialog.m_strCameraVersion;
  request.cameraType = theApp.m_nCameraType;
  const int language = sensorpanel::g_LanguageTable.m_nLanguage;
  sensorpanel::FirmwareImage image;
  const bool loaded = sensorpanel::LoadFirmwareFile(
      request, &image,
      [&](sensorpanel::FirmwareCheck c) {
        const UINT icon = c == sensorpanel::FirmwareCheck::VersionUnknown ? MB_ICONINFORMATION : MB_ICONWARNING;
        // Any answer but Yes counts as a refusal.
        return sensorpanel::ShowMessageBox(&m_dialog, sensorpanel::FirmwareCheckText(c, language).c_str(), "Warning",
                                           MB_YESNO | icon) == IDYES;
      },
      [&](sensorpanel::FirmwareCheck c) {
        sensorpanel::ShowMessageBox(&m_dialog, sensorpanel::FirmwareCheckText(c, language).c_str(), "Warning",
                                    MB_OK | MB_ICONWARNING);
      });
  if (!loaded) return false;
  m_dialog.m_bAllowTemperaturePoll = false;
  // The transfer's waits pump messages, so an enabled main window could start a second command in
  // the middle of this one. Every path from here must reach the two restoring lines below.
  m_dialog.EnableWindow(FALSE);
  sensorpanel::CFirmwareTransfer transfer(m_dialog, theApp, *this);
  sensorpanel::FirmwareRecord& record = m_records[static_cast<int>(kind)];
  const auto end = TakesFwdt(kind) ? transfer.DownloadFwdt(kind == FirmwareKind::Fpga, image, &record)
                                   : transfer.Download(kind, image, &record);
  m_dialog.EnableWindow(TRUE);
  m_dialog.m_bAllowTemperaturePoll = true;
  return end == sensorpanel::TransferEnd::Complete;
}

void CFirmwareMenu::Upgrade(FirmwareKind kind) {
  if (!theApp.m_pCameraConfig || !theApp.m_pCameraConfig->IsOpen() || !Ready(kind)) return;
  const int type = theApp.m_nCameraType;
  m_dialog.m_bAllowTemperaturePoll = false;
  m_dialog.EnableWindow(FALSE);
  sensorpanel::CFirmwareTransfer transfer(m_dialog, theApp, *this);
  // The third argument is true only for Fpga on camera types 8, 9 and 12.
  transfer.Upgrade(kind, Record(kind), kind == FirmwareKind::Fpga && (type == 8 || type == 9 || type == 12),
                   TakesFwdt(kind));
  m_dialog.EnableWindow(TRUE);
  m_dialog.m_bAllowTemperaturePoll = true;
}

bool CFirmwareMenu::AskYesNo(const std::string& text) {
  return sensorpanel::ShowMessageBox(&m_dialog, text.c_str(), "Warning", MB_YESNO | MB_ICONWARNING) == IDYES;
}

void CFirmwareMenu::Inform(const std::string& text) {
  sensorpanel::ShowMessageBox(&m_dialog, text.c_str(), "Information", MB_OK | MB_ICONINFORMATION);
}

void CFirmwareMenu::Status(const std::string& text, int color) {
  m_dialog.m_nStatusState = color;
  m_dialog.m_stcStatus.SetWindowText(text.c_str());
  m_dialog.m_stcStatus.Invalidate();
}

void CFirmwareMenu::BeginProgress(const std::string& caption) {
  CSetProcessDlg* progress = m_dialog.m_pSetProcessDlg.get();
  progress->BeginProgress(100);
  progress->SetCaption(caption.c_str());
  progress->ShowWindow(SW_SHOW);
  // Enabled explicitly because the main window is disabled while a transfer runs.
  progress->EnableWindow(TRUE);
}

// Pumps after each step so that the bar can repaint while the caller keeps this thread busy.
void CFirmwareMenu::SetProgress(int percent) {
  m_dialog.m_pSetProcessDlg->SetProgress(percent);
  PumpMessages();
}

void CFirmwareMenu::BeginTimedProgress(int expectedMs) { m_dialog.BeginTimedProgress(expectedMs); }

void CFirmwareMenu::EndTimedProgress() { m_dialog.EndTimedProgress(); }

void CFirmwareMenu::BeginLoadProgress(const std::string& caption) {
  CLoadDataDlg* load = m_dialog.m_pLoadDataDlg.get();
  load->SetCaption(caption.c_str());
  load->BeginProgress(100);
  load->ShowWindow(SW_SHOW);
}

void CFirmwareMenu::SetLoadProgress(int percent) { m_dialog.m_pLoadDataDlg->SetProgress(percent); }

void CFirmwareMenu::EndLoadProgress() { m_dialog.m_pLoadDataDlg->ShowWindow(SW_HIDE); }

void CFirmwareMenu::EndProgress() {
  m_dialog.m_pSetProcessDlg->ShowWindow(SW_HIDE);
}

void CFirmwareMenu::Countdown(int remainingMs) {
  // A negative time hides the window; zero still shows it.
  if (remainingMs < 0) {
    m_dialog.m_pFirmwareUpgradeDlg->ShowWindow(SW_HIDE);
    return;
  }
  m_dialog.m_pFirmwareUpgradeDlg->CenterWindow(&m_dialog);
  m_dialog.m_pFirmwareUpgradeDlg->ShowWindow(SW_SHOW);
  m_dialog.m_pFirmwareUpgradeDlg->SetRemainingTime(remainingMs);
}

void CFirmwareMenu::RepowerNotice() { m_dialog.m_pFirmwareInforDlg->ShowInfo(&m_dialog); }

// Steady clock, so a change of the system time doesn't disturb waits. Only differences between two
// values mean anything.
int64_t CFirmwareMenu::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits without freezing the windows. Messages are pumped at least once, even for zero, and the
// wait may overrun by a sleep step or by however long a message handler takes.
void CFirmwareMenu::Pause(int ms) {
  const int64_t until = NowMs() + ms;
  do {
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (NowMs() < until);
}

void CFirmwareMenu::Pump() { PumpMessages(); }

// Runs job on its own thread while this one calls tick and pumps messages about every 20 ms, so
// data used by both needs synchronization. A job of 50 ms gets ticks near 20 and 40 ms.
bool CFirmwareMenu::RunWorker(const std::function<bool()>& job, const std::function<void()>& tick) {
  auto result = std::async(std::launch::async, job);
  while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    if (tick) tick();
    PumpMessages();
  }
  // One last tick after the job has ended shows its final state, even if it finished within the
  // first wait.
  if (tick) tick();
  // An exception thrown by the job comes out here, on the calling thread.
  return result.get();
}
