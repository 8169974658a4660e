// The workbench's resources: the prompts and tool tips of its commands, the
// status-pane prototypes, the menus 128 and 472, the context menus, the two
// toolbars and pictures for their buttons.
#include <mfc/frame.h>
#include <mfc/menu.h>
#include <mfc/resource.h>

#include <QImage>
#include <QLinearGradient>
#include <cstring>
#include <QPainter>
#include <string>
#include <vector>

#include "DisplaySetting.h"
#include "GrabstudioApp.h"
#include "command_ids.h"
#include "file_dialogs.h"
#include "icons/theme_icons.h"

namespace grabstudio {

using namespace mfc;

namespace {

// Static tables and small builder functions describe the program's strings, menus, toolbars and
// pictures, and RegisterWorkbenchResources hands them to the framework under numeric ids. The
// command id is the link between the tables: the same value finds a command's prompt, its icon
// names, its toolbar place and its menu entries. ButtonStrip reads the tool tips back through
// LoadStringResource, so the strings have to be registered before the button pictures are drawn.
// DrawStartBackground stands apart from this; it uses none of the tables and returns a picture as
// raw bytes.
struct Text {
  UINT id;
  // For a command, the part before the newline is the prompt and the part after it is the tool
  // tip; ButtonStrip depends on that split.
  const char* text;
};
// The texts of 128 and 472 are MFC document strings with seven fields parted by newlines. A field
// is known by its position, so the empty ones must keep their newlines.
constexpr Text kStrings[] = {
    {128, "Grabstudio\n\nGrabstudio\n\n\nGrabstudio.Document\nGrabstudio.Document"},
    {472, "Grabstudio\n\nGrabstudio\n\n\nGrabstudio.Document\nGrabstudio.Document"},
    {100, "OLE Initialization Failed."},
    {101, "Message Window"},
    {102, "Horizontal Line Profile"},
    {103, "Vertical Line Profile"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    // Status-pane prototypes.
    {61214, "Line Rate 000000.00lps\t "},
    {61208, "|"},
    {61215, "Pixel Clock 0 MHz     "},
    {61210, "Serial Port:    NULL    "},
    {61211, "Frame Grabbed :                0\t"},
    {32815, "Marker(x,y)=(10000,10000) Value(RGBC)=10000 10000 10000 10000 "},
    {61213, "Frame Lost"},
    {117, "          "},
    {61216, "Temp: 30 C   0\t"},
    {61212, "PCIe State:                      0\t"},
    {61205, "Pixel Clock"},
    {61206, "Line Valid"},
    {61207, "Frame Valid"},
    // Command prompts and tool tips.
    {ID_SAVE_IMAGE, "Save Image\nSave"},
    {ID_SAVE_IMAGE_SEQUENCE, "Save Image Sequence"},
    {ID_OPEN_CONFIG, "Open Configuration File\nOpen"},
    {ID_SAVE_CONFIG, "Save Configuration File\nSave"},
    {ID_BOARD_CONFIG, "Board Configuration\nConfiguration"},
    {ID_CALIBRATION, "Calibration Parameter\nCalibration"},
    {ID_BAYER_PATTERN, "Bayer Pattern\nBayer"},
    {ID_GRAB_ONCE, "Snap (1 Shot)\nSnap (1 Shot)"},
    {ID_GRAB_CONTINUOUS, "Snap (Continuous)\nSnap (Continuous)"},
    {ID_GRAB_STOP, "Snap Stop\nSnap Stop"},
    {ID_SOFTWARE_TRIGGER, "Software Trigger\nSoftware Trigger"},
    {ID_ZOOM_IN, "Zoom In\nZoom In"},
    {ID_ZOOM_OUT, "Zoom Out\nZoom Out"},
    {ID_ZOOM_FIT, "Zoom Fit\nZoom Fit"},
    {ID_PROFILE_X, "Horizontal Line Profile\nHorizontal"},
    {ID_PROFILE_Y, "Vertical Line Profile\nVertical"},
    {ID_IMAGE_ANALYTICS, "Image Analytics\nAnalytics"},
    {ID_DATA_GRID, "Data Grid\nData Grid"},
    {ID_MARKER, "Marker\nMarker"},
    {ID_ROI_ANALYTICS, "Image ROI Analytics\nROI Analytics"},
    {ID_MEASURE, "Image Measure\nMeasure"},
    {ID_BAD_PIXEL_STATISTICS, "Bad Pixel Statistics\nBad Pixel Statistics"},
    {ID_PIXEL_CAPTURE, "Pixel Capture\nPixel Capture"},
    {ID_ROI_BAD_PIXEL, "ROI Bad Pixel\nROI Bad Pixel"},
    {ID_SEND_COMMAND, "Send Command\nSend Command"},
    {ID_ADVANCED_HISTOGRAM, "Advanced Histogram\nAdvanced Histogram"},
    {ID_ROI_DISPLAY, "ROI Display\nROI Display"},
    {ID_OPEN_IMAGE, "Open Image\nOpen"},
    {ID_START_SAVE_VIDEO, "Start Save Video"},
    {ID_STOP_SAVE_VIDEO, "Stop Save Video"},
    {ID_SYSTEM_CONFIG, "System Configuration\nConfiguration"},
    {ID_CHECK_SIGNAL, "Check signal\nCheck signal"},
    {ID_APP_EXIT, "Exit Application\nExit"},
};

// The main toolbar's 29 entries (0: separator); the last six are the advanced tools.
const std::vector<UINT> kMainToolBar = {
    ID_SAVE_IMAGE,
    ID_SAVE_IMAGE_SEQUENCE,
    ID_OPEN_CONFIG,
    ID_SAVE_CONFIG,
    0,
    ID_BOARD_CONFIG,
    ID_CALIBRATION,
    ID_BAYER_PATTERN,
    ID_GRAB_ONCE,
    ID_GRAB_CONTINUOUS,
    ID_GRAB_STOP,
    ID_SOFTWARE_TRIGGER,
    0,
    ID_ZOOM_IN,
    ID_ZOOM_OUT,
    ID_ZOOM_FIT,
    ID_PROFILE_X,
    ID_PROFILE_Y,
    ID_IMAGE_ANALYTICS,
    ID_DATA_GRID,
    ID_MARKER,
    ID_ROI_ANALYTICS,
    ID_MEASURE,
    ID_BAD_PIXEL_STATISTICS,
    ID_PIXEL_CAPTURE,
    ID_ROI_BAD_PIXEL,
    ID_SEND_COMMAND,
    ID_ADVANCED_HISTOGRAM,
    ID_ROI_DISPLAY,
};
// There are no separators here, so the strip has five pictures, in this order.
const std::vector<UINT> kZoomToolBar = {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_FIT, ID_ORIGINAL_SIZE,
                                        ID_MAXIMIZATION};

// The theme icons of each toolbar command, tried in order: chosen for what
// the command does.
struct CommandIcon {
  UINT id;
  // In order of preference; ButtonStrip copies the list as it stands.
  std::vector<std::string> names;
};
// Each command of the two toolbars has one row here. A command without a row keeps an empty name
// list and has only its label to be drawn from.
const std::vector<CommandIcon> kCommandIcons = {
    {ID_SAVE_IMAGE, {"document-save"}},
    {ID_SAVE_IMAGE_SEQUENCE, {"document-save-all", "document-save-as"}},
    {ID_OPEN_CONFIG, {"document-open"}},
    {ID_SAVE_CONFIG, {"document-save-as"}},
    {ID_BOARD_CONFIG, {"configure", "preferences-system"}},
    {ID_CALIBRATION, {"checkmark", "dialog-ok-apply", "emblem-default"}},
    {ID_BAYER_PATTERN, {"color-management", "preferences-color", "applications-graphics"}},
    {ID_GRAB_ONCE, {"camera-photo"}},
    {ID_GRAB_CONTINUOUS, {"media-playback-start"}},
    {ID_GRAB_STOP, {"media-playback-stop"}},
    {ID_SOFTWARE_TRIGGER, {"system-run", "media-record"}},
    {ID_ZOOM_IN, {"zoom-in"}},
    {ID_ZOOM_OUT, {"zoom-out"}},
    {ID_ZOOM_FIT, {"zoom-fit-best"}},
    {ID_ORIGINAL_SIZE, {"zoom-original"}},
    {ID_MAXIMIZATION, {"view-fullscreen"}},
    {ID_PROFILE_X, {"labplot-axis-horizontal", "object-rows", "go-next"}},
    {ID_PROFILE_Y, {"labplot-axis-vertical", "object-columns", "go-down"}},
    {ID_IMAGE_ANALYTICS, {"view-object-histogram-linear", "office-chart-bar"}},
    {ID_DATA_GRID, {"table", "view-grid", "x-office-spreadsheet"}},
    {ID_MARKER, {"crosshairs", "find-location"}},
    {ID_ROI_ANALYTICS, {"select-rectangular", "draw-rectangle", "edit-select-all"}},
    {ID_MEASURE, {"tool-measure", "measure"}},
    {ID_BAD_PIXEL_STATISTICS, {"hotpixels", "view-statistics"}},
    {ID_PIXEL_CAPTURE, {"color-picker", "gtk-color-picker"}},
    {ID_ROI_BAD_PIXEL, {"transform-crop", "view-statistics"}},
    {ID_SEND_COMMAND, {"utilities-terminal", "format-text-code"}},
    {ID_ADVANCED_HISTOGRAM, {"view-object-histogram-logarithmic", "office-chart-area"}},
    {ID_ROI_DISPLAY, {"view-split-left-right", "view-grid"}},
};

// The toolbar's strip: one 40 x 32 picture per command, its icon from the
// installed themes, else the first letters of its tool tip.
QImage ButtonStrip(const icons::IconThemes& themes, const std::vector<UINT>& commands) {
  std::vector<icons::ToolbarButton> buttons;
  for (UINT c : commands) {
    // A separator gets no picture, so the nth picture belongs to the nth command that is not 0.
    // The main toolbar's 29 entries with two separators give 27 pictures.
    if (!c) continue;
    icons::ToolbarButton& b = buttons.emplace_back();
    // The search doesn't stop at a match, so if an id had two rows the later one would win.
    for (const CommandIcon& i : kCommandIcons)
      if (i.id == c) b.iconNames = i.names;
    const std::string tip(LoadStringResource(c));
    // The label starts after the first newline, or at 0 when there is none. "Save Image\nSave" has
    // its newline at 10, so the label starts at 11 and is "Save"; "Save Image Sequence" is used
    // whole.
    b.label = tip.substr(tip.find('\n') == std::string::npos ? 0 : tip.find('\n') + 1);
  }
  // The 40 x 32 cell must agree with the size given to RegisterToolBar, or the buttons would cut
  // the strip at the wrong places.
  return icons::ToolbarStrip(themes, buttons, QSize(40, 32), 24);
}

// Builds both main menus: the full one for 128, and for 472 one without the video entries, ROI
// Display, Document and Show Log. A command added outside the "full" branches appears in both.
std::vector<MenuTemplateItem> MainMenu(bool full) {
  std::vector<MenuTemplateItem> file = {{"Save Image", ID_SAVE_IMAGE},
                                        {"Open Image", ID_OPEN_IMAGE},
                                        {"Save Image Sequence", ID_SAVE_IMAGE_SEQUENCE}};
  // Inserted between the two fixed groups, so the video entries follow the image entries and come
  // before the configuration files.
  if (full)
    file.insert(file.end(), {{"Start Save Video", ID_START_SAVE_VIDEO},
                             {"Stop Save Video", ID_STOP_SAVE_VIDEO}});
  file.insert(file.end(), {{"Open Configuration File", ID_OPEN_CONFIG},
                           {"Save Configuration File", ID_SAVE_CONFIG},
                           {"", 0, MF_SEPARATOR},
                           {"Exit(&X)", ID_APP_EXIT}});
  std::vector<MenuTemplateItem> window = {
      {"Horizontal Line Profile", ID_PROFILE_X}, {"Vertical Line Profile", ID_PROFILE_Y},
      {"Image Analytics", ID_IMAGE_ANALYTICS},   {"Data Grid", ID_DATA_GRID},
      {"ROI Analytics", ID_ROI_ANALYTICS},       {"Measure", ID_MEASURE},
      {"Message Window", ID_MESSAGE_WINDOW}};
  // Added before Check Signal, which so stays the last entry in both variants.
  if (full) window.push_back({"ROI Display", ID_ROI_DISPLAY});
  window.push_back({"Check Signal", ID_CHECK_SIGNAL});
  std::vector<MenuTemplateItem> help = {{"About", ID_APP_ABOUT}};
  // About stays first and Version last, whichever variant is built.
  if (full) help.insert(help.end(), {{"Document", ID_HELP_DOCUMENT}, {"Show Log", ID_SHOW_LOG}});
  help.push_back({"Version", ID_VERSION});
  // A popup has id 0 and MF_POPUP, and its entries are the fourth member. The letter after & is
  // the access key, as F in "File(&F)".
  return {
      {"File(&F)", 0, MF_POPUP, file},
      {"Configuration",
       0,
       MF_POPUP,
       {{"Board Configuration", ID_BOARD_CONFIG}, {"System Configuration", ID_SYSTEM_CONFIG}}},
      {"Run",
       0,
       MF_POPUP,
       {{"Grab (1 Shot)", ID_GRAB_ONCE},
        {"Grab (Continuous)", ID_GRAB_CONTINUOUS},
        {"Grab (Stop)", ID_GRAB_STOP},
        {"Software Trigger", ID_SOFTWARE_TRIGGER},
        {"", 0, MF_SEPARATOR},
        {"Calibration", ID_CALIBRATION}}},
      {"View(&V)",
       0,
       MF_POPUP,
       {{"Marker", ID_MARKER},
        {"", 0, MF_SEPARATOR},
        {"Zoom",
         0,
         MF_POPUP,
         {{"Zoom In", ID_ZOOM_IN},
          {"Zoom Out", ID_ZOOM_OUT},
          {"Zoom Fit", ID_ZOOM_FIT},
          {"Original Size", ID_ORIGINAL_SIZE},
          {"Maximization", ID_MAXIMIZATION}}}}},
      {"Window", 0, MF_POPUP, window},
      {"Help(&H)", 0, MF_POPUP, help},
  };
}

// The image context menus: zoom, number format, display modes and tools.
std::vector<MenuTemplateItem> ViewMenu(std::vector<MenuTemplateItem> modes) {
  // Zoom Fit and Original Size use the ids ending in 2 here, not those of the main menu and
  // toolbars, so each pair needs handling under both ids. The fixed zooms run in powers of two:
  // 32857 to 32861 enlarge by 2 to 32, and 32862 to 32866 reduce by the same steps, so 32864, the
  // third of them, is 1/8.
  std::vector<MenuTemplateItem> items = {
      {"Zoom In", ID_ZOOM_IN},
      {"Zoom Out", ID_ZOOM_OUT},
      {"Zoom Fit", ID_ZOOM_FIT2},
      {"Original Size", ID_ORIGINAL_SIZE2},
      {"Maximum Image", ID_MAXIMUM_IMAGE},
      {"Zoom",
       0,
       MF_POPUP,
       {{"X 2", 32857},
        {"X 4", 32858},
        {"X 8", 32859},
        {"X 16", 32860},
        {"X 32", 32861},
        {"X 1/2", 32862},
        {"X 1/4", 32863},
        {"X 1/8", 32864},
        {"X 1/16", 32865},
        {"X 1/32", 32866}}},
      {"", 0, MF_SEPARATOR},
      {"Pixel Value",
       0,
       MF_POPUP,
       {{"Decimal ", ID_DECIMAL}, {"Hexadecimal", ID_HEXADECIMAL}, {"No", ID_NO_VALUES}}},
      {"Display Mode", 0, MF_POPUP, std::move(modes)},
      {"", 0, MF_SEPARATOR},
      {"Display Setting...", ID_DISPLAY_SETTING},
      {"Goto Pixel...", ID_GOTO_PIXEL},
      {"Blank Image", ID_BLANK_IMAGE},
  };
  // The entries lie one level down, inside a single popup, so code that shows this menu has to
  // take its submenu 0.
  return {{"View", 0, MF_POPUP, items}};
}

}  // namespace

// Returns kBackgroundWidth x kBackgroundHeight pixels of three bytes each, top row first and
// without padding between rows. Drawing text with Qt needs the application object to exist
// already.
std::vector<uint8_t> DrawStartBackground(const std::string& softwareName) {
  QImage picture(kBackgroundWidth, kBackgroundHeight, QImage::Format_RGB888);
  QPainter p(&picture);
  QLinearGradient shade(0, 0, 0, kBackgroundHeight);
  shade.setColorAt(0, QColor(31, 59, 92));
  shade.setColorAt(1, QColor(12, 22, 36));
  p.fillRect(picture.rect(), shade);
  QFont font("DejaVu Sans");
  // A size in pixels, not points, keeps the text in proportion to the picture whatever the
  // screen's resolution.
  font.setPixelSize(56);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(226, 234, 244));
  // Taking 40 off the bottom moves the centre of the rectangle, and so the name, up by 20 pixels.
  p.drawText(picture.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QString::fromStdString(softwareName));
  font.setPixelSize(20);
  font.setBold(false);
  // The painter holds its own copy of the font, so the changes count only once it is set again.
  p.setFont(font);
  p.setPen(QColor(140, 160, 186));
  p.drawText(picture.rect().adjusted(0, 80, 0, 0), Qt::AlignCenter, "Grab (Continuous) to start");
  // The painter must let go of the image before the next statement replaces it.
  p.end();
  // The raw image keeps blue, green, red.
  picture = picture.rgbSwapped();
  // The cast comes first so that the whole product is computed as size_t and not as int.
  std::vector<uint8_t> pixels(static_cast<size_t>(kBackgroundWidth) * kBackgroundHeight * 3);
  // Copied row by row because QImage pads each line to a multiple of four bytes: a width of 101
  // would use 303 bytes of a 304-byte line, and one single copy would shift the rows.
  for (int y = 0; y < kBackgroundHeight; ++y)
    std::memcpy(pixels.data() + static_cast<size_t>(y) * kBackgroundWidth * 3, picture.constScanLine(y),
                static_cast<size_t>(kBackgroundWidth) * 3);
  return pixels;
}

// The strings must be registered before the ButtonStrip calls further down, which look up their
// labels by command id.
void RegisterWorkbenchResources() {
  LoadFileDialogTemplates();
  LoadDisplaySettingTemplate();
  for (const Text& t : kStrings) RegisterString(t.id, t.text);
  RegisterMenu(128, MainMenu(true));
  RegisterMenu(472, MainMenu(false));
  // The five modes common to all three context menus. The longer lists are made from copies, so an
  // entry added here reaches each of them.
  const std::vector<MenuTemplateItem> colour = {{"RGB", ID_SHOW_RGB},
                                                {"Blue", ID_SHOW_BLUE},
                                                {"Green", ID_SHOW_GREEN},
                                                {"Red", ID_SHOW_RED},
                                                {"Clear", ID_SHOW_CLEAR}};
  RegisterMenu(IDR_MENU_BASIC_VIEW, ViewMenu(colour));
  // Five common modes and four channels make nine entries.
  auto bayer = colour;
  bayer.insert(
      bayer.end(),
      {{"Channel0", 33008}, {"Channel1", 33009}, {"Channel2", 33010}, {"Channel3", 33011}});
  RegisterMenu(IDR_MENU_BAYER_VIEW, ViewMenu(bayer));
  // Starts again from the common list, not from the Bayer one, so the channels don't appear in
  // this menu.
  auto ycc = colour;
  ycc.insert(ycc.end(), {{"YCrCb", ID_SHOW_YCRCB},
                         {"Y", ID_SHOW_Y},
                         {"Cr", ID_SHOW_CR},
                         {"Cb", ID_SHOW_CB},
                         {"CCrCb->RGB", ID_SHOW_YCRCB_RGB}});
  RegisterMenu(IDR_MENU_COLOUR_VIEW, ViewMenu(ycc));
  RegisterMenu(323, {{"Output", 0, MF_POPUP, {{"Clear", 57632}}}});
  // The separators stay in this list, unlike in the strip, which skips them.
  RegisterToolBar(315, kMainToolBar, CSize(40, 32));
  RegisterToolBar(475, kZoomToolBar, CSize(40, 32));
  // Both strips share one set of themes, so it is built only once.
  const icons::IconThemes themes;
  const QImage main = ButtonStrip(themes, kMainToolBar), zoom = ButtonStrip(themes, kZoomToolBar);
  // The same picture goes under four ids, the first being the toolbar's own; a change to the strip
  // therefore shows in all four.
  for (UINT id : {315u, 320u, 321u, 322u}) RegisterBitmap(id, main);
  for (UINT id : {475u, 477u, 478u, 479u}) RegisterBitmap(id, zoom);
  QImage icon(32, 32, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so the whole icon is filled before the square is drawn.
  icon.fill(QColor(40, 117, 226));
  // A white square of 16 pixels with a margin of 8 on each side. The temporary painter ends with
  // this statement, before the icon is registered.
  QPainter(&icon).fillRect(8, 8, 16, 16, Qt::white);
  RegisterIcon(kAppIconResource, icon);
}

}  // namespace grabstudio
