// Translates a trace of VP instructions into x86-64 code with xbyak. The translator runs the
// trace symbolically: stack items are constants, SP-relative addresses or host registers, and
// are written to VP memory once per pass (every push still lands there, popped items included).
// Whatever it cannot do exactly leaves the block at that instruction for the interpreter.
#if defined(__x86_64__) && defined(__linux__)
#include "vp/jit/compile.h"

#include <xbyak/xbyak.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <limits>
#include <optional>

#include "runtime/mem.h"
#include "vp/fpu.h"
#include "vp/vp.h"

namespace {

using Xbyak::Reg32;
using Xbyak::Reg64;

// Host registers: r12 VpMem, r13 SP at the start of the pass, r14 the instructions left, r15
// the context, r11 scratch; the others hold values. At the top of the pass ebx holds the item
// at SP.
constexpr int kScratch = 11, kM = 12, kSp = 13, kLeft = 14, kCtx = 15, kTop = 3;
constexpr std::array<int, 10> kPool = {kTop, 0, 1, 2, 6, 7, 8, 9, 10, 5};

constexpr uint32_t kMaxInstrs = 256;
constexpr size_t kMaxSegs = 4;
constexpr size_t kMaxCode = 256 * 1024;
// The stack of a pass stays this far from the top of the space, so that SP-relative addresses
// need no 32-bit wrap.
constexpr uint64_t kTopRoom = 64;

constexpr uint32_t kRegLo = kVpStateAddr, kRegHi = kVpStateAddr + 32;

enum class K : uint8_t { Mem, Const, SpRel, Reg };
// A 4-byte value as the translator knows it. SpRel: the SP of the pass plus c (as int32).
struct Val {
  K k = K::Mem;
  uint32_t c = 0;
  int r = -1;
};
Val Const(uint32_t c) { return {K::Const, c, -1}; }
Val SpRel(int32_t o) { return {K::SpRel, static_cast<uint32_t>(o), -1}; }

// A stack item of the model; dirty when VP memory does not hold it yet.
struct Slot {
  Val v;
  bool dirty = false;
};

struct Pending {
  bool set = false;
  uint32_t kind = kOutNone;
  Val a, b;
};

struct Frame {
  std::map<int32_t, Slot> slots;  // by offset from the SP of the pass
  int32_t d = 0;                  // SP - the SP of the pass
  Pending pend;
  std::array<uint8_t, 16> refs{};
};

// What the first pass learns and the second one uses. A pass is cut into parts by its system
// functions, after each of which SP is whatever the function left: each part has its own stack
// range (from the SP at its start) and its own most instructions before an exit.
struct Part {
  int32_t lo = 0, hi = 4;
  uint32_t maxExec = 1;
};
struct Plan {
  std::vector<Part> parts;
  bool earlyExit = false;
  std::vector<VpJitSeg> segs;
};

struct Exit {
  std::unique_ptr<Xbyak::Label> label;
  Frame f;
  uint32_t exec;
  Val ip;
  uint32_t ipAdd;
};

class Translator {
 public:
  Translator(Xbyak::CodeGenerator& g, uint32_t head, const Plan& plan, bool calls)
      : g_(g), head_(head), in_(plan), calls_(calls) {}

  bool Run(uint32_t minInstrs);
  Plan out_;
  uint32_t instrs_ = 0;
  bool loops_ = false;

 private:
  Xbyak::CodeGenerator& g_;
  uint32_t head_;
  Plan in_;
  bool calls_;  // whether system functions are called from the block
  Frame f_;
  uint32_t k_ = 0;      // instructions of the part before the current one
  uint32_t total_ = 0;  // instructions of the pass before the part
  size_t part_ = 0;
  bool sawFlag_ = false;
  std::vector<Exit> exits_;
  Xbyak::Label entry_, body_, epilogue_, headFail_;

  static Reg32 R(int i) { return Reg32(i); }
  static Reg64 Q(int i) { return Reg64(i); }

  void Ref(const Val& v) {
    if (v.k == K::Reg) ++f_.refs[v.r];
  }
  void Unref(const Val& v) {
    if (v.k == K::Reg) --f_.refs[v.r];
  }

  Part& OutPart() { return out_.parts[part_]; }
  // What the first pass learnt of the part (nothing yet in the first pass itself).
  Part InPart() const { return part_ < in_.parts.size() ? in_.parts[part_] : Part{}; }

  void Touch(int32_t o, int32_t n) {
    OutPart().lo = std::min(OutPart().lo, o);
    OutPart().hi = std::max(OutPart().hi, o + n);
  }

  Xbyak::Address SlotAt(int32_t o) { return g_.dword[Q(kM) + Q(kSp) + o]; }

  // r11 = the value, for stores of SP-relative values.
  void ToScratch(const Val& v) {
    if (v.k == K::Const) g_.mov(R(kScratch), v.c);
    else if (v.k == K::Reg) g_.mov(R(kScratch), R(v.r));
    else g_.lea(R(kScratch), g_.ptr[Q(kSp) + static_cast<int32_t>(v.c)]);
  }
  void StoreVal(const Xbyak::Address& at, const Val& v) {
    if (v.k == K::Const) g_.mov(at, v.c);
    else if (v.k == K::Reg) g_.mov(at, R(v.r));
    else {
      ToScratch(v);
      g_.mov(at, R(kScratch));
    }
  }
  void MovTo(int r, const Val& v) {
    if (v.k == K::Mem) return;
    if (v.k == K::Const) g_.mov(R(r), v.c);
    else if (v.k == K::Reg) {
      if (v.r != r) g_.mov(R(r), R(v.r));
    } else g_.lea(R(r), g_.ptr[Q(kSp) + static_cast<int32_t>(v.c)]);
  }

