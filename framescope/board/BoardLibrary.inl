// Wrapper bodies: the entry table holds one pointer per export, typed after
// the export's declaration in the board library's header.
#pragma once

#include <atomic>
#include <type_traits>

namespace BoardLibrary {
namespace detail {

enum Entry {
#define FRAMESCOPE_ENTRY(name) k##name,
  FRAMESCOPE_BOARD_EXPORTS(FRAMESCOPE_ENTRY)
#undef FRAMESCOPE_ENTRY
  kCount
};
static_assert(kCount == kExportCount);

// The table; written by the GUI thread at load and unload only.
extern void* entries[kCount];
extern unsigned char isLoaded;

template <typename R>
R Unbound() {
  if constexpr (std::is_pointer_v<R>)
    return reinterpret_cast<R>(static_cast<intptr_t>(-1));
  else if constexpr (!std::is_void_v<R>)
    return static_cast<R>(-1);
}

}  // namespace detail

#define FRAMESCOPE_DEFINE_WRAPPER(name)                                                   \
  template <typename... A>                                                                \
  auto name(A... args) -> decltype(::Vorn##name(args...)) {                               \
    using Fn = decltype(&::Vorn##name);                                                   \
    using R = decltype(::Vorn##name(args...));                                            \
    void* entry = detail::entries[detail::k##name];                                       \
    if (detail::isLoaded != 1 || !entry) return detail::Unbound<R>();                     \
    return reinterpret_cast<Fn>(entry)(args...);                                          \
  }
FRAMESCOPE_BOARD_EXPORTS(FRAMESCOPE_DEFINE_WRAPPER)
#undef FRAMESCOPE_DEFINE_WRAPPER

}  // namespace BoardLibrary
