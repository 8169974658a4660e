// The settings dialog over the universal library installed below VORNC_ROOT,
// which finds the board vendor library (ports on the simulated boards) and
// two loopback vendor libraries. The stored modes are read back from the
// registry directly. Every case runs in a process of its own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DetectionSettings.h"
#include "LinkpickerDlg.h"
#include "resource.h"
#include "win32/registry.h"

namespace fs = std::filesystem;
using namespace mfc;

namespace {

// Has to match the key that CameraLibraryRoot reads, or the installed root goes unseen.
constexpr const char kEnvironmentKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Gives each test a directory and registry file named after it, and drives the dialog through the
// messages a user's actions would cause.
class Linkpicker : public ::testing::Test {
 protected:
  // Needs VORN_RUNTIME_DIR in the environment. The registry file is chosen before the test stores
  // or reads a value.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(std::getenv("VORN_RUNTIME_DIR")) / info->name();
    // Leftovers of an earlier run go first, since several tests expect a registry without stored
    // modes.
    fs::remove_all(root_);
    fs::create_directories(root_);
    setenv("VORN_REGISTRY_FILE", (root_ / "registry.dat").c_str(), 1);
    EnsureApplication();
    // The flag keeps registration to once per process, even if several tests share one.
    static bool registered = false;
    if (!registered) RegisterLinkpickerResources();
    registered = true;
  }

  static void SetString(const char* key, const char* name, const std::string& value) {
    // The size counts the terminating null, as registry strings do. A failed ASSERT leaves only
    // this helper, not the calling test.
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, key, name, REG_SZ, value.c_str(),
                              static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
  }
  static void Store(const std::string& entry, DWORD mode) {
    // Bypasses WriteDetectionMode, which would turn an out-of-range mode such as 7 into 2 before
    // storing it.
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, linkpicker::kDetectionKey, entry.c_str(),
                              REG_DWORD, &mode, sizeof mode),
              ERROR_SUCCESS);
  }
  // Every value of the detection key, read without the program's code.
  static std::map<std::string, DWORD> Stored() {
    std::map<std::string, DWORD> values;
    HKEY key = nullptr;
    // ReadDetectionMode creates the key while the dialog fills its list, so tests look for an
    // empty map, not a missing key, as the sign that nothing was saved.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, linkpicker::kDetectionKey, 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
      return values;
    for (DWORD i = 0;; ++i) {
      char name[300];
      // RegEnumValueA overwrites both sizes with the lengths found, so they are reset for each
      // value.
      DWORD nameSize = sizeof name, type = 0, value = 0, size = sizeof value;
      if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                        &size) != ERROR_SUCCESS)
        break;
      EXPECT_EQ(type, REG_DWORD) << name;
      values[name] = value;
    }
    RegCloseKey(key);
    return values;
  }

  // Installs the universal library as "<root>\Bin\Com\Win32\Wirehub.dll".
  void Install(const std::string& library) {
    fs::path bin = root_ / "vornc" / "Bin" / "Com" / "Win32";
    fs::create_directories(bin);
    // Creating the link throws if the name is taken, so a test that installs repeatedly has to
    // remove the vornc folder in between.
    fs::create_symlink(library, bin / "libWirehub.so");
    SetString(kEnvironmentKey, "VORNC_ROOT", (root_ / "vornc").string());
  }
  void InstallWithVendors() {
    Install(WIREHUB_FILE);
    // Names the three vendor folders, separated by semicolons, whose ports make up kPorts. Install
    // alone leaves this value unset, and the port count then fails.
    SetString("Software\\CameraLink", "CLSERIALPATH",
              std::string(WIREMAKER_FOLDER) + ";" + FOLDER_A + ";" + FOLDER_B);
  }

  static std::vector<std::string> Entries(CComboBox& box) {
    std::vector<std::string> out;
    for (int i = 0; i < box.GetCount(); ++i) {
      CString text;
      box.GetLBText(i, text);
      out.emplace_back(static_cast<LPCTSTR>(text));
    }
    return out;
  }
  // What a user's choice in a list does: select, then notify the dialog.
  static void Choose(CLinkpickerDlg& dlg, CComboBox& box, int index) {
    // SetCurSel sends no CBN_SELCHANGE, so the notification is sent by hand, with the control id
    // in the low word and the code in the high word.
    box.SetCurSel(index);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(box.GetDlgCtrlID(), CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(box.m_hWnd));
  }
  static void Click(CLinkpickerDlg& dlg, UINT id) {
    // SendMessage returns after the handler has run, so results can be checked straight away.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                    reinterpret_cast<LPARAM>(dlg.GetDlgItem(id)->m_hWnd));
  }
  static std::string Description(CLinkpickerDlg& dlg) {
    CString text;
    dlg.GetDlgItemText(IDC_DESCRIPTION, text);
    return static_cast<LPCTSTR>(text);
  }

  fs::path root_;
};

