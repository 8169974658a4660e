/*
 * Keeps the cached raw value of each named parameter and, where the parameter has a register,
 * writes it through to the board. The manager owns the parameter objects, finds them by identifier
 * or name, and holds the hooks that board code installs. A write passes the family check, then the
 * manager's mutex, the checks, the cache and register, and last Apply, which may run a hook. Reads
 * are answered from the cache, not from the board.
 */
#include "ZunPrmManager.h"

#include "Grabcore.h"
#include "ZunBoard.h"

// ---------------------------------------------------------------------------
// Named parameter base.

uint32_t ZunPrmBase::MaxRaw() const {
  uint32_t width = BitWidth();
  // Shifting a 32-bit value by 32 is undefined, so full width is handled apart; width 16 gives
  // 65535.
  return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

int ZunPrmBase::FamilyCheck() const {
  switch (manager->settings.boardFamily) {
    case ZUN_FAMILY_CL: return IsSupportedCL() ? VORN_STATUS_SUCCESS : VORN_STATUS_UNSUPPORTED_BY_FAMILY;
    case ZUN_FAMILY_CXP: return IsSupportedCXP() ? VORN_STATUS_SUCCESS : VORN_STATUS_UNSUPPORTED_BY_FAMILY;
    case ZUN_FAMILY_NLG: return IsSupportedNLG() ? VORN_STATUS_SUCCESS : VORN_STATUS_UNSUPPORTED_BY_FAMILY;
    // A family outside these three is not restricted.
    default: return VORN_STATUS_SUCCESS;
  }
}

int ZunPrmBase::GetValue(uint32_t* out) {
  if (int s = FamilyCheck(); s != VORN_STATUS_SUCCESS) return s;
  std::lock_guard lock(manager->Mutex());
  if (!IsAvailable()) return VORN_STATUS_NOT_SUPPORTED;
  if (!IsAccessible()) return VORN_STATUS_NOT_ACCESSIBLE;
  // The cache holds raw units, so a debounce raw value of 625 reads as 5000. A null out still
  // yields the status.
  if (out) *out = value * Unit();
  return VORN_STATUS_SUCCESS;
}

int ZunPrmBase::WriteRegisterValue(uint32_t raw) {
  // Cached before the register write because Apply reads the new value from here; SetValue
  // restores the old one on failure.
  value = raw;
  if (IsCacheOnly()) return VORN_STATUS_SUCCESS;
  uint32_t address = 0;
  switch (manager->settings.boardFamily) {
    case ZUN_FAMILY_CL: address = RegisterAddressCL(); break;
    case ZUN_FAMILY_CXP: address = RegisterAddressCXP(); break;
    case ZUN_FAMILY_NLG: address = RegisterAddressNLG(); break;
    default: break;
  }
  return board->WriteRegister(address, raw << BitShift());
}

// A checked value is in user units and is divided by Unit(); an unchecked one is already raw and
// skips the availability, access and range tests. The mutex is held through Apply, so it must be
// recursive: RunApplyHook locks it again.
int ZunPrmBase::SetValue(uint32_t newValue, bool unchecked) {
  if (int s = FamilyCheck(); s != VORN_STATUS_SUCCESS) return s;
  std::lock_guard lock(manager->Mutex());
  uint32_t raw = newValue;
  if (!unchecked) {
    if (!IsAvailable()) return VORN_STATUS_NOT_SUPPORTED;
    if (!IsAccessible()) return VORN_STATUS_NOT_ACCESSIBLE;
    if (IsLocked()) return VORN_STATUS_LOCKED;
    // Division truncates: a debounce of 5007 becomes raw 625 and reads back as 5000.
    raw = newValue / Unit();
    if (raw > MaxRaw() || raw < MinRaw()) return VORN_STATUS_INVALID_ARGUMENT;
  } else if (IsLocked() && raw != value) {
    // Unchecked writes (a configuration load) change no locked value either.
    return VORN_STATUS_LOCKED;
  }
  // A failing register write or hook puts the old raw value back and is
  // reported, for unchecked writes too (the register write and the hook's
  // effects are not undone).
  const uint32_t old = value;
  int status = WriteRegisterValue(raw);
  if (status == VORN_STATUS_SUCCESS) status = Apply();
  if (status != VORN_STATUS_SUCCESS) value = old;
  return status;
}

// ---------------------------------------------------------------------------
// The five named parameters.

namespace {

// Debounce in steps of 8 over a 16-bit field, CoaXPress only.
class BoardSync1_Debounce : public ZunPrmBase {
 public:
  const char* Name() const override { return "BoardSync1_Debounce"; }
  uint32_t Id() const override { return VRN_BOARD_SYNC1_DEBOUNCE; }
  bool IsSupportedCXP() const override { return true; }
  uint32_t RegisterAddressCXP() const override { return 808; }
  uint32_t BitWidth() const override { return 16; }
  uint32_t Unit() const override { return 8; }
  uint32_t DefaultRaw() const override { return 5000 / 8; }

  // Decides by model code, firmware type and two bytes of the board id word. With model 0xC0, v2 =
  // 2 and v0 = 0x21 it is unavailable, while v0 = 0x23 passes. Firmware 2 must be tested first,
  // since it overrides both limits for 0xC0 and 0xC1. Models matching no rule have the parameter.
  bool IsAvailable() const override {
    const uint32_t model = manager->hardwareWord >> 24;
    const uint32_t id = static_cast<uint32_t>(manager->settings.boardIdWord);
    const uint32_t v0 = id & 0xFF, v2 = (id >> 16) & 0xFF;
    const int32_t firmware = manager->settings.firmwareType;
    const bool c0 = model == 0xC0 || model == 0xC1;
    if (c0 && firmware == 2) return true;
    if (c0 && v0 >= 0x20 && v2 >= 2 && v0 < 0x23) return false;
    if (c0 && !(v0 >= 0x20 && v2 >= 2) && v0 < 7) return false;
    if ((model == 0x80 || model == 0x82) && v0 < 0x40) return false;
    if (model < 4 && firmware != 7 && v0 < 0x58) return false;
    if (model < 4 && firmware == 7 && v0 < 0x20) return false;
    return true;
  }
};

// Shares the unit, default and availability rules above; only the identity and register differ.
class BoardSync2_Debounce : public BoardSync1_Debounce {
 public:
  const char* Name() const override { return "BoardSync2_Debounce"; }
  uint32_t Id() const override { return VRN_BOARD_SYNC2_DEBOUNCE; }
  uint32_t RegisterAddressCXP() const override { return 812; }
};

class CentralLineOutputMode : public ZunPrmBase {
 public:
  const char* Name() const override { return "CentralLineOutputMode"; }
  uint32_t Id() const override { return VRN_CENTRAL_LINE_OUTPUT_MODE; }
  bool IsSupportedCXP() const override { return true; }
  uint32_t BitWidth() const override { return 1; }
  bool IsCacheOnly() const override { return true; }
  // Even an unchecked write cannot change the mode during a grab, though rewriting the same value
  // passes.
  bool IsLocked() const override { return board->IsGrabbing(); }
  // The CoaXPress board installs the hook that creates or drops its result store.
  int Apply() override { return manager->RunApplyHook(Id(), value); }
};

class PCIE_KERNAL_BLOCK_SIZE : public ZunPrmBase {
 public:
  const char* Name() const override { return "PCIE_KERNAL_BLOCK_SIZE"; }
  uint32_t Id() const override { return VRN_PCIE_KERNAL_BLOCK_SIZE; }
  bool IsSupportedCL() const override { return true; }
  bool IsCacheOnly() const override { return true; }
  uint32_t DefaultRaw() const override { return 4; }
  int Apply() override {
    // The limit sits here, not in MaxRaw, so it also stops unchecked writes, before the settings
    // record is touched.
    if (value > 32) return VORN_STATUS_READ_ONLY;
    if (board->IsGrabbing()) return VORN_STATUS_BUSY_GRABBING;
    manager->settings.kernelBlockSize = static_cast<int32_t>(value);
    // The Camera Link board re-lays out its buffers and reprograms the driver.
    return manager->RunApplyHook(Id(), value);
  }
};

// Checked writes accept 1 to 32; no register is involved.
class Chunk_Count_Minimum : public ZunPrmBase {
 public:
  const char* Name() const override { return "Chunk_Count_Minimum"; }
  uint32_t Id() const override { return VRN_CHUNK_COUNT_MINIMUM; }
  bool IsSupportedCXP() const override { return true; }
  bool IsSupportedNLG() const override { return true; }
  bool IsCacheOnly() const override { return true; }
  uint32_t MinRaw() const override { return 1; }
  uint32_t MaxRaw() const override { return 32; }
  uint32_t DefaultRaw() const override { return 1; }
  int Apply() override {
    board->bufferSetupValid = 0;  // the next grab recomputes the chunking
    return VORN_STATUS_SUCCESS;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Manager.

ZunPrmManager::ZunPrmManager(ZunBoard& board) : board_(board) {
  order_.push_back(std::make_unique<BoardSync1_Debounce>());
  order_.push_back(std::make_unique<BoardSync2_Debounce>());
  order_.push_back(std::make_unique<CentralLineOutputMode>());
  order_.push_back(std::make_unique<PCIE_KERNAL_BLOCK_SIZE>());
  order_.push_back(std::make_unique<Chunk_Count_Minimum>());
  // The maps refer to objects owned by order_, whose heap addresses stay fixed. Defaults go to the
  // cache alone: no register is written and no hook runs.
  for (auto& p : order_) {
    byId_.emplace(p->Id(), p.get());
    byName_.emplace(p->Name(), p->Id());
    p->board = &board_;
    p->manager = this;
    p->value = p->DefaultRaw();
  }
}

ZunPrmManager::~ZunPrmManager() = default;

ZunPrmBase* ZunPrmManager::FindParameter(uint32_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

uint32_t ZunPrmManager::FindByName(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? 0 : it->second;
}

// Skips GetValue's checks and unit scaling; an unknown identifier gives 0.
uint32_t ZunPrmManager::GetRawValue(uint32_t id) const {
  ZunPrmBase* p = FindParameter(id);
  return p ? p->value : 0;
}

void ZunPrmManager::SetApplyHook(uint32_t id, ApplyHook hook) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier hook for the identifier; an empty one counts as none.
  hooks_[id] = std::move(hook);
}

int ZunPrmManager::RunApplyHook(uint32_t id, uint32_t raw) const {
  std::lock_guard lock(mutex_);
  auto it = hooks_.find(id);
  // No hook means success, so a parameter works before board code installs one.
  return it == hooks_.end() || !it->second ? VORN_STATUS_SUCCESS : it->second(raw);
}