  void Flush(int32_t o, Slot& s) {
    if (!s.dirty) return;
    StoreVal(SlotAt(o), s.v);
    s.dirty = false;
  }
  void FlushAll() {
    for (auto& [o, s] : f_.slots) Flush(o, s);
  }
  // After a store to an address the model cannot follow, memory is the only truth.
  void DemoteAll() {
    FlushAll();
    for (auto& [o, s] : f_.slots) Unref(s.v);
    f_.slots.clear();
  }
  void MaterializePending(Frame& f) {
    if (!f.pend.set) return;
    g_.mov(g_.dword[Q(kCtx) + 28], f.pend.kind);
    StoreVal(g_.dword[Q(kCtx) + 32], f.pend.a);
    StoreVal(g_.dword[Q(kCtx) + 36], f.pend.b);
  }
  void DropPending() {
    if (!f_.pend.set) return;
    Unref(f_.pend.a);
    Unref(f_.pend.b);
    f_.pend = Pending{};
  }

  int Alloc() {
    for (int pass = 0; pass < 2; ++pass) {
      for (int r : kPool)
        if (f_.refs[r] == 0) return r;
      // Out of registers: VP memory takes the items back, and the context the outcome.
      FlushAll();
      for (auto& [o, s] : f_.slots) {
        Unref(s.v);
        s.v = Val{};
      }
      MaterializePending(f_);
      DropPending();
      for (auto it = f_.slots.begin(); it != f_.slots.end();) it = it->second.v.k == K::Mem ? f_.slots.erase(it) : ++it;
    }
    throw Xbyak::Error(Xbyak::ERR_INTERNAL);
  }
  // A register for a new value (the caller gets one reference).
  Val Fresh() {
    Val out{K::Reg, 0, Alloc()};
    Ref(out);
    return out;
  }
  // A value in a register (the caller gets one reference).
  Val InReg(Val v) {
    if (v.k == K::Reg) {
      Ref(v);
      return v;
    }
    const int r = Alloc();
    MovTo(r, v);
    Val out{K::Reg, 0, r};
    Ref(out);
    return out;
  }

  // Items that overlap [o, o + n) without being the item at o go back to memory.
  void Untangle(int32_t o, int32_t n, bool keepExact) {
    for (auto it = f_.slots.lower_bound(o - 3); it != f_.slots.end() && it->first < o + n;) {
      if (keepExact && it->first == o) {
        ++it;
        continue;
      }
      Flush(it->first, it->second);
      Unref(it->second.v);
      it = f_.slots.erase(it);
    }
  }
  // The item at o, loaded from VP memory if the model does not know it (reference for the caller).
  Val Peek(int32_t o) {
    Touch(o, 4);
    auto it = f_.slots.find(o);
    if (it != f_.slots.end() && it->second.v.k != K::Mem) {
      Ref(it->second.v);
      return it->second.v;
    }
    Untangle(o, 4, false);
    const int r = Alloc();
    g_.mov(R(r), SlotAt(o));
    Val v{K::Reg, 0, r};
    f_.slots[o] = Slot{v, false};
    Ref(v);  // the slot's
    Ref(v);  // the caller's
    return v;
  }
  // What the model knows of the item at o without emitting anything (Mem when nothing).
  Val Known(int32_t o) const {
    auto it = f_.slots.find(o);
    return it == f_.slots.end() ? Val{} : it->second.v;
  }
  // Takes over the caller's reference.
  void Write(int32_t o, Val v) {
    Touch(o, 4);
    Untangle(o, 4, true);
    auto it = f_.slots.find(o);
    if (it != f_.slots.end()) Unref(it->second.v);
    f_.slots[o] = Slot{v, true};
  }
  Val Pop() {
    Val v = Peek(f_.d);
    auto it = f_.slots.find(f_.d);
    if (!it->second.dirty) {
      Unref(it->second.v);
      f_.slots.erase(it);
    }
    f_.d += 4;
    return v;
  }
  void Push(Val v) {
    f_.d -= 4;
    Write(f_.d, v);
  }
  void SetPending(uint32_t kind, Val a, Val b) {
    DropPending();
    Ref(a);
    Ref(b);
    f_.pend = Pending{true, kind, a, b};
    sawFlag_ = true;
  }

  // ---- leaving the block

  void NoteExit(uint32_t exec) {
    OutPart().maxExec = std::max(OutPart().maxExec, exec);
    if (!sawFlag_) out_.earlyExit = true;
  }
  // The context's SP: the SP of the pass plus d.
  void StoreSp(int32_t d) {
    if (d) {
      g_.lea(Q(kScratch), g_.ptr[Q(kSp) + d]);
      g_.mov(g_.qword[Q(kCtx) + 8], Q(kScratch));
    } else {
      g_.mov(g_.qword[Q(kCtx) + 8], Q(kSp));
    }
  }
  // Everything the interpreter needs, from frame f, then back to the dispatcher.
  void Leave(Frame& f, uint32_t exec, const Val& ip, uint32_t ipAdd) {
    for (auto& [o, s] : f.slots)
      if (s.dirty) StoreVal(SlotAt(o), s.v);
    MaterializePending(f);
    if (ip.k == K::Const) {
      g_.mov(g_.dword[Q(kCtx) + 24], ip.c + ipAdd);
    } else {
      ToScratch(ip);
      if (ipAdd) g_.add(R(kScratch), ipAdd);
      g_.mov(g_.dword[Q(kCtx) + 24], R(kScratch));
    }
    StoreSp(f.d);
    if (exec) g_.sub(Q(kLeft), exec);
    g_.jmp(epilogue_, Xbyak::CodeGenerator::T_NEAR);
  }
  // An exit taken later by a jump to the label it returns.
  Xbyak::Label& Branch(uint32_t exec, Val ip, uint32_t ipAdd = 0) {
    NoteExit(exec);
    exits_.push_back(Exit{std::make_unique<Xbyak::Label>(), f_, exec, ip, ipAdd});
    return *exits_.back().label;
  }
  // The trace ends here, before the instruction at ip.
  void LeaveHere(uint32_t ip) {
    NoteExit(k_);
    Leave(f_, k_, Const(ip), 0);
  }

  // ---- checks

