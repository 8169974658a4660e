// The line-scan pages of families 08, 15, 16, 24 and 25 on simulated cameras
// of their families: per page a table of cases (commands sent, values shown,
// reverts on refusal), then a picture of every page after a listing.
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include "linescan_page.h"
#include "page_fixture.h"
#include "screen_session.h"

namespace sensorpanel::test {
namespace {

// All cases run in an X server of the test's own.
class LineScanPages : public PageTest {
 protected:
  // GoogleTest calls this once before the first test of each suite, and every instantiation of
  // Cases counts as a suite of its own, beside LineScanPages and Pictures. It therefore runs
  // several times in one process, while the X server may be started only in the first of these
  // calls.
  static void SetUpTestSuite() {
    // Static, so that the server object outlives the suite whose set-up started it and serves the
    // later suites too. As a local variable it would be destroyed when this function returns.
    static screen::Child xserver;
    // Shared by all the suites that inherit this set-up, since a function has one copy of its
    // static variables even when derived fixtures call it.
    static bool started = false;
    // The second and later suites skip the start and go on with the server that is already there.
    if (!started) {
      // Comes before the base set-up below, so that whatever the base connects to a display finds
      // the test's own one. The flag is set only after this call has returned.
      screen::UseOwnXServer(xserver);
      started = true;
    }
    // A static function hides the one of the base instead of overriding it, so the base set-up
    // runs only because it is called here. It stands outside the condition: each suite gets its
    // base set-up, the server is started once.
    PageTest::SetUpTestSuite();
  }
};

// The parameter is one PageCases, that is a page class, its type file and its whole table of
// cases. Through LineScanPages the instantiations at the end of the file all run in the same X
// server.
class Cases : public LineScanPages {};
// One test per page, not per case. A row gives in order: name, camera type, a further number,
// steps, expected command log, texts by control id, ids checked, ids unchecked, ids hidden, list
// entries selected, a failure text and a conflict text. Rows that need the later fields name them
// instead. Each expected log begins with "list", the listing read when the page opens; a row
// without steps therefore expects just that one entry, and a refused command is still expected in
// the log.
TEST_P(Cases, OnTheSimulatedCamera) { RunPageCases(GetParam()); }

// Expected when the link check after a rate change fails: entry 6 of list 3903 sends BAUD=115200,
// the listing that follows is refused, and this text appears. Selecting entry 0 sends BAUD=4800
// and expects neither a second listing nor a text. The constant has to stand above kFamily24,
// because objects of one file are initialised in the order of their definition and the table takes
// its value from here.
const std::string kBaudFailure = "Set Baud Rate Failure,Please Reconnect";

// Family 24 (camera type 2): edit rows at n (edit n, spin n + 1, Set n + 2).
const PageCases kFamily24[] = {
    {"CCam24_VGAGainDlg",
     "family24pages",
     {
         {"listing shown", 2, 0, {}, {"list"}, {{3000, "300"}, {3050, "305"}, {3090, "512"}}},
         {"a gain clamped to 900", 2, 0, {Type(3020, "1000"), Leave(3020)}, {"list"}, {{3020, "900"}}},
         {"the parameter clamped to 128", 2, 0, {Type(3090, "50"), Leave(3090)}, {"list"}, {{3090, "128"}}},
         {"a Set changes only its own value", 2, 0, {Type(3060, "450"), Click(3062)}, {"list", "angr=450"},
          {{3060, "450"}, {3000, "300"}, {3010, "301"}}},
         {"an accepted calibration lists once, after the typed value was put back",
          2,
          0,
          {Type(3000, "5"), Click(3101)},
          {"list", "TCCL=1", "list"},
          {{3000, "300"}}},
         {"a refused calibration lists nothing", 2, 0, {Refuse("wccl"), Click(3103)}, {"list", "WCCL=1"}},
     }},
    {"CCam24_TapBalanceDlg",
     "family24pages",
     {
         {"clamped, then set", 2, 0, {Type(3220, "950"), Leave(3220), Click(3222)}, {"list", "agwc=900"},
          {{3220, "900"}, {3200, "310"}}},
         {"parameter has its own lower limit", 2, 0, {Type(3240, "100"), Leave(3240)}, {"list"}, {{3240, "128"}}},
         {"white-balance gain changes no channel gain", 2, 0, {Type(3250, "111"), Click(3252)}, {"list", "angw=111"},
          {{3250, "111"}, {3200, "310"}, {3230, "313"}}},
         {"calibration: listing only when accepted", 2, 0, {Click(3303), Refuse("wwcl"), Click(3303)},
          {"list", "WWCL=1", "list", "WWCL=1"}},
     }},
    {"CCam24_AnalogOffsetDlg",
     "family24pages",
     {
         {"the first tap of a line shows on its line and on All",
          2,
          0,
          {},
          {"list"},
          {{3400, "20"}, {3410, "20"}, {3420, "22"}, {3430, "24"}, {3440, "26"}, {3460, "21"}, {3540, "29"}}},
         {"All goes down to every offset", 2, 0, {Type(3400, "5"), Click(3402)}, {"list", "anos=5"},
          {{3410, "5"}, {3440, "5"}, {3450, "5"}, {3500, "5"}, {3540, "5"}}},
         {"a tap rolls up to its line when its sibling agrees, not to All",
          2,
          0,
          {Type(3460, "7"), Click(3462), Type(3450, "7"), Click(3452)},
          {"list", "aore=7", "aoro=7"},
          {{3410, "7"}, {3400, "20"}}},
         {"a line rolls up to All when the other lines agree",
          2,
          0,
          {Type(3410, "100"), Click(3412), Type(3430, "100"), Click(3432), Type(3440, "100"), Click(3442),
           Type(3420, "100"), Click(3422)},
          {"list", "anor=100", "anob=100", "anow=100", "anog=100"},
          {{3400, "100"}, {3470, "100"}, {3480, "100"}, {3510, "100"}}},
         {"a white-line channel rolls up when the other three agree",
          2,
          0,
          {Type(3510, "9"), Click(3512), Type(3520, "9"), Click(3522), Type(3540, "9"), Click(3542),
           Type(3530, "9"), Click(3532)},
          {"list", "aowa=9", "aowb=9", "aowd=9", "aowc=9"},
          {{3440, "9"}, {3400, "20"}}},
         {"clamped to 1023", 2, 0, {Type(3450, "2000"), Leave(3450)}, {"list"}, {{3450, "1023"}}},
         {"clamped to 0", 2, 0, {Type(3460, "-5"), Leave(3460)}, {"list"}, {{3460, "0"}}},
         {"leaving another edit puts the clamped value back", 2, 0,
          {Type(3450, "2000"), Leave(3450), Type(3460, "-5")}, {"list"}, {{3450, "20"}}},
         {"a refused value spreads nothing", 2, 0, {Refuse("aoro"), Type(3450, "7"), Click(3452)},
          {"list", "aoro=7"}, {{3450, "7"}, {3410, "20"}}},
     }},
    {"CCam24_GammaDlg",
     "family24pages",
     {
         {"All shows the red factor", 2, 0, {}, {"list"},
          {{3600, "1.2"}, {3610, "1.2"}, {3620, "1.3"}, {3630, "1.4"}}},
         {"All goes down to the three colours", 2, 0, {Type(3600, "2.2"), Click(3602)}, {"list", "gama=2.20"},
          {{3610, "2.2"}, {3620, "2.2"}, {3630, "2.2"}}},
         {"colours never roll up to All",
          2,
          0,
          {Type(3610, "1.8"), Click(3612), Type(3630, "1.8"), Click(3632), Type(3620, "1.8"), Click(3622)},
          {"list", "gamr=1.80", "gamb=1.80", "gamg=1.80"},
          {{3600, "1.2"}}},
         {"clamped to 400", 2, 0, {Type(3620, "500"), Leave(3620)}, {"list"}, {{3620, "400"}}},
         {"clamped to 0.01", 2, 0, {Type(3630, "0"), Leave(3630)}, {"list"}, {{3630, "0.01"}}},
         {"spin steps down by 0.01", 2, 0, {Type(3610, "1"), Spin(3611, -1)}, {"list"}, {{3610, "0.99"}}},
         {"spin stops at 400", 2, 0, {Type(3620, "400"), Spin(3621, 1)}, {"list"}, {{3620, "400"}}},
         {"sent with two decimals", 2, 0, {Type(3610, "1.234"), Click(3612)}, {"list", "gamr=1.23"},
          {{3610, "1.23"}}},
     }},
    {"CCam24_GeneralDlg",
     "family24pages",
     {
         {"listing shown", 2, 0, {}, {"list"}, {{3710, "1000"}, {3730, "700"}}, {3722, 3741}, {3740},
          {}, {{3700, 0}, {3750, 0}, {3751, 0}}},
         {"line period clamped up to 117", 2, 0, {Type(3710, "100"), Leave(3710)}, {"list"}, {{3710, "117"}}},
         {"line period clamped down to 50000", 2, 0, {Type(3710, "60000"), Leave(3710)}, {"list"},
          {{3710, "50000"}}},
         {"vertical direction sent with its own key; refused, it snaps back",
          2,
          0,
          {Select(3751, 1), Refuse("vdir"), Select(3751, 0)},
          {"list", "Vdir=1", "Vdir=0"},
          {},
          {},
          {},
          {},
          {{3751, 1}}},
         {"PRNU Exec sends and lists nothing", 2, 0, {Click(3721)}, {"list", "dcal=1"}},
         {.name = "an accepted external sync closes the line period",
          .cameraType = 2,
          .steps = {Select(3700, 1)},
          .log = {"list", "sync=1"},
          .disabled = {3710, 3711, 3712}},
         {.name = "internal sync opens it again",
          .cameraType = 2,
          .steps = {Select(3700, 1), Select(3700, 0)},
          .log = {"list", "sync=1", "sync=0"},
          .enabled = {3710, 3711, 3712}},
         {.name = "a refused sync leaves the line period open",
          .cameraType = 2,
          .steps = {Refuse("sync"), Select(3700, 1)},
          .log = {"list", "sync=1"},
          .selected = {{3700, 0}},
          .enabled = {3710}},
     }},
    {"CCam24_AdvancedDlg",
     "family24pages",
     {
         {"All shows the red line", 2, 0, {}, {"list"},
          {{3800, "1.25"}, {3810, "1.25"}, {3820, "1.5"}, {3850, "-10"}, {3860, "-10"}}, {3900}, {}, {},
          {{3902, 0}, {3903, 1}}},
         {"All goes down to the lines", 2, 0, {Type(3800, "1.5"), Click(3802)}, {"list", "dign=1.500"},
          {{3810, "1.5"}, {3820, "1.5"}, {3840, "1.5"}}},
         {"a line rolls up to All when all four agree",
          2,
          0,
          {Type(3810, "2"), Click(3812), Type(3830, "2"), Click(3832), Type(3840, "2"), Click(3842),
           Type(3820, "2"), Click(3822)},
          {"list", "digr=2.000", "digb=2.000", "digw=2.000", "digg=2.000"},
          {{3800, "2"}}},
         {"an offset line that disagrees keeps All",
          2,
          0,
          {Type(3860, "10"), Click(3862), Type(3880, "10"), Click(3882), Type(3890, "9"), Click(3892),
           Type(3870, "10"), Click(3872)},
          {"list", "dior=10", "diob=10", "diow=9", "diog=10"},
          {{3850, "-10"}}},
         {"gain arrow up at 8 keeps 8", 2, 0, {Type(3810, "8"), Spin(3811, 1)}, {"list"}, {{3810, "8"}}},
         {"gain arrow up from 1", 2, 0, {Type(3820, "1"), Spin(3821, 1)}, {"list"}, {{3820, "1.001"}}},
         {"gain arrow down from 1", 2, 0, {Type(3830, "1"), Spin(3831, -1)}, {"list"}, {{3830, "0.999"}}},
         {"gain arrow down at 0.01 keeps 0.01", 2, 0, {Type(3840, "0.01"), Spin(3841, -1)}, {"list"},
          {{3840, "0.01"}}},
         {"gain clamped to 8", 2, 0, {Type(3810, "9"), Leave(3810)}, {"list"}, {{3810, "8"}}},
         {"offset clamped to -1023", 2, 0, {Type(3860, "-2000"), Leave(3860)}, {"list"}, {{3860, "-1023"}}},
         {"baud rate changed and checked", 2, 0, {Select(3903, 6)}, {"list", "BAUD=115200", "list"}, {}, {}, {}, {},
          {{3903, 6}}},
         {"baud check failing reports the link lost", 2, 0, {Refuse("list"), Select(3903, 6)},
          {"list", "BAUD=115200", "list"}, {}, {}, {}, {}, {}, kBaudFailure},
         {"a refused rate adds no text", 2, 0, {Select(3903, 0)}, {"list", "BAUD=4800"}},
     }},
};

// Expected in English when the camera answers "texp" with a conflict. The edit then keeps the
// typed 3000, as it does after a plain refusal, which reports nothing; the two cases together tell
// the two answers apart. The line break and the tabs belong to the expected text. Like
// kBaudFailure it must be defined before the table that uses it.
const std::string kExposureConflict =
    "PleasePlease check: Line Period settings.\n\t\t\t\t\t\t\t  Note: Exposure Time should be at least 4us Less than "
    "Line Period.";
// Expected when the camera answers "clnk" with a conflict. That command carries two lists in one
// number, twice the entry of 4020 plus the entry of 4021: the listed 3 is entries 1 and 1, 8bit
// gives 2 x 1 + 0 = 2, and the lower tap entry gives 2 x 0 + 1 = 1. Unlike the typed exposure, the
// list goes back to its former entry, 1. The break is followed by one tab more than in
// kExposureConflict.
const std::string kTapConflict =
    "PleasePlease check: Line Period settings.\n\t\t\t\t\t\t\t\t  Note: CamLink Mode Tap Number limits Line Period "
    "value minimum.";

// Family 08 (camera type 25).
const PageCases kFamily08[] = {
    {"CCam08_GeneralDlg",
     "family08",
     {
         {"clnk 3 is 6Tap, 10bit", 25, 0, {}, {"list"}, {{4010, "80"}, {4050, "100"}, {4060, "200"}}, {4030}, {},
          {}, {{4020, 1}, {4021, 1}, {4000, 1}}},
         {"8bit sends the combined value", 25, 0, {Select(4021, 0)}, {"list", "clnk=2"}, {}, {}, {}, {},
          {{4020, 1}, {4021, 0}}},
         {"ADC gain clamped to 160", 25, 0, {Type(4010, "200"), Leave(4010)}, {"list"}, {{4010, "160"}}},
         {"ADC gain clamped to 40", 25, 0, {Type(4010, "10"), Leave(4010)}, {"list"}, {{4010, "40"}}},
         {"line delay clamped to its spin", 25, 0, {Type(4040, "5"), Leave(4040)}, {"list"}, {{4040, "2"}}},
         {"a conflicting exposure is reported and stays typed",
          25,
          0,
          {ConflictOn("texp"), Type(4050, "3000"), Click(4052)},
          {"list", "texp=3000"},
          {{4050, "3000"}},
          {},
          {},
          {},
          {},
          {},
          kExposureConflict},
         {"a refusal without conflict reports nothing", 25, 0, {Refuse("texp"), Type(4050, "3000"), Click(4052)},
          {"list", "texp=3000"}, {{4050, "3000"}}},
         {"a conflicting tap number is reported and snaps back",
          25,
          0,
          {ConflictOn("clnk"), Select(4020, 0)},
          {"list", "clnk=1"},
          {},
          {},
          {},
          {},
          {{4020, 1}},
          {},
          kTapConflict},
         {.name = "in Chinese the period conflict is reported in Chinese",
          .cameraType = 25,
          .steps = {ConflictOn("tprd"), Type(4060, "150"), Click(4062)},
          .log = {"list", "tprd=150"},
          .conflict = "请检查: \n\t\t\t\t\t\t\t 1. 曝光时间设置。\n\t\t\t\t\t\t\t 2. 相机连接模式Tap数设置。\n\t\t\t\t\t\t\t 注意: "
                      "\n\t\t\t\t\t\t\t 1.线周期应至少比曝光时间大4us。\n\t\t\t\t\t\t\t 2.最小线周期值受相机连接模式Tap数设置的限制。",
          .language = 0},
     }},
    {"CCam08_AdvancedDlg",
     "family08",
     {
         {"Default gives 1024, which a put-back restores",
          25,
          0,
          {Click(4130), Type(4100, "999"), Click(4140)},
          {"list", "wcal=0", "dmod=0"},
          {{4100, "1024"}, {4110, "1024"}, {4120, "1024"}}},
         {"a refused Default keeps the gains", 25, 0, {Refuse("wcal"), Click(4130)}, {"list", "wcal=0"},
          {{4100, "600"}, {4110, "700"}}},
         {"gain arrow at 8 keeps 8; the gain is sent as a decimal",
          25,
          0,
          {Type(4150, "8"), Spin(4151, 1), Type(4150, "2.5"), Click(4152)},
          {"list", "DIGN=2.500"},
          {{4150, "2.5"}}},
         {"a refused PRNU box is put back", 25, 0, {Refuse("prnu"), Check(4135, false)}, {"list", "prnu=0"}, {},
          {4135}},
         {"listing shown", 25, 0, {}, {"list"}, {{4150, "1.25"}, {4160, "0"}, {4100, "600"}}, {4135}, {4132}, {},
          {{4170, 1}}},
     }},
};


// Family 25 (camera type 15).
const PageCases kFamily25[] = {
    {"CCam25_GeneralDlg",
     "family25",
     {
         {"listing shown", 15, 0, {}, {"list"}, {{5010, "50.5"}, {5020, "20.25"}}, {5000, 5002, 5005}, {5030}, {},
          {{5031, 2}, {5032, 1}}},
         {"line period clamped by Enter and sent with two decimals", 15, 0, {Type(5010, "70000"), Enter(5010)},
          {"list", "TPRD=64000.00"}, {{5010, "64000"}}},
         {"exposure clamped to 1 on leaving", 15, 0, {Type(5020, "0.5"), Leave(5020)}, {"list"}, {{5020, "1"}}},
         {"exposure arrow up at 63997 keeps it", 15, 0, {Type(5020, "63997"), Spin(5021, 1)}, {"list"},
          {{5020, "63997"}}},
         {"line period arrow down at 10 keeps it", 15, 0, {Type(5010, "10"), Spin(5011, -1)}, {"list"},
          {{5010, "10"}}},
         {"line period arrow steps by 0.01", 15, 0, {Type(5010, "20"), Spin(5011, 1)}, {"list"}, {{5010, "20.01"}}},
         {"refused maximum exposure is put back", 15, 0, {Refuse("tmax"), Check(5030, true)}, {"list", "tmax=1"}, {},
          {}, {5030}},
         {"Camera Link mode sent by index", 15, 0, {Select(5031, 8)}, {"list", "clnk=8"}, {}, {}, {}, {}, {{5031, 8}}},
         {"baud rate changed and checked", 15, 0, {Select(5032, 6)}, {"list", "BAUD=115200", "list"}},
     }},
    {"CCam25_AdvancedDlg",
     "family25",
     {
         {"start rounded down to 16 by Set", 15, 0, {Type(5110, "100"), Click(5112)}, {"list", "rics=96"},
          {{5110, "96"}}},
         {"width rounded down to 32 by Set", 15, 0, {Type(5120, "100"), Click(5122)}, {"list", "ricc=96"},
          {{5120, "96"}}},
         {"width clamped to 8320 by Set", 15, 0, {Type(5110, "0"), Click(5112), Type(5120, "8400"), Click(5122)},
          {"list", "rics=0", "ricc=8320"}, {{5120, "8320"}}},
         {"width 8400 is 8320 whatever the start", 15, 0, {Type(5110, "96"), Click(5112), Type(5120, "8400"), Click(5122)},
          {"list", "rics=96", "ricc=8320"}},
         {"leaving the start edit only clamps", 15, 0, {Type(5110, "100"), Leave(5110)}, {"list"}, {{5110, "96"}}},
         {"binning: the new listing sets the radio", 15, 0, {Click(5101)}, {"list", "binn=1", "list"}, {}, {5101},
          {5100}},
         {"a refused binning asks for no listing", 15, 0, {Refuse("binn"), Click(5101)}, {"list", "binn=1"}, {},
          {5100}, {5101}},
         {"directions and control take 5 s commands", 15, 0, {Click(5103), Click(5105), Click(5108)},
          {"list", "hdir=1", "vdir=1", "vext=2"}, {}, {5103, 5105, 5108}},
         {"width arrows step by 32 and send nothing", 15, 0, {Type(5120, "4096"), Spin(5121, -1)}, {"list"},
          {{5120, "4064"}}},
     }},
    {"CCam25_FFCDlg",
     "family25",
     {
         {"listing shown", 15, 0, {}, {"list"},
          {{5210, "3"}, {5220, "512"}, {5280, "1.5"}, {5290, "5"}, {5260, "1"}, {5300, "-1.25"}, {5240, "8320"}},
          {5205, 5201, 5204, 5206, 5270}, {}, {}, {{5208, 1}}},
         {"spatial factor clamped to 2 by Enter", 15, 0, {Type(5260, "3"), Enter(5260)}, {"list", "lscf=2.000"}},
         {"spatial factor clamped to 0.5 by Enter", 15, 0, {Type(5260, "0.1"), Enter(5260)}, {"list", "lscf=0.500"}},
         {"parallax arrow down at -30 keeps it", 15, 0, {Type(5300, "-30"), Spin(5301, -1)}, {"list"},
          {{5300, "-30"}}},
         {"parallax arrow up from 0", 15, 0, {Type(5300, "0"), Spin(5301, 1)}, {"list"}, {{5300, "0.001"}}},
         {"a gain typed below 0.01 and stepped up is clamped to 0.01", 15, 0, {Type(5280, "0.005"), Spin(5281, 1)},
          {"list"}, {{5280, "0.01"}}},
         {"a spatial factor typed above 2 and stepped down is not clamped", 15, 0,
          {Type(5260, "2.5"), Spin(5261, -1)}, {"list"}, {{5260, "2.499"}}},
         {"region offset rounded down to 16", 15, 0, {Type(5230, "8310"), Leave(5230)}, {"list"}, {{5230, "8304"}}},
         {"region width clamped up to 16", 15, 0, {Type(5240, "20"), Leave(5240)}, {"list"}, {{5240, "16"}}},
         {"region width clamped down to 8320", 15, 0, {Type(5240, "9000"), Leave(5240)}, {"list"}, {{5240, "8320"}}},
         {"a width below 16 is sent as 16, never as 0", 15, 0, {Type(5240, "8"), Click(5242)}, {"list", "ffcw=16"},
          {{5240, "16"}}},
         {"clearing the low-pass box sends 0, checking sends the width", 15, 0,
          {Check(5205, false), Check(5205, true)}, {"list", "lpfw=0", "lpfw=3"}, {{5210, "3"}}, {5205}},
         {"a refused low-pass change puts the box back", 15, 0, {Refuse("lpfw"), Check(5205, false)},
          {"list", "lpfw=0"}, {}, {5205}},
         {"data mode by index", 15, 0, {Select(5208, 3)}, {"list", "dmod=3"}, {}, {}, {}, {}, {{5208, 3}}},
         {"calibration buttons", 15, 0, {Click(5250), Click(5251)}, {"list", "FFCL=0", "FFCL=1"}},
         {.name = "DREF closed while the reference mode is off, opened when it is accepted on",
          .cameraType = 15,
          .steps = {Click(5207)},
          .log = {"list", "ffcm=1"},
          .enabled = {5220, 5221, 5222}},
         {.name = "a refused reference mode leaves DREF closed",
          .cameraType = 15,
          .steps = {Refuse("ffcm"), Click(5207)},
          .log = {"list", "ffcm=1"},
          .checked = {5206},
          .disabled = {5220, 5221, 5222}},
         {.name = "a cleared low-pass box closes the width",
          .cameraType = 15,
          .steps = {Check(5205, false)},
          .log = {"list", "lpfw=0"},
          .disabled = {5210, 5211, 5212}},
         {"region arrows step by 16 and stop at the top", 15, 0,
          {Type(5230, "32"), Spin(5231, 1), Type(5240, "8320"), Spin(5241, 1)}, {"list"}, {{5240, "8320"}}},
     }},
};

// Families 15 and 16 (camera types 6 to 9), on one camera with the keys of both.
const PageCases kFamily15And16[] = {
    {"CCam15_GeneralBlackDlg",
     "family15",
     {
         {"mono taps 2, 4, 8, 10; the listing's 2 is the first", 9, 0, {Select(6070, 2)},
          {"list", "clnk=8", "list"}, {{6002, "x5"}, {6003, "x10"}}, {}, {}, {}, {{6070, 2}}},
         {"the third pre-gain radio sends 2", 9, 0, {Click(6002)}, {"list", "pagn=2"}, {}, {6002}, {6001}},
         {"regions at least 96 wide", 9, 0, {Type(6050, "10"), Leave(6050)}, {"list"}, {{6050, "96"}}},
         {"12bit sends 12 and lists", 9, 0, {Select(6071, 2)}, {"list", "bits=12", "list"}, {}, {}, {}, {},
          {{6071, 2}}},
     }},
    {"CCam15_GeneralDlg",
     "family15",
     {
         {"colour taps 1, 2, 3, 8, 10", 8, 0, {Select(6070, 3), Select(6070, 4)},
          {"list", "clnk=8", "list", "clnk=10", "list"}, {{6002, "x3"}, {6003, "x4"}}, {}, {}, {}, {{6070, 4}}},
         {"start sent by Enter on the 16-pixel grid", 8, 0,
          {Type(6050, "2048"), Click(6052), Type(6040, "1000"), Enter(6040)}, {"list", "ricc=2048", "rics=992"},
          {{6040, "992"}}},
         {"start clamped to 4096 - 32 by Enter", 8, 0, {Type(6050, "32"), Click(6052), Type(6040, "4090"), Enter(6040)},
          {"list", "ricc=32", "rics=4064"}},
         {"the start keeps to its own range only", 8, 0, {Type(6040, "1000"), Enter(6040)}, {"list", "rics=992"},
          {{6040, "992"}}},
         {"leaving a region edit sends nothing", 8, 0, {Type(6050, "2048"), Click(6052), Type(6040, "1000"), Leave(6040)},
          {"list", "ricc=2048"}, {{6040, "992"}}},
         {"regions at least 32 wide", 8, 0, {Type(6050, "10"), Leave(6050)}, {"list"}, {{6050, "32"}}},
         // An arrow steps by 16 from the value shown; the clamp comes when the edit is left.
         {"an arrow keeps a start off the grid", 8, 0, {Type(6040, "1000"), Spin(6041, -1)}, {"list"},
          {{6040, "984"}}},
         {"an arrow may pass the limit until the edit is left", 8, 0,
          {Type(6040, "4060"), Spin(6041, 1), Leave(6040)}, {"list"}, {{6040, "4064"}}},
         {"an arrow past the limit shows the stepped value", 8, 0, {Type(6040, "4060"), Spin(6041, 1)}, {"list"},
          {{6040, "4076"}}},
         {"a smaller count refills the index list and resets a lost index",
          8,
          0,
          {Select(6030, 3), Select(6031, 3), Select(6030, 2)},
          {"list", "roic=4", "list", "roin=3", "list", "roic=3", "list"},
          {},
          {},
          {},
          {},
          {{6030, 2}, {6031, 0}}},
         {"the ROI box lists after it was accepted", 8, 0, {Check(6060, true)}, {"list", "sroi=1", "list"}, {},
          {6060}},
         {"a refused ROI box keeps the click", 8, 0, {Refuse("sroi"), Check(6060, true)}, {"list", "sroi=1"}, {},
          {6060}},
     }},
    {"CCam16_GeneralDlg",
     "family15",
     {
         {"analog offset set", 6, 0, {Type(6010, "-5000"), Leave(6010), Click(6012)}, {"list", "anos=-4095"},
          {{6010, "-4095"}}},
         {"a refused pre-gain shows the previous radio", 6, 0, {Refuse("pagn"), Click(6003)}, {"list", "pagn=3"},
          {}, {6001}, {6003}},
         {.name = "the protocol list is hidden for the mono type", .cameraType = 7, .log = {"list"}, .hidden = {6073}},
     }},
    {"CCam16_AdvancedDlg",
     "family15",
     {
         {"mono line rates", 7, 0, {Select(6101, 1)}, {"list", "lrcl=1"}, {{6101, "100K"}}, {}, {}, {}, {{6101, 1}}},
         {"colour line rates", 6, 0, {}, {"list"}, {{6101, "68K"}, {6110, "20"}, {6120, "10.5"}}},
         {"line-period arrow steps by 0.1", 6, 0, {Type(6110, "20"), Spin(6111, 1)}, {"list"}, {{6110, "20.1"}}},
         {"line-period arrow stops at the top", 6, 0, {Type(6110, "10000000"), Spin(6111, 1)}, {"list"},
          {{6110, "10000000"}}},
         {"an exposure typed below 2 and stepped up lands on 2", 6, 0, {Type(6120, "1"), Spin(6121, 1)}, {"list"},
          {{6120, "2"}}},
         {"line period clamped by Enter, sent with one decimal", 6, 0, {Type(6110, "1"), Enter(6110)},
          {"list", "tprd=5.0"}, {{6110, "5"}}},
         {"debounce clamped on leaving", 6, 0, {Type(6140, "20000"), Leave(6140)}, {"list"}, {{6140, "10000"}}},
         {"a refused maximum exposure is put back", 6, 0, {Refuse("tmax"), Check(6130, true)}, {"list", "tmax=1"}, {},
          {}, {6130}},
     }},
    {"CCam15_AdvancedDlg",
     "family15",
     {
         {"strobe polarity sent with 5 s", 9, 0, {Select(6150, 1), Select(6132, 1)}, {"list", "sopr=1", "ftpr=1"}},
     }},
    {"CCam16_ColorClbDlg",
     "family15",
     {
         {"listing shown", 6, 0, {}, {"list"}, {{2487, "1024"}, {2489, "0"}, {2505, "1.5"}, {2448, "8"}}, {1231}, {},
          {}, {{1984, 1}}},
         {"an element left changed is clamped and sent", 6, 0, {Type(2491, "5000"), Leave(2491)},
          {"list", "clrb=4095"}, {{2491, "4095"}}},
         {"an element left unchanged sends nothing", 6, 0, {Type(2489, "0"), Leave(2489)}, {"list"}},
         {"Enter sends an unchanged element again", 6, 0, {Type(2489, "0"), Enter(2489)}, {"list", "clrg=0"}},
         {"a refused element stays typed until another edit is entered", 6, 0,
          {Refuse("clrr"), Type(2487, "5"), Leave(2487), Type(2489, "1")}, {"list", "clrr=5"}, {{2487, "1024"}}},
         {"saturation sent in 1/128 steps", 6, 0, {Type(2505, "1.1"), Click(2508)}, {"list", "satt=140"}},
         {"saturation clamped to 2, then set", 6, 0, {Type(2505, "2.5"), Leave(2505), Click(2508)},
          {"list", "satt=256"}, {{2505, "2"}}},
         {"the saturation arrow steps the page's value, not the typed one", 6, 0, {Type(2505, "0.5"), Spin(2506, 1)},
          {"list"}, {{2505, "1.501"}}},
         {"a saturation stepped past 2 is held to it", 6, 0,
          {Type(2505, "1.9999"), Leave(2505), Spin(2506, 1), Click(2508)}, {"list", "satt=256"}, {{2505, "2"}}},
         {"Disable sends 2", 6, 0, {Select(1984, 2)}, {"list", "sclr=2"}},
         {"Red, red left before any other edit took the focus is sent unchanged", 6, 0, {Focus(2487), Leave(2487)},
          {"list", "clrr=1024"}},
     }},
    {"CCam15_ColorClbDlg",
     "family15",
     {
         {"hidden saturation and denoise are filled all the same", 8, 0, {}, {"list"},
          {{2505, "1.5"}, {2448, "8"}, {2503, "1024"}}},
     }},
    {"CCam15_FfcBlackDlg",
     "family15",
     {
         {"listing: gain 255 is 1, low-pass 0 clears the box and shows width 1", 9, 0, {}, {"list"},
          {{6270, "1"}, {6210, "1"}, {6220, "2000"}}, {6290, 6201, 6204}, {6202}, {}, {{6261, 0}, {6260, 1}}},
         {"gain sent as gain x 256 - 1", 9, 0, {Type(6270, "2.5"), Click(6272)}, {"list", "dign=639"}},
         {"gain clamped to 8", 9, 0, {Type(6270, "9"), Leave(6270)}, {"list"}, {{6270, "8"}}},
         {"the low-pass box follows the listing", 9, 0,
          {Check(6202, true), Select(6262, 1), Check(6202, false), Select(6263, 1)},
          {"list", "lpfw=1", "binn=1", "list", "lpfw=0", "biny=1", "list"}, {{6210, "1"}}, {}, {6202}},
         {"baud rate set and checked", 9, 0, {Select(6261, 4)}, {"list", "BAUD=115200", "list"}},
         {"multi-line mode lists only when accepted", 9, 0, {Click(6293), Refuse("mlen"), Click(6292)},
          {"list", "mlen=1", "list", "mlen=0"}, {}, {6293}},
         {"calibration step by step", 9, 0, {Click(6251)}, {"list", "FFCL=1"}},
         {"the region width's arrow steps by 1", 9, 0, {Type(6240, "100"), Spin(6241, -1)}, {"list"},
          {{6240, "99"}}},
         {"the region offset's arrow steps by 1", 9, 0, {Type(6230, "7"), Spin(6231, 1)}, {"list"}, {{6230, "8"}}},
         {.name = "low-pass 0 closes the width; DREF open with the reference mode on",
          .cameraType = 9,
          .log = {"list"},
          .enabled = {6220},
          .disabled = {6210, 6211, 6212}},
     }},
    {"CCam16_FfcDlg",
     "family15",
     {
         {"factor 64 is 0.5 and is sent back as 64", 6, 0, {Click(6362)}, {"list", "rift=64"}, {{6360, "0.5"}}},
         {"factor arrows stay within 0..1", 6, 0, {Type(6360, "2.5"), Spin(6361, 1)}, {"list"}, {{6360, "1"}}},
         {"a typed factor up to 3 is kept", 6, 0, {Type(6360, "2.5"), Leave(6360)}, {"list"}, {{6360, "2.5"}}},
         {"gain 0.01 is 1, and a listing of 1 shows 0.008", 6, 0, {Type(6410, "0.01"), Click(6412), Select(6402, 1)},
          {"list", "dign=1", "binn=1", "list"}, {{6410, "0.008"}}},
         {"gain 8 is 2047", 6, 0, {Type(6410, "8"), Click(6412)}, {"list", "dign=2047"}},
         {"parallax clamped to 32", 6, 0, {Type(6370, "40"), Leave(6370)}, {"list"}, {{6370, "32"}}},
         {"correction channel", 6, 0, {Select(6304, 3)}, {"list", "ffch=3"}},
         {"baud stored before it is sent", 6, 0, {Select(6401, 6)}, {"list", "BAUD=460800", "list"}},
     }},
    {"CCam16_FfcBlackDlg",
     "family15",
     {
         {"strobe count 3 is the item 3; the item 4 sends 4", 7, 0, {Select(6552, 3)}, {"list", "tdsn=4"}, {},
          {}, {}, {}, {{6552, 3}, {6553, 0}}},
         {"sequence sent with its own key", 7, 0, {Type(6560, "5000"), Leave(6560), Click(6562)},
          {"list", "Tdso=4444"}, {{6560, "4444"}}},
         {"reset", 7, 0, {Click(6570)}, {"list", "tdsr"}},
         {"a typed region width of 5000, then the down arrow, shows 4096", 7, 0,
          {Type(6540, "5000"), Spin(6541, -1)}, {"list"}, {{6540, "4096"}}},
         {"the up arrow at the region offset 4095 keeps 4095", 7, 0, {Type(6530, "4095"), Spin(6531, 1)},
          {"list"}, {{6530, "4095"}}},
     }},
    {"CCam16_DipBlackDlg",
     "family15",
     {
         {"a refused multi-line gain shows x1 again", 7, 0, {Refuse("mlgn"), Click(6601)}, {"list", "mlgn=1"}, {},
          {6600}, {6601}},
         {"multi-line mode lists after acceptance", 7, 0, {Click(6603)}, {"list", "mlen=1", "list"}},
         {"gain shown from the listing", 7, 0, {}, {"list"}, {{6650, "1"}, {6660, "0"}}},
     }},
    {"CCam16_WhiteBalanceDlg",
     "family15",
     {
         {"gain clamped to 28672", 6, 0, {Type(6710, "30000"), Leave(6710)}, {"list"}, {{6710, "28672"}}},
         {"width clamped to 16", 6, 0, {Type(6770, "8"), Leave(6770)}, {"list"}, {{6770, "16"}}},
         {"a refused correction box stays as it was", 6, 0, {Refuse("wbcr"), Check(6700, false)},
          {"list", "wbcr=0"}, {}, {6700}},
         {"calibration lists only when accepted", 6, 0, {Click(6781), Refuse("wbcl"), Click(6780)},
          {"list", "wbcl=1", "list", "wbcl=0"}},
     }},
};

// A listing read while "Start:" of the white balance holds typed, unapplied
// text: the page takes its controls first, so a listing without "wbcs"
// leaves the text, and one with it shows the camera's value.
TEST_F(LineScanPages, AWhiteBalanceListingKeepsWhatItLacks) {
  // The same page and camera type on two type files. After the same typing the family16 listing,
  // which has no "wbcs", must leave 2000, and the family15 listing must replace it by 0.
  const struct {
    // Decides which keys the simulated camera lists, and so whether the edit is refilled.
    const char* typeFile;
    // Text expected in edit 6760 after the second listing, the first being the one read on
    // opening.
    const char* shown;
  } cases[] = {{"family16", "2000"}, {"family15", "0"}};
  // Each round opens a page of its own, so the text typed in the first round can't reach the
  // second.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typeFile);
    // Camera type 6 in both rounds; only the type file differs, so a different result can come
    // only from the listing.
    OpenPage open("CCam16_WhiteBalanceDlg", c.typeFile, 6);
    // Ends the whole test, not just this round, because the steps below would go through a null
    // page.
    ASSERT_NE(open.page, nullptr);
    // Typing alone: no Enter, no leaving and no click on Set. Any of these could clamp the text or
    // send it, and a camera that had taken 2000 would list 2000, which would hide the difference
    // between the two rounds.
    Perform(open.host, *open.page, Type(6760, "2000"));
    // Read through the host, as any listing is, so the page goes through its normal filling and
    // not a shortcut of the test.
    open.host.ReadListing();
    // A wrong text is noted and the loop goes on, so one run reports on both files.
    EXPECT_EQ(Text(open.page, 6760), c.shown);
  }
}

// A listed tap count or data depth that no entry of the family 15 and 16
// General pages names leaves the entry shown (type 8: 2 taps is the second
// entry, 8 bits the first).
TEST_F(LineScanPages, AnUnlistedTapCountOrDepthKeepsTheEntry) {
  // Type 8 offers the taps 1, 2, 3, 8 and 10, so the listed 2 stands at entry 1, counted from 0.
  OpenPage open("CCam15_GeneralDlg", "family15", 8);
  ASSERT_NE(open.page, nullptr);
  // Gives the entry of a list, counted from 0. The cast is not checked at run time, so the helper
  // may be used only with the ids of combo boxes, as 6070 and 6071 are here.
  auto shown = [&](UINT id) { return static_cast<CComboBox*>(open.page->GetDlgItem(static_cast<int>(id)))->GetCurSel(); };
  // The starting entry is asserted because "unchanged" at the end means nothing without it. It is
  // 1 and not 0, so a page that fell back to the first entry on an unknown tap count would be
  // noticed.
  ASSERT_EQ(shown(6070), 1);
  // 8 bits is the first entry, so the depth starts at 0.
  ASSERT_EQ(shown(6071), 0);
  // Sent by the host directly, since the lists have no entry that would send 5 taps or 9 bits. The
  // camera must accept both commands: had it refused them, the listing would still carry the old
  // values and the checks below would pass without having tested anything.
  for (const char* command : {"clnk=5", "bits=9"}) ASSERT_TRUE(open.host.SendCommand(command, 2000, 1));
  // One listing carries both odd values to the page, after both commands have been taken.
  open.host.ReadListing();
  // Still the entry for 2 taps, though the camera now lists 5.
  EXPECT_EQ(shown(6070), 1);
  // Still the entry for 8 bits, though the camera now lists 9.
  EXPECT_EQ(shown(6071), 0);
}

// The controls of the family 15 and 16 pages that ask for the listing after
// a change show what it lists: a camera that takes each change and keeps
// its old value (General: taps 2, 8 bits, 85M, index 0, box clear; DIP:
// binning x1, multi-line mode off) shows those.
TEST_F(LineScanPages, AChangeFollowedByTheListingShowsTheListedValue) {
  // A changed copy in the temporary directory; the type file that the other tests share stays as
  // it is. The full path is handed to OpenPage below in place of a bare family name.
  const std::string file = ::testing::TempDir() + "family15_kept.ini";
  {
    // The block around the two streams closes them, and so writes out what is still buffered,
    // before the first case opens the copy. Without it the last lines, which matter here, could be
    // absent from the file when it is read.
    std::ifstream in(TypeFile("family15"));
    // Opening for output empties a copy left by an earlier run, so the added lines don't pile up.
    std::ofstream out(file);
    // Copies the file in one go. If nothing can be read from the source, the inserter sets the
    // output stream's fail bit, and the lines added next are not written either.
    out << in.rdbuf();
    // One line for each command the cases send: the eight keys match the eight rows below one to
    // one. A new row needs its key here, or the camera would store the change and list the new
    // value instead of the old one.
    for (const char* key : {"clnk", "bits", "pclk", "roin", "sroi", "binn", "biny", "mlen"}) out << key << "=0 | 0\n";
  }
  // Every row changes a control to something other than what the listing will show, such as entry
  // 3 with 1 expected. A page that merely kept the user's choice would therefore fail in each row.
  const struct {
    const char* page;
    // Follows the page: 8 for the General page of family 15, 6 for the FFC page and 7 for the DIP
    // page of family 16.
    int type;
    // A single step. Its kind and its control id are used again below to choose how the result is
    // read.
    Step change;
    // The command the change must send; the listing that follows is added where the log is
    // compared.
    const char* command;
    int shown;  // the list's entry, the box's state or the radio checked
  } cases[] = {{"CCam15_GeneralDlg", 8, Select(6070, 3), "clnk=8", 1},
               {"CCam15_GeneralDlg", 8, Select(6071, 2), "bits=12", 0},
               {"CCam15_GeneralDlg", 8, Select(6072, 2), "pclk=2", 0},
               {"CCam15_GeneralDlg", 8, Select(6031, 1), "roin=1", 0},
               {"CCam15_GeneralDlg", 8, Check(6060, true), "sroi=1", 0},
               {"CCam16_FfcDlg", 6, Select(6402, 2), "binn=2", 0},
               {"CCam16_DipBlackDlg", 7, Select(6643, 1), "biny=1", 0},
               {"CCam16_DipBlackDlg", 7, Click(6603), "mlen=1", 0}};
  // A new page and camera for every row, so no change made by one row is seen by the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Opening reads a listing, which puts the controls on the camera's values before the change is
    // made.
    OpenPage open(c.page, file, c.type);
    ASSERT_NE(open.page, nullptr);
    // Drops the listing read on opening. After this the log holds only what the change itself
    // causes.
    open.host.ForgetLog();
    // Here the page sends its command, and when the camera has accepted it, asks for the listing
    // that puts the control back.
    Perform(open.host, *open.page, c.change);
    // Compares the whole log: the command first, then exactly one listing. A listing asked for
    // before the command, a second one or none at all fails, even if the control happens to show
    // the right value.
    EXPECT_EQ(open.host.Log(), (std::vector<std::string>{c.command, "list"}));
    // The control that was changed is also the one that is read, except for radio 6603, where its
    // neighbour 6602 is read as well.
    const UINT id = c.change.id;
    // Three ways to read the result: a list by its entry, the multi-line radios as a pair, since
    // the old choice must be checked again and the clicked one cleared, and a box by its state, 0
    // or 1.
    if (c.change.act == Act::Select)
      EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(static_cast<int>(id)))->GetCurSel(), c.shown);
    else if (id == 6603)
      EXPECT_TRUE(open.page->IsDlgButtonChecked(6602) && !open.page->IsDlgButtonChecked(6603));
    else
      EXPECT_EQ(static_cast<int>(open.page->IsDlgButtonChecked(static_cast<int>(id))), c.shown);
  }
}

