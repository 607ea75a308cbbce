#pragma once
// FastCast<To>(p): dynamic_cast<To*>(p) for the hot lookups (a component by
// type, a ref to an interface). A failed dynamic_cast walks the object's whole
// class tree comparing type names, and lookups fail far more often than they
// succeed; the answer depends only on the object's dynamic type, so each
// (From, To) pair remembers its last answers keyed on that type.
//
// Trap: a remembered offset is the one of a complete object. Do not use this
// on an object under construction or destruction whose class has virtual bases.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace engine {
namespace detail {

// One word per slot, so that threads can share the table: the type_info
// address in the high 48 bits, the biased offset in the low 16 (0: no cast).
template <class To, class From>
struct CastMemo {
  static constexpr unsigned kBits = 4;
  static inline std::atomic<std::uint64_t> slots[1u << kBits] = {};
};

inline constexpr std::uint64_t kCastOffsetMask = 0xFFFF;
inline constexpr std::ptrdiff_t kCastOffsetBias = 0x8000;

inline unsigned CastSlot(std::uintptr_t type, unsigned bits) {
  return static_cast<unsigned>((static_cast<std::uint64_t>(type) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

}  // namespace detail

template <class To, class From>
To* FastCast(From* p) {
  if constexpr (std::is_convertible_v<From*, To*>) {
    return p;
  } else {
    static_assert(std::is_polymorphic_v<From>);
    if (p == nullptr) return nullptr;
    using Memo = detail::CastMemo<std::remove_cv_t<To>, std::remove_cv_t<From>>;
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    const auto type = reinterpret_cast<std::uintptr_t>(&typeid(*p));
    std::atomic<std::uint64_t>& slot = Memo::slots[detail::CastSlot(type, Memo::kBits)];
    const std::uint64_t seen = slot.load(std::memory_order_relaxed);
    if ((seen >> 16) == type) {
      const std::uint64_t biased = seen & detail::kCastOffsetMask;
      if (biased == 0) return nullptr;
      const auto offset = static_cast<std::ptrdiff_t>(biased) - detail::kCastOffsetBias;
      return reinterpret_cast<To*>(reinterpret_cast<Byte*>(p) + offset);
    }
    To* result = dynamic_cast<To*>(p);
    std::ptrdiff_t biased = 0;
    if (result != nullptr) {
      biased = reinterpret_cast<const char*>(result) - reinterpret_cast<const char*>(p) + detail::kCastOffsetBias;
      // An offset that does not fit is simply not remembered.
      if (biased <= 0 || biased > static_cast<std::ptrdiff_t>(detail::kCastOffsetMask)) return result;
    }
    if ((type >> 48) == 0) slot.store((static_cast<std::uint64_t>(type) << 16) | static_cast<std::uint64_t>(biased),
                                      std::memory_order_relaxed);
    return result;
  }
}

}  // namespace engine