  // Jumps to fail when the 32-bit address in register a, for an access of n bytes, reaches
  // [lo, hi).
  void RangeHit(int a, uint32_t n, uint32_t lo, uint32_t hi, Xbyak::Label& fail) {
    g_.lea(R(kScratch), g_.ptr[Q(a) - static_cast<int32_t>(lo - n + 1)]);
    g_.cmp(R(kScratch), hi - lo + n - 1);
    g_.jb(fail, Xbyak::CodeGenerator::T_NEAR);
  }
  static bool Hits(uint32_t p, uint32_t n, uint32_t lo, uint32_t hi) {
    return uint64_t{p} + n > lo && p < hi;
  }
  bool HitsCode(uint32_t p, uint32_t n) const {
    for (const VpJitSeg& s : in_.segs)
      if (Hits(p, n, s.at, s.at + s.len)) return true;
    return false;
  }

  // The register that holds address a for an access of n bytes (ar takes the reference), with
  // the checks that leave the block before the instruction at ip when the access reaches the
  // register block or, for a store, the block's own code. Known addresses were checked already.
  int Address(const Val& a, Val& ar, uint32_t n, uint32_t ip, bool store) {
    if (a.k == K::Const) {
      g_.mov(R(kScratch), a.c);
      return kScratch;
    }
    ar = InReg(a);
    Xbyak::Label& fail = Branch(k_, Const(ip));
    RangeHit(ar.r, n, kRegLo, kRegHi, fail);
    if (store)
      for (const VpJitSeg& s : in_.segs) RangeHit(ar.r, n, s.at, s.at + s.len, fail);
    return ar.r;
  }

  void Head();
  void PartChecks(Xbyak::Label& fail);
  void CallOut(const void* fn, uint32_t arg);
  void Forget();
  void SameCode(Xbyak::Label& fail);
  bool Sys(uint32_t arg, uint32_t ip);
  void BackEdge(uint32_t exec);
  bool Step(uint32_t& ip);
  bool Binary(uint32_t op, uint32_t arg, uint32_t ip);
  bool Divide(uint32_t op, uint32_t arg, uint32_t ip);
  void FloatIn(const Xbyak::Xmm& x, uint32_t arg, bool& popped);
  void FloatOut(int32_t o, const Xbyak::Xmm& x);
  bool Float(uint32_t op, uint32_t arg);
  bool Load(bool sign, uint32_t n, uint32_t ip);
  bool Store(uint32_t n, uint32_t ip);
  bool Jump(uint32_t& ip);
};

// The stack range of a pass [SP + lo, SP + hi) must neither wrap nor reach the register block or
// the block's own code; the time left must cover a whole pass.
void Translator::Head() {
  g_.L(entry_);
  PartChecks(headFail_);
  g_.mov(R(kTop), SlotAt(0));
  g_.L(body_);
}

// The checks at the start of a part, from the SP in r13: fail when they do not hold.
void Translator::PartChecks(Xbyak::Label& fail) {
  using CG = Xbyak::CodeGenerator;
  const Part plan = InPart();
  g_.cmp(Q(kLeft), plan.maxExec);
  g_.jb(fail, CG::T_NEAR);
  const int64_t lo = plan.lo, hi = plan.hi;
  if (lo < 0) {
    g_.cmp(Q(kSp), static_cast<uint32_t>(-lo));
    g_.jb(fail, CG::T_NEAR);
  }
  g_.mov(Q(kScratch), static_cast<uint64_t>(kVpSpace - kTopRoom - hi));
  g_.cmp(Q(kSp), Q(kScratch));
  g_.ja(fail, CG::T_NEAR);
  auto avoid = [&](uint64_t a, uint64_t b) {
    // Hit when a - hi < SP < b - lo.
    g_.mov(Q(kScratch), Q(kSp));
    g_.mov(Q(0), static_cast<uint64_t>(a - hi + 1));
    g_.sub(Q(kScratch), Q(0));
    g_.mov(Q(0), static_cast<uint64_t>((b - lo) - (a - hi + 1)));
    g_.cmp(Q(kScratch), Q(0));
    g_.jb(fail, CG::T_NEAR);
  };
  avoid(kRegLo, kRegHi);
  for (const VpJitSeg& s : in_.segs) avoid(s.at, uint64_t{s.at} + s.len);
}

// A call of fn(context, arg) with everything in VP memory and the context, the model emptied.
void Translator::CallOut(const void* fn, uint32_t arg) {
  g_.mov(g_.rdi, Q(kCtx));
  g_.mov(g_.esi, arg);
  g_.mov(g_.rax, reinterpret_cast<uint64_t>(fn));
  g_.sub(g_.rsp, 8);  // six pushes after the call into the block: the stack is 16-byte aligned
  g_.call(g_.rax);
  g_.add(g_.rsp, 8);
}

// Jumps to fail unless the block's code bytes are still those it was made from (as they are now,
// while it is made), 8, 4, 2 bytes at a time.
void Translator::SameCode(Xbyak::Label& fail) {
  using CG = Xbyak::CodeGenerator;
  for (const VpJitSeg& s : in_.segs) {
    for (uint32_t o = 0; o < s.len;) {
      const uint32_t at = s.at + o, n = s.len - o >= 8 ? 8 : s.len - o >= 4 ? 4 : 2;
      const Xbyak::RegExp mem = Q(kM) + Q(kScratch);
      g_.mov(R(kScratch), at);
      if (n == 8) {
        g_.mov(g_.rax, VpLd64(at));
        g_.cmp(g_.qword[mem], g_.rax);
      } else if (n == 4) {
        g_.cmp(g_.dword[mem], VpLd32(at));
      } else {
        // A 16-bit immediate is given sign-extended.
        g_.cmp(g_.word[mem], static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(VpLd16(at)))));
      }
      g_.jne(fail, CG::T_NEAR);
      o += n;
    }
  }
}

// Every item and the outcome out of host registers, into VP memory and the context.
void Translator::Forget() {
  FlushAll();
  MaterializePending(f_);
  DropPending();
  f_.slots.clear();
  f_.refs = {};
}

