/*
 * Translates between the document's settings and the values the configuration pages edit, in both
 * directions. Loading fills the model from the open board, the document and the profile; storing
 * writes the edited values to the document and the profile, and sends the time-out to the board.
 * Fields that need no conversion run through shared tables, while sources, image type, Bayer
 * pattern and polarities are converted by hand in both functions. Each conversion in one function
 * has its inverse in the other, so a change to one side needs the matching change on the other.
 */
#include "configuration_model.h"

#include <algorithm>
#include <iterator>

#include "GrabcoreParams.h"
#include "profile.h"

namespace grabstudio {
namespace {

constexpr unsigned kInternalBufferSize = 0x10000008u;  // read-only, bytes

// The position is the index on the page and the entry is the board value: board value 5 is index
// 3. Values missing from the list, such as 3, have no index. Reordering the entries changes what
// an index stands for.
constexpr int kIntegrationSources[] = {0, 1, 2, 5, 7, 8, 9};
constexpr int kStrobeSources[] = {0, 1, 2, 5, 7, 8, 9, 10, 11};

template <size_t N>
int IndexOf(const int (&table)[N], int value) {
  const auto it = std::find(std::begin(table), std::end(table), value);
  return it == std::end(table) ? -1 : static_cast<int>(it - std::begin(table));
}

template <size_t N>
int ValueAt(const int (&table)[N], int index) {
  // An index outside the table, including the -1 that IndexOf gives for an unknown value, yields
  // -1. No table entry is negative, so callers can test for a result below zero.
  return index >= 0 && index < static_cast<int>(N) ? table[index] : -1;
}

// The profile section of the four page indexes; each index has its key.
constexpr const char* kIoSection = "IOControlSet";
// Pairs a profile key with the model field it fills, so that loading and storing walk the same
// list. Renaming a key makes a value saved under the old one unreachable, and loading then falls
// back to 0.
struct ProfileIndex {
  const char* key;
  int ConfigurationModel::*field;
};
constexpr ProfileIndex kProfileIndexes[] = {
    {"BoardSyncIndex", &ConfigurationModel::boardSyncIndex},
    {"GeneralInputIndex", &ConfigurationModel::generalInputIndex},
    {"GeneralOutputIndex", &ConfigurationModel::generalOutputIndex},
    {"ShaftEncoderIndex", &ConfigurationModel::shaftEncoderIndex},
};

// Labels of the integration methods 1 to 4 and the software trigger (empty:
// not used), and of the strobe methods.
struct MethodLayout {
  bool polarity2;
  const char* labels[4];
};
// The row number is the index into pulseMethods, and row 4 belongs to the software trigger. The
// constructor reads one row for each entry of pulseMethods, so the two must grow together.
constexpr MethodLayout kPulseLayouts[5] = {
    {false, {"Delay(us)", "Width(us)", "", ""}},
    {false, {"Delay 1(us)", "Pulse 1 Width(us)", "Delay 2(us)", "Pulse 2 Width(us)"}},
    {true, {"Delay 1(us)", "Width 1(us)", "Delay 2(us)", "Width 2(us)"}},
    {false, {"", "", "", ""}},
    {true, {"Delay(us)", "Width(us)", "Period(us)", "Count"}},
};
constexpr const char* kStrobeLabels[4] = {"Delay(us)", "Width(us)", "", ""};
// Delay, width, delay, width: the same 0, 1, 0, 1 that TriggerIoSettings starts with.
constexpr int kParamDefaults[4] = {0, 1, 0, 1};

// Trigger and shaft-encoder fields that the model and the document hold alike.
struct SameTriggerField {
  int ConfigurationModel::*model;
  int TriggerIoSettings::*document;
};
// Works only where both structs use the same name for an int member; anything else fails to
// compile. Doubles, flags and the first board sync source, which needs translating, are therefore
// copied by hand.
#define SAME(f) {&ConfigurationModel::f, &TriggerIoSettings::f}
constexpr SameTriggerField kSameTriggerFields[] = {
    SAME(triggerMode), SAME(triggerSource), SAME(triggerFrameCount), SAME(triggerDelayMode), SAME(input1Delay),
    SAME(input2Delay), SAME(input1DelayLines), SAME(input2DelayLines), SAME(triggerFrameActiveMode),
    SAME(lineTimeoutReceiveMode), SAME(shaftEncoderDivision), SAME(shaftEncoderProtectMode),
    SAME(shaftEncoderChannel), SAME(shaftEncoderMultiply), SAME(shaftEncoderMinWidthNs),
    SAME(shaftEncoderValidDirection), SAME(shaftEncoderReverseCompensation), SAME(shaftEncoderCompensationLimit),
    SAME(shaftEncoderQuadSource), SAME(shaftEncoderDutyType), SAME(shaftEncoderDutyWidth),
    SAME(boardSync1TriggerMode), SAME(boardSync2Source), SAME(boardSync2TriggerMode), SAME(output1Source),
    SAME(output2Source), SAME(cc1Source), SAME(cc2Source), SAME(cc3Source), SAME(cc4Source),
    SAME(cxpTriggerSelector),
};
#undef SAME

// Channels of an image type index: 3 for 2 and 4, 4 for 3 and 5, else 1.
int ChannelsOfTypeIndex(int index) {
  if (index == 2 || index == 4) return 3;
  if (index == 3 || index == 5) return 4;
  return 1;
}

}  // namespace

// These four wrap the two source tables; a result of -1 means there is no counterpart, and the
// load and store functions then leave their target unchanged.
int IntegrationSourceIndex(int value) { return IndexOf(kIntegrationSources, value); }
int IntegrationSourceValue(int index) { return ValueAt(kIntegrationSources, index); }
int StrobeSourceIndex(int value) { return IndexOf(kStrobeSources, value); }
int StrobeSourceValue(int index) { return ValueAt(kStrobeSources, index); }

// Gives every method its default values, and marks as used only the parameters that have a label.
// The values of the selected methods and of the software trigger are replaced later by
// LoadModelFromDocument.
ConfigurationModel::ConfigurationModel() {
  for (size_t m = 0; m < pulseMethods.size(); ++m) {
    PulseMethod& method = pulseMethods[m];
    method.polarity1Used = 1;
    method.polarity2Used = kPulseLayouts[m].polarity2 ? 1 : 0;
    for (size_t i = 0; i < 4; ++i) {
      method.params[i].value = kParamDefaults[i];
      if (*kPulseLayouts[m].labels[i]) {
        method.params[i].used = 1;
        method.params[i].label = kPulseLayouts[m].labels[i];
      }
    }
  }
  for (StrobeMethod& method : strobeMethods) {
    method.polarityUsed = 1;
    for (size_t i = 0; i < 4; ++i) {
      method.params[i].value = kParamDefaults[i];
      if (*kStrobeLabels[i]) {
        method.params[i].used = 1;
        method.params[i].label = kStrobeLabels[i];
      }
    }
  }
}

void LoadModelFromDocument(ConfigurationModel& m, const ModelSources& d) {
  const GeneralSettings& g = d.settings.general;
  const TriggerIoSettings& t = d.settings.triggerIo;
  const ImageFormatSettings& f = d.format;
  // Size and offsets come from the open board here, not from the document's format, although
  // storing writes them to the format.
  d.board.GetInfo(VRN_IMAGE_WIDTH, &m.imageWidth);
  d.board.GetInfo(VRN_IMAGE_HEIGHT, &m.imageHeight);
  int value = 0;
  // The board call delivers an int; the cast turns a size of 2 GiB or more, which would read as
  // negative, back into its unsigned value.
  if (d.board.GetInfo(kInternalBufferSize, &value)) m.internalBufferSize = static_cast<uint32_t>(value);
  d.board.GetInfo(VRN_IMAGE_OFFSET_X, &m.tapOffsetX);
  d.board.GetInfo(VRN_IMAGE_ROI_X, &m.imageOffsetX);
  // If the read leaves this start value alone, the page shows index 3, a four-channel type.
  int imageType = 2;
  d.board.GetInfo(VRN_IMAGE_TYPE, &imageType);
  // Board type 0 covers two page entries: index 1 when Bayer is enabled with a pattern set,
  // otherwise index 0. Types 1 to 4 move up by one to indexes 2 to 5, and other types leave the
  // index as it was.
  if (imageType == 0) m.imageTypeIndex = g.bayerEnabled && g.bayerPattern != 0 ? 1 : 0;
  else if (imageType >= 1 && imageType <= 4) m.imageTypeIndex = imageType + 1;

  m.validColumn = f.validColumn, m.signalEnhanceMode = f.signalEnhanceMode, m.jpegQuality = f.jpegQuality;
  m.jpegEnable = f.jpegEnable, m.rgbdExtendedMode = f.rgbdExtendedMode;
  m.scanType = g.scanType, m.clConfiguration = g.clConfiguration;
  // The page shows bits per channel: 24 pixel bits over 3 channels give 8. The test avoids a
  // division by zero when the channel count is 0.
  m.dataFormatBits = f.channels ? g.pixelBits / f.channels : g.pixelBits;
  m.dataValid = g.dataValid, m.frameValid = g.frameValid, m.lineValidFilter = g.lineValidFilter;
  m.longDistanceTransmission = g.longDistanceTransmission, m.longCableMode = g.longCableMode;
  m.pixelClockMHz = g.pixelClockMHz;
  d.board.GetInfo(VRN_TIME_OUT, &m.timeOutMs);
  // The document counts patterns from 1 and uses 0 for none, so no pattern becomes index -1 on the
  // page.
  m.lineTimeoutFactor = g.lineTimeoutFactor, m.bayerPatternIndex = g.bayerPattern - 1, m.testImage = g.testImage;
  m.pcieKernelBlockSize = g.pcieKernelBlockSize, m.multipleLightCount = g.multipleLightCount;
  m.tapNumber = g.tapNumber, m.tapArrangement = g.tapArrangement;

  for (const SameTriggerField& same : kSameTriggerFields) m.*same.model = t.*same.document;
  for (const ProfileIndex& p : kProfileIndexes) m.*p.field = d.profile.GetInt(kIoSection, p.key, 0);
  m.inputs = t.inputs;
  m.shaftEncoderMinInterval = t.shaftEncoderMinInterval;
  // The page lists board value 9 as its last source, 8.
  m.boardSync1Source = t.boardSync1Source == 9 ? 8 : t.boardSync1Source;
  m.output1Polarity = t.output1Polarity ? 1 : 0, m.output2Polarity = t.output2Polarity ? 1 : 0;
  m.output1Delay = t.output1Delay, m.output2Delay = t.output2Delay;
  // A source that the page does not list keeps the model's index instead of storing -1 in it.
  if (int i = IntegrationSourceIndex(t.integrationSource); i >= 0) m.integrationSourceIndex = i;
  m.integrationFrequencyHz = t.integrationFrequencyHz;
  if (int i = StrobeSourceIndex(t.strobeSource); i >= 0) m.strobeSourceIndex = i;
  m.integrationMethod = t.integrationMethod, m.strobeMethod = t.strobeMethod;

  // Only the entry of the selected method receives the document's values; the others keep what
  // they had. The range test guards the array index.
  if (t.integrationMethod >= 0 && t.integrationMethod < 5) {
    PulseMethod& p = m.pulseMethods[t.integrationMethod];
    p.polarity1 = t.integrationPolarity1 ? 1 : 0;
    p.polarity2 = t.integrationPolarity2 ? 1 : 0;
    const int values[4] = {t.integrationParam1, t.integrationParam2, t.integrationParam3, t.integrationParam4};
    for (int i = 0; i < 4; ++i) p.params[i].value = values[i];
  }
  PulseMethod& sw = m.pulseMethods[4];
  sw.polarity1 = t.softwareTriggerPolarity ? 1 : 0;
  // The second polarity is the reverse of the sync mode: sync on gives 0, off gives 1. Storing
  // turns it back with the test for below 1.
  sw.polarity2 = t.softwareTriggerSyncMode ? 0 : 1;
  const int swValues[4] = {t.softwareTriggerDelay, t.softwareTriggerWidth, t.softwareTriggerPeriod,
                           t.softwareTriggerCount};
  for (int i = 0; i < 4; ++i) sw.params[i].value = swValues[i];
  if (t.strobeMethod >= 0 && t.strobeMethod < 3) {
    StrobeMethod& s = m.strobeMethods[t.strobeMethod];
    s.polarity = t.strobePolarity ? 1 : 0;
    const double values[4] = {t.strobeParam1, t.strobeParam2, t.strobeParam3, t.strobeParam4};
    for (int i = 0; i < 4; ++i) s.params[i].value = values[i];
  }
}

void StoreModelIntoDocument(const ConfigurationModel& m, const ModelSources& d,
                            const std::function<void(const ConfigurationModel&, BoardSettings&)>& applyTapGeometry) {
  GeneralSettings& g = d.settings.general;
  TriggerIoSettings& t = d.settings.triggerIo;
  ImageFormatSettings& f = d.format;
  g.clConfiguration = m.clConfiguration;
  // Reverses the mapping made on loading: indexes 0 and 1 both become type 0, told apart by the
  // Bayer fields below, and 2 to 5 become 1 to 4. Any other index leaves the type unchanged.
  if (m.imageTypeIndex == 0 || m.imageTypeIndex == 1) g.imageType = 0;
  else if (m.imageTypeIndex >= 2 && m.imageTypeIndex <= 5) g.imageType = m.imageTypeIndex - 1;
  // Back from bits per channel to bits per pixel: 8 bits at index 4 give 8 * 3 = 24.
  g.pixelBits = m.dataFormatBits * ChannelsOfTypeIndex(m.imageTypeIndex);
  g.scanType = m.scanType, g.tapNumber = m.tapNumber, g.tapArrangement = m.tapArrangement;
  // A pattern counts only with image type index 1. For other types the pattern is stored as 0,
  // even if the page still holds a selection.
  const bool bayer = m.bayerPatternIndex >= 0 && m.imageTypeIndex == 1;
  g.bayerEnabled = bayer;
  g.bayerPattern = bayer ? m.bayerPatternIndex + 1 : 0;
  g.pixelClockMHz = m.pixelClockMHz, g.dataValid = m.dataValid, g.frameValid = m.frameValid;
  g.lineValidFilter = m.lineValidFilter, g.testImage = m.testImage;
  g.longDistanceTransmission = m.longDistanceTransmission, g.longCableMode = m.longCableMode;
  // Runs after the general fields above are stored, so the callback receives settings that already
  // hold the new tap and scan values and may adjust them.
  if (d.hasBoard && applyTapGeometry) applyTapGeometry(m, d.settings);

  f.width = m.imageWidth, f.tapOffsetX = m.tapOffsetX, f.imageOffsetX = m.imageOffsetX, f.height = m.imageHeight;
  f.jpegEnable = m.jpegEnable, f.jpegQuality = m.jpegQuality, f.validColumn = m.validColumn;
  f.signalEnhanceMode = m.signalEnhanceMode, f.rgbdExtendedMode = m.rgbdExtendedMode;
  if (d.hasBoard) {
    // Needs the new pixel bits and image type, so it has to stay below the lines that store them.
    // Without a board the derived format fields keep their old values.
    DeriveImageFormat(g, f);
    d.board.SetInfo(VRN_TIME_OUT, m.timeOutMs);
  }

  g.lineTimeoutFactor = m.lineTimeoutFactor, g.pcieKernelBlockSize = m.pcieKernelBlockSize;
  g.multipleLightCount = m.multipleLightCount;
  for (const SameTriggerField& same : kSameTriggerFields) t.*same.document = m.*same.model;
  // The page indexes go to the profile whether or not a board is open.
  for (const ProfileIndex& p : kProfileIndexes) d.profile.WriteInt(kIoSection, p.key, m.*p.field);
  t.inputs = m.inputs;
  t.shaftEncoderMinInterval = m.shaftEncoderMinInterval;
  t.output1Delay = m.output1Delay, t.output2Delay = m.output2Delay;
  t.output1Polarity = m.output1Polarity == 1, t.output2Polarity = m.output2Polarity == 1;
  // The page's last source, 8, is board value 9.
  t.boardSync1Source = m.boardSync1Source == 8 ? 9 : m.boardSync1Source;

  t.integrationMethod = m.integrationMethod;
  t.integrationFrequencyHz = m.integrationFrequencyHz;
  // An index without a board value leaves the document's source as it is, so -1 is never stored.
  if (int v = IntegrationSourceValue(m.integrationSourceIndex); v >= 0) t.integrationSource = v;
  // The document has room for one method's parameters, so only those of the selected method are
  // kept; edits to the other entries stay in the model.
  if (t.integrationMethod >= 0 && t.integrationMethod < 5) {
    const PulseMethod& p = m.pulseMethods[t.integrationMethod];
    t.integrationParam1 = p.params[0].value, t.integrationParam2 = p.params[1].value;
    t.integrationParam3 = p.params[2].value, t.integrationParam4 = p.params[3].value;
    t.integrationPolarity1 = p.polarity1 >= 1;
    t.integrationPolarity2 = p.polarity2 >= 1;
  }
  // Stored regardless of the integration method, because the software trigger has document fields
  // of its own.
  const PulseMethod& sw = m.pulseMethods[4];
  t.softwareTriggerDelay = sw.params[0].value, t.softwareTriggerWidth = sw.params[1].value;
  t.softwareTriggerPeriod = sw.params[2].value, t.softwareTriggerCount = sw.params[3].value;
  t.softwareTriggerPolarity = sw.polarity1 >= 1;
  t.softwareTriggerSyncMode = sw.polarity2 < 1;

  t.strobeMethod = m.strobeMethod;
  if (int v = StrobeSourceValue(m.strobeSourceIndex); v >= 0) t.strobeSource = v;
  // Same rule as for integration, with three strobe methods: a method outside 0 to 2 is stored,
  // but the parameters and polarity stay as they were.
  if (t.strobeMethod >= 0 && t.strobeMethod < 3) {
    const StrobeMethod& s = m.strobeMethods[t.strobeMethod];
    t.strobeParam1 = s.params[0].value, t.strobeParam2 = s.params[1].value;
    t.strobeParam3 = s.params[2].value, t.strobeParam4 = s.params[3].value;
    t.strobePolarity = s.polarity >= 1;
  }
}

}  // namespace grabstudio
