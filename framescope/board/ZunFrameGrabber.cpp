/*
 * Turns the settings of a board into records that can be shown and changed, and holds the rules
 * the board families share. buildTable() appends one record for each table row that applies and
 * reads its value. A change comes in through setParamValue(), goes to the virtual applyParam() and
 * from there, in a model that can write, to writeParam(), which stores the value once the board
 * has taken it. The rules then adjust dependent records, often by calling applyParam() again, and
 * report them to the callback. The base model opens no board and refuses writes.
 */
#include "ZunFrameGrabber.h"

#include <cstring>
#include <new>

#include "ZunFrameGrabberCml.h"
#include "ZunFrameGrabberCxp.h"
#include "ZunFrameGrabberKwb.h"
#include "ZunFrameGrabberUsb.h"

// Constant initialisation sets this before currentFrameGrabber is constructed further down, so
// that first model takes the Chinese texts.
int LanguageType = 0;

namespace {

// Status texts of the board library by status code: English, Chinese.
constexpr const char* kErrorTexts[][2] = {
    {"Unknown Error", "未知错误"},
    {"Success", "成功"},
    {"Board Not Found", "未找到采集卡"},
    {"Alloc Memory Fail", "内存空间分配失败"},
    {"Invalid Parameter", "无效的参数"},
    {"OpenBoardFail", "打开采集卡失败"},
    {"Time Out", "超时"},
    {"Win Error\t", "Windows错误"},
    {"Board Not Open", "未打开采集卡"},
    {"Config File Path Invalid", "无效的配置文件路径"},
    {"Config Parameter Invalid", "无效的配置参数"},
    {"ZLP", "USB3.0零长度包"},
    {"Thread Unsetup", "未建立线程"},
    {"Thread Exist", "线程退出"},
    {"Camera Unsupport", "不支持该相机"},
    {"XML File Load Fail", "加载XML文件错误 "},
    {"Node Not Exist", "节点不存在"},
    {"Write Serial Fail", "端口写入失败"},
    {"Command Not Exist", "命令不存在"},
    {"Command Collision", "命令冲突"},
    {"Command Miss Requirement", "命令未命中要求"},
    {"Command Not Allow", "不被允许的命令"},
    {"Command Syntax Error", "命令语法错误"},
    {"Node Type Dismatch", "节点类型不匹配"},
    {"Feature UnSupport", "不支持该特征"},
    {"Command Result No Exit", "命令结果未退出"},
    {"CLReg Path Not Found", "未找到CLReg路径"},
    {"CLDLL Not Found", "未找到CLDLL"},
    {"Camera Not Found", "未找到相机"},
    {"Buffer Too Small", "缓冲区太小"},
    {"Baud Rate Not Support", "不支持该波特率"},
    {"Camera In Use", "相机被占用"},
    {"FPGA Erase Flash Fail", "FPGA擦除闪存失败"},
    {"FPGA Check Fail", "FPGA检查失败"},
    {"Board Not Binding COM", "采集卡未绑定COM端口"},
    {"Read Reg Fail", "读取Reg失败"},
    {"Invalid Mutex", "无效的锁"},
    {"Mutex Locked", "已上锁"},
    {"Invalid Handle", "无效的句柄"},
    {"Set Info Error", "设置信息错误"},
    {"Grab Pending", "采集待定"},
    {"Insufficient Resource", "资源不足"},
    {"Grab Abort", "采集中断"},
    {"Need Reboot ", "需要重启计算机"},
    {"Need Restart", "需要重启采集卡"},
    {"Not Implement", "未实现"},
};
static_assert(std::size(kErrorTexts) == 46);

}  // namespace

namespace boardtable {

// Takes the list position of the image type, not its board value: "Monochrome" and "Bayer" both
// send 0, but stand at 0 and 1. "RGB" and "BGR" are 2 and 4, "RGBC" and "BGRC" 3 and 5.
int TypeGroup(int imageType) {
  switch (imageType) {
    case 0: case 1: return 0;
    case 2: case 4: return 1;
    case 3: case 5: return 2;
    default: return -1;
  }
}

// The order here must match the rows of kArrangements, which are chosen by position and not by tap
// count: 8 taps in group 0 is position 4 and picks the row that begins with "1X8".
const std::vector<std::pair<const char*, int>> kTapNumbers[3] = {
    {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"8", 8}, {"10", 10}},
    {{"1", 1}, {"2", 2}, {"3", 3}},
    {{"1", 1}, {"2", 2}},
};

