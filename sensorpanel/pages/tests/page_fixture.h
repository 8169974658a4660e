// A page on a simulated camera: the host is a window that forwards the page's
// commands to the camera in-process, keeps the listing and reloads the page
// after every listing, as the main dialog does.
#pragma once

#include <gtest/gtest.h>
#include <mfckit/resources.h>
#include <sim/command_camera.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pages.h"
#include "user_sets.h"

namespace sensorpanel::test {

// A camera type file: a family of sim/camera/types by name, a path below the
// source tree, or an absolute path.
inline std::string TypeFile(const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  const std::string source = std::getenv("VORN_SOURCE_DIR");
  if (name.find('/') != std::string::npos) return source + "/" + name;
  return source + "/sim/camera/types/" + name + ".ini";
}

// A family's type file with some listed values replaced (each line's range
// kept) or, for an empty value, left out, written as `name` in the test's
// temporary folder: a listing the family's own file never gives.
inline std::string TypeFileWith(const std::string& family,
                                const std::vector<std::pair<std::string, std::string>>& values,
                                const std::string& name) {
  std::ifstream in(TypeFile(family));
  const std::string file = ::testing::TempDir() + name;
  std::ofstream out(file);
  std::vector<bool> found(values.size());
  for (std::string line; std::getline(in, line);) {
    bool dropped = false;
    for (size_t i = 0; i < values.size(); ++i) {
      const std::string& key = values[i].first;
      if (line.rfind(key + "=", 0) != 0) continue;
      const size_t range = line.find(" |");
      line = key + "=" + values[i].second + (range == std::string::npos ? "" : line.substr(range));
      dropped = values[i].second.empty();
      found[i] = true;
    }
    if (!dropped) out << line << "\n";
  }
  for (size_t i = 0; i < values.size(); ++i)
    if (!found[i]) ADD_FAILURE() << family << " lists no " << values[i].first;
  return file;
}

// A command a page gave the host with its wait; a command whose camera
// reports progress waits `waitMs` for each of `steps` markers.
struct Sent {
  std::string command;
  int waitMs = 0, steps = 0;
  bool operator==(const Sent& o) const { return command == o.command && waitMs == o.waitMs && steps == o.steps; }
};
inline void PrintTo(const Sent& s, std::ostream* os) {
  *os << '"' << s.command << "\" " << s.waitMs << " ms";
  if (s.steps) *os << " x " << s.steps;
}

class CTestHost : public CDialogEx, public ICameraPageHost, public IUserSetHost {
 public:
  explicit CTestHost(const std::string& typeFile) : CDialogEx(400), camera_(LoadType(typeFile)) {
    camera_.SetTransmit([this](const uint8_t* data, size_t n) {
      std::lock_guard<std::mutex> lock(mutex_);
      reply_.append(reinterpret_cast<const char*>(data), n);
      cv_.notify_all();
    });
  }

