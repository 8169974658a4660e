/*
 * Builds the control table of a timing page from a layout record and runs the page on it. The
 * layout decides which keys the shared rows carry, how they are grouped and how the picture
 * behaves. After a read, and after an accepted list choice, the page picks its diagram from the
 * shared sync mode and its own polarity lists. A page that publishes also passes the exposure time
 * to the shared values and the HDR page. A refused frame period or exposure time leads to a
 * conflict note, which for some pages depends on the HDR page's mode.
 */
#include "area_timing.h"

#include <mfckit/metrics.h>

namespace sensorpanel {
namespace {

const char kIndent[] = "\n\t\t\t\t\t\t\t ";
const char kIndent9[] = "\n\t\t\t\t\t\t\t\t\t ";

Field PolarityRow(const char* caption, std::vector<std::string> names, UINT id, const char* key) {
  return ComboRow(caption, std::move(names), id, key);
}

std::string Cat(std::initializer_list<std::string> parts) {
  std::string s;
  for (const std::string& p : parts) s += p;
  return s;
}

// The exposure notes, as the camera family has always shown them (their
// Chinese forms and the knee notes' names differ from the English rule).
const Conflict kExposure37 = {"Please check: Frame Period settings.\nNote: Exposure Time should be at least 37us Less than "
                              "Frame Period.",
                              "请检查:  曝光时间设置。\n注意: 曝光时间应至少小于帧周期37us。",
                              {"Frame Period", "Exposure Time", "37us"},
                              {"曝光时间", "帧周期", "37us"}};
const Conflict kExposure73 = {"Please check: Frame Period settings.\nNote: Exposure Time should be at least 73us Less than "
                              "Frame Period.",
                              "请检查: 帧周期设置。\n注意: 曝光时间应至少小于帧周期37us。",
                              {"Frame Period", "Exposure Time"},
                              {"曝光时间", "帧周期"}};
// Works on a copy, so the constant it starts from keeps its own name lists.
Conflict WithName(Conflict c, const std::string& name) {
  c.namesEnglish.push_back(name);
  c.namesChinese.push_back(name);
  return c;
}
// The knee number goes into the message and the name lists alike, so knee 2 reads "Exposure of
// kp2" in both; keep the two in step when the wording changes.
Conflict KneeNote(int knee) {
  const std::string k = std::to_string(knee);
  return {Cat({"Please check: ", kIndent9, "1.Frame Period settings.", kIndent9, "2.Exposure of kp", k, " settings.",
               kIndent9, "Note: ", kIndent9, "1.Exposure Time should be at least 73us Less than Frame Period.",
               kIndent9, "2.Exposure Time should be greater than Exposure of kp", k, "."}),
          Cat({"请检查: ", kIndent9, "1. 帧周期设置。", kIndent9, "2. 拐点", k, "曝光设置。", kIndent9, "注意: ",
               kIndent9, "1. 曝光时间应至少大于曝光时间37us。", kIndent9, "2. 曝光时间必须大于拐点", k, "曝光。"}),
          {"Frame Period", "Exposure Time", "Exposure of kp" + k, "37us"},
          {"帧周期", "曝光时间", "拐点" + k + "曝光", "37us"}};
}

}  // namespace

const Conflict kFramePeriodConflict = {
    Cat({"Please check: ", kIndent, "1. Exposure Time settings.", kIndent,
         "2. Camera Link Pixel Clock && ROI && Binning settings.", kIndent, "Note: ", kIndent,
         "1. Frame Period should be at least 37us Larger than Exposure Time.", kIndent,
         "2. Minimum Frame Period Value is limited by Camera Link Pixel Clock && ROI && Binning\n settings."}),
    Cat({"请检查: ", kIndent, "1. 曝光时间设置。", kIndent, "2. 相机像素时钟、感兴趣区域和合并模式设置。", kIndent, "注意: ",
         kIndent, "1. 帧周期应至少大于曝光时间37us。", kIndent, "2. 最小帧周期受相机像素时钟、感兴趣区域和合并模式设置的限制。"}),
    {"Exposure Time", "Camera Link Pixel Clock && ROI && Binning", "Frame Period", "37us"},
    {"曝光时间", "相机像素时钟、感兴趣区域和合并模式", "帧周期", "37us"}};

const Conflict* ExposureConflict(ExposureNote note, int hdrMode) {
  // These notes are built on the first call and live until the program ends, so the returned
  // pointers stay valid and callers must not free them.
  static const Conflict e73WithMargin = WithName(kExposure73, "73us");
  static const Conflict k1 = KneeNote(1), k2 = KneeNote(2);
  switch (note) {
    case ExposureNote::AtLeast37us: return &kExposure37;
    case ExposureNote::AtLeast73us: return &kExposure73;
    case ExposureNote::ByHdrMode:
      // Any mode but 0, 1 or 2 gives no note, including the -1 that Refused passes when there is
      // no HDR page.
      return hdrMode == 0 ? &e73WithMargin : hdrMode == 1 ? &k1 : hdrMode == 2 ? &k2 : nullptr;
  }
  return nullptr;
}

// The rows follow a fixed index order: six edits, three lists, then the page's own. With debounce
// set, the third and fourth edits carry "ccdb" and "iodb" instead of "tsod" and "tsow". With
// threshold set, the second list carries "ftth" instead of "btpr". Code that looks fields up by
// key must make the same choice, as UpdateTimingPicture does.
PageTable AreaTimingTable(const AreaTimingLayout& l, std::vector<Field> more, std::vector<std::string> readOrder) {
  Field burstDelay = EditRow("Delay(t3):", l.burstDelay, "tbtd", {0, 10000});
  // A hidden delay still takes its place in the table, so the rows after it keep their index.
  if (l.burstHidden) burstDelay = Hidden(burstDelay);
  std::vector<Field> fields = {
      EditRow("Delay(t4):", l.frameDelay, "tftd", {0, 10000}),
      burstDelay,
      l.debounce ? EditRow("CC1 Debounce:", l.third, "ccdb", {0, 65535}) : EditRow("Delay(t5):", l.third, "tsod", {0, 10000}),
      l.debounce ? EditRow("IO1 Debounce:", l.fourth, "iodb", {0, 65535}) : EditRow("Width(t6):", l.fourth, "tsow", l.widthRange),
      EditRow("Frame Period(t1):", l.period, "tprd", l.periodRange),
      EditRow("Exposure Time(t2):", l.exposure, "texp", l.exposureRange),
      PolarityRow("Polarity:", l.triggerPolarities, l.framePolarity, "ftpr"),
      l.threshold ? PolarityRow("Threshold:", {"3.3-5V", "6-24V"}, l.second, "ftth")
                  : PolarityRow("Polarity:", l.triggerPolarities, l.second, "btpr"),
      PolarityRow("Polarity:", {"High", "Low"}, l.strobePolarity, "sopr")};
  // The page's own rows are the strobe-source block of the "Strobe Output" group.
  std::vector<std::string> strobe = {"sopr"};
  if (!l.debounce) strobe.insert(strobe.end(), {"tsod", "tsow"});
  // The keys are copied before the next loop moves the fields away; in the other order the group
  // could be given emptied strings.
  for (const Field& f : more) strobe.push_back(f.key);
  // A debounce layout with rows of its own gets no burst group; the others do.
  const bool burstGroup = !l.debounce || more.empty();
  for (Field& f : more) fields.push_back(std::move(f));
  PageTable table{l.idd, std::move(fields), std::move(readOrder)};
  if (l.debounce) {
    // The input settings stand above the groups.
    table.groups = {{"", {"ftth", "iodb", "ccdb"}},
                    {"Exposure", {"tprd", "texp"}},
                    {"Frame Trigger", {"ftpr", "tftd"}},
                    {"Strobe Output", strobe}};
  } else {
    table.groups = {{"Exposure", {"tprd", "texp"}}, {"Strobe Output", strobe}, {"Frame Trigger", {"ftpr", "tftd"}}};
  }
  // With a threshold list the table has no "btpr" row, so the group names the delay alone.
  if (burstGroup)
    table.groups.push_back({"Burst Trigger", l.threshold ? std::vector<std::string>{"tbtd"} : std::vector<std::string>{"btpr", "tbtd"}});
  // Two columns of groups leave room for the timing picture below them.
  if (!l.pictureHidden) table.rowsPerColumn = 7;
  return table;
}

std::vector<std::string> AreaTimingExtra(const AreaTimingLayout& l, const PageTable& table) {
  // A hidden picture lies in the corner at zero size.
  return {l.pictureHidden ? PictureControl(l.picture, 316, 222, 0, 0, true) : PictureBelow(table, l.picture, 307, 105)};
}

// The layout is kept by reference and must outlive the page. It should be the one the table was
// built from, because the picture's id and the key of the second list are read from it later.
CAreaTimingPage::CAreaTimingPage(const PageTable& table, std::string pageClass, const AreaTimingLayout& layout,
                                 ExposureNote note, bool publishExposure)
    : CAreaPage(table, std::move(pageClass)), m_layout(layout), m_note(note), m_bPublish(publishExposure) {}

BOOL CAreaTimingPage::OnInitDialog() {
  CAreaPage::OnInitDialog();
  // Picture 230 is what AreaTimingPicture gives for sync mode 0 with the second and strobe
  // polarities at 0. It stands until the first update chooses another.
  SetPicture(m_layout.picture, 230);
  return TRUE;
}

// The sync mode comes from the shared values, not from a row that AreaTimingTable builds, so a
// change made on another page shows only when this method runs again.
void CAreaTimingPage::UpdateTimingPicture() {
  if (m_layout.pictureResized)
    if (CWnd* picture = GetDlgItem(static_cast<int>(m_layout.picture))) {
      CRect rc;
      picture->GetWindowRect(&rc);
      // MoveWindow takes a child's position in its parent's client coordinates, while
      // GetWindowRect gives screen coordinates. The corner stays put and only the size changes: at
      // a scale of 1.5 the picture becomes 690 x 237.
      ScreenToClient(&rc);
      const double scale = AppDpiScale();
      picture->MoveWindow(rc.left, rc.top, static_cast<int>(460 * scale), static_cast<int>(158 * scale), TRUE);
    }
  TakeControls();
  const int number = AreaTimingPicture(AreaValues().syncMode, Shown("ftpr"), Shown(m_layout.threshold ? "ftth" : "btpr"),
                                       Shown("sopr"));
  // A sync mode outside 0..2 gives -1, and the last picture stays.
  if (number >= 0) SetPicture(m_layout.picture, number);
  if (m_layout.pageRedrawn) {
    Invalidate();
    // Invalidate only marks the page; UpdateWindow paints it at once instead of when the queue
    // runs empty.
    UpdateWindow();
  }
}

void CAreaTimingPage::BeforeRead() { TakeControls(); }

void CAreaTimingPage::AfterRead() {
  int v;
  // The order of the tests matters: a page that does not publish never asks the host, and v is
  // used only after the host has reported success, as it has no value before.
  if (ICameraPageHost* host = PageHost(); m_bPublish && host && host->GetParamInt("texp", &v)) PublishExposure(v);
  UpdateTimingPicture();
}

void CAreaTimingPage::Accepted(const Field& field) {
  if (field.key == "texp" && m_bPublish) PublishExposure(Shown("texp"));
  // Edits leave the diagram alone because its number depends on the sync mode and the lists only.
  if (field.kind == FieldKind::Combo && field.key != "stpp") UpdateTimingPicture();
}

void CAreaTimingPage::Refused(const Field& field) {
  // Only error -3 leads to a note, and only for the frame period and the exposure time; other
  // refusals end here silently.
  ICameraPageHost* host = PageHost();
  if (!host || host->LastError() != -3) return;
  if (field.key == "tprd") {
    ShowConflictReport(kFramePeriodConflict);
  } else if (field.key == "texp") {
    auto* hdr = Sibling<CCam17_AdvancedDlg>();
    if (const Conflict* c = ExposureConflict(m_note, hdr ? hdr->HdrModeSelection() : -1)) ShowConflictReport(*c);
  }
}

// The HDR page takes its knee limits and chart axis from the exposure time.
void CAreaTimingPage::PublishExposure(int exposure) {
  // The value is stored before the HDR page is told, since its limits follow the shared exposure
  // time. It is stored even when there is no HDR page among the siblings.
  AreaValues().exposureTime = exposure;
  if (auto* hdr = Sibling<CCam17_AdvancedDlg>()) hdr->UpdateKneeLimits();
}

}  // namespace sensorpanel
