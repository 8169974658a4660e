// The configuration sheet on the simulated Camera Link board: a scripted
// edit and "Apply" reach the board through the ordered writes; the pages'
// rules, refusals and list contents.
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GrabcoreParams.h"
#include "configuration_files.h"
#include "page_rules.h"
#include "sheet_fixture.h"

namespace grabstudio {
namespace {

using namespace test;

class ConfigurationSheet : public SheetFixture {
 protected:
  int Info(unsigned id) {
    int v = -12345;
    EXPECT_TRUE(VornGetInfo(doc->board, id, &v)) << std::hex << id;
    return v;
  }
};

TEST_F(ConfigurationSheet, ScriptedEditAndApplyReachTheBoard) {
  ASSERT_NE(doc->board, VORN_INVALID_HANDLE);
  CSheetConfigurationContainer sheet(env);
  QTimer::singleShot(0, [&] {
    CWnd* g = &sheet.general;
    Choose(g, 1005, 0);  // "Monochrome"
    Click(g, 1228);      // "Linear": the working mode can be chosen
    Type(g, 1049, "512");
    Choose(g, 1055, 1);  // "Hardware Trigger"
    Choose(g, 1054, 1);  // "General Input 2"
    ASSERT_TRUE(sheet.SetActivePage(1));
    CWnd* t = &sheet.tapPattern;
    auto* taps = static_cast<CComboBox*>(t->GetDlgItem(1005));
    taps->SetCurSel(taps->FindStringExact(-1, "2"));
    Command(t, 1005, CBN_SELCHANGE);
    EXPECT_EQ(sheet.tapPattern.ButtonCount(), 8);
    Click(t, 1225);  // arrangement 2
    sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
  });
  EXPECT_EQ(sheet.DoModal(), 1);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(sheet.model.imageWidth, 512);
  EXPECT_EQ(doc->Format().width, 512);
  EXPECT_EQ(doc->settings->general.tapGeometryCode, 2);
  EXPECT_EQ(doc->settings->general.clConfiguration, 0);
  EXPECT_EQ(doc->settings->taps[1], (TapRegion{4, 0, 1}));
  // The frame's acquisition preparation sends the settings in their order.
  doc->PrepareAcquisition();
  EXPECT_EQ(Info(VRN_IMAGE_WIDTH), 512);
  EXPECT_EQ(Info(VRN_TAP_NUMBER), 2);
  EXPECT_EQ(Info(VRN_TAP_ARRANGEMENT), 2);
  EXPECT_EQ(Info(VRN_SCAN_TYPE), 0);
  EXPECT_EQ(Info(VRN_BOARD_TRIGGER_MODE), 1);
  EXPECT_EQ(Info(VRN_BOARD_TRIGGER_SOURCE), 1);
}

TEST_F(ConfigurationSheet, CancelAndTheTitle) {
  const int widthBefore = doc->Format().width;
  CSheetConfigurationContainer sheet(env);
  std::string title;
  QTimer::singleShot(0, [&] {
    mfc::PumpMessages();  // the posted board version
    title = std::string(sheet.m_strTitle);
    Type(&sheet.general, 1049, "640");
    sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  });
  EXPECT_EQ(sheet.DoModal(), 2);
  EXPECT_EQ(doc->Format().width, widthBefore);
  int version = 0;
  ASSERT_TRUE(VornGetInfo(doc->board, VRN_FPGA_VERSION, &version));
  char expected[96];
  std::snprintf(expected, sizeof expected, "Board Configuration--CL FrameGrabber %u.%u.%u",
                (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);
  EXPECT_EQ(title, expected);
  // The board list names both ports; the open one is selected.
  ASSERT_EQ(sheet.model.boards.size(), 2u);
  EXPECT_TRUE(sheet.model.boards[0].selected);
  EXPECT_FALSE(sheet.model.boards[1].inUse);
}

TEST_F(ConfigurationSheet, ReturnActsAsApplyAndTheSheetIsSkinned) {
  CSheetConfigurationContainer sheet(env);
  bool caption = true, closeOnly = false;
  QTimer::singleShot(0, [&] {
    caption = sheet.GetStyle() & WS_CAPTION;
    closeOnly = sheet.m_bCloseBox && !sheet.m_bMaxBox && !sheet.m_bMinBox;
    CRect rc;
    sheet.GetWindowRect(&rc);
    // No resize border: the left edge is client or caption, never HTLEFT.
    EXPECT_NE(sheet.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left, rc.top + 100)),
              static_cast<LRESULT>(HTLEFT));
    MSG key{sheet.general.GetDlgItem(1049)->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    sheet.PreTranslateMessage(&key);
  });
  EXPECT_EQ(sheet.DoModal(), 1);
  EXPECT_FALSE(caption);
  EXPECT_TRUE(closeOnly);
  EXPECT_EQ(sheet.GetPageCount(), 7);
}

TEST_F(ConfigurationSheet, GeneralPageRefusesWhatDoesNotFit) {
  auto sheet = Open();
  ConfigurationModel& m = sheet->model;
  CWnd* g = &sheet->general;
  m.tapNumber = 2, m.tapArrangement = 3, m.imageTypeIndex = 0, m.dataFormatBits = 8;
  app.fpgaFirmwareType = 0;
  const int width = m.imageWidth;
  Type(g, 1049, "1026");
  EXPECT_EQ(m.imageWidth, width);
  EXPECT_EQ(Text(g, 1049), std::to_string(width));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.back(), "Image width must be divided by 8 !");
  Type(g, 1049, "1024");
  EXPECT_EQ(m.imageWidth, 1024);
  // Firmware type 3 with two taps in arrangement 2: multiples of 128.
  app.fpgaFirmwareType = 3;
  m.tapArrangement = 2;
  Type(g, 1049, "1000");
  EXPECT_EQ(m.imageWidth, 1024);
  EXPECT_EQ(messages.back(), "Image width must be divided by 128 !");
  app.fpgaFirmwareType = 0;
  // The buffer limit applies to area scan.
  Click(g, 1044);
  EXPECT_EQ(m.scanType, 1);
  m.internalBufferSize = 16u << 20;
  m.imageHeight = 100;
  Type(g, 1049, "4096");
  Type(g, 1050, "4096");
  EXPECT_EQ(m.imageHeight, 4096);
  Type(g, 1050, "4097");
  EXPECT_EQ(m.imageHeight, 4096);
  EXPECT_EQ(messages.back(), "Image size must not exceed internal buffer maximum size: 16 MB.\n");
  // Area scan on a Camera Link board: free run and frame valid.
  EXPECT_FALSE(Enabled(g, 1055));
  EXPECT_EQ(m.triggerMode, 0);
  EXPECT_TRUE(m.frameValid);
  // Offsets, time-outs and the other limits.
  messages.clear();
  m.imageOffsetX = 0;
  Type(g, 1051, "100");
  EXPECT_EQ(m.imageOffsetX, 96);
  EXPECT_EQ(messages.back(), "Image offset X must be divided by 16 !");
  Type(g, 1051, "-5");
  EXPECT_EQ(m.imageOffsetX, 96);
  EXPECT_EQ(messages.size(), 1u);
  Type(g, 1145, "-7");
  EXPECT_EQ(m.timeOutMs, 0);
  Click(g, 1401);
  EXPECT_EQ(m.timeOutMs, -1);
  EXPECT_FALSE(Enabled(g, 1145));
  Type(g, 1147, "3");
  EXPECT_EQ(m.lineTimeoutFactor, 8);
  Type(g, 1148, "40");
  EXPECT_EQ(m.pcieKernelBlockSize, 32);
  // Monochrome <-> Bayer keeps the taps; RGB resets them. Bayer starts at BGGR.
  m.tapNumber = 2, m.tapArrangement = 2, m.imageHeight = 1000;
  Choose(g, 1005, 1);
  EXPECT_EQ(m.tapNumber, 2);
  EXPECT_EQ(m.bayerPatternIndex, 0);
  EXPECT_TRUE(Enabled(g, 1236));
  Choose(g, 1005, 2);
  EXPECT_EQ(m.tapNumber, 1);
  EXPECT_EQ(m.tapArrangement, 1);
  EXPECT_EQ(m.bayerPatternIndex, -1);
  // JPEG stays off on a board whose firmware type is not 10.
  EXPECT_FALSE(Enabled(g, 1403));
  // Leaving with Cancel: the kill-focus handlers do nothing.
  sheet->general.OnCancel();
  Type(g, 1049, "2048");
  EXPECT_NE(m.imageWidth, 2048);
}

TEST_F(ConfigurationSheet, GeneralPageTriggerAndBoardChoice) {
  auto sheet = Open();
  ConfigurationModel& m = sheet->model;
  CWnd* g = &sheet->general;
  Click(g, 1228);
  EXPECT_TRUE(Enabled(g, 1055));
  EXPECT_FALSE(m.frameValid);
  Choose(g, 1055, 1);
  EXPECT_EQ(Count(g, 1054), 5);  // two general inputs, the encoder, two board syncs
  Choose(g, 1054, 0);
  Choose(g, 1056, 0);  // "In Lines"
  EXPECT_TRUE(Enabled(g, 1149));
  EXPECT_FALSE(Enabled(g, 1146));
  Type(g, 1149, "70000");
  EXPECT_EQ(m.input1DelayLines, 65535);
  Choose(g, 1054, 2);  // the shaft encoder has no delay
  EXPECT_FALSE(Enabled(g, 1056));
  EXPECT_EQ(m.triggerDelayMode, 1);
  Choose(g, 1055, 0);
  EXPECT_FALSE(Enabled(g, 1054));
  EXPECT_EQ(m.triggerSource, 0);
  // The second port of the board is free: choosing it selects it and asks
  // for the title.
  Choose(g, 1042, 1);
  EXPECT_TRUE(m.boards[1].selected);
  EXPECT_FALSE(m.boards[0].selected);
  EXPECT_EQ(m.boardFamily, 1);
  EXPECT_EQ(sheet->general.RangeTip(1147), "8~4294967295");
  EXPECT_EQ(sheet->general.tips.GetToolText(g->GetDlgItem(1150)), "1~4");
  // A sheet taller than the screen less 60 pixels sits at y = 30 with that
  // height, and the General page scrolls over the tab area.
  CRect rc;
  sheet->GetWindowRect(&rc);
  if (const int usable = GetSystemMetrics(SM_CYSCREEN) - 60; sheet->model.pageContentHeight > 0) {
    EXPECT_EQ(rc.top, 30);
    EXPECT_EQ(rc.Height(), usable);
    EXPECT_GT(sheet->general.scrollMax, 0);
    sheet->general.SendMessage(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(sheet->general.scrollPos, sheet->general.scrollMax);
  }
  EXPECT_EQ(sheet->general.RangeTip(1058), "1~100");
  EXPECT_EQ(sheet->general.RangeTip(1042), "");
}

TEST_F(ConfigurationSheet, TapPatternPageButtonsAndRefusal) {
  auto sheet = Open();
  ConfigurationModel& m = sheet->model;
  m.imageTypeIndex = 0;  // the simulated camera's frames are RGB
  ASSERT_TRUE(sheet->SetActivePage(1));
  CWnd* t = &sheet->tapPattern;
  EXPECT_EQ(Count(t, 1005), 6);  // 1, 2, 3, 4, 8, 10 for monochrome on Camera Link
  auto* taps = static_cast<CComboBox*>(t->GetDlgItem(1005));
  taps->SetCurSel(taps->FindStringExact(-1, "8"));
  Command(t, 1005, CBN_SELCHANGE);
  EXPECT_EQ(m.tapNumber, 8);
  EXPECT_EQ(sheet->tapPattern.ButtonCount(), 7);
  m.imageWidth = 1000, m.dataFormatBits = 8;
  Click(t, 1226);  // arrangement 3 needs multiples of 32
  EXPECT_EQ(m.tapArrangement, 1);
  EXPECT_EQ(messages.back(), "Image width must be divided by 32 !");
  EXPECT_EQ(t->IsDlgButtonChecked(1224), 1u);
  Click(t, 1225);  // the click after a refusal is ignored
  EXPECT_EQ(m.tapArrangement, 1);
  Click(t, 1225);
  EXPECT_EQ(m.tapArrangement, 2);
  taps->SetCurSel(taps->FindStringExact(-1, "3"));
  Command(t, 1005, CBN_SELCHANGE);
  EXPECT_EQ(sheet->tapPattern.ButtonCount(), 1);
  // A CoaXPress board with a four-channel image is reset to one tap.
  m.boardFamily = 2, m.imageTypeIndex = 3, m.tapNumber = 2, m.tapArrangement = 2;
  ASSERT_TRUE(sheet->SetActivePage(0));
  ASSERT_TRUE(sheet->SetActivePage(1));
  EXPECT_EQ(m.tapNumber, 1);
  EXPECT_EQ(m.tapArrangement, 1);
  EXPECT_EQ(Count(t, 1005), 2);
}

TEST_F(ConfigurationSheet, IoControlAndAdvancedControlPages) {
  auto sheet = Open();
  ConfigurationModel& m = sheet->model;
  ASSERT_TRUE(sheet->SetActivePage(2));
  CWnd* io = &sheet->ioControl;
  Choose(io, 1023, 1);  // "Falling"
  Choose(io, 1020, 1);  // "Level Sensitive"
  EXPECT_EQ(Current(io, 1023), 1);
  CString text;
  static_cast<CComboBox*>(io->GetDlgItem(1023))->GetLBText(1, text);
  EXPECT_EQ(text, "Low");
  Type(io, 1246, "20");
  EXPECT_EQ(m.inputs[0].minWidthNs, 50);
  EXPECT_EQ(Text(io, 1246), "50");
  Type(io, 1241, "300");
  EXPECT_EQ(m.shaftEncoderDivision, 255);
  Type(io, 1244, "1234.9");
  EXPECT_DOUBLE_EQ(m.integrationFrequencyHz, 1234);
  Choose(io, 1027, 0);  // "Double Channel"
  Choose(io, 1022, 3);  // "8"
  EXPECT_EQ(Count(io, 1021), 1);
  EXPECT_EQ(Count(io, 1016), 6);  // CC1 without extended firmware
  EXPECT_EQ(sheet->ioControl.RangeTip(1242), "1.00~40000000.00");
  // "Board Sync 1" as the trigger source makes both lines inputs.
  m.extendedFirmware = false;
  m.triggerSource = 3;
  m.boardSync1Source = 2, m.boardSync2Source = 3;
  ASSERT_TRUE(sheet->SetActivePage(6));
  CWnd* adv = &sheet->advancedControl;
  EXPECT_FALSE(Enabled(adv, 1011));
  EXPECT_FALSE(Enabled(adv, 1012));
  EXPECT_TRUE(Enabled(adv, 1025));
  EXPECT_EQ(m.boardSync1Source, 0);
  EXPECT_EQ(m.boardSync2Source, 0);
}

// On a CoaXPress board the "CC Output" frame becomes the trigger selector's,
// as high as the "Internal Trigger" frame; the hidden "Signal" list shows the
// fields of the encoder it names.
TEST_F(ConfigurationSheet, IoControlPageOfACoaXPressBoard) {
  auto sheet = Open();
  ConfigurationModel& m = sheet->model;
  m.boardFamily = 2;
  sheet->ioControl.DestroyWindow();  // made again, for the CoaXPress board
  ASSERT_TRUE(sheet->SetActivePage(2));
  CWnd* io = &sheet->ioControl;
  EXPECT_EQ(Text(io, 1253), "Cxp Trigger Selector");
  EXPECT_EQ(Text(io, 1254), "Cxp Trigger");
  CRect trigger, cc;
  io->GetDlgItem(1252)->GetWindowRect(&trigger);
  io->GetDlgItem(1253)->GetWindowRect(&cc);
  EXPECT_GT(cc.Width(), 0);
  EXPECT_GT(trigger.Height(), 0);
  EXPECT_EQ(cc.Height(), trigger.Height());
  EXPECT_EQ(Count(io, 1016), 3);
  EXPECT_EQ(Count(io, 1022), 3);  // multiply factor up to "4"
  EXPECT_FALSE(Visible(io, 1017));

  m.shaftEncoderDivision = 7, m.shaftEncoderProtectMode = 1;
  Choose(io, 1008, 0);  // "Shaft Encoder 1"
  EXPECT_EQ(Text(io, 1241), "7");
  EXPECT_EQ(Current(io, 1009), 1);
  EXPECT_TRUE(Enabled(io, 1242));
}

TEST_F(ConfigurationSheet, PulsePages) {
  auto sheet = Open();
  ConfigurationModel& m = sheet->model;
  ASSERT_TRUE(sheet->SetActivePage(3));
  CWnd* in = &sheet->integration;
  EXPECT_EQ(Count(in, 1246), 4);
  Choose(in, 1246, 3);  // "Method 4"
  EXPECT_TRUE(Visible(in, 1255));
  EXPECT_FALSE(Visible(in, 1256));
  CString text;
  static_cast<CComboBox*>(in->GetDlgItem(1255))->GetLBText(0, text);
  EXPECT_EQ(text, "Same to Source");
  for (unsigned id : {1251u, 1252u, 1253u, 1254u}) EXPECT_FALSE(Visible(in, id)) << id;
  Choose(in, 1246, 2);  // "Method 3"
  EXPECT_TRUE(Visible(in, 1256));
  EXPECT_EQ(Text(in, 1249), "Delay 2(us)");
  EXPECT_EQ(sheet->integration.PictureShown(), 447u);

  ASSERT_TRUE(sheet->SetActivePage(5));
  CWnd* sw = &sheet->softwareTrigger;
  PulseMethod& t = m.pulseMethods[4];
  t.params[1].value = 10, t.params[2].value = 10;
  Choose(sw, 1438, 1);  // "Disable": width not below period
  EXPECT_EQ(t.polarity2, 0);
  EXPECT_EQ(messages.back(),
            "The pulse width must be greater than 1 and less than the pulse period !");
  t.polarity2 = 1;
  Type(sw, 1441, "10");
  EXPECT_EQ(t.params[2].value, 10);
  EXPECT_EQ(messages.back(), "The pulse period must be greater than the pulse width !");
  Type(sw, 1441, "11");
  EXPECT_EQ(t.params[2].value, 11);
  Type(sw, 1245, "0");
  EXPECT_EQ(t.params[1].value, 10);
  Choose(sw, 1437, 1);  // "Low"
  Type(sw, 1440, "3");
  EXPECT_EQ(sheet->softwareTrigger.PictureShown(), 489u);
  Type(sw, 1440, "0");
  EXPECT_EQ(t.params[3].value, 1);
  EXPECT_EQ(sheet->softwareTrigger.PictureShown(), 488u);

  ASSERT_TRUE(sheet->SetActivePage(4));
  CWnd* st = &sheet->strobe;
  Type(st, 1265, "99999999");
  EXPECT_DOUBLE_EQ(m.strobeMethods[0].params[1].value, 42949672.95);
  EXPECT_EQ(Text(st, 1265), "42949672.95");
  Type(st, 1264, "1.234");
  EXPECT_DOUBLE_EQ(m.strobeMethods[0].params[0].value, 1.23);
  EXPECT_EQ(Count(st, 1014), 9);
}

// A saved configuration, line by line: "NAME   =value" lines split after
// their "=", with what follows the number kept.
struct ConfigurationText {
  struct Line {
    std::string head, value, tail;  // a line without a number is all head
  };
  std::vector<Line> lines;

  static ConfigurationText Read(const std::string& path) {
    ConfigurationText c;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      const size_t eq = line.find('=');
      const size_t end = eq == std::string::npos ? eq : line.find_first_not_of("0123456789", eq + 1);
      if (eq == std::string::npos || line[0] == '=' || end == eq + 1) c.lines.push_back({line, "", ""});
      else c.lines.push_back({line.substr(0, eq + 1), line.substr(eq + 1, end - eq - 1),
                              end == std::string::npos ? "" : line.substr(end)});
    }
    return c;
  }
  void Write(const std::string& path) const {
    std::ofstream out(path);
    for (const Line& l : lines) out << l.head << l.value << l.tail << "\n";
  }
};

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every page of the sheet shown; with `typed`, what the number parsers take
// but no field can hold is typed into every edit of the pages with limited
// decimal edits, and each keeps the value it showed.
void VisitEveryPage(CSheetConfigurationContainer& sheet, bool typed) {
  const std::map<int, std::string> limited = {{2, "IO Control"}, {4, "Strobe"}};
  for (int p = 0; p < sheet.GetPageCount(); ++p) {
    ASSERT_TRUE(sheet.SetActivePage(p)) << p;
    CWnd* page = sheet.GetActivePage();
    if (!typed || !limited.count(p)) continue;
    std::vector<unsigned> edits;
    for (CWnd* c = page->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
      if (c->GetClassNameString() == "Edit" && c->IsWindowVisible() && c->IsWindowEnabled())
        edits.push_back(static_cast<unsigned>(c->GetDlgCtrlID()));
    size_t checked = 0;
    for (unsigned id : edits) {
      if (!FindEditLimit(limited.at(p), id)) continue;
      ++checked;
      for (const char* text : {"nan", "inf", "-inf", "1e999"}) {
        const std::string before = Text(page, id);
        Type(page, id, text);
        EXPECT_EQ(Text(page, id), before) << "page " << p << " edit " << id << " typed " << text;
      }
    }
    EXPECT_GE(checked, 2u) << p;
  }
}

class LoadedConfiguration : public ConfigurationSheet {
 protected:
  void SetUp() override {
    ConfigurationSheet::SetUp();
    const char* data = std::getenv("VORN_DATA_DIR");
    dir = data ? data : "/tmp";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(SaveConfigurationFile(*doc, dir + "/saved.trcf"), "Save configuration successful!");
    saved = ConfigurationText::Read(dir + "/saved.trcf");
  }
  bool Loads(const ConfigurationText& c) {
    c.Write(dir + "/probe.trcf");
    return LoadConfigurationFile(*doc, dir + "/probe.trcf") == kConfigurationLoaded;
  }
  // "OK" after the non-numbers typed; "Cancel" after a visit.
  void RunSheet(bool typed) {
    CSheetConfigurationContainer sheet(env);
    QTimer::singleShot(0, [&] {
      VisitEveryPage(sheet, typed);
      sheet.SendMessage(WM_COMMAND, MAKEWPARAM(typed ? IDOK : IDCANCEL, BN_CLICKED));
    });
    sheet.DoModal();
  }
  std::string dir;
  ConfigurationText saved;
};

// The fields that pick a row of a table (methods, sources, modes, formats,
// patterns, taps) of a loaded ".trcf" all at one value, from the lowest a
// file holds to well beyond the longest list: the library loads each, and
// every page of the sheet opens on it.
TEST_F(LoadedConfiguration, ExtremesOfTheChoicesOpenEveryPage) {
  std::vector<size_t> choices;
  for (size_t i = 0; i < saved.lines.size(); ++i) {
    const std::string& head = saved.lines[i].head;
    if (saved.lines[i].value.empty() || std::stoul(saved.lines[i].value) > 16) continue;
    for (const char* word : {"METHOD", "SOURCE", "MODE", "FORMAT", "BAYER", "TAP", "TYPE", "SELECT"})
      if (head.find(word) != std::string::npos) {
        choices.push_back(i);
        break;
      }
  }
  EXPECT_GT(choices.size(), 20u);
  int loaded = 0;
  for (unsigned long long v : {0ull, 1ull, 2ull, 3ull, 4ull, 5ull, 8ull, 9ull, 16ull, 99ull, 4294967295ull}) {
    SCOPED_TRACE(v);
    ConfigurationText c = saved;
    for (size_t i : choices) c.lines[i].value = std::to_string(v);
    if (Loads(c)) RunSheet(false), ++loaded;
  }
  EXPECT_EQ(loaded, 11);
}

// Non-numbers typed into the limited edits keep the values shown, and the
// board gets what the file gave.
TEST_F(LoadedConfiguration, NonNumbersTypedChangeNothing) {
  doc->PrepareAcquisition();
  ASSERT_EQ(SaveConfigurationFile(*doc, dir + "/before.trcf"), "Save configuration successful!");
  RunSheet(true);
  doc->PrepareAcquisition();
  ASSERT_EQ(SaveConfigurationFile(*doc, dir + "/after.trcf"), "Save configuration successful!");
  EXPECT_EQ(FileText(dir + "/after.trcf"), FileText(dir + "/before.trcf"));
}

// A loaded value that a list does not offer shows no entry and stays while
// another list or box of the page changes; choosing an entry stores it.
TEST_F(ConfigurationSheet, AListWithoutItsValueKeepsItWhileOthersChange) {
  doc->Format().validColumn = 99;
  doc->settings->triggerIo.cc3Source = 99;
  auto sheet = Open();
  ConfigurationModel& m = sheet->model;
  CWnd* g = &sheet->general;
  EXPECT_EQ(Current(g, 1240), -1);  // "Valid Column"
  Choose(g, 1060, 1);                // "Signal Enhance Mode"
  Click(g, 1402, g->IsDlgButtonChecked(1402) == 0);  // "Line Valid Filter"
  EXPECT_EQ(m.signalEnhanceMode, 1);
  EXPECT_EQ(m.validColumn, 99);
  Choose(g, 1240, 2);  // "Odd"
  EXPECT_EQ(m.validColumn, 2);

  ASSERT_TRUE(sheet->SetActivePage(2));  // IO Control
  CWnd* io = &sheet->ioControl;
  EXPECT_EQ(Current(io, 1018), -1);  // "CC3"
  Choose(io, 1017, 3);               // "CC2": "All Low"
  EXPECT_EQ(m.cc2Source, 3);
  EXPECT_EQ(m.cc3Source, 99);
  Choose(io, 1018, 4);
  EXPECT_EQ(m.cc3Source, 4);
}

// A strobe method the list does not offer shows no polarity, no parameters
// and the picture of the unknown methods.
TEST_F(ConfigurationSheet, StrobeMethodBeyondTheList) {
  ASSERT_TRUE(VornSetInfo(doc->board, VRN_STROBE_METHOD, 3));
  doc->ReadBoardParameters();
  auto sheet = Open();
  ASSERT_TRUE(sheet->SetActivePage(4));
  CWnd* st = &sheet->strobe;
  EXPECT_EQ(Current(st, 1258), -1);
  EXPECT_FALSE(Visible(st, 1259));
  for (unsigned id : {1264u, 1265u, 1266u, 1267u}) EXPECT_FALSE(Visible(st, id)) << id;
  EXPECT_EQ(sheet->strobe.PictureShown(), 454u);
  Choose(st, 1258, 1);  // "Method 2"
  EXPECT_EQ(sheet->model.strobeMethod, 1);
  EXPECT_TRUE(Visible(st, 1259));
}

}  // namespace
}  // namespace grabstudio