// ":" k: the system function runs with IP, SP, Clk and the outcome where the interpreter keeps
// them, and the pass goes on in a new part from the SP it left, unless it did more than push and
// pop (VpJitCallSys).
bool Translator::Sys(uint32_t arg, uint32_t ip) {
  using CG = Xbyak::CodeGenerator;
  if (!sawFlag_) out_.earlyExit = true;
  NoteExit(k_ + 1);
  Forget();
  g_.mov(g_.dword[Q(kCtx) + 24], ip);
  StoreSp(f_.d);
  if (k_) g_.sub(Q(kLeft), k_);
  g_.mov(g_.qword[Q(kCtx) + 16], Q(kLeft));
  CallOut(reinterpret_cast<const void*>(&VpJitCallSys), arg);
  g_.test(g_.eax, g_.eax);
  g_.jnz(epilogue_, CG::T_NEAR);
  g_.mov(Q(kSp), g_.qword[Q(kCtx) + 8]);
  g_.sub(Q(kLeft), 1);
  total_ += k_ + 1;
  k_ = 0;
  f_.d = 0;
  ++part_;
  if (out_.parts.size() <= part_) out_.parts.emplace_back();
  sawFlag_ = true;
  // A part that cannot start leaves after the system function, and so does one whose code the
  // function has changed.
  Frame none;
  exits_.push_back(Exit{std::make_unique<Xbyak::Label>(), none, 0, Const(ip + 2), 0});
  Xbyak::Label& fail = *exits_.back().label;
  SameCode(fail);
  PartChecks(fail);
  g_.mov(R(kTop), SlotAt(0));
  f_.slots[0] = Slot{Val{K::Reg, 0, kTop}, false};
  f_.refs[kTop] = 1;
  return true;
}

// Back to the top of the pass with SP moved by d: the top item goes to ebx, the outcome to the
// context unless the next pass records its own before anything can leave.
void Translator::BackEdge(uint32_t exec) {
  using CG = Xbyak::CodeGenerator;
  loops_ = true;
  NoteExit(exec);
  FlushAll();
  const Pending& p = f_.pend;
  const bool constPend = !p.set || (p.a.k == K::Const && p.b.k == K::Const);
  const int32_t d = f_.d;
  // After a system function the SP that the head checked is gone: the pass starts at the head.
  const bool again = d != 0 || part_ > 0;
  if (again || !constPend || in_.earlyExit) MaterializePending(f_);
  if (again) {
    if (d) g_.add(Q(kSp), d);
    g_.sub(Q(kLeft), exec);
    g_.jmp(entry_, CG::T_NEAR);
    return;
  }
  const Val top = Peek(0);
  MovTo(kTop, top);
  Unref(top);
  g_.sub(Q(kLeft), exec);
  g_.cmp(Q(kLeft), InPart().maxExec);
  Frame back;
  back.slots[0] = Slot{Val{K::Reg, 0, kTop}, false};
  back.refs[kTop] = 1;
  if (constPend && !in_.earlyExit) back.pend = p;
  exits_.push_back(Exit{std::make_unique<Xbyak::Label>(), back, 0, Const(head_), 0});
  g_.jb(*exits_.back().label, CG::T_NEAR);
  g_.jmp(body_, CG::T_NEAR);
}

bool Translator::Run(uint32_t minInstrs) {
  using CG = Xbyak::CodeGenerator;
  for (int r : {3, 5, 12, 13, 14, 15}) g_.push(Q(r));
  g_.mov(Q(kCtx), g_.rdi);
  g_.mov(Q(kM), g_.qword[Q(kCtx)]);
  g_.mov(Q(kSp), g_.qword[Q(kCtx) + 8]);
  g_.mov(Q(kLeft), g_.qword[Q(kCtx) + 16]);
  out_.parts.emplace_back();
  Head();
  f_.slots[0] = Slot{Val{K::Reg, 0, kTop}, false};
  f_.refs[kTop] = 1;

  uint32_t ip = head_;
  out_.segs.push_back({ip, 0});
  bool going = true;
  while (going) {
    if (total_ + k_ >= kMaxInstrs || ip < kFixedBase || ip > 0xFFFFFF00u || Hits(ip, 2, kRegLo - 2, kRegHi + 2)) {
      LeaveHere(ip);
      break;
    }
    VpJitSeg& seg = out_.segs.back();
    if (seg.at + seg.len != ip) {
      if (out_.segs.size() >= kMaxSegs) {
        LeaveHere(ip);
        break;
      }
      out_.segs.push_back({ip, 0});
    }
    out_.segs.back().len += 2;
    const uint32_t before = total_ + k_;
    going = Step(ip);
    if (total_ + k_ > before) instrs_ = total_ + k_;
  }
  g_.L(headFail_);
  g_.mov(g_.qword[Q(kCtx) + 8], Q(kSp));
  g_.mov(g_.dword[Q(kCtx) + 24], head_);
  g_.jmp(epilogue_, CG::T_NEAR);
  for (Exit& e : exits_) {
    g_.L(*e.label);
    Leave(e.f, e.exec, e.ip, e.ipAdd);
  }
  g_.L(epilogue_);
  g_.mov(g_.qword[Q(kCtx) + 16], Q(kLeft));
  for (int r : {15, 14, 13, 12, 5, 3}) g_.pop(Q(r));
  g_.ret();
  return instrs_ >= minInstrs && instrs_ > 0;
}