// In list order; tests pass these positions to Choose, so 4 stands for Alpha#Loop1.
const std::vector<std::string> kPorts = {
    "General#Port10", "General#Port11", "General#Port12", "Alpha#Loop0", "Alpha#Loop1",
    "Unknown Manufacturer#port0", "Unknown Manufacturer#port1"};

// Follows stored, defaulted and out-of-range modes from the registry through the dialog and back
// into the registry.
TEST_F(Linkpicker, ListsPortsWithStoredOrDefaultModesAndSavesThemAll) {
  InstallWithVendors();
  // The modes are stored before Create because the dialog reads them just once, while it fills the
  // port list.
  Store("General#Port11", 3);
  Store("Alpha#Loop0", 7);  // out of range: shown and saved as no detection
  Store("Unknown Manufacturer#port1", 1);
  CLinkpickerDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_LINKPICKER_DIALOG));
  EXPECT_EQ(dlg.BindResult(), CL_ERR_NO_ERR);
  EXPECT_EQ(Entries(dlg.m_cbPort), kPorts);
  // The drop-down holds the widest entry and 10 pixels, at least the box's width.
  {
    CClientDC dc(&dlg.m_cbPort);
    // The same font as in FillPortList is needed for the widths to be comparable.
    CFont* old = dc.SelectObject(dlg.m_cbPort.GetFont());
    const int widest = static_cast<int>(dc.GetTextExtent("Unknown Manufacturer#port0").cx);
    dc.SelectObject(old);
    EXPECT_GE(dlg.m_cbPort.GetDroppedWidth(), widest + 10);
    CRect box;
    dlg.m_cbPort.GetWindowRect(&box);
    EXPECT_GE(dlg.m_cbPort.GetDroppedWidth(), box.Width());
  }
  // Port10 and Port12 have no stored value and get 2 for containing "General"; Port11 keeps its 3.
  // The stored 7 becomes 0, Loop1 and port0 default to 0, and the last port keeps its 1.
  EXPECT_EQ(dlg.Modes(), (std::vector<DWORD>{2, 3, 2, 0, 0, 0, 1}));
  EXPECT_EQ(dlg.m_cbPort.GetCurSel(), 0);
  EXPECT_EQ(Entries(dlg.m_cbDetection),
            (std::vector<std::string>{"No Detection", "GenICam for CameraLink", "Molb Standard",
                                      "Automatic Detection"}));
  // The first port is selected on opening and its mode is 2, the third item of the list.
  EXPECT_EQ(dlg.m_cbDetection.GetCurSel(), 2);
  EXPECT_EQ(Description(dlg),
            "Framescope tries to detect CameraLink camera currently configured to use the Molb "
            "communication protocal.");
  // The unused lists keep their single entry, hidden and disabled.
  for (CComboBox* box : {&dlg.m_cbMapping, &dlg.m_cbBaudRate}) {
    EXPECT_EQ(box->GetCount(), 1);
    EXPECT_EQ(box->GetCurSel(), 0);
    EXPECT_FALSE(box->IsWindowVisible());
    EXPECT_FALSE(box->IsWindowEnabled());
  }
  EXPECT_EQ(Entries(dlg.m_cbMapping), std::vector<std::string>{"None"});
  EXPECT_EQ(Entries(dlg.m_cbBaudRate), std::vector<std::string>{"Auto Detect"});

  // Each port shows its own mode.
  struct Shown {
    int port;
    int mode;
    const char* description;
  };
  const Shown shown[] = {
      {1, 3, "Framescope tries to detect CameraLink cameras on this COM port using both GenCP "
             "and Molb protocols."},
      {3, 0, "Framescope will not try detect any CameraLink cameras on this COM port."},
      {6, 1, "Framescope tries to detect CameraLink camera currently configured to use the GenCP "
             "communication protocal."},
  };
  for (const Shown& s : shown) {
    // Goes through OnSelchangePort, which must show the mode held for the port without changing
    // it.
    Choose(dlg, dlg.m_cbPort, s.port);
    EXPECT_EQ(dlg.m_cbDetection.GetCurSel(), s.mode) << s.port;
    EXPECT_EQ(Description(dlg), s.description) << s.port;
  }

  Click(dlg, IDC_SAVE);
  // All seven ports are written, including the four that had no value before, and the 7 is
  // replaced by 0.
  EXPECT_EQ(Stored(), (std::map<std::string, DWORD>{{"General#Port10", 2},
                                                    {"General#Port11", 3},
                                                    {"General#Port12", 2},
                                                    {"Alpha#Loop0", 0},
                                                    {"Alpha#Loop1", 0},
                                                    {"Unknown Manufacturer#port0", 0},
                                                    {"Unknown Manufacturer#port1", 1}}));
}