  bool SendCommand(const CString& command, int waitMs, int) override {
    waits.push_back(waitMs);
    if (inTransfer) sentInTransfer.push_back(command.str());
    sent.push_back(progress_.steps ? Sent{command.str(), progress_.waitMs, progress_.steps} : Sent{command.str(), waitMs});
    progress_ = {};
    std::string line = command.str();
    // The camera listed by "inf" takes its commands without '=', as the main dialog sends them.
    if (listCommand == "inf") line.erase(std::remove(line.begin(), line.end(), '='), line.end());
    if (!statusShown) quietCommands.push_back(command.str());
    const std::string reply = Exchange(line, waitMs);
    lastReply_ = reply;
    lastError_ = EndsWith(reply, ">Ok\r") ? 0 : EndsWith(reply, ">130\r") ? -3 : reply.empty() ? -1 : -6;
    if (lastError_ != 0) return false;
    if (command.str() == listCommand || (listCommand == "inf" && reply.find("\nType=") != std::string::npos)) {
      KeepListing(reply);
      if (page) page->ReadCameraParams(0);
    }
    // Data replies go to the page, as the main dialog hands them to theirs.
    std::string upper = command.str();
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (auto it = dataReplies.find(upper); it != dataReplies.end() && page) {
      CString text = reply.c_str();
      page->SendMessage(it->second, 0, reinterpret_cast<LPARAM>(&text));
    }
    return true;
  }
  bool GetParamInt(const CString& key, int* value) const override {
    auto it = listing_.find(key.str());
    if (it == listing_.end()) return false;
    *value = std::atoi(it->second.c_str());
    return true;
  }
  bool GetParamDouble(const CString& key, double* value) const override {
    auto it = listing_.find(key.str());
    if (it == listing_.end()) return false;
    *value = std::atof(it->second.c_str());
    return true;
  }
  bool GetParamText(const CString& key, CString* value) const override {
    auto it = listing_.find(key.str());
    if (it == listing_.end()) return false;
    *value = it->second.c_str();
    return true;
  }
  int LastError() const override { return lastError_; }
  CString LastReply() const override { return lastReply_.c_str(); }
  void ShowCommandStatus(bool show) override { statusShown = show; }
  int Language() const override { return language; }
  CFont* DialogFont() override { return nullptr; }
  bool SendTextCommand(const CString& command, int waitMs) override {
    textCommands.push_back(command.str());
    return SendCommand(command, waitMs, 1);
  }
  bool SendCommandWithProgress(const CString& command, int stepMs, int steps) override {
    progress_ = {"", stepMs, steps};
    return SendCommand(command, stepMs * steps, 1);
  }
  bool QueryChannel(const CString& command, int waitMs, CString* reply) override {
    sent.push_back({"query " + command.str(), waitMs});
    const std::string text = Exchange(command.str());
    *reply = text.c_str();
    return EndsWith(text, ">Ok\r");
  }
  int CameraType() const override { return cameraType; }
  CString ListCommand() const override { return listCommand.c_str(); }
  bool SettingsUnlocked() override {
    if (!settingsLocked) return true;
    ++passwordAsked;
    return passwordGiven;
  }
  // A camera that does not know "list" is listed by "inf".
  void ChooseListCommand() {
    if (Exchange("list").find("\nType=") == std::string::npos && Exchange("inf").find("\nType=") != std::string::npos)
      listCommand = "inf";
  }
  int SensorMode() const override { return sensorMode; }
  CString CameraModel() const override { return model.c_str(); }
  bool GammaFirmware() const override { return gammaFirmware; }
  void SetStatusText(const CString& text) override {
    status = text.str();
    statusAttention = false;
  }
  void SetStatusAttention(const CString& text) override {
    status = text.str();
    statusAttention = true;
  }
  void ShowInformation(const CString& text) override { information.push_back(text.str()); }
  void ShowPlainMessage(const CString& text) override { plainMessages.push_back(text.str()); }
  void SetBaudRate(int rate) override { baudRate = rate; }
  void ShowConflict(const CString& text, const std::vector<CString>& names) override {
    conflict = text.str();
    conflictNames.clear();
    for (const CString& n : names) conflictNames.push_back(n.str());
  }
  void BeginTransfer(int total) override {
    ++transferRuns;
    transferTotal = total;
    transferDone = 0;
    inTransfer = true;
  }
  void SetTransferProgress(int done) override {
    transferDone = done;
    if (cancelAfter > 0 && done >= cancelAfter) cancelled = true;
  }
  void EndTransfer() override { inTransfer = false; }
  void BeginLoad(int count) override {
    loadCount = count;
    loadIndexes.clear();
    inLoad = true;
  }
  void SetLoadProgress(int index) override {
    loadIndexes.push_back(index);
    if (whileLoading) whileLoading(index);
  }
  void EndLoad() override { inLoad = false; }
  bool TransferCancelled() const override { return cancelled; }
  void SetSensorMode(int mode) override { sensorMode = mode; }
  void LoadUserSet(int n) override { userSets.push_back("load " + std::to_string(n)); }
  void SaveUserSet(int n) override { userSets.push_back("save " + std::to_string(n)); }
  int ExtraTimeoutMs() const override { return extraTimeoutMs; }
  void SetExtraTimeoutMs(int ms) override { extraTimeoutMs = ms; }
  int AskFailedStep(const CString& text, CWnd* = nullptr) override {
    prompts.push_back(text.str());
    return prompts.size() <= failureAnswers.size() ? failureAnswers[prompts.size() - 1] : 2;
  }
  // The raw-image layout and column region dialogs, answered as the test set them.
  bool AskRawLayout(int width, long long size, bool, int* height, int* channels, int* depth) override {
    *depth = rawDepth;
    *channels = 1;
    *height = static_cast<int>(size / width / (rawDepth / 8));
    return true;
  }
  bool AskRegion(int, int, int* start, int* count) override {
    if (regionCount > 0) *start = regionStart, *count = regionCount;
    return true;
  }
  bool ChooseFile(bool save, const CString&, const CString&, CString* path) override {
    if (chosenFile.empty()) return false;
    *path = chosenFile.c_str();
    return true;
  }