// The region of the family 15 and 16 General pages steps by 8 until the
// first listing, by 16 from then on: 1004 is sent as 1000, then as 992.
TEST_F(LineScanPages, TheRegionStepIsEightUntilTheFirstListing) {
  // The last argument, false, opens the page without reading a listing. That is why the log
  // expected at the end starts with the region command and not with "list", as it does in the case
  // tables.
  OpenPage open("CCam15_GeneralDlg", "family15", 8, 0, "", false);
  ASSERT_NE(open.page, nullptr);
  // 1004 is on neither grid and rounds down differently on each: 125 x 8 = 1000 and 62 x 16 = 992.
  // A value such as 1000 would pass through the first step unchanged and show no rounding there.
  Perform(open.host, *open.page, Type(6040, "1004"));
  // Enter both rounds the start and sends it, so the step in force can be read from the log.
  Perform(open.host, *open.page, Enter(6040));
  // The first listing this page gets; from here on the step is 16.
  open.host.ReadListing();
  // Typed afresh, so that both halves start from the same number and only the step differs. The
  // edit would otherwise hold what the first Enter or the listing left in it.
  Perform(open.host, *open.page, Type(6040, "1004"));
  Perform(open.host, *open.page, Enter(6040));
  // The full sequence, with the one listing between the two region commands: 1000 before it, 992
  // after it.
  EXPECT_EQ(open.host.Log(), (std::vector<std::string>{"rics=1000", "list", "rics=992"}));
}