const std::vector<std::vector<const char*>> kArrangements[3] = {
    {{"1X"}, {"1X2", "2X", "2XR", "2XE", "1X_1Y2", "1X_1Y2E", "1X_2YE", "2XM"}, {"1X3"},
     {"1X4", "4X", "4XR", "2X2", "2X2E", "1X2E_1Y2E", "2X_2Y"}, {"1X8", "8X", "8XR", "4X4", "4X2E", "2X4", "4X_2Y"},
     {"1X10", "10X", "10XR", "2X5", "5X_2Y"}},
    {{"1X"}, {"1X2", "2X", "2XR", "2XE", "2XM"}, {"1X3"}},
    {{"1X"}, {"1X2"}},
};

}  // namespace boardtable

// Made at static initialisation, before the shell has read the language.
ZunFrameGrabber* currentFrameGrabber = createFrameGrabber(0);

ZunFrameGrabber::ZunFrameGrabber() {
  errors_.reserve(std::size(kErrorTexts));
  // The texts are copied once per model, so a later change of LanguageType shows only in models
  // created after it.
  for (const auto& t : kErrorTexts) errors_.emplace_back(t[LanguageType == 0 ? 1 : 0]);
}

// close() is not virtual and uses only base members, so it still works here, after the derived
// part is gone.
ZunFrameGrabber::~ZunFrameGrabber() { close(); }

bool ZunFrameGrabber::open(int, const VORN_OPEN_INFO*) { return false; }

bool ZunFrameGrabber::startGrab(int frameCount) { return BoardLibrary::StartGrab(handle(), frameCount) == 1; }

// With stop false the board is not touched and the call counts as a success.
bool ZunFrameGrabber::stopGrab(bool stop) { return !stop || BoardLibrary::StopGrab(handle()) == 1; }

ZunBoardParam* ZunFrameGrabber::findParamByName(const char* displayName) {
  if (!displayName) return nullptr;
  for (auto& p : params_)
    if (std::strcmp(p->displayName(), displayName) == 0) return p.get();
  return nullptr;
}

ZunBoardParam* ZunFrameGrabber::findParamById(int id) {
  for (auto& p : params_)
    if (p->id() == id) return p.get();
  return nullptr;
}

ZunBoardParam* ZunFrameGrabber::paramAt(int index) {
  return index >= 0 && index < paramCount() ? params_[index].get() : nullptr;
}

bool ZunFrameGrabber::applyParam(ZunBoardParam*, int) { return false; }

// Only texts in the record's present list can match, and the rules rebuild those lists. For a
// record with items, a null or unknown text returns false before anything is written.
bool ZunFrameGrabber::setParamByItemText(const char* displayName, const char* itemText) {
  ZunBoardParam* p = findParamByName(displayName);
  if (!p) return false;
  int index = -1;
  if (p->itemCount() > 0) {
    for (size_t i = 0; i < p->itemTexts.size() && index < 0; ++i)
      if (itemText && p->itemTexts[i] == itemText) index = static_cast<int>(i);
    if (index < 0) return false;
  }
  return setParamValue(displayName, index);
}

bool ZunFrameGrabber::setParamBool(const char* displayName, bool value) {
  return setParamValue(displayName, value ? 1 : 0);
}

// Looks the record up by display name and leaves the write to the model's applyParam(). The report
// depends on the old value and the requested one, not on the result.
bool ZunFrameGrabber::setParamValue(const char* displayName, int value) {
  ZunBoardParam* p = findParamByName(displayName);
  if (!p) return false;
  const int previous = p->value;
  const bool ok = applyParam(p, value);
  // Reported also after a refused write, so the editor shows the board's value.
  if (previous != value) report(p);
  return ok;
}

bool ZunFrameGrabber::loadConfiguration(const char*) { return false; }
bool ZunFrameGrabber::saveConfiguration(const char*) { return false; }
bool ZunFrameGrabber::hasCrcError() { return false; }

// The callback and the records go even when no board is open, and the result is then -1. Pointers
// to records obtained earlier are invalid afterwards, and the callback has to be set again after
// the next open.
int ZunFrameGrabber::close() {
  callback_ = nullptr;
  context_ = nullptr;
  params_.clear();
  if (!isOpen()) return -1;
  const int result = BoardLibrary::Close(handle());
  handle_ = VORN_INVALID_HANDLE;
  return result;
}

bool ZunFrameGrabber::setParamChangedCallback(ZunParamChangedCallback function, void* context) {
  if (!isOpen()) return false;
  callback_ = function;
  context_ = context;
  return true;
}

// Code 0 and codes beyond the list share the first text. The pointer belongs to the model and ends
// with it.
const char* ZunFrameGrabber::errorText(unsigned code) const {
  return errors_[code < errors_.size() ? code : 0].c_str();
}