  // The camera's listing read as the program does after opening it.
  void ReadListing() {
    KeepListing(Exchange(listCommand));
    page->ReadCameraParams(1);
  }
  // The commands the camera got since the listing, the listing commands included.
  std::vector<std::string> Log() const {
    std::vector<std::string> log = camera_.CommandLog();
    return std::vector<std::string>(log.begin() + static_cast<long>(logStart_), log.end());
  }
  void ForgetLog() { logStart_ = camera_.CommandLog().size(); }
  sim::CommandCamera& Camera() { return camera_; }

  int cameraType = 0, sensorMode = 0;
  std::string model;
  bool gammaFirmware = false;
  CCameraPage* page = nullptr;
  // What the page asked of the main dialog.
  std::string status, conflict;
  bool statusAttention = false;  // the status text asks the user to act
  bool statusShown = true;       // commands write on the status line
  std::vector<std::string> quietCommands;  // sent while they did not
  std::vector<std::string> userSets;  // the main dialog's user-set calls, in order
  std::vector<std::string> conflictNames, information, plainMessages;
  int baudRate = 0, language = 1;
  int extraTimeoutMs = 0;
  std::vector<int> waits;  // of every command sent, in order
  std::vector<Sent> sent;  // every command sent and query made, in order
  int transferTotal = 0, transferDone = 0, cancelAfter = 0;
  int transferRuns = 0;  // progress windows opened
  std::vector<std::string> sentInTransfer;  // commands sent while a progress window was up
  int loadCount = -1;     // of the last load window
  std::vector<int> loadIndexes;
  std::function<void(int index)> whileLoading;  // called at each index the load window shows
  bool inLoad = false;
  bool inTransfer = false, cancelled = false;
  std::vector<std::string> prompts;  // failed-step prompts shown
  std::vector<std::string> textCommands;  // sent keeping their case
  std::vector<int> failureAnswers;   // their answers in order (then Stop)
  std::string chosenFile;            // what a file dialog gives (empty: cancelled)
  std::string listCommand = "list";
  bool settingsLocked = false, passwordGiven = false;  // the settings lock and the password dialog's answer
  int passwordAsked = 0;
  int rawDepth = 8, regionStart = 0, regionCount = 0;  // regionCount 0: the page's preset
  std::map<std::string, unsigned> dataReplies = {
      {"BPLT", WM_BAD_PIXEL_DATA}, {"RLUT", WM_LUT_DATA}, {"RFFP", WM_FFC_DATA}, {"GOTA=1", WM_FFC_DATA}};