// The waits the pages give their commands and the listings that follow them.
TEST_F(LineScanPages, EachControlWaitsAsLongAsItsCommandTakes) {
  // A row gives page, type file, camera type, label texts, steps and the commands expected with
  // their waits in milliseconds; the opening listing is left out. The wait belongs to the page as
  // much as to the command: "pagn=1" has 20000 on the General page of family 15 but 60000 on its
  // black variant, and a following listing has 2000, 3000, 5000 or 10000 depending on the control.
  // Copying a wait from a neighbouring page is therefore not enough when a page is added.
  RunWaitCases({
      {"CCam08_GeneralDlg", "family08", 25, "Pre_ADC Gain:", {Select(4000, 2)}, {{"pagn=2", 5000}}},
      {"CCam08_GeneralDlg", "family08", 25, "Line Delay:", {Type(4040, "1"), Click(4042)}, {{"dlay=1", 2000}}},
      {"CCam08_AdvancedDlg", "family08", 25, "Default, Auto", {Click(4130), Click(4131)},
       {{"wcal=0", 200000}, {"wcal=1", 200000}}},
      {"CCam08_AdvancedDlg", "family08", 25, "PRNU Init, Exec", {Click(4133), Click(4134)},
       {{"dcal=0", 200000}, {"dcal=1", 200000}}},
      {"CCam08_AdvancedDlg", "family08", 25, "Baud Rate:", {Select(4170, 6)}, {{"BAUD=115200", 1000}, {"list", 5000}}},
      {"CCam24_VGAGainDlg", "family24pages", 2, "Tap Balance Init", {Click(3100)}, {{"TCCL=0", 6000}, {"list", 2000}}},
      {"CCam24_VGAGainDlg", "family24pages", 2, "Channel Balance Exec", {Click(3103)},
       {{"WCCL=1", 6000}, {"list", 2000}}},
      {"CCam24_TapBalanceDlg", "family24pages", 2, "White Balance Init", {Click(3302)},
       {{"WWCL=0", 6000}, {"list", 2000}}},
      {"CCam24_GeneralDlg", "family24pages", 2, "PRNU Init, Exec", {Click(3720), Click(3721)},
       {{"dcal=0", 20000}, {"dcal=1", 20000}}},
      {"CCam24_GeneralDlg", "family24pages", 2, "Sync Mode:", {Select(3700, 1)}, {{"sync=1", 2000}}},
      {"CCam24_AdvancedDlg", "family24pages", 2, "CC3 Control:", {Select(3902, 2)}, {{"vext=2", 5000}}},
      {"CCam24_AdvancedDlg", "family24pages", 2, "Baud Rate:", {Select(3903, 6)},
       {{"BAUD=115200", 1000}, {"list", 5000}}},
      {"CCam24_AdvancedDlg", "family24pages", 2, "RGB+", {Click(3901)}, {{"clnk=1", 2000}}},
      {"CCam25_GeneralDlg", "family25", 15, "Enhanced Mode:, Pre_ADC Gain:", {Click(5001), Click(5004)},
       {{"emod=1", 6000}, {"pagn=2", 6000}}},
      {"CCam25_GeneralDlg", "family25", 15, "Mode:", {Select(5031, 8)}, {{"clnk=8", 5000}}},
      {"CCam25_GeneralDlg", "family25", 15, "Baud Rate:", {Select(5032, 6)}, {{"BAUD=115200", 1000}, {"list", 5000}}},
      {"CCam25_AdvancedDlg", "family25", 15, "Binning Mode:", {Click(5101)}, {{"binn=1", 2000}, {"list", 5000}}},
      {"CCam25_AdvancedDlg", "family25", 15, "Horizontal:, Vertical:, Vertical Control:",
       {Click(5103), Click(5105), Click(5108)}, {{"hdir=1", 5000}, {"vdir=1", 5000}, {"vext=2", 5000}}},
      {"CCam25_AdvancedDlg", "family25", 15, "ROI Start:", {Type(5110, "96"), Click(5112)}, {{"rics=96", 10000}}},
      {"CCam25_AdvancedDlg", "family25", 15, "ROI", {Check(5130, false)}, {{"sroi=0", 2000}}},
      {"CCam25_FFCDlg", "family25", 15, "Multi-line Gain:", {Click(5202)}, {{"mlgn=2", 5000}}},
      {"CCam25_FFCDlg", "family25", 15, "Calibration Reference Mode:", {Click(5207)}, {{"ffcm=1", 5000}}},
      {"CCam25_FFCDlg", "family25", 15, "Data Mode:", {Select(5208, 3)}, {{"dmod=3", 5000}}},
      {"CCam25_FFCDlg", "family25", 15, "Init, Exec", {Click(5250), Click(5251)},
       {{"FFCL=0", 15000}, {"FFCL=1", 15000, 10}}},
      {"CCam15_GeneralDlg", "family15", 8, "Pre_ADC Gain:", {Click(6001)}, {{"pagn=1", 20000}}},
      {"CCam15_GeneralBlackDlg", "family15", 9, "Pre_ADC Gain:", {Click(6001)}, {{"pagn=1", 60000}}},
      {"CCam16_GeneralDlg", "family15", 6, "Pre_ADC Gain:", {Click(6001)}, {{"pagn=1", 60000}}},
      {"CCam16_GeneralBlackDlg", "family15", 7, "Pre_ADC Gain:", {Click(6001)}, {{"pagn=1", 60000}}},
      {"CCam15_GeneralDlg", "family15", 8, "ROI Start:", {Type(6040, "64"), Click(6042)}, {{"rics=64", 10000}}},
      {"CCam15_GeneralDlg", "family15", 8, "ROI Index:", {Select(6031, 1)}, {{"roin=1", 2000}, {"list", 3000}}},
      {"CCam15_GeneralDlg", "family15", 8, "ROI", {Check(6060, false)}, {{"sroi=0", 2000}, {"list", 3000}}},
      {"CCam15_GeneralDlg", "family15", 8, "Data Format:", {Select(6071, 2)}, {{"bits=12", 20000}, {"list", 5000}}},
      {"CCam15_GeneralDlg", "family15", 8, "Pixel Clock:", {Select(6072, 1)}, {{"pclk=1", 2000}, {"list", 5000}}},
      {"CCam15_GeneralBlackDlg", "family15", 9, "Tap Number:", {Select(6070, 2)}, {{"clnk=8", 2000}, {"list", 5000}}},
      {"CCam15_AdvancedDlg", "family15", 8, "Sync Mode:, Max Line Rate:", {Select(6100, 1), Select(6101, 1)},
       {{"sync=1", 5000}, {"lrcl=1", 5000}}},
      {"CCam15_AdvancedDlg", "family15", 8, "Maximum Exposure", {Check(6130, true)}, {{"tmax=1", 2000}}},
      {"CCam15_ColorClbDlg", "family15", 8, "Color Correction:", {Select(1984, 1)}, {{"sclr=1", 2000}}},
      {"CCam15_FfcBlackDlg", "family15", 9, "Correction:", {Click(6200)}, {{"ffcr=0", 10000}}},
      {"CCam15_FfcBlackDlg", "family15", 9, "Calibration Reference Mode:", {Click(6203)}, {{"ffcm=0", 5000}}},
      {"CCam15_FfcBlackDlg", "family15", 9, "Init, Exec", {Click(6250), Click(6251)},
       {{"FFCL=0", 15000}, {"FFCL=1", 15000, 10}}},
      {"CCam15_FfcBlackDlg", "family15", 9, "Multi-line Gain:, Multi-line Mode:", {Click(6291), Click(6293)},
       {{"mlgn=1", 20000}, {"mlen=1", 20000}, {"list", 5000}}},
      {"CCam15_FfcBlackDlg", "family15", 9, "Data Mode:", {Select(6260, 2)}, {{"dmod=2", 5000}}},
      {"CCam15_FfcBlackDlg", "family15", 9, "Horizontal Binning:", {Select(6262, 1)}, {{"binn=1", 2000}, {"list", 5000}}},
      {"CCam16_FfcDlg", "family15", 6, "Calibration Reference Mode:", {Select(6303, 0)}, {{"ffcm=0", 2000}}},
      {"CCam16_FfcDlg", "family15", 6, "Baud Rate:", {Select(6401, 6)}, {{"BAUD=460800", 1000}, {"list", 5000}}},
      {"CCam16_FfcBlackDlg", "family15", 7, "Calibration Reference Mode:", {Click(6503)}, {{"ffcm=0", 5000}}},
      {"CCam16_FfcBlackDlg", "family15", 7, "Reset", {Click(6570)}, {{"tdsr", 15000}}},
      {"CCam16_WhiteBalanceDlg", "family15", 6, "Init, Exec", {Click(6780), Click(6781)},
       {{"wbcl=0", 15000}, {"list", 10000}, {"wbcl=1", 15000}, {"list", 10000}}},
  });
}

