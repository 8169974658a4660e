/*
 * Chooses the picture that explains a board setting and shows it in one of two windows.
 * boardPictureRequest turns a clicked parameter into a request by reading the current values the
 * window needs. A legend request carries the kind, method and polarities that showLegend passes on
 * to legendPicture, while a tap request carries the geometry that setTapGeometry turns into
 * options through tapFamily. The three free functions keep no state between calls, and the windows
 * hold the last values they were given. Where a lookup finds nothing, the window keeps the
 * pictures it already had.
 */
#include "BoardLegends.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "GrabcoreParams.h"
#include "ZunFrameGrabber.h"

// The pictures live in this library's resources: a static library registers
// them itself before the first window loads one.
static void initLegendPictures() {
  // The static local runs the registration once, however many windows are built. Q_INIT_RESOURCE
  // declares an external function and so must not be used inside a namespace, which is why this
  // function stands before the unnamed one.
  static const bool done = [] {
    Q_INIT_RESOURCE(legends);
    return true;
  }();
  (void)done;
}

namespace {

constexpr int kLegendWidth = 565, kLegendHeight = 300;

// A picture name per polarity: [active low?]; one table row per kind and method.
struct LegendRow {
  // A method of -1 is the fallback of its kind, and an exact method wins over it wherever the two
  // rows stand in the table.
  int kind, method;  // method -1: any other method of the kind
  const char* high1;  // polarity 1 false (polarity 2 false when the row depends on it)
  const char* low1;
  // Null here means that the picture does not depend on polarity 2; legendPicture tests high1low2
  // alone, so a row must fill both of these fields or neither.
  const char* high1low2 = nullptr;  // the two-signal method: polarity 2 true
  const char* low1low2 = nullptr;
};
// Rows that repeat one name in both columns show the same picture for either polarity. Kind 0 has
// no fallback row, so method 4 of that kind finds no picture, whereas kind 3 and kind 2 answer for
// every method.
constexpr LegendRow kLegends[] = {
    {0, 0, ":/Integration/METHOD1_PULSE1_HIGH", ":/Integration/METHOD1_PULSE1_LOW"},
    {0, 1, ":/Integration/METHOD2_PULSE1_HIGH", ":/Integration/METHOD2_PULSE1_LOW"},
    {0, 2, ":/Integration/METHOD3_PULSE1_HIGH_PULSE2_HIGH", ":/Integration/METHOD3_PULSE1_LOW_PULSE2_HIGH",
     ":/Integration/METHOD3_PULSE1_HIGH_PULSE2_LOW", ":/Integration/METHOD3_PULSE1_LOW_PULSE2_LOW"},
    {0, 3, ":/Integration/METHOD4_HIGH", ":/Integration/METHOD4_HIGH"},
    {3, 1, ":/Integration/METHOD5_FRAMEBURST1", ":/Integration/METHOD5_FRAMEBURST1"},
    {3, -1, ":/Integration/METHOD5_FRAMEBURST2", ":/Integration/METHOD5_FRAMEBURST2"},
    {1, 0, ":/Strobe/METHOD1_PULSE_HIGH", ":/Strobe/METHOD1_PULSE_LOW"},
    {1, 1, ":/Strobe/METHOD2_PULSE_HIGH", ":/Strobe/METHOD2_PULSE_LOW"},
    {1, 2, ":/Strobe/METHOD3_PULSE_HIGH", ":/Strobe/METHOD3_PULSE_LOW"},
    {2, 1, ":/Integration/SOFTWARE_TRIGGER_HIGH1", ":/Integration/SOFTWARE_TRIGGER_LOW1"},
    {2, -1, ":/Integration/SOFTWARE_TRIGGER_HIGH2", ":/Integration/SOFTWARE_TRIGGER_LOW2"},
};

// The leading dot limits each rule to QPushButton itself and leaves out its subclasses.
const char kButtonStyle[] =
    ".QPushButton{border-style:none;border:1px solid #B0B0B0;color:#000000;padding:5px;border-radius:5px;"
    "background:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,stop:0 #E5E5E5,stop:1 #E5E5E5); }"
    ".QPushButton:hover{ background-color:rgba(99,174,236,255);}"
    ".QPushButton:pressed{border:1px solid rgba(99,174,236,255);background-color:rgba(99,174,236,255);"
    "color:#FFFFFF;}";

}  // namespace

