#pragma once
// FastCast<To>(p): dynamic_cast<To*>(p) for the hot lookups (a component by
// type, a ref to an interface). A failed dynamic_cast walks the object's whole
// class tree comparing type names, and lookups fail far more often than they
// succeed. The answer, as an offset from the pointer, depends only on the
// pointer's vtable: it tells both the dynamic type and which subobject of it
// the pointer is (a base twice in a class has two vtables), and it changes
// while an object is under construction or destruction. So each (From, To)
// pair remembers its last answers keyed on the vtable address.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace engine {
namespace detail {

// One word per slot, so that threads can share the table: the vtable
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
    std::uintptr_t type = 0;  // the vtable: the object's first word
    std::memcpy(&type, static_cast<const void*>(p), sizeof type);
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