// One instruction at ip; false when the trace ends with it. ip moves to the next one.
bool Translator::Step(uint32_t& ip) {
  const uint32_t w = VpLd16(ip);
  const uint32_t op = w & 0xFF, arg = w >> 8;
  switch (op) {
    case 0:  // backslash: only 01 is plain
      if (arg != 1) break;
      ++k_;
      ip += 2;
      return true;
    case 1:
      if (!calls_ || !Sys(arg, ip)) break;
      ip += 2;
      return true;
    case 2: {  // "$>"
      const uint32_t no = arg & 7;
      if (no == kVpFL) {
        // The pending outcome goes into FL first, as the interpreter's does: before the pass has
        // an outcome of its own, the one from the pass before must be in the context.
        if (!sawFlag_) out_.earlyExit = true;
        sawFlag_ = true;
        Forget();
        CallOut(reinterpret_cast<const void*>(&VpJitSyncFl), 0);
        const Val v = Fresh();
        g_.mov(R(v.r), g_.eax);
        Push(v);
      } else if (no == kVpClk) {
        // Clk is the context's clk plus what is left, less the part's instructions so far.
        const Val v = Fresh();
        g_.mov(R(v.r), g_.dword[Q(kCtx) + 40]);
        g_.add(R(v.r), R(kLeft));
        if (k_) g_.sub(R(v.r), k_);
        Push(v);
      } else if (no == kVpIP) Push(Const(ip));
      else if (no == kVpSP) Push(SpRel(f_.d - 4));
      else {
        const int r = Alloc();
        g_.mov(R(r), g_.dword[Q(kM) + (kVpStateAddr + 4 * no)]);
        Val v{K::Reg, 0, r};
        Ref(v);
        Push(v);
      }
      ++k_;
      ip += 2;
      return true;
    }
    case 3: {  // "$<"
      const uint32_t no = arg & 7;
      if (no == kVpFL || no == kVpClk) break;
      const Val top = Known(f_.d);
      if (no == kVpSP && top.k != K::SpRel) break;
      Val v = Pop();
      ++k_;
      if (no == kVpSP) {
        f_.d = static_cast<int32_t>(v.c) + 4;
        Touch(f_.d, 4);
      } else if (no == kVpIP) {
        if (v.k == K::Const && v.c + 2 == head_) {
          BackEdge(k_);
          return false;
        }
        if (v.k == K::Const) {
          ip = v.c + 2;
          return true;
        }
        NoteExit(k_);
        Leave(f_, k_, v, 2);
        return false;
      } else {
        const Val r = InReg(v);
        g_.mov(g_.dword[Q(kM) + (kVpStateAddr + 4 * no)], R(r.r));
        Unref(r);
      }
      Unref(v);
      ip += 2;
      return true;
    }
    case 4:
    case 5:
      Push(Const(arg));
      ++k_;
      ip += 2;
      return true;
    case 6: {  // "#1"
      Val a = Pop();
      Val res;
      if (a.k == K::Const) {
        res = Const(a.c << 8 | arg);
      } else {
        res = Fresh();
        MovTo(res.r, a);
        g_.shl(R(res.r), 8);
        if (arg) g_.or_(R(res.r), arg);
      }
      Unref(a);
      Push(res);
      ++k_;
      ip += 2;
      return true;
    }
    case 7:  // ".8"
      f_.d -= 8;
      Write(f_.d + 4, Const(0));
      Write(f_.d, Const(arg));
      ++k_;
      ip += 2;
      return true;
    case 8: {  // ".1"
      Val lo = Peek(f_.d), hi = Peek(f_.d + 4);
      Val nlo, nhi;
      if (lo.k == K::Const && hi.k == K::Const) {
        nhi = Const(hi.c << 8 | lo.c >> 24);
        nlo = Const(lo.c << 8 | arg);
      } else {
        nhi = Fresh();
        MovTo(nhi.r, hi);
        g_.shl(R(nhi.r), 8);
        ToScratch(lo);
        g_.shr(R(kScratch), 24);
        g_.or_(R(nhi.r), R(kScratch));
        nlo = Fresh();
        MovTo(nlo.r, lo);
        g_.shl(R(nlo.r), 8);
        if (arg) g_.or_(R(nlo.r), arg);
      }
      Unref(lo);
      Unref(hi);
      Write(f_.d + 4, nhi);
      Write(f_.d, nlo);
      ++k_;
      ip += 2;
      return true;
    }
    case 9:
    case 10:
      if (!Load(op == 10, arg, ip)) break;
      ip += 2;
      return true;
    case 11:
      if (!Store(arg, ip)) break;
      ip += 2;
      return true;
    case 12: {  // "<>"
      if (arg != 4 && arg != 8) break;
      const int32_t n = static_cast<int32_t>(arg), d = f_.d;
      for (int32_t i = 0; i < n; i += 4) {
        Val a = Peek(d + i), b = Peek(d + n + i);
        Write(d + i, b);
        Write(d + n + i, a);
      }
      ++k_;
      ip += 2;
      return true;
    }
    case 13:
      if (arg != 0) break;
      return Jump(ip);
    case 14: {  // "~"
      Val a = Pop();
      Val res;
      if (a.k == K::Const) {
        res = Const(VpNeg8(a.c));
      } else {
        const Val ar = InReg(a);
        res = Fresh();
        g_.movsx(R(res.r), R(ar.r).cvt8());
        g_.neg(R(res.r));
        Unref(ar);
      }
      SetPending(kOutNeg, a, Const(0));
      Unref(a);
      Push(res);
      ++k_;
      ip += 2;
      return true;
    }
    case 19:
    case 20:
    case 21:
    case 22:
      if (!Divide(op, arg, ip)) break;
      ip += 2;
      return true;
    default:
      if (op >= 64 && op <= 79 && op != 69) {
        Float(op, arg);
        ip += 2;
        return true;
      }
      if ((op >= 15 && op <= 30) || (op >= 31 && op <= 42)) {
        if (!Binary(op, arg, ip)) break;
        ip += 2;
        return true;
      }
      break;
  }
  LeaveHere(ip);
  return false;
}