// Looks for the exact method first and falls back to the kind's -1 row. For example, kind 2 with
// method 1 gives the HIGH1 or LOW1 picture, and with method 3 the HIGH2 or LOW2 picture. A true
// polarity selects the low column.
std::optional<QString> legendPicture(int kind, int method, bool polarity1, bool polarity2) {
  const LegendRow* match = nullptr;
  for (const LegendRow& row : kLegends) {
    if (row.kind != kind) continue;
    if (row.method == method) {
      match = &row;
      break;
    }
    // The search goes on after a fallback is noted, because an exact row may still follow and must
    // replace it.
    if (row.method == -1) match = &row;
  }
  if (!match) return std::nullopt;
  // Kind 0, method 2 with polarity 1 false and polarity 2 true ends here with the
  // PULSE1_HIGH_PULSE2_LOW picture. Rows without the second pair ignore polarity 2 and use the
  // line below.
  if (polarity2 && match->high1low2) return QString(polarity1 ? match->low1low2 : match->high1low2);
  return QString(polarity1 ? match->low1 : match->high1);
}

// The tap number is an item index and not a count of taps: 0 to 5 stand for one, two, three, four,
// eight and ten taps. The position of a name in its list is the arrangement index, so reordering a
// list would change what the user's choice means.
std::optional<QStringList> tapFamily(int imageType, int tapNumber, bool coaxPress) {
  static const QStringList one{"TAP_ONE_L2R_U2D"};
  static const QStringList two{"TAP_TWO_INTERLEAVED",      "TAP_TWO_SEPERATE_L2R",     "TAP_TWO_SEPERATE_R2L",
                               "TAP_TWO_CONVERGE",         "TAP_TWO_INTERLINE_EVENTA", "TAP_TWO_INTERLINE_EVENTB",
                               "TAP_TWO_U2D",              "TAP_TWO_SEPERATE"};
  static const QStringList twoColour{"TAP_TWO_INTERLEAVED", "TAP_TWO_SEPERATE_L2R", "TAP_TWO_SEPERATE_R2L",
                                     "TAP_TWO_CONVERGE", "TAP_TWO_SEPERATE"};
  static const QStringList three{"TAP_THREE_L2R_U2D"};
  static const QStringList four{"TAP_FOUR_INTERLEAVED",    "TAP_FOUR_R2L",  "TAP_FOUR_L2R",     "TAP_FOUR_INTER_CONVERGE",
                                "TAP_FOUR_INTERCONVERGE",  "TAP_FOUR_QUAD", "TAP_FOUR_QUAD_L2R"};
  static const QStringList eight{"TAP_EIGHT_INTERLEAVED", "TAP_EIGHT_SEP_L2R", "TAP_EIGHT_SEP_R2L",
                                 "TAP_EIGHT_CONVERGE",    "TAP_EIGHT_TWOINTER_CONVERGE", "TAP_EIGHT_L2R",
                                 "TAP_EIHGT_QUAD_L2R"};
  // Option 3 of ten taps shows the ten-tap picture that no other option shows.
  static const QStringList ten{"TAP_TEN_INTERLEAVED", "TAP_TEN_SEP_L2R", "TAP_TEN_SEP_R2L", "TAP_TEN_QUAD_L2R",
                               "TAP_TEN_CONVERGER"};
  const bool mono = imageType == 0 || imageType == 1, colour = imageType == 2 || imageType == 4,
             colourC = imageType == 3 || imageType == 5;
  // This test comes before the tap number is looked at, so an unknown image type yields no family
  // even for a single tap.
  if (!mono && !colour && !colourC) return std::nullopt;
  if (tapNumber == 0) return one;
  if (tapNumber == 1) {
    // The order of these tests matters: types 3 and 5 get one picture on any board, and only the
    // other types reach the CoaXPress limit of the first two.
    if (colourC) return QStringList{two.first()};
    if (coaxPress) return QStringList(two.mid(0, 2));
    return mono ? two : twoColour;
  }
  // From three taps up the choice narrows by type: types 2 and 4 stop at three taps, and only
  // types 0 and 1 reach four, eight and ten.
  if (coaxPress || colourC) return std::nullopt;
  if (tapNumber == 2) return three;
  if (!mono) return std::nullopt;
  switch (tapNumber) {
    case 3: return four;
    case 4: return eight;
    case 5: return ten;
    default: return std::nullopt;
  }
}