 private:
  // A type file that does not load fails the test and leaves a camera of no keys.
  static sim::CameraType LoadType(const std::string& path) {
    std::string error;
    if (auto type = sim::CameraType::Load(path, &error)) return *type;
    ADD_FAILURE() << error;
    sim::CameraType none;
    none.type = "none";
    return none;
  }
  static bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  }
  // Waits for the reply as long as the page's own time-out allows: a loaded
  // machine may take the simulated camera past a fixed bound.
  std::string Exchange(const std::string& command, int waitMs = 2000) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      reply_.clear();
    }
    const std::string line = command + "\r";
    camera_.Receive(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    std::unique_lock<std::mutex> lock(mutex_);
    // A progress marker (">192" to ">231") is a step of the command, not its
    // end: the reply is whole with the marker that follows the steps.
    cv_.wait_for(lock, std::chrono::milliseconds(std::max(waitMs, 2000)), [this] {
      const size_t mark = reply_.rfind('>');
      if (mark == std::string::npos || reply_.size() <= mark + 1 || reply_.back() != '\r') return false;
      const int code = std::atoi(reply_.c_str() + mark + 1);
      return code < 192 || code > 231;
    });
    return reply_;
  }
  void KeepListing(const std::string& text) {
    listing_.clear();
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\r', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line[0] == '\n') line.erase(0, 1);
      const size_t eq = line.find('=');
      if (eq != std::string::npos) listing_[line.substr(0, eq)] = line.substr(eq + 1);
      at = end + 1;
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::string reply_;
  std::map<std::string, std::string> listing_;
  Sent progress_;  // of the command with progress being sent
  int lastError_ = 0;
  std::string lastReply_;
  size_t logStart_ = 0;
  // Last, so it is destroyed first: its sender thread, which may still be
  // handing a late reply to the transmit callback, is joined while the
  // mutex, condition and reply that callback uses are still there.
  sim::CommandCamera camera_;
};

// What a user's action sends to the page.
inline void Command(CWnd* page, unsigned id, unsigned code) {
  if (!page->GetDlgItem(static_cast<int>(id))) {
    ADD_FAILURE() << "the page has no control " << id;
    return;
  }
  page->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(id), static_cast<int>(code)),
                    reinterpret_cast<LPARAM>(page->GetDlgItem(static_cast<int>(id))->m_hWnd));
}
inline std::string Text(CWnd* page, unsigned id) {
  CString t;
  page->GetDlgItemText(static_cast<int>(id), t);
  return std::string(t);
}
// The page's child window with a text, a group box or any other.
inline CWnd* ChildWithText(CWnd* page, const std::string& text, bool groupBox) {
  for (CWnd* w = page->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
    CString t;
    w->GetWindowText(t);
    const bool box = w->GetClassNameString() == "Button" && (w->GetStyle() & 0xF) == BS_GROUPBOX;
    if (std::string(t) == text && box == groupBox) return w;
  }
  return nullptr;
}
// The label of a row: the page's child window with the caption's text.
inline CWnd* Label(CWnd* page, const std::string& caption) { return ChildWithText(page, caption, false); }
// The group box with that title.
inline CWnd* GroupBox(CWnd* page, const std::string& title) { return ChildWithText(page, title, true); }

// A table of cases per page: each case opens the page on a fresh simulated
// camera, reads the listing, performs its steps and compares the commands the
// camera got (from the listing on), the texts shown, the check and radio
// states, the spin ranges and what the page told the main dialog.
enum class Act { Click, Check, Type, Leave, Enter, Busy, Free, Select, Spin, Refuse, Conflict, Model, Focus };
struct Step {
  Act act;
  unsigned id = 0;
  std::string text = {};
};
struct Case {
  std::string name;
  int cameraType = 0, sensorMode = 0;
  std::vector<Step> steps = {};
  std::vector<std::string> log = {};  // from the listing on
  std::vector<std::pair<unsigned, std::string>> texts = {};
  std::vector<unsigned> checked = {}, unchecked = {};
  std::vector<std::pair<std::string, Range>> ranges = {};
  std::vector<std::pair<unsigned, int>> selected = {};  // combo id, index
  std::string status = {}, conflict = {};               // what the main dialog was given
  std::vector<unsigned> enabled = {}, disabled = {}, hidden = {};  // controls' states at the end
  int language = 1;  // of the main dialog: 0 Chinese, 1 English
};
struct PageCases {
  std::string pageClass, typeFile;
  std::vector<Case> cases;
};
inline void PrintTo(const PageCases& p, std::ostream* os) { *os << p.pageClass; }