// The integer families but division: b from the argument or popped, a popped, the result pushed.
bool Translator::Binary(uint32_t op, uint32_t arg, uint32_t ip) {
  const bool unary = op == 27 || op == 31 || op == 32;
  const bool shift = op >= 23 && op <= 26;
  if (shift && !arg && Known(f_.d).k != K::Const) return false;
  Val b = unary ? Const(0) : arg ? Const(arg) : Pop();
  Val a = Pop();
  const bool bothConst = a.k == K::Const && b.k == K::Const;
  auto fold = [&](uint32_t x, uint32_t y) -> uint32_t {
    switch (op) {
      case 15: return x + y;
      case 16: return x - y;
      case 17:
      case 18: return x * y;
      case 23:
      case 24: return x << (y & 31);
      case 25: return x >> (y & 31);
      case 26: return VpSar(x, y & 31);
      case 27: return ~x;
      case 28: return x & y;
      case 29: return x | y;
      case 30: return x ^ y;
      case 31: return x != 0;
      case 32: return x == 0;
      case 33: return x == y;
      case 34: return x != y;
      case 35: return x > y;
      case 36: return static_cast<int32_t>(x) > static_cast<int32_t>(y);
      case 37: return x >= y;
      case 38: return static_cast<int32_t>(x) >= static_cast<int32_t>(y);
      case 39: return x < y;
      case 40: return static_cast<int32_t>(x) < static_cast<int32_t>(y);
      case 41: return x <= y;
      default: return static_cast<int32_t>(x) <= static_cast<int32_t>(y);
    }
  };
  Val res;
  if (bothConst) {
    res = Const(fold(a.c, b.c));
  } else if ((op == 15 || op == 16) && a.k == K::SpRel && b.k == K::Const) {
    res = SpRel(static_cast<int32_t>(op == 15 ? a.c + b.c : a.c - b.c));
  } else if (op >= 31) {
    res = Fresh();
    const Val ar = InReg(a);
    if (op <= 32) {
      g_.test(R(ar.r), R(ar.r));
    } else if (b.k == K::Const) {
      g_.cmp(R(ar.r), b.c);
    } else {
      ToScratch(b);
      g_.cmp(R(ar.r), R(kScratch));
    }
    Unref(ar);
    const Xbyak::Reg8 r8 = R(res.r).cvt8();
    switch (op) {
      case 31: case 34: g_.setne(r8); break;
      case 32: case 33: g_.sete(r8); break;
      case 35: g_.seta(r8); break;
      case 36: g_.setg(r8); break;
      case 37: g_.setae(r8); break;
      case 38: g_.setge(r8); break;
      case 39: g_.setb(r8); break;
      case 40: g_.setl(r8); break;
      case 41: g_.setbe(r8); break;
      default: g_.setle(r8); break;
    }
    g_.movzx(R(res.r), r8);
  } else {
    res = Fresh();
    MovTo(res.r, a);
    const Reg32 x = R(res.r);
    if (shift) {
      const uint8_t c = b.c & 31;
      if (c) {
        if (op <= 24) g_.shl(x, c);
        else if (op == 25) g_.shr(x, c);
        else g_.sar(x, c);
      }
    } else if (op == 27) {
      g_.not_(x);
    } else if (b.k == K::Const) {
      switch (op) {
        case 15: g_.add(x, b.c); break;
        case 16: g_.sub(x, b.c); break;
        case 17: case 18: g_.imul(x, x, static_cast<int32_t>(b.c)); break;
        case 28: g_.and_(x, b.c); break;
        case 29: g_.or_(x, b.c); break;
        default: g_.xor_(x, b.c); break;
      }
    } else {
      ToScratch(b);
      const Reg32 y = R(kScratch);
      switch (op) {
        case 15: g_.add(x, y); break;
        case 16: g_.sub(x, y); break;
        case 17: case 18: g_.imul(x, y); break;
        case 28: g_.and_(x, y); break;
        case 29: g_.or_(x, y); break;
        default: g_.xor_(x, y); break;
      }
    }
  }
  switch (op) {
    case 15: SetPending(kOutAdd, a, b); break;
    case 16: SetPending(kOutSub, a, b); break;
    case 17: case 18: SetPending(kOutMul, a, b); break;
    case 23: case 24: case 25: case 26:
      if (b.c & 31) SetPending(op <= 24 ? kOutShl : op == 25 ? kOutShr : kOutSar, a, Const(b.c & 31));
      else SetPending(kOutLogic, res, Const(0));
      break;
    case 27: case 28: case 29: case 30: SetPending(kOutLogic, res, Const(0)); break;
    default: break;
  }
  Unref(a);
  Unref(b);
  Push(res);
  ++k_;
  (void)ip;
  return true;
}

// Division stops the task on a zero divisor: that case is left to the interpreter, before the
// instruction.
bool Translator::Divide(uint32_t op, uint32_t arg, uint32_t ip) {
  using CG = Xbyak::CodeGenerator;
  const bool sign = op == 20 || op == 22, rem = op == 21 || op == 22;
  if (!arg && Known(f_.d).k == K::Const && Known(f_.d).c == 0) return false;
  if (!arg && Known(f_.d).k != K::Const) {
    Val bv = Peek(f_.d);
    const Val br = InReg(bv);
    g_.test(R(br.r), R(br.r));
    g_.jz(Branch(k_, Const(ip)), CG::T_NEAR);
    Unref(br);
    Unref(bv);
  }
  Val b = arg ? Const(arg) : Pop();
  Val a = Pop();
  Val res;
  if (a.k == K::Const && b.k == K::Const) {
    const uint32_t x = a.c, y = b.c;
    if (!sign) res = Const(rem ? x % y : x / y);
    else if (y == 0xFFFFFFFFu) res = Const(rem ? 0 : 0u - x);
    else res = Const(static_cast<uint32_t>(rem ? static_cast<int32_t>(x) % static_cast<int32_t>(y)
                                               : static_cast<int32_t>(x) / static_cast<int32_t>(y)));
  } else {
    res = Fresh();
    ToScratch(b);
    g_.push(g_.rax);
    g_.push(g_.rdx);
    if (a.k == K::Reg) g_.mov(g_.eax, R(a.r));
    else MovTo(0, a);
    Xbyak::Label plain, done;
    if (sign) {
      g_.cmp(R(kScratch), -1);
      g_.jne(plain, CG::T_NEAR);
      if (rem) g_.xor_(g_.edx, g_.edx);
      else {
        g_.neg(g_.eax);
        g_.mov(g_.edx, g_.eax);
      }
      g_.jmp(done, CG::T_NEAR);
      g_.L(plain);
      g_.cdq();
      g_.idiv(R(kScratch));
    } else {
      g_.xor_(g_.edx, g_.edx);
      g_.div(R(kScratch));
    }
    if (!rem) g_.mov(g_.edx, g_.eax);
    g_.L(done);
    g_.mov(R(kScratch), g_.edx);
    g_.pop(g_.rdx);
    g_.pop(g_.rax);
    g_.mov(R(res.r), R(kScratch));
  }
  Unref(a);
  Unref(b);
  SetPending(kOutLogic, res, Const(0));
  Push(res);
  ++k_;
  return true;
}