// The vector owns the records through unique_ptr, so the returned pointer stays valid while
// further records are appended; clearing params_ ends it.
ZunBoardParam* ZunFrameGrabber::addParam(int type, const char* displayName, const char* name, const char* category,
                                         int id) {
  params_.push_back(std::make_unique<ZunBoardParam>(type, displayName, name, category));
  params_.back()->paramId = id;
  return params_.back().get();
}

void ZunFrameGrabber::buildTable(const std::vector<boardtable::Category>& table,
                                 const std::function<bool(int)>& holds,
                                 const std::function<void(ZunBoardParam*)>& afterRead) {
  using namespace boardtable;
  // kAlways and kNever are settled here, so holds() is asked only about the model's own condition
  // numbers.
  auto test = [&](int cond) { return cond == kAlways || (cond != kNever && holds(cond)); };
  for (const Category& category : table) {
    for (const Row& r : category.rows) {
      if (!test(r.cond)) continue;
      ZunBoardParam* p = addParam(r.type, r.displayName, r.name, category.name, static_cast<int>(r.id));
      p->min = r.min;
      p->max = r.max;
      p->inc = r.inc;
      p->access = test(r.readOnlyIf) ? 0 : 1;
      p->readBack = (r.flags & kReadBack) ? 1 : 0;
      p->deferMapping = (r.flags & kDeferred) ? 1 : 0;
      // Skipped items take no position: the positions of a record count only the items this board
      // has, so an item left out in the middle moves the later ones up.
      for (const Item& i : r.items)
        if (test(i.cond)) p->addItem(i.text, i.value >= 0, i.value);
      // The items must be in place before the read, since setFromRaw() searches them for the
      // position that belongs to the board's number.
      readParam(p);
      if (afterRead) afterRead(p);
    }
  }
}

void ZunFrameGrabber::readParam(ZunBoardParam* p) {
  int value = 0;
  // After a failed read a new record keeps its initial -1, and one read before keeps its last
  // value.
  if (BoardLibrary::GetInfo(handle(), static_cast<unsigned>(p->id()), &value) != 1) return;
  if (p->deferMapping)
    p->value = value;
  else
    p->setFromRaw(value);
}

void ZunFrameGrabber::readAllParams() {
  for (auto& p : params_)
    if (p->id() != 0) readParam(p.get());
}

void ZunFrameGrabber::report(ZunBoardParam* p) {
  if (callback_ && p) callback_(context_, p);
}

void ZunFrameGrabber::reportAll() {
  for (auto& p : params_) report(p.get());
}

void ZunFrameGrabber::updateWorkingModeAccess(bool initial) {
  ZunBoardParam *scan = P(VRN_SCAN_TYPE), *mode = P(VRN_BOARD_TRIGGER_MODE);
  if (!scan || !mode) return;
  // Position 0 is "Linear". For area scan the mode becomes read-only, and outside the initial run
  // 0, free run, is also written, which in a derived model can start further rules.
  if (scan->value == 0) {
    mode->access = 1;
  } else {
    mode->access = 0;
    if (!initial) applyParam(mode, 0);
  }
  report(mode);
}

// Only the texts change; the chosen position stays, so 0 turns from "Rising" into "High". A mode
// other than 0 or 1 leaves the list empty.
void ZunFrameGrabber::updatePolarityItems(uint32_t modeId, uint32_t polarityId) {
  ZunBoardParam *mode = P(modeId), *polarity = P(polarityId);
  if (!mode || !polarity) return;
  polarity->clearItems();
  if (mode->value == 0) {
    polarity->addItem("Rising", false, 0);
    polarity->addItem("Falling", false, 0);
  } else if (mode->value == 1) {
    polarity->addItem("High", false, 0);
    polarity->addItem("Low", false, 0);
  }
  report(polarity);
}

void ZunFrameGrabber::updateEncoderChannelItems() {
  ZunBoardParam *factor = P(VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR), *channel = P(VRN_SHAFT_ENCODER1_CHANNEL);
  if (!factor || !channel) return;
  channel->clearItems();
  // The tests are on positions: 0 and 1 are the factors "1" and "2". A channel left at -1 by a
  // higher factor is brought back to 0, "A", when the factor drops again.
  if (factor->value == 0 || factor->value == 1) {
    channel->access = 1;
    channel->addItem("A", false, 0);
    channel->addItem("B", false, 0);
    if (channel->value < 0 || channel->value > 1) applyParam(channel, 0);
  } else {
    channel->access = 0;
    applyParam(channel, -1);
  }
  report(channel);
}

