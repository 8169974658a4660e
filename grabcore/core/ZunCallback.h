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

