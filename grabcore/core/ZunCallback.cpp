/*
 * Keeps a callback and its context as one pair under a mutex and runs it from a copy. While the
 * function runs, a ZunCallbackScope marks the thread, which the board table asks about before it
 * destroys a board.
 */
#include "ZunCallback.h"

#include "ZunCore.h"

namespace {
// A depth, not a flag: the end of a nested scope leaves the outer one active.
thread_local int t_callbackDepth = 0;
}  // namespace

ZunCallbackScope::ZunCallbackScope() { ++t_callbackDepth; }
ZunCallbackScope::~ZunCallbackScope() { --t_callbackDepth; }
bool ZunCallbackScope::Active() { return t_callbackDepth > 0; }

void _ZUN_BOARD_CALLBACK_CONTEXT::Init() {
  std::lock_guard lock(mutex);
  context = nullptr;
  function = nullptr;
}

void _ZUN_BOARD_CALLBACK_CONTEXT::Set(VORN_CALLBACK f, void* c) {
  std::lock_guard lock(mutex);
  function = f;
  context = c;
}

void _ZUN_BOARD_CALLBACK_CONTEXT::Clear() { Set(nullptr, nullptr); }

void _ZUN_BOARD_CALLBACK_CONTEXT::Invoke(bool enabled) {
  VORN_CALLBACK f;
  void* c;
  {
    std::lock_guard lock(mutex);
    if (!function || !enabled || !IsLibraryAttached()) return;
    f = function;
    c = context;
  }
  ZunCallbackScope scope;
  f(c);  // outside the mutex: the callback may re-register or unregister
}