// Doubles are worked on where they lie in VP memory: the items they span go there first, and
// are known to the model again only by loading them.

// x = the operand of an imm row: the argument as a signed byte, or the double at the top, popped.
void Translator::FloatIn(const Xbyak::Xmm& x, uint32_t arg, bool& popped) {
  popped = arg == 0;
  if (popped) {
    Touch(f_.d, 8);
    Untangle(f_.d, 8, false);
    g_.movsd(x, g_.qword[Q(kM) + Q(kSp) + f_.d]);
    f_.d += 8;
  } else {
    uint64_t bits;
    const double v = VpFpuImm(arg);
    std::memcpy(&bits, &v, 8);
    g_.mov(Q(kScratch), bits);
    g_.movq(x, Q(kScratch));
  }
}

// The double in x, every NaN made the one quiet NaN, to the 8 bytes at o.
void Translator::FloatOut(int32_t o, const Xbyak::Xmm& x) {
  Xbyak::Label number;
  g_.ucomisd(x, x);
  g_.jnp(number);
  uint64_t nan;
  const double q = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(&nan, &q, 8);
  g_.mov(Q(kScratch), nan);
  g_.movq(x, Q(kScratch));
  g_.L(number);
  Touch(o, 8);
  Untangle(o, 8, false);
  g_.movsd(g_.qword[Q(kM) + Q(kSp) + o], x);
}

// The floating-point rows without a library function: negation, the four operations, the
// tests and comparisons, and integers in. None records an outcome or stops.
bool Translator::Float(uint32_t op, uint32_t arg) {
  using Xbyak::util::xmm0;
  using Xbyak::util::xmm1;
  bool popped;
  if (op == 78 || op == 79) {  // an integer in: a non-zero argument is the integer itself
    if (arg) {
      g_.mov(R(kScratch), arg);
    } else {
      const Val v = Pop();
      ToScratch(v);
      Unref(v);
    }
    if (op == 79) g_.movsxd(Q(kScratch), R(kScratch));
    g_.cvtsi2sd(xmm0, Q(kScratch));
    f_.d -= 8;
    FloatOut(f_.d, xmm0);
  } else if (op == 64) {
    FloatIn(xmm0, arg, popped);
    g_.mov(Q(kScratch), uint64_t{1} << 63);
    g_.movq(xmm1, Q(kScratch));
    g_.xorpd(xmm0, xmm1);
    f_.d -= 8;
    FloatOut(f_.d, xmm0);
  } else if (op <= 68) {
    FloatIn(xmm1, arg, popped);
    Touch(f_.d, 8);
    Untangle(f_.d, 8, false);
    g_.movsd(xmm0, g_.qword[Q(kM) + Q(kSp) + f_.d]);
    if (op == 65) g_.addsd(xmm0, xmm1);
    else if (op == 66) g_.subsd(xmm0, xmm1);
    else if (op == 67) g_.mulsd(xmm0, xmm1);
    else g_.divsd(xmm0, xmm1);
    FloatOut(f_.d, xmm0);
  } else {
    // A truth value: v against 0 (70, 71), or a popped a against b (72 to 77); unordered is
    // only "not equal".
    FloatIn(xmm1, arg, popped);
    if (op <= 71) {
      g_.movapd(xmm0, xmm1);
      g_.xorpd(xmm1, xmm1);
    } else {
      Touch(f_.d, 8);
      Untangle(f_.d, 8, false);
      g_.movsd(xmm0, g_.qword[Q(kM) + Q(kSp) + f_.d]);
      f_.d += 8;
    }
    const Val res = Fresh();
    const Xbyak::Reg8 r8 = R(res.r).cvt8();
    const Xbyak::Reg8 t8 = Xbyak::Reg8(kScratch);
    const bool swapped = op == 76 || op == 77;  // a < b as b > a
    if (swapped) g_.ucomisd(xmm1, xmm0);
    else g_.ucomisd(xmm0, xmm1);
    switch (op) {
      case 70: case 73: g_.setne(r8); g_.setp(t8); g_.or_(r8, t8); break;
      case 71: case 72: g_.sete(r8); g_.setnp(t8); g_.and_(r8, t8); break;
      case 74: case 76: g_.seta(r8); break;
      default: g_.setae(r8); break;
    }
    g_.movzx(R(res.r), r8);
    Push(res);
  }
  ++k_;
  return true;
}

