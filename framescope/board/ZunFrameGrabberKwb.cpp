/*
 * Builds the parameter list of a frame grabber opened through BoardLibrary::OpenKWB and keeps
 * dependent parameters consistent. Opening fills the list from a fixed table, reads the records,
 * then runs the dependency rules; a later write goes through applyParam, which picks the rule for
 * the written id. The rules find their records by id and adjust access, values or item lists, so
 * the records must exist first: a rule that misses one returns without effect.
 */
#include "ZunFrameGrabberKwb.h"

namespace {

struct Item {
  const char* text;
  int value;
};

struct Row {
  const char* displayName;
  const char* name;
  uint32_t id;
  int type;
  std::vector<Item> items;  // value -1: the list has no item values
  int min, max, inc;
  bool readOnly;
};

constexpr int kMaxInt = 2147483647;

// Records 1 to 13 in list order, category "General".
const std::vector<Row>& Rows() {
  // Item order matters, because enum records hold the position in the list, not the item value:
  // the rules test Data Format 0 for 8-bit and Image Type 1 for Bayer. Monochrome and Bayer both
  // carry 0, so that value alone cannot tell them apart.
  static const std::vector<Row> rows = {
      {"Version", "VRN_FPGA_VERSION", VRN_FPGA_VERSION, kParamText, {}, 0, kMaxInt, 1, true},
      {"Firmware Type", "VRN_KWB_FIRMWARE_TYPE", VRN_KWB_FIRMWARE_TYPE, kParamEnum,
       {{"1 Board with 2 Camera", 2}, {"1 Board with 4 Camera", 4}}, 0, kMaxInt, 1, true},
      {"Serial Number", "VRN_FPGA_SERIAL_NUMBER", VRN_FPGA_SERIAL_NUMBER, kParamText, {}, 0, kMaxInt, 1, true},
      {"Scan Type", "VRN_SCAN_TYPE", VRN_SCAN_TYPE, kParamEnum, {{"Linear", -1}, {"Area", -1}}, 0, kMaxInt, 1, false},
      {"Data Format", "VRN_DATA_FORMAT", VRN_DATA_FORMAT, kParamEnum,
       {{"8-bit", 8}, {"10-bit", 10}, {"12-bit", 12}, {"14-bit", 14}, {"16-bit", 16}}, 0, kMaxInt, 1, false},
      {"Image Type", "VRN_IMAGE_TYPE", VRN_IMAGE_TYPE, kParamEnum,
       {{"Monochrome", 0}, {"Bayer", 0}, {"RGB", 1}, {"RGBC", 2}, {"BGR", 3}, {"BGRC", 4}, {"YUV422", 5}}, 0, kMaxInt,
       1, false},
      {"Bayer Pattern", "VRN_BAYER_PATTERN", VRN_BAYER_PATTERN, kParamEnum,
       {{"BGGR", 1}, {"RGGB", 2}, {"GBRG", 3}, {"GRBG", 4}}, 0, kMaxInt, 1, false},
      {"Image Width", "VRN_IMAGE_WIDTH", VRN_IMAGE_WIDTH, kParamInteger, {}, 16, 65535, 16, false},
      {"Image Height", "VRN_IMAGE_HEIGHT", VRN_IMAGE_HEIGHT, kParamInteger, {}, 1, kMaxInt, 1, false},
      {"Packed Transfer", "VRN_CXP_DATA_PACKED_TRANSFER", VRN_CXP_DATA_PACKED_TRANSFER, kParamBool, {}, 0, kMaxInt, 1,
       false},
      {"Chunk Count Minimum", "VRN_CHUNK_COUNT_MINIMUM", VRN_CHUNK_COUNT_MINIMUM, kParamInteger, {}, 1, 32, 1, false},
      {"Time Out(ms)", "VRN_TIME_OUT", VRN_TIME_OUT, kParamInteger, {}, -1, kMaxInt, 1, false},
      {"Multiple Light Count", "VRN_MULTIPLE_LIGHT_COUNT", VRN_MULTIPLE_LIGHT_COUNT, kParamInteger, {}, 1, 8, 1, false},
  };
  return rows;
}

}  // namespace

bool ZunFrameGrabberKwb::open(int, const VORN_OPEN_INFO* info) {
  close();
  // Zeroed first, so a null info opens with index 0.
  VORN_OPEN_INFO block{};
  if (info) block = *info;
  // The board index that reaches the library is the block's first word.
  handle_ = BoardLibrary::OpenKWB(2, block.words[0], block);
  if (!isOpen()) return false;
  refreshAll();
  return true;
}

void ZunFrameGrabberKwb::refreshAll() {
  if (!isOpen()) return;
  buildParams();
  addTemperatureParam();
  applyImageTypeRule(true);
  applyPackedTransferRule();
  applyLightCountAccessRule();
  applyAlignmentRule();
}

void ZunFrameGrabberKwb::buildParams() {
  for (const Row& r : Rows()) {
    ZunBoardParam* p = addParam(r.type, r.displayName, r.name, "General", r.id);
    p->min = r.min;
    p->max = r.max;
    p->inc = r.inc;
    p->access = r.readOnly ? 0 : 1;
    // An item value of -1 makes the second argument false, as for Linear and Area; 0 still counts
    // as a value.
    for (const Item& i : r.items) p->addItem(i.text, i.value >= 0, i.value);
    readParam(p);
  }
}