BoardPictureRequest boardPictureRequest(int boardKind, uint32_t clickedId,
                                        const std::function<std::optional<int>(uint32_t id)>& value) {
  const bool coaxPress = boardKind == 2;
  // Each row: the parameters that open the window (the first ones are needed
  // as well), on which boards.
  enum Use { kIntegration, kBurst, kStrobe, kSoftware, kTap };
  struct Row {
    Use use;
    bool onCoaxPress, elsewhere;
    std::vector<uint32_t> ids;
  };
  // The order of the ids in a row fixes the indexes used in the switch: v[0] is the method, count
  // or tap number, and v[3] of the burst row is the burst count. Values that the switch does not
  // use, such as the trigger source, must still be readable for the window to open.
  static const Row kRows[] = {
      {kBurst, true, false,
       {VRN_INTEGRATION_METHOD, VRN_INTEGRATION_POLARITY1, VRN_INTEGRATION_POLARITY2, VRN_CXP_FRAME_BURST_COUNT,
        VRN_INTEGRATION_TRIGGER_SOURCE}},
      {kIntegration, false, true, {VRN_INTEGRATION_METHOD, VRN_INTEGRATION_POLARITY1, VRN_INTEGRATION_POLARITY2}},
      {kStrobe, true, true, {VRN_STROBE_METHOD, VRN_STROBE_POLARITY}},
      {kSoftware, false, true, {VRN_SOFTWARE_TRIGGER_COUNT, VRN_SFOTWARE_TRIGGER_POLARITY}},
      {kTap, true, true, {VRN_TAP_NUMBER, VRN_TAP_ARRANGEMENT}},
  };
  BoardPictureRequest r;
  for (const Row& row : kRows) {
    if (!(coaxPress ? row.onCoaxPress : row.elsewhere)) continue;
    if (std::find(row.ids.begin(), row.ids.end(), clickedId) == row.ids.end()) continue;
    std::vector<int> v;
    for (uint32_t id : row.ids) {
      const std::optional<int> x = value(id);
      // The request is still untouched here, so the caller gets kNone; no later row is tried.
      if (!x) return r;
      v.push_back(*x);
    }
    switch (row.use) {
      case kBurst:
        // Method 4 on a CoaXPress board shows the frame burst legend, with the burst count passed
        // as the method: a count of 1 finds its own picture and any other count the fallback of
        // kind 3. The polarities are fixed because those rows do not depend on them.
        if (v[0] == 4) {
          r = {BoardPictureRequest::kLegend, 3, v[3], true, false};
          break;
        }
        // The first three ids of the burst row are the same as those of the integration row, so
        // v[0] to v[2] have the same meaning in both cases.
        [[fallthrough]];
      case kIntegration:
        r = {BoardPictureRequest::kLegend, 0, v[0], v[1] != 0, v[2] != 0};
        break;
      case kStrobe:
        r = {BoardPictureRequest::kLegend, 1, v[0], v[1] != 0, false};
        break;
      case kSoftware:
        r = {BoardPictureRequest::kLegend, 2, v[0], v[1] != 0, false};
        break;
      case kTap: {
        const std::optional<int> imageType = value(VRN_IMAGE_TYPE);
        // The image type is read before any field of the request is set, so a board without it
        // yields kNone and not a half-filled tap request.
        if (!imageType) return r;
        r.window = BoardPictureRequest::kTap;
        r.imageType = *imageType;
        r.tapNumber = v[0];
        r.arrangement = v[1];
        break;
      }
    }
    return r;
  }
  return r;
}

// --- Legend -----------------------------------------------------------------------

ZunIntergrationStobeDlg::ZunIntergrationStobeDlg(QWidget* parent) : QBaseWidget(parent) {
  initLegendPictures();
  QWidget* content = contentWidget();
  content->resize(607, 338);
  auto* grid = new QGridLayout(content);
  label_Image_ = new QLabel;
  label_Image_->setObjectName("label_Image");
  grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
  grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
  grid->addWidget(label_Image_, 1, 1);
  grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
  grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
  retranslate();
  adjustToContent();
  content->setStyleSheet("background-color:white;");
}

void ZunIntergrationStobeDlg::retranslate() {
  contentWidget()->setWindowTitle(tr("Form"));
  setWindowTitle(contentWidget()->windowTitle());
  // After a change of language the picture stays away until showLegend is called again.
  label_Image_->clear();  // an empty text that also drops the picture
}

void ZunIntergrationStobeDlg::showLegend(int kind, int method, bool polarity1, bool polarity2) {
  // The polarities are stored inverted, as active high, and showPicture inverts them back for the
  // lookup. A kind outside 0 to 3 is stored but changes neither title nor picture.
  kind_ = kind;
  method_ = method;
  activeHigh1_ = !polarity1;
  activeHigh2_ = !polarity2;
  if (kind == 0 || kind == 3)
    showIntegrationLegend();
  else if (kind == 1)
    showStrobeLegend();
  else if (kind == 2)
    showSoftwareTriggerLegend();
}

