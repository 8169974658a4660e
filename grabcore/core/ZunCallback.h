// One callback registration and the registration maps that every board family
// keeps: fixed event types, the line classes, the input-edge channels and the
// buffer-ready class.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "Grabcore.h"

struct _ZUN_BOARD_CALLBACK_CONTEXT {
  void Init();
  void Set(VORN_CALLBACK function, void* context);
  void Clear();
  // Calls the function outside the mutex when one is set, `enabled` holds and
  // the library is attached.
  void Invoke(bool enabled);

  void* context = nullptr;
  VORN_CALLBACK function = nullptr;
  std::mutex mutex;
};

// Marks the calling thread as running a program callback while it lives.
// A program may close a board from its callback; the board cannot be
// destroyed on that thread, which is one of the board's own.
class ZunCallbackScope {
 public:
  ZunCallbackScope();
  ~ZunCallbackScope();
  ZunCallbackScope(const ZunCallbackScope&) = delete;
  ZunCallbackScope& operator=(const ZunCallbackScope&) = delete;
  static bool Active();
};

using ZunCallbackPtr = std::shared_ptr<_ZUN_BOARD_CALLBACK_CONTEXT>;
using ZunCallbackMap = std::map<uint32_t, ZunCallbackPtr>;

inline constexpr uint32_t ZUN_EVENT_CLASS_MASK = 0xFFF00000u;
inline constexpr uint32_t ZUN_EVENT_FPGA_COUNTER_MASK = 0x3000000u;

// The common registration rules. A family fills in its limits and its
// hardware side effects; every hook returns a status.
struct ZunCallbackRules {
  unsigned lineClassLimit = 128;                 // registrations a line class may hold
  std::function<int(uint32_t type)> lineCountClass;   // extra test for 0x100000 (e.g. 45)
  std::function<int(uint32_t type)> lineClass;        // extra test for 0x200000
  std::function<uint32_t()> imageHeight;              // upper bound of line numbers
  // Input classes: mask and rising(true)/falling(false); 45 refuses the class.
  std::function<int(uint32_t mask, bool rising)> inputPolarity;
  // Side effect of registering (on=true) or unregistering a fixed type.
  std::function<int(uint32_t type, bool on)> fixedSideEffect;
};

class ZunCallbackRegistry {
 public:
  // Supported fixed types get their entries here (at construction).
  void AddFixedType(uint32_t type);
  int Register(uint32_t type, VORN_CALLBACK function, void* context, const ZunCallbackRules& rules);
  int Unregister(uint32_t type, const ZunCallbackRules& rules);
  // Fires the entry of a type (fixed, class-coded or buffer-ready).
  void Fire(uint32_t type, bool enabled = true);
  bool HasEntry(uint32_t type) const;
  size_t ClassCount(uint32_t classBits) const;

 private:
  ZunCallbackPtr Find(uint32_t type) const;
  mutable std::mutex mutex_;
  ZunCallbackMap fixed_;
  std::map<uint32_t, ZunCallbackMap> classes_;  // class bits -> line or buffer number
};