// Separates the two stages of a change: m_modes takes it at once, the registry only on a save.
TEST_F(Linkpicker, ChangesReachTheRegistryOnlyWhenSaved) {
  InstallWithVendors();
  CLinkpickerDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_LINKPICKER_DIALOG));
  // The port is chosen first, since a mode choice lands on the port selected at that moment.
  Choose(dlg, dlg.m_cbPort, 4);
  Choose(dlg, dlg.m_cbDetection, 1);
  EXPECT_EQ(dlg.Modes()[4], 1u);
  EXPECT_TRUE(Stored().empty());
  Click(dlg, IDC_SAVE);
  EXPECT_EQ(Stored()["Alpha#Loop1"], 1u);
  // One changed mode still gives seven stored values, because a save covers the whole list.
  EXPECT_EQ(Stored().size(), kPorts.size());

  // A change followed by Close is discarded.
  Choose(dlg, dlg.m_cbDetection, 3);
  Click(dlg, IDC_CLOSE);
  // Still 1, although the dialog held 3 for this port when it was closed.
  EXPECT_EQ(Stored()["Alpha#Loop1"], 1u);
}

// Without a usable library the list stays empty, a mode change has no port
// to land on, and saving writes nothing.
TEST_F(Linkpicker, WithoutTheLibraryNothingIsListedOrStored) {
  struct Case {
    const char* name;
    std::string library;  // installed as Wirehub; empty: VORNC_ROOT is not set
    bool installFolder;
    CLINT32 bind;
  };
  // The first two cases share one code, as Bind does not tell a missing root from a missing
  // library. The third loads a library that lacks at least one of the 11 names. The last binds
  // fully and fails only when the ports are counted.
  const Case cases[] = {
      {"no VORNC_ROOT", "", false, CL_ERR_REGISTRY_KEY_NOT_FOUND},
      {"no library below the root", "", true, CL_ERR_REGISTRY_KEY_NOT_FOUND},
      {"library without the functions", FULL_VENDOR, true, CL_ERR_FUNCTION_NOT_FOUND},
      {"port count fails (no CLSERIALPATH)", WIREHUB_FILE, true, CL_ERR_NO_ERR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the VORNC_ROOT of the case before. On the first turn there is nothing to delete, so
    // the result is not checked.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SYSTEM");
    fs::remove_all(root_ / "vornc");
    if (!c.library.empty()) {
      Install(c.library);
    } else if (c.installFolder) {
      // The folder exists but is empty, so the root is found and loading the library is what
      // fails.
      fs::create_directories(root_ / "vornc" / "Bin" / "Com" / "Win32");
      SetString(kEnvironmentKey, "VORNC_ROOT", (root_ / "vornc").string());
    }
    CLinkpickerDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_LINKPICKER_DIALOG));
    EXPECT_EQ(dlg.BindResult(), c.bind);
    EXPECT_EQ(dlg.m_cbPort.GetCount(), 0);
    // No selection is left because FillPortList is either not called or returns before it reaches
    // ShowMode.
    EXPECT_EQ(dlg.m_cbDetection.GetCurSel(), -1);
    EXPECT_EQ(Description(dlg), "");
    EXPECT_EQ(Entries(dlg.m_cbMapping), std::vector<std::string>{"None"});
    // The choice changes the list and the description, but with no port selected m_modes stays
    // empty.
    Choose(dlg, dlg.m_cbDetection, 1);
    EXPECT_TRUE(dlg.Modes().empty());
    Click(dlg, IDC_SAVE);
    EXPECT_TRUE(Stored().empty());
  }
}

// The machine environment keeps VORNC_ROOT as an expandable string as often
// as a plain one: it is read expanded.
TEST_F(Linkpicker, AnExpandableRootIsReadExpanded) {
  Install(WIREHUB_FILE);
  // Set before the dialog is created, because the reference is expanded from this process's
  // environment when Bind reads the root.
  setenv("LINKPICKER_TEST_ROOT", root_.c_str(), 1);
  const std::string value = "%LINKPICKER_TEST_ROOT%/vornc";
  // Replaces the plain string that Install has just written under the same name.
  ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, kEnvironmentKey, "VORNC_ROOT", REG_EXPAND_SZ, value.c_str(),
                            static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  CLinkpickerDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_LINKPICKER_DIALOG));
  // A result of 0 needs the library loaded and all its functions found; a root left unexpanded
  // would end in -10010.
  EXPECT_EQ(dlg.BindResult(), CL_ERR_NO_ERR);
}

