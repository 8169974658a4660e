#include "ZunCallback.h"

#include "ZunCore.h"

namespace {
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

namespace {

bool IsLineClass(uint32_t classBits) {
  return classBits == VORN_EVENT_LINE_COUNT_CLASS || classBits == VORN_EVENT_LINE_CLASS;
}
bool IsInputClass(uint32_t classBits) {
  return classBits == VORN_EVENT_INPUT_RISING_CLASS || classBits == VORN_EVENT_INPUT_FALLING_CLASS;
}

// Line and input classes (0x100000 to 0x800000) and the low bits; the
// buffer-ready class is tested separately, the frame-counter types above the
// class bits are fixed types.
struct SplitResult {
  uint32_t classBits;
  uint32_t low;
};
SplitResult SplitType(uint32_t type) { return {type & 0x00F00000u, type & ~ZUN_EVENT_CLASS_MASK}; }

}  // namespace

void ZunCallbackRegistry::AddFixedType(uint32_t type) {
  std::lock_guard lock(mutex_);
  fixed_.emplace(type, std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>());
}

int ZunCallbackRegistry::Register(uint32_t type, VORN_CALLBACK function, void* context,
                                  const ZunCallbackRules& rules) {
  const auto [classBits, low] = SplitType(type);
  if (type & VORN_EVENT_BUFFER_READY_CLASS) {
    std::lock_guard lock(mutex_);
    auto& entry = classes_[VORN_EVENT_BUFFER_READY_CLASS][low];
    if (!entry) entry = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
    entry->Set(function, context);
    return VORN_STATUS_SUCCESS;
  }
  if (IsLineClass(classBits)) {
    const auto& check = classBits == VORN_EVENT_LINE_COUNT_CLASS ? rules.lineCountClass : rules.lineClass;
    if (check)
      if (int s = check(type); s != VORN_STATUS_SUCCESS) return s;
    const uint32_t height = rules.imageHeight ? rules.imageHeight() : 0;
    std::lock_guard lock(mutex_);
    auto& map = classes_[classBits];
    if (low < 1 || low > height || map.size() >= rules.lineClassLimit) return VORN_STATUS_INVALID_ARGUMENT;
    auto& entry = map[low];
    if (!entry) entry = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
    entry->Set(function, context);
    return VORN_STATUS_SUCCESS;
  }
  if (IsInputClass(classBits)) {
    const uint32_t mask = low & 0xFF;
    if (mask == 0) return VORN_STATUS_INVALID_ARGUMENT;
    if (rules.inputPolarity)
      if (int s = rules.inputPolarity(mask, classBits == VORN_EVENT_INPUT_RISING_CLASS); s != VORN_STATUS_SUCCESS)
        return s;
    std::lock_guard lock(mutex_);
    for (uint32_t bit = 0; bit < 8; ++bit) {
      if (!(mask & (1u << bit))) continue;
      auto& entry = fixed_[classBits | (1u << bit)];
      if (!entry) entry = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
      entry->Set(function, context);
    }
    return VORN_STATUS_SUCCESS;
  }
  ZunCallbackPtr entry;
  {
    std::lock_guard lock(mutex_);
    auto it = fixed_.find(type);
    if (it == fixed_.end()) return VORN_STATUS_INVALID_ARGUMENT;
    entry = it->second;
  }
  entry->Set(function, context);
  return rules.fixedSideEffect ? rules.fixedSideEffect(type, true) : VORN_STATUS_SUCCESS;
}

int ZunCallbackRegistry::Unregister(uint32_t type, const ZunCallbackRules& rules) {
  const auto [classBits, low] = SplitType(type);
  std::unique_lock lock(mutex_);
  if (type & VORN_EVENT_BUFFER_READY_CLASS) {
    classes_[VORN_EVENT_BUFFER_READY_CLASS].erase(low);
    return VORN_STATUS_SUCCESS;
  }
  if (IsLineClass(classBits)) {
    classes_[classBits].clear();  // any number empties the whole class
    return VORN_STATUS_SUCCESS;
  }
  if (IsInputClass(classBits)) {
    for (uint32_t bit = 0; bit < 8; ++bit)
      if (low & (1u << bit))
        if (auto it = fixed_.find(classBits | (1u << bit)); it != fixed_.end()) it->second->Clear();
    return VORN_STATUS_SUCCESS;
  }
  auto it = fixed_.find(type);
  if (it == fixed_.end()) return VORN_STATUS_INVALID_ARGUMENT;
  ZunCallbackPtr entry = it->second;
  lock.unlock();
  entry->Clear();
  return rules.fixedSideEffect ? rules.fixedSideEffect(type, false) : VORN_STATUS_SUCCESS;
}

ZunCallbackPtr ZunCallbackRegistry::Find(uint32_t type) const {
  std::lock_guard lock(mutex_);
  const auto [classBits, low] = SplitType(type);
  uint32_t mapKey = (type & VORN_EVENT_BUFFER_READY_CLASS) ? uint32_t(VORN_EVENT_BUFFER_READY_CLASS)
                                                           : IsLineClass(classBits) ? classBits : 0;
  if (mapKey) {
    auto c = classes_.find(mapKey);
    if (c == classes_.end()) return nullptr;
    auto e = c->second.find(low);
    return e == c->second.end() ? nullptr : e->second;
  }
  auto it = fixed_.find(type);
  return it == fixed_.end() ? nullptr : it->second;
}

void ZunCallbackRegistry::Fire(uint32_t type, bool enabled) {
  if (ZunCallbackPtr entry = Find(type)) entry->Invoke(enabled);  // held alive while it runs
}

bool ZunCallbackRegistry::HasEntry(uint32_t type) const { return Find(type) != nullptr; }

size_t ZunCallbackRegistry::ClassCount(uint32_t classBits) const {
  std::lock_guard lock(mutex_);
  auto it = classes_.find(classBits);
  return it == classes_.end() ? 0 : it->second.size();
}