// Every page after a listing, photographed into screenshots/sensorpanel.
struct Shot {
  // Serves three times: to open the page, to mark a failure and to name the picture. It must be
  // unique in kShots, as two rows of the same class would write to the same file.
  const char* pageClass;
  // "family15" serves the pages of family 16 too, as it does in the case tables.
  const char* typeFile;
  // Must suit the page class. With the family15 file the types 6 and 7 go with the pages of family
  // 16, 8 and 9 with those of family 15; 6 and 8 are the colour types, 7 and 9 the mono ones.
  int cameraType;
};
// A list of its own, not drawn from the case tables. A page added to those gets no picture until
// it has a row here too.
const Shot kShots[] = {
    {"CCam08_GeneralDlg", "family08", 25},        {"CCam08_AdvancedDlg", "family08", 25},
    {"CCam15_GeneralDlg", "family15", 8},         {"CCam15_GeneralBlackDlg", "family15", 9},
    {"CCam15_AdvancedDlg", "family15", 8},        {"CCam15_ColorClbDlg", "family15", 8},
    {"CCam15_FfcBlackDlg", "family15", 9},        {"CCam16_GeneralDlg", "family15", 6},
    {"CCam16_GeneralBlackDlg", "family15", 7},    {"CCam16_AdvancedDlg", "family15", 6},
    {"CCam16_WhiteBalanceDlg", "family15", 6},    {"CCam16_FfcDlg", "family15", 6},
    {"CCam16_FfcBlackDlg", "family15", 7},        {"CCam16_DipBlackDlg", "family15", 7},
    {"CCam16_ColorClbDlg", "family15", 6},        {"CCam24_GeneralDlg", "family24pages", 2},
    {"CCam24_VGAGainDlg", "family24pages", 2},    {"CCam24_TapBalanceDlg", "family24pages", 2},
    {"CCam24_AnalogOffsetDlg", "family24pages", 2}, {"CCam24_AdvancedDlg", "family24pages", 2},
    {"CCam24_GammaDlg", "family24pages", 2},      {"CCam25_GeneralDlg", "family25", 15},
    {"CCam25_AdvancedDlg", "family25", 15},       {"CCam25_FFCDlg", "family25", 15},
};