void ZunIntergrationStobeDlg::showIntegrationLegend() { showPicture(QT_TR_NOOP("Integration Legend")); }
void ZunIntergrationStobeDlg::showStrobeLegend() { showPicture(QT_TR_NOOP("Strobe Legend")); }
void ZunIntergrationStobeDlg::showSoftwareTriggerLegend() { showPicture(QT_TR_NOOP("Software Trigger")); }

void ZunIntergrationStobeDlg::showPicture(const char* title) {
  // QT_TR_NOOP at the callers only marks the text for translation; the lookup happens here. The
  // title changes even when no picture is found and the old one stays.
  setTitle(tr(title));
  if (const auto path = legendPicture(kind_, method_, !activeHigh1_, !activeHigh2_))
    setLegendPicture(QPixmap(*path), kLegendWidth, kLegendHeight);
}

void ZunIntergrationStobeDlg::setLegendPicture(const QPixmap& picture, int w, int h) {
  // The 40 extra pixels each way leave room around the label, so a 565 by 300 legend gives a
  // window of 605 by 340.
  setFixedSize(w + 40, h + 40);
  label_Image_->resize(w, h);
  label_Image_->setPixmap(picture);
}

// --- Tap arrangement ----------------------------------------------------------------

ZunTapArrangementDlg::ZunTapArrangementDlg(QWidget* parent) : QBaseWidget(parent) {
  initLegendPictures();
  QWidget* content = contentWidget();
  auto* layout = new QVBoxLayout(content);
  auto* column = new QVBoxLayout;
  column->setSpacing(20);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  for (int i = 0; i < 8; ++i) {
    options_[i] = new QRadioButton;
    options_[i]->setObjectName(QString("radioButton_%1").arg(i + 1));
    options_[i]->setIconSize(QSize(441, 19));
    column->addWidget(options_[i]);
    // The button id equals the option's index, which is also the arrangement value and the
    // position in the tap family.
    group_->addButton(options_[i], i);
  }
  column->addStretch();
  layout->addLayout(column);
  auto* row = new QHBoxLayout;
  row->addStretch();
  ok_ = new QPushButton;
  ok_->setObjectName("pushButton_ok");
  cancel_ = new QPushButton;
  cancel_->setObjectName("pushButton_cancel");
  for (QPushButton* b : {ok_, cancel_}) {
    b->setFixedWidth(75);
    b->setStyleSheet(kButtonStyle);
    row->addWidget(b);
  }
  layout->addLayout(row);
  // The buttons must exist by now, since retranslate sets their texts.
  retranslate();
  adjustToContent();
  setFixedSize(500, 500);
  content->setStyleSheet("background-color:white;");
  connect(ok_, &QPushButton::clicked, this, &ZunTapArrangementDlg::slot_ok_button);
  connect(cancel_, &QPushButton::clicked, this, &ZunTapArrangementDlg::slot_cancel_button);
}

void ZunTapArrangementDlg::retranslate() {
  contentWidget()->setWindowTitle(tr("Tap Pattern"));
  setWindowTitle(contentWidget()->windowTitle());
  ok_->setText(tr("Ok"));
  cancel_->setText(tr("Cancel"));
  setTitle(windowTitle());
}

void ZunTapArrangementDlg::setTapGeometry(int imageType, int tapNumber, int arrangement) {
  imageType_ = imageType;
  tapNumber_ = tapNumber;
  arrangement_ = arrangement;
  // With no current grabber the board counts as not CoaXPress.
  const bool coaxPress = currentFrameGrabber && currentFrameGrabber->kind() == 2;
  if (const auto family = tapFamily(imageType, tapNumber, coaxPress)) {
    for (int i = 0; i < 8; ++i) {
      // A family has at most eight names, one for each button; with five names options 0 to 4 are
      // shown, and the others are hidden and lose their icons.
      const bool offered = i < family->size();
      options_[i]->setVisible(offered);
      options_[i]->setIcon(offered ? QIcon(":/TapArrange/" + family->at(i)) : QIcon());
    }
  }
  // An arrangement that names no option leaves none checked.
  if (arrangement >= 0 && arrangement < 8) {
    options_[arrangement]->setChecked(true);
  } else if (QAbstractButton* checked = group_->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for that one step.
    group_->setExclusive(false);
    checked->setChecked(false);
    group_->setExclusive(true);
  }
}

void ZunTapArrangementDlg::slot_ok_button() {
  // With no option checked (the board's value named none) the board's value stays.
  if (group_->checkedId() >= 0) arrangement_ = group_->checkedId();
  // The arrangement is stored before the signal, so a directly connected receiver already reads
  // the new value from arrangement(). Cancel hides the window without storing or signalling
  // anything.
  emit signal_update_tap_geometry();
  hide();
}

void ZunTapArrangementDlg::slot_cancel_button() { hide(); }
