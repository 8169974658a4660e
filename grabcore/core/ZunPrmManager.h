// Named parameters (one small class per board setting bound to an identifier
// and a register) and the parameter manager that owns them together with the
// board settings record and reads and writes the board configuration file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ZunBoardSettings.h"

class ZunBoard;
class ZunPrmManager;

class ZunPrmBase {
 public:
  virtual ~ZunPrmBase() = default;
  virtual uint32_t MaxRaw() const;
  virtual uint32_t MinRaw() const { return 0; }
  virtual int Apply() { return 1; }
  virtual bool IsAvailable() const { return true; }
  virtual bool IsAccessible() const { return true; }
  virtual bool IsLocked() const { return false; }
  virtual uint32_t RegisterAddressCL() const { return 0; }
  virtual uint32_t RegisterAddressCXP() const { return 0; }
  virtual uint32_t RegisterAddressNLG() const { return 0; }
  virtual bool IsSavedInFile() const { return true; }
  virtual uint32_t DefaultRaw() const { return 0; }
  virtual uint32_t BitShift() const { return 0; }
  virtual uint32_t BitWidth() const { return 32; }
  virtual bool IsCacheOnly() const { return false; }
  virtual bool IsSupportedCL() const { return false; }
  virtual bool IsSupportedCXP() const { return false; }
  virtual bool IsSupportedNLG() const { return false; }
  virtual uint32_t Unit() const { return 1; }
  virtual const char* Name() const = 0;
  virtual uint32_t Id() const = 0;

  int GetValue(uint32_t* out);
  int SetValue(uint32_t value, bool unchecked);
  int WriteRegisterValue(uint32_t raw);

  ZunBoard* board = nullptr;
  ZunPrmManager* manager = nullptr;
  uint32_t value = 0;  // raw register field value

 protected:
  int FamilyCheck() const;
};

class ZunPrmManager {
 public:
  explicit ZunPrmManager(ZunBoard& board);
  ~ZunPrmManager();
  ZunPrmManager(const ZunPrmManager&) = delete;
  ZunPrmManager& operator=(const ZunPrmManager&) = delete;

  ZunPrmBase* FindParameter(uint32_t id) const;
  // Identifier of a named parameter, or 0 when the name is unknown.
  uint32_t FindByName(const std::string& name) const;
  uint32_t GetRawValue(uint32_t id) const;

  // Family-specific part of a named parameter's after-write hook, run with
  // the new raw value (the CoaXPress central-line store, the Camera Link
  // buffer re-layout). Returns a status.
  using ApplyHook = std::function<int(uint32_t raw)>;
  void SetApplyHook(uint32_t id, ApplyHook hook);
  int RunApplyHook(uint32_t id, uint32_t raw) const;

  int LoadConfiguration(const char* path);
  int SaveConfiguration(const char* path);

  // Named parameters in registration order.
  template <class F>
  void ForEachParameter(F&& f) const {
    for (const auto& p : order_) f(*p);
  }

  ZunBoard& Board() const { return board_; }
  std::recursive_mutex& Mutex() const { return mutex_; }

  ZunBoardSettings settings;
  // Hardware word of the board (top byte: model code), set by the CoaXPress
  // device layer; the debounce parameters' availability depends on it.
  uint32_t hardwareWord = 0;

 private:
  ZunBoard& board_;
  mutable std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<ZunPrmBase>> order_;
  std::unordered_map<uint32_t, ZunPrmBase*> byId_;
  std::unordered_map<std::string, uint32_t> byName_;
  std::unordered_map<uint32_t, ApplyHook> hooks_;
};