inline const Step Busy{Act::Busy}, Free{Act::Free};
inline Step Click(unsigned id) { return {Act::Click, id}; }
inline Step Check(unsigned id, bool on) { return {Act::Check, id, on ? "1" : "0"}; }
inline Step Type(unsigned id, std::string text) { return {Act::Type, id, std::move(text)}; }
inline Step Leave(unsigned id) { return {Act::Leave, id}; }
inline Step Focus(unsigned id) { return {Act::Focus, id}; }  // the edit takes the focus, nothing typed
inline Step Enter(unsigned id) { return {Act::Enter, id}; }
inline Step Select(unsigned id, int index) { return {Act::Select, id, std::to_string(index)}; }
inline Step Spin(unsigned spinId, int delta) { return {Act::Spin, spinId, std::to_string(delta)}; }
// The camera refuses the next commands with the key (">130" for Conflict).
inline Step Refuse(std::string key) { return {Act::Refuse, 0, std::move(key)}; }
inline Step ConflictOn(std::string key) { return {Act::Conflict, 0, std::move(key)}; }
// The open camera's model; taken before the listing is read, wherever the step stands.
inline Step Model(std::string model) { return {Act::Model, 0, std::move(model)}; }

// The application, the kit's resources, the host's template and every page class.
inline void PreparePages() {
  mfc::EnsureApplication();
  UseKitResources(kSensorpanelKit);
  LoadDialogTemplates("400 DIALOGEX 0, 0, 420, 260\nSTYLE DS_SETFONT | WS_POPUP\nFONT 8, \"MS Shell Dlg\"\nBEGIN\nEND\n");
  RegisterCameraPages();
}

class PageTest : public ::testing::TestWithParam<PageCases> {
 protected:
  static void SetUpTestSuite() { PreparePages(); }
};

inline void Perform(CTestHost& host, CTablePage& page, const Step& s) {
  switch (s.act) {
    case Act::Click:
      Command(&page, s.id, BN_CLICKED);
      break;
    case Act::Check:
      page.CheckDlgButton(static_cast<int>(s.id), s.text == "1");
      Command(&page, s.id, BN_CLICKED);
      break;
    case Act::Type:
      Command(&page, s.id, EN_SETFOCUS);
      page.SetDlgItemText(static_cast<int>(s.id), s.text.c_str());
      break;
    case Act::Leave:
      Command(&page, s.id, EN_KILLFOCUS);
      break;
    case Act::Focus:
      Command(&page, s.id, EN_SETFOCUS);
      break;
    case Act::Enter: {
      page.GetDlgItem(static_cast<int>(s.id))->SetFocus();
      MSG msg{};
      msg.hwnd = page.GetDlgItem(static_cast<int>(s.id))->m_hWnd;
      msg.message = WM_KEYDOWN;
      msg.wParam = VK_RETURN;
      EXPECT_TRUE(page.PreTranslateMessage(&msg));  // Enter is always consumed
      break;
    }
    case Act::Busy:
    case Act::Free: {
      sim::CommandCamera::Switches sw;
      sw.busy = s.act == Act::Busy;
      host.Camera().SetSwitches(sw);
      break;
    }
    case Act::Select:
      static_cast<CComboBox*>(page.GetDlgItem(static_cast<int>(s.id)))->SetCurSel(std::stoi(s.text));
      Command(&page, s.id, CBN_SELCHANGE);
      break;
    case Act::Spin: {
      NMUPDOWN nm;
      nm.hdr.hwndFrom = page.GetDlgItem(static_cast<int>(s.id))->m_hWnd;
      nm.hdr.idFrom = s.id;
      nm.hdr.code = UDN_DELTAPOS;
      nm.iDelta = std::stoi(s.text);
      page.SendMessage(WM_NOTIFY, s.id, reinterpret_cast<LPARAM>(&nm));
      break;
    }
    case Act::Model:
      break;
    case Act::Refuse:
    case Act::Conflict: {
      sim::CommandCamera::Switches sw;
      std::string key = s.text;
      for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      (s.act == Act::Refuse ? sw.refuse : sw.conflict).insert(key);
      host.Camera().SetSwitches(sw);
      break;
    }
  }
}