// The system menu, opened by a click on the caption's icon, carries "About
// Linkpicker" (command 16), which shows the About box.
TEST_F(Linkpicker, SystemMenuShowsTheAboutBox) {
  CLinkpickerDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_LINKPICKER_DIALOG));
  // The window is shown so that its caption can be hit-tested and clicked.
  dlg.ShowWindow(SW_SHOW);
  CRect rc;
  dlg.GetWindowRect(&rc);
  CPoint icon(-1, -1);
  // Scans the top 30 rows column by column from the left and stops at the first point reported as
  // HTSYSMENU. The click point lies 2 pixels further in on both axes, away from the icon's edge.
  for (int x = 0; x < rc.Width() && icon.x < 0; ++x)
    for (int y = 0; y < 30 && icon.x < 0; ++y)
      if (dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left + x, rc.top + y)) == HTSYSMENU) icon = CPoint(x + 2, y + 2);
  ASSERT_GE(icon.x, 0) << "no system-menu icon in the caption";
  std::vector<std::pair<UINT, std::string>> items;
  // Takes the place of the user in the menu: it records the id and text of each item, then returns
  // the About command as the choice.
  SetMenuTrackHook([&](CMenu* menu, CPoint, CWnd*) -> UINT {
    for (int i = 0; i < static_cast<int>(menu->GetMenuItemCount()); ++i) {
      CString text;
      menu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
      items.emplace_back(menu->GetMenuItemID(i), static_cast<LPCTSTR>(text));
    }
    return IDM_ABOUTBOX;
  });
  std::string caption, version;
  // DoModal does not return while the About box is open, so a timer running in the modal loop has
  // to inspect the box and close it.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    // A tick may come before the box opens or after it was handled; the filled caption marks the
    // second case.
    if (!box || !caption.empty()) return;
    caption = box->windowTitle().toStdString();
    for (QLabel* l : box->findChildren<QLabel*>())
      if (l->text() == "Linkpicker V1.1") version = l->text().toStdString();
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
      if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
  });
  // Started ahead of the click, which may not return until the box is closed.
  closer.start(20);
  QTest::mouseClick(dlg.GetClientWidget()->window(), Qt::LeftButton, Qt::NoModifier, QPoint(icon.x, icon.y));
  PumpMessages();
  // The hook refers to local variables of this test, so it must not outlive them.
  SetMenuTrackHook(nullptr);
  ASSERT_FALSE(items.empty());
  // The About item was appended last, after a separator, whose id is 0.
  EXPECT_EQ(items.back(), (std::pair<UINT, std::string>{16, "About Linkpicker"}));
  EXPECT_EQ(items[items.size() - 2].first, 0u);  // the separator before it
  EXPECT_EQ(caption, "About Linkpicker");
  EXPECT_EQ(version, "Linkpicker V1.1");
  dlg.DestroyWindow();
}

// Tests the two registry functions without a dialog, so it sets up its own registry file in place
// of the fixture.
TEST(DetectionMode, DefaultsByMakerAndClampsStoredValues) {
  const auto root = fs::path(std::getenv("VORN_RUNTIME_DIR")) / "DetectionMode";
  fs::remove_all(root);
  fs::create_directories(root);
  setenv("VORN_REGISTRY_FILE", (root / "registry.dat").c_str(), 1);
  struct Case {
    const char* entry;
    // Empty means that no value is stored and the default is expected.
    std::optional<DWORD> stored;
    DWORD read;
  };
  // "MOLB Inc#A" and "general#x" show that case is ignored. The stored 0 for Port7 wins over the
  // default 2, while 4 and 0xFFFFFFFF lie above 3 and read as 0.
  const Case cases[] = {
      {"General#Port3", std::nullopt, 2}, {"MOLB Inc#A", std::nullopt, 2},
      {"general#x", std::nullopt, 2},     {"Other#Port3", std::nullopt, 0},
      {"Other#Port4", 3, 3},              {"Other#Port5", 4, 0},
      {"General#Port6", 0xFFFFFFFF, 0},   {"General#Port7", 0, 0},
  };
  for (const Case& c : cases) {
    if (c.stored)
      RegSetKeyValueA(HKEY_LOCAL_MACHINE, linkpicker::kDetectionKey, c.entry, REG_DWORD,
                      &*c.stored, sizeof(DWORD));
    EXPECT_EQ(linkpicker::ReadDetectionMode(c.entry), c.read) << c.entry;
  }
  // A mode outside 0..3 is stored as the maker's protocol.
  linkpicker::WriteDetectionMode("Other#Port8", 9);
  DWORD value = 0, size = sizeof value;
  // Read directly because ReadDetectionMode would hide the number stored: it returns 0 for a 9.
  EXPECT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, linkpicker::kDetectionKey, "Other#Port8",
                         RRF_RT_REG_DWORD, nullptr, &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 2u);
}

}  // namespace