// A separate suite, so the filter "Pictures.*" runs these tests without the long tables. It
// inherits the set-up and with it the same X server.
class Pictures : public LineScanPages {};
// Opens each page in turn, which reads a listing, then draws its widget into an image and stores
// that as PNG. It checks only that a picture of sensible width was made and saved; what the
// picture shows is left to the person who looks at it.
TEST_F(Pictures, EveryPageAfterAListing) {
  // VORN_BINARY_DIR must be set in the environment of the test; there is no default directory.
  const std::string dir = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel";
  // Creates the parents as well and accepts a directory that is already there. It has to come
  // before the loop, since saving an image doesn't create the directory it goes to.
  std::filesystem::create_directories(dir);
  for (const Shot& shot : kShots) {
    // The checks below look the same for every page, so the class name in the message is what
    // tells which one failed.
    SCOPED_TRACE(shot.pageClass);
    OpenPage open(shot.pageClass, shot.typeFile, shot.cameraType);
    // A page that can't be opened ends the test, and the rows after it get no new picture.
    ASSERT_NE(open.page, nullptr);
    // Lets what is still queued after opening and listing be handled first, so that the picture is
    // not taken of a half-updated page.
    PumpMessages();
    // Draws the widget and its children into a pixmap and turns that into an image. Taken from the
    // page's own widget, the picture has no other window in it.
    const QImage image = open.page->GetClientWidget()->grab().toImage();
    // A null image has width 0 and can't be saved, so stopping here gives one clear message
    // instead of two that follow from it.
    ASSERT_FALSE(image.isNull());
    // Catches a page that came out collapsed or without its layout; exactly 300 pixels is already
    // too narrow.
    EXPECT_GT(image.width(), 300);
    // The format follows from the ending ".png". An older picture of the page is replaced. A
    // failed save is noted, and the loop still goes on to the other pages.
    EXPECT_TRUE(image.save(QString::fromStdString(dir + "/" + shot.pageClass + ".png")));
  }
}