// A page of a class shown on a fresh simulated camera, its listing read
// (unless `list` is false: the page as it starts).
struct OpenPage {
  OpenPage(const std::string& pageClass, const std::string& typeFile, int cameraType, int sensorMode = 0,
           const std::string& model = "", bool list = true)
      : host(TypeFile(typeFile)) {
    host.cameraType = cameraType;
    host.sensorMode = sensorMode;
    host.model = model;
    made = CreatePage(pageClass);
    page = dynamic_cast<CTablePage*>(made.get());
    if (!host.Create(400, nullptr) ||
        !tab.Create(nullptr, "tab", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 360), &host, 1000) || !page ||
        !page->Create(page->m_nIDTemplate, &tab)) {
      page = nullptr;
      return;
    }
    host.ShowWindow(SW_SHOW);
    page->ShowWindow(SW_SHOW);
    host.page = page;
    host.ChooseListCommand();
    host.ForgetLog();
    if (list) host.ReadListing();
  }
  ~OpenPage() {
    host.page = nullptr;
    if (page) page->DestroyWindow();
    host.DestroyWindow();
  }
  // The data exchange's prompts (text that is no number), taken without a window.
  struct Prompts {
    Prompts() {
      SetMessageBoxHandler([this](const CString& text, const CString&, UINT) {
        seen.push_back(text.str());
        return IDOK;
      });
    }
    ~Prompts() { SetMessageBoxHandler(nullptr); }
    std::vector<std::string> seen;
  } prompts;
  CTestHost host;
  CWnd tab;
  std::unique_ptr<CCameraPage> made;
  CTablePage* page = nullptr;  // null when the page could not be made
};

// Runs every case of a page.
inline void RunPageCases(const PageCases& p) {
  for (const Case& c : p.cases) {
    SCOPED_TRACE(p.pageClass + ": " + c.name);
    std::string model;
    for (const Step& s : c.steps)
      if (s.act == Act::Model) model = s.text;
    OpenPage open(p.pageClass, p.typeFile, c.cameraType, c.sensorMode, model);
    CTablePage* page = open.page;
    CTestHost& host = open.host;
    ASSERT_NE(page, nullptr) << "no page registered, or it could not be created";
    host.language = c.language;
    for (const Step& s : c.steps) Perform(host, *page, s);
    EXPECT_EQ(host.Log(), c.log);
    for (const auto& [id, text] : c.texts) EXPECT_EQ(Text(page, id), text) << "control " << id;
    for (unsigned id : c.checked) EXPECT_TRUE(page->IsDlgButtonChecked(static_cast<int>(id))) << id;
    for (unsigned id : c.unchecked) EXPECT_FALSE(page->IsDlgButtonChecked(static_cast<int>(id))) << id;
    for (const auto& [key, r] : c.ranges) {
      EXPECT_EQ(page->SpinRange(key).lower, r.lower) << key;
      EXPECT_EQ(page->SpinRange(key).upper, r.upper) << key;
    }
    for (const auto& [id, index] : c.selected)
      EXPECT_EQ(static_cast<CComboBox*>(page->GetDlgItem(static_cast<int>(id)))->GetCurSel(), index) << id;
    EXPECT_EQ(host.status, c.status);
    EXPECT_EQ(host.conflict, c.conflict);
    for (unsigned id : c.enabled) EXPECT_TRUE(page->GetDlgItem(static_cast<int>(id))->IsWindowEnabled()) << id;
    for (unsigned id : c.disabled) EXPECT_FALSE(page->GetDlgItem(static_cast<int>(id))->IsWindowEnabled()) << id;
    for (unsigned id : c.hidden) EXPECT_FALSE(page->GetDlgItem(static_cast<int>(id))->IsWindowVisible()) << id;
  }
}

// The waits of a control's action: each case opens the page on a fresh
// camera, reads the listing, performs the steps and compares every command
// and query they gave the host, with its wait.
struct WaitCase {
  std::string pageClass, typeFile;
  int cameraType;
  std::string control;  // its caption, for the report
  std::vector<Step> steps;
  std::vector<Sent> sent;
};
inline void RunWaitCases(const std::vector<WaitCase>& cases) {
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.pageClass + ": " + c.control);
    std::string model;
    for (const Step& s : c.steps)
      if (s.act == Act::Model) model = s.text;
    OpenPage open(c.pageClass, c.typeFile, c.cameraType, 0, model);
    ASSERT_NE(open.page, nullptr) << "no page registered, or it could not be created";
    open.host.sent.clear();
    for (const Step& s : c.steps) Perform(open.host, *open.page, s);
    EXPECT_EQ(open.host.sent, c.sent);
  }
}

}  // namespace sensorpanel::test