void ZunFrameGrabberKwb::addTemperatureParam() {
  ZunBoardParam* p = addParam(kParamInteger, "Temperature", "VRN_CXP_TEMPERATURE", "Power Status", VRN_CXP_TEMPERATURE);
  // The lowest int is written as a subtraction because 2147483648 does not fit an int and so
  // cannot be negated as one.
  p->min = -2147483647 - 1;
  p->access = 0;
  p->readBack = 1;
  readParam(p);
}

bool ZunFrameGrabberKwb::applyParam(ZunBoardParam* record, int value) {
  return writeThenRun(record, value, [&] {
    switch (record->id()) {
      case VRN_MULTIPLE_LIGHT_COUNT: applyAlignmentRule(); break;
      case VRN_DATA_FORMAT: applyPackedTransferRule(); break;
      case VRN_IMAGE_TYPE: applyImageTypeRule(false); break;
      case VRN_CXP_DATA_PACKED_TRANSFER: applyLightCountAccessRule(); break;
      default: break;
    }
  });
}

// Rebuilds the Bayer Pattern record for the current image type and sends the pattern number to the
// board. With fromBoard, the pattern already held decides between Monochrome and Bayer; without
// it, choosing Bayer starts at the first pattern.
void ZunFrameGrabberKwb::applyImageTypeRule(bool fromBoard) {
  ZunBoardParam* t = findParamById(VRN_IMAGE_TYPE);
  ZunBoardParam* b = findParamById(VRN_BAYER_PATTERN);
  if (!t || !b) return;
  const int remembered = b->value;
  b->clearItems();
  int board = 0;
  const int type = t->value;
  auto monochromeOrColour = [&] {
    b->access = 0;
    b->value = -1;
    board = 0;
  };
  if (fromBoard) {
    if ((type == 0 || type == 1) && remembered == -1) {
      b->access = 0;
      t->value = 0;
      board = 0;
    } else if (type == 0 || type == 1) {
      b->access = 1;
      b->addBayerItems();
      b->value = remembered;
      t->value = 1;
      // List positions start at 0, board numbers at 1: a remembered 2, GBRG, is sent as 3.
      board = remembered + 1;
    } else if (type >= 2 && type <= 6) {
      monochromeOrColour();
    } else {
      b->value = remembered;
      board = remembered;
    }
  } else {
    if (type == 1) {
      b->access = 1;
      b->addBayerItems();
      b->value = 0;
      board = 1;
    } else if (type == 0 || (type >= 2 && type <= 6)) {
      monochromeOrColour();
    } else {
      b->value = remembered;
      board = 0;
    }
  }
  BoardLibrary::SetInfo(handle(), static_cast<unsigned>(VRN_BAYER_PATTERN), board);
  report(b);
  applyPackedTransferRule();
}

// Packing is open only for a format above 8-bit with a light count of 1: 12-bit with count 1 opens
// it, with count 2 locks it.
void ZunFrameGrabberKwb::applyPackedTransferRule() {
  ZunBoardParam* d = findParamById(VRN_DATA_FORMAT);
  ZunBoardParam* p = findParamById(VRN_CXP_DATA_PACKED_TRANSFER);
  ZunBoardParam* l = findParamById(VRN_MULTIPLE_LIGHT_COUNT);
  if (!d || !p || !l) return;
  if (d->value != 0 && l->value == 1) {
    p->access = 1;
  } else {
    p->access = 0;
    // Going through applyParam attaches the light-count access rule to the write; that rule does
    // not call back here, so the nesting ends.
    if (p->value != 0) applyParam(p, 0);
  }
  report(p);
}

// Counterpart of the packing rule: the light count can be changed only while packing is off.
void ZunFrameGrabberKwb::applyLightCountAccessRule() {
  ZunBoardParam* p = findParamById(VRN_CXP_DATA_PACKED_TRANSFER);
  ZunBoardParam* l = findParamById(VRN_MULTIPLE_LIGHT_COUNT);
  if (!p || !l) return;
  l->access = p->value == 0 ? 1 : 0;
  report(l);
}

// The height step follows the light count: a count of 4 gives steps of 64 for width and 4 for
// height.
void ZunFrameGrabberKwb::applyAlignmentRule() {
  ZunBoardParam* w = findParamById(VRN_IMAGE_WIDTH);
  ZunBoardParam* h = findParamById(VRN_IMAGE_HEIGHT);
  ZunBoardParam* l = findParamById(VRN_MULTIPLE_LIGHT_COUNT);
  if (!w || !h || !l) return;
  applyPackedTransferRule();
  const int widthStep = l->value != 0 ? 64 : 8, heightStep = l->value != 0 ? l->value : 1;
  alignRecord(w, widthStep, widthStep);
  alignRecord(h, heightStep, heightStep);
  report(w);
  report(h);
}

bool ZunFrameGrabberKwb::loadConfiguration(const char* path) {
  // The light-count access and alignment rules do not run after a load.
  return loadBoardConfiguration(path, [this] {
    // Passing true keeps a loaded Bayer pattern; false would reset it to BGGR.
    applyImageTypeRule(true);
    applyPackedTransferRule();
  });
}

bool ZunFrameGrabberKwb::saveConfiguration(const char* path) { return saveBoardConfiguration(path); }