// The protocol row of the family 16 General page, its label included, is
// there for the colour type only.
TEST_F(Pictures, TheProtocolLabelGoesWithItsList) {
  // Type 6 is the colour type and type 7 the mono one of family 16. The first pair expects the row
  // to be visible, which shows that "hidden" in the second comes from the type and not from a page
  // that is not on the screen.
  for (const auto& [type, shown] : {std::pair{6, true}, std::pair{7, false}}) {
    SCOPED_TRACE(type);
    OpenPage open("CCam16_GeneralDlg", "family15", type);
    ASSERT_NE(open.page, nullptr);
    // The table for this page checks the list only in the mono case; here both states are compared
    // with the same expression.
    EXPECT_EQ(open.page->GetDlgItem(6073)->IsWindowVisible(), shown);
    // Looked up by its text, where the list is found by id. A changed wording of the label must be
    // changed here too.
    CWnd* label = Label(open.page, "Protocol:");
    // Asserted for both types, so the mono page has to have the label as well and merely hide it;
    // a page that left it out altogether would fail here.
    ASSERT_NE(label, nullptr);
    // The label must agree with the list, or the mono page would show a caption with nothing
    // beside it.
    EXPECT_EQ(label->IsWindowVisible(), shown);
  }
}

// The pages of family 24 but gamma name each edit's range in its tooltip.
TEST_F(Pictures, Family24EditsTellTheirRange) {
  // The ranges are the ones the clamping cases of kFamily24 run into: 1000 typed at 3020 becomes
  // 900, 50 at 3090 becomes 128, 100 at 3710 becomes 117, 9 at 3810 becomes 8. If a limit changes,
  // both its case and its tip have to follow.
  const struct {
    const char* pageClass;
    // The id of the edit itself, the first of a row's three; its spin and Set button have the next
    // two.
    unsigned edit;
    // The whole text, with a blank on each side of the tilde and the lower limit first.
    const char* tip;
  } tips[] = {{"CCam24_VGAGainDlg", 3000, "0 ~ 900"},       {"CCam24_VGAGainDlg", 3090, "128 ~ 1023"},
              {"CCam24_TapBalanceDlg", 3240, "128 ~ 1023"}, {"CCam24_AnalogOffsetDlg", 3540, "0 ~ 1023"},
              {"CCam24_GeneralDlg", 3710, "117 ~ 50000"},   {"CCam24_AdvancedDlg", 3800, "0.01 ~ 8"},
              {"CCam24_AdvancedDlg", 3850, "-1023 ~ 1023"}, {"CCam24_GammaDlg", 3600, ""}};
  // A page class with two rows, such as CCam24_VGAGainDlg, is simply opened twice.
  for (const auto& t : tips) {
    SCOPED_TRACE(t.pageClass);
    OpenPage open(t.pageClass, "family24pages", 2);
    // RangeTip is called through CLineScanPage, so the opened page has to be cast to it. The
    // dynamic cast gives null for a page of another kind and also for one that wasn't opened, and
    // the assertion below covers both.
    auto* page = dynamic_cast<CLineScanPage*>(open.page);
    ASSERT_NE(page, nullptr);
    // Asks the page for the tip directly, without moving a pointer over the edit. Made into a
    // std::string, the result is compared by its characters and not by address.
    EXPECT_EQ(std::string(page->RangeTip(t.edit)), t.tip);
  }
}

INSTANTIATE_TEST_SUITE_P(Family15And16, Cases, ::testing::ValuesIn(kFamily15And16),
                         [](const auto& info) { return info.param.pageClass; });
INSTANTIATE_TEST_SUITE_P(Family24, Cases, ::testing::ValuesIn(kFamily24),
                         [](const auto& info) { return info.param.pageClass; });
// Rounding and limits work together in these tables: a region offset of 8310 goes down to 519 x 16
// = 8304, an ROI width of 100 to 3 x 32 = 96, and a region width of 8, which would round to 0, is
// raised to 16 before it is sent.
INSTANTIATE_TEST_SUITE_P(Family25, Cases, ::testing::ValuesIn(kFamily25),
                         [](const auto& info) { return info.param.pageClass; });
// One of these cases sets the language to 0 and expects the line-period conflict in Chinese, so
// this source must be read as UTF-8 for the literal to match.
INSTANTIATE_TEST_SUITE_P(Family08, Cases, ::testing::ValuesIn(kFamily08),
                         [](const auto& info) { return info.param.pageClass; });

}  // namespace
}  // namespace sensorpanel::test
