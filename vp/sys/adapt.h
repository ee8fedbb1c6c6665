// How a system function meets the VP stack: one type per argument kind, the adapter that pops
// the arguments (the last one first), calls the routine and pushes its one result, and the
// checked views of the runs, texts and cells that VP programs hand over by address.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runtime/mem.h"
#include "vp/vp.h"

// Argument kinds. A routine's parameter types say how each slot is read, and its return type
// how the result is pushed; void pushes 0.
struct B8 {
  uint8_t v;
};
struct W16 {
  uint16_t v;
};
struct D32 {
  uint32_t v;
};
struct A {  // a VP address; 0 is the null pointer
  uint32_t v;
};
struct F64 {
  double v;
};

template <class T>
struct VpKind;
template <>
struct VpKind<B8> {
  static constexpr const char* kName = "b8";
  static B8 Pop() { return {static_cast<uint8_t>(VpPop32())}; }
  static void Push(B8 r) { VpPush32(r.v); }
};
template <>
struct VpKind<W16> {
  static constexpr const char* kName = "w16";
  static W16 Pop() { return {static_cast<uint16_t>(VpPop32())}; }
  static void Push(W16 r) { VpPush32(r.v); }
};
template <>
struct VpKind<D32> {
  static constexpr const char* kName = "d32";
  static D32 Pop() { return {VpPop32()}; }
  static void Push(D32 r) { VpPush32(r.v); }
};
template <>
struct VpKind<A> {
  static constexpr const char* kName = "a";
  static A Pop() { return {VpPop32()}; }
  static void Push(A r) { VpPush32(r.v); }
};
template <>
struct VpKind<F64> {
  static constexpr const char* kName = "f64";
  static F64 Pop() { return {VpPopF64()}; }
  static void Push(F64 r) { VpPushF64(r.v); }
};

template <class F>
struct VpSig;
template <class R, class... As>
struct VpSig<R (*)(As...)> {
  using Ret = R;
  using Args = std::tuple<As...>;
};

// The whole calling convention: every system function consumes its arguments, leaves exactly
// one result and moves IP past its ":" instruction, whatever the routine did.
template <auto Fn>
uint32_t VpSysAdapt() {
  using S = VpSig<decltype(Fn)>;
  typename S::Args args;
  [&args]<size_t... I>(std::index_sequence<I...>) {
    constexpr size_t N = sizeof...(I);
    // The comma fold runs left to right: I = 0 pops into the last argument.
    ((std::get<N - 1 - I>(args) = VpKind<std::tuple_element_t<N - 1 - I, typename S::Args>>::Pop()),
     ...);
  }(std::make_index_sequence<std::tuple_size_v<typename S::Args>>());
  if constexpr (std::is_void_v<typename S::Ret>) {
    std::apply(Fn, args);
    VpPush32(0);
  } else {
    VpKind<typename S::Ret>::Push(std::apply(Fn, args));
  }
  VpRegSet(kVpIP, VpReg(kVpIP) + 2);
  return 0;
}

// The argument and result kinds of an adapter routine, as the table writes them.
template <auto Fn>
struct VpKinds {
  using S = VpSig<decltype(Fn)>;
  static constexpr size_t kCount = std::tuple_size_v<typename S::Args>;
  template <size_t... I>
  static constexpr std::array<const char*, kCount> Names(std::index_sequence<I...>) {
    return {VpKind<std::tuple_element_t<I, typename S::Args>>::kName...};
  }
  static constexpr std::array<const char*, kCount> kArgs = Names(std::make_index_sequence<kCount>());
  static constexpr const char* Result() {
    if constexpr (std::is_void_v<typename S::Ret>) return "0";
    else return VpKind<typename S::Ret>::kName;
  }
};

// ---- what VP programs hand over by address

// A run of bytes. Runs that reach past the top of the space are cut there; a null address
// has no bytes, whatever count came with it.
struct VpSpan {
  uint8_t* p;
  uint32_t n;
};
inline uint64_t VpRoom(uint32_t a) { return kVpSpace - a; }
inline VpSpan VpSpanAt(A a, uint64_t count) {
  if (!a.v) return {nullptr, 0};
  const uint64_t room = VpRoom(a.v);
  return {VpMem + a.v, static_cast<uint32_t>(count < room ? count : room)};
}
// A run given by its last byte, as the backward string routines take it: cut at address 0.
inline VpSpan VpSpanBack(A last, uint64_t count) {
  if (!last.v) return {nullptr, 0};
  const uint64_t room = uint64_t{last.v} + 1;
  return {VpMem + last.v, static_cast<uint32_t>(count < room ? count : room)};
}
// True when n bytes at a lie below the top of the space (and a is not null).
inline bool VpFits(uint32_t a, uint64_t n) { return a && n <= VpRoom(a); }

// The length of a zero-terminated text; a text without a zero below the top ends there.
inline uint32_t VpTextLen(A a, bool* terminated = nullptr) {
  if (terminated) *terminated = false;
  if (!a.v) return 0;
  const uint64_t room = VpRoom(a.v);
  const void* z = std::memchr(VpMem + a.v, 0, room);
  if (z && terminated) *terminated = true;
  return static_cast<uint32_t>(z ? static_cast<const uint8_t*>(z) - (VpMem + a.v) : room);
}

// A small out-value (or in-out value) of a routine: the routine works on a host copy, which
// goes back to VP memory at the end. A cell that does not fit below the top, or a null
// address, is handed to the routine as a null pointer.
template <class T>
class VpCell {
 public:
  explicit VpCell(A a) : at_(VpFits(a.v, sizeof(T)) ? a.v : 0) {
    if (at_) std::memcpy(&v_, VpMem + at_, sizeof v_);
  }
  VpCell(const VpCell&) = delete;
  VpCell& operator=(const VpCell&) = delete;
  ~VpCell() {
    if (at_) std::memcpy(VpMem + at_, &v_, sizeof v_);
  }
  T* get() { return at_ ? &v_ : nullptr; }

 private:
  uint32_t at_;
  T v_{};
};

// Host pointers that routines give back become VP addresses.
inline A VpAddr(const void* p) { return {PtrToLin(p)}; }