void ZunFrameGrabber::lockSyncOutput(ZunBoardParam* out, bool used) {
  const uint8_t access = used ? 0 : 1;
  // Acting only on a change of access keeps a source the user chose while the line stays free;
  // without this test each run of the rule would reset it to 0.
  if (out->access != access) {
    applyParam(out, 0);
    out->access = access;
  }
}

// With minimum 10 and step 4, a value of 7 is raised to 10 and 30 is lowered to 28. The minimum is
// written without a look at the step, and the test of step guards the division.
void ZunFrameGrabber::alignRecord(ZunBoardParam* p, int minimum, int step) {
  p->min = minimum;
  p->inc = step;
  if (p->value < minimum)
    applyParam(p, minimum);
  else if (step > 0 && p->value % step != 0)
    applyParam(p, p->value / step * step);
}

// Changes the record only: nothing is sent to the board and nothing reported, so both are left to
// the caller.
void ZunFrameGrabber::showBayer(ZunBoardParam* bayer, int position) {
  bayer->clearItems();
  bayer->access = position >= 0 ? 1 : 0;
  if (position >= 0) bayer->addBayerItems();
  bayer->value = position;
}

void ZunFrameGrabber::limitSoftwareTriggerWidth(bool applies) {
  ZunBoardParam *source = P(VRN_INTEGRATION_TRIGGER_SOURCE), *width = P(VRN_SOFTWARE_TRIGGER_WIDTH),
                *period = P(VRN_SOFTWARE_TRIGGER_PERIOD);
  if (!source || !width || !period) return;
  if (applies) {
    width->min = 1;
    // With a writable period of 100 the width may be at most 99, and a width of 150 is cut to 99.
    // A read-only period sets no limit.
    if (period->accessMode()) {
      width->max = period->value - 1;
      if (width->value > width->max) {
        width->value = width->max;
        // Written directly and not through applyParam(), so this correction starts no further
        // rules.
        BoardLibrary::SetInfo(handle(), VRN_SOFTWARE_TRIGGER_WIDTH, width->value);
      }
    } else {
      width->max = boardtable::kMaxInt;
    }
  }
  report(width);
}

void ZunFrameGrabber::fillTapArrangements(ZunBoardParam* arrangement, int group, int taps) {
  arrangement->clearItems();
  // The negative cases must be excluded first, because group indexes the array and the cast would
  // turn a negative position into a huge one. The list is already cleared, so it stays empty here.
  if (group < 0 || taps < 0 || static_cast<size_t>(taps) >= boardtable::kArrangements[group].size()) return;
  int v = 1;
  for (const char* text : boardtable::kArrangements[group][taps]) arrangement->addItem(text, true, v++);
}

// The value is a position for enumerations, and the record stores that position while the board
// gets the item value: with the values 8, 10, 12, position 1 stores 1 and sends 10. Only Written
// tells the caller that the board took a value and that rules should follow.
ZunFrameGrabber::Write ZunFrameGrabber::writeParam(ZunBoardParam* record, int value, bool enumsAlwaysWritten,
                                                   void (*adjust)(ZunFrameGrabber*, ZunBoardParam*, int&, int&)) {
  const bool isEnum = record->type() == kParamEnum || record->type() == kParamEnumButton;
  const bool alwaysWritten = record->type() == kParamCommand || (enumsAlwaysWritten && isEnum);
  if (!alwaysWritten && value == record->value) return Write::Unchanged;
  if (record->id() == 0) {
    record->value = value;
    return Write::Stored;
  }
  int raw = value;
  if (isEnum && value >= 0 && static_cast<size_t>(value) < record->itemValues.size()) raw = record->itemValues[value];
  // The board value has already been derived at this point, so an adjust function that changes the
  // value must change raw as well.
  if (adjust) adjust(this, record, value, raw);
  if (BoardLibrary::SetInfo(handle(), static_cast<unsigned>(record->id()), raw) != 1) return Write::Refused;
  // Stored only after the board accepted it, so a refused write leaves the record at its previous
  // value.
  record->value = value;
  return Write::Written;
}

// Null when memory runs out, and no exception leaves here: the property
// thread then has no board model and opens no board.
ZunFrameGrabber* createFrameGrabber(int kind) {
  switch (kind) {
    case 1: return new (std::nothrow) ZunFrameGrabberCml;
    case 2: return new (std::nothrow) ZunFrameGrabberCxp;
    case 3: return new (std::nothrow) ZunFrameGrabberKwb;
    case 4: return new (std::nothrow) ZunFrameGrabberUsb;
    default: return new (std::nothrow) ZunFrameGrabber;
  }
}