bool Translator::Load(bool sign, uint32_t n, uint32_t ip) {
  if (n != 1 && n != 2 && n != 4 && n != 8) return false;
  const Val p = Known(f_.d);
  if (p.k == K::Const && Hits(p.c, n, kRegLo, kRegHi)) return false;
  auto loadInto = [&](int r, const Xbyak::RegExp& at) {
    if (n == 1) sign ? g_.movsx(R(r), g_.byte[at]) : g_.movzx(R(r), g_.byte[at]);
    else if (n == 2) sign ? g_.movsx(R(r), g_.word[at]) : g_.movzx(R(r), g_.word[at]);
    else g_.mov(R(r), g_.dword[at]);
  };
  const int32_t d = f_.d;
  if (p.k == K::SpRel) {
    const int32_t o = static_cast<int32_t>(p.c);
    Val a = Peek(d);
    Unref(a);
    if (n >= 4) {
      Val lo = Peek(o);
      Val hi = n == 8 ? Peek(o + 4) : Val{};
      if (n == 8) {
        Write(d, hi);
        f_.d -= 4;
      }
      Write(f_.d, lo);
    } else {
      Touch(o, static_cast<int32_t>(n));
      Untangle(o, static_cast<int32_t>(n), false);
      Val v = Fresh();
      loadInto(v.r, Q(kM) + Q(kSp) + o);
      Write(d, v);
    }
    ++k_;
    return true;
  }
  Val a = Peek(d);
  FlushAll();
  Val lo = Fresh();
  Val hi = n == 8 ? Fresh() : Val{};
  Val ar;
  const int addr = Address(a, ar, n, ip, false);
  if (n == 8) g_.mov(R(hi.r), g_.dword[Q(kM) + Q(addr) + 4]);
  loadInto(lo.r, Q(kM) + Q(addr));
  Unref(ar);
  Unref(a);
  if (n == 8) {
    Write(d, hi);
    f_.d -= 4;
  }
  Write(f_.d, lo);
  ++k_;
  return true;
}

bool Translator::Store(uint32_t n, uint32_t ip) {
  if (n != 1 && n != 2 && n != 4 && n != 8) return false;
  const int32_t d = f_.d;
  const int32_t item = n == 8 ? 8 : 4;
  const Val p = Known(d + item);
  if (p.k == K::Const && (Hits(p.c, n, kRegLo, kRegHi) || HitsCode(p.c, n))) return false;
  Val lo = Peek(d);
  Val hi = n == 8 ? Peek(d + 4) : Val{};
  Val a = Peek(d + item);
  f_.d = d + item + 4;
  if (a.k == K::SpRel) {
    const int32_t o = static_cast<int32_t>(a.c);
    if (n >= 4) {
      Write(o, lo);
      if (n == 8) Write(o + 4, hi);
      else Unref(hi);
    } else {
      Touch(o, static_cast<int32_t>(n));
      Untangle(o, static_cast<int32_t>(n), false);
      auto it = f_.slots.find(o);
      if (it != f_.slots.end()) {
        Flush(o, it->second);
        Unref(it->second.v);
        f_.slots.erase(it);
      }
      ToScratch(lo);
      if (n == 1) g_.mov(g_.byte[Q(kM) + Q(kSp) + o], Xbyak::Reg8(kScratch));
      else g_.mov(g_.word[Q(kM) + Q(kSp) + o], Xbyak::Reg16(kScratch));
      Unref(lo);
    }
    Unref(a);
    ++k_;
    return true;
  }
  // Memory the model cannot follow: the stack goes there first, and nothing of it is trusted
  // after. The block's own code and the register block are the interpreter's.
  f_.d = d;
  FlushAll();
  const Val vl = InReg(lo);
  const Val vh = n == 8 ? InReg(hi) : Val{};
  Val ar;
  const int addr = Address(a, ar, n, ip, true);
  f_.d = d + item + 4;
  if (n == 8) {
    g_.mov(g_.dword[Q(kM) + Q(addr) + 4], R(vh.r));
    Unref(vh);
  }
  if (n == 1) g_.mov(g_.byte[Q(kM) + Q(addr)], R(vl.r).cvt8());
  else if (n == 2) g_.mov(g_.word[Q(kM) + Q(addr)], R(vl.r).cvt16());
  else g_.mov(g_.dword[Q(kM) + Q(addr)], R(vl.r));
  Unref(vl);
  Unref(ar);
  Unref(a);
  Unref(lo);
  Unref(hi);
  DemoteAll();
  ++k_;
  return true;
}

// "?@": a known target is followed or becomes a branch out; the top of the trace closes the loop.
bool Translator::Jump(uint32_t& ip) {
  using CG = Xbyak::CodeGenerator;
  Val t = Pop();
  Val c = Pop();
  ++k_;
  const uint32_t next = ip + 2;
  if (c.k == K::Const) {
    Unref(c);
    if (c.c == 0) {
      Unref(t);
      ip = next;
      return true;
    }
    if (t.k == K::Const) {
      Unref(t);
      if (t.c == head_) {
        BackEdge(k_);
        return false;
      }
      ip = t.c;
      return true;
    }
    NoteExit(k_);
    Leave(f_, k_, t, 0);
    return false;
  }
  const Val cr = InReg(c);
  g_.test(R(cr.r), R(cr.r));
  Unref(cr);
  Unref(c);
  if (t.k == K::Const && t.c == head_) {
    Xbyak::Label stay;
    g_.jz(stay, CG::T_NEAR);
    const Frame saved = f_;
    const bool sawFlag = sawFlag_;
    BackEdge(k_);
    f_ = saved;
    sawFlag_ = sawFlag;
    g_.L(stay);
  } else {
    g_.jnz(Branch(k_, t), CG::T_NEAR);
  }
  Unref(t);
  ip = next;
  return true;
}

}  // namespace

bool VpJitCompile(uint32_t ip, uint32_t minInstrs, bool calls, VpJitCode& out) {
  static std::unique_ptr<uint8_t[]> scratch(new uint8_t[kMaxCode]);
  try {
    Plan plan;
    {
      Xbyak::CodeGenerator g(kMaxCode, scratch.get());
      Translator t(g, ip, plan, calls);
      if (!t.Run(minInstrs)) return false;
      plan = t.out_;
    }
    Xbyak::CodeGenerator g(kMaxCode, scratch.get());
    Translator t(g, ip, plan, calls);
    t.Run(minInstrs);
    out.code.assign(g.getCode(), g.getCode() + g.getSize());
    out.segs = t.out_.segs;
    out.instrs = t.instrs_;
    out.loops = t.loops_;
    return true;
  } catch (const Xbyak::Error&) {
    return false;
  }
}
#endif
