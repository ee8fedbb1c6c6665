// Integer operators on 32-bit operands, with the VP's vocabulary; each hands its result to the
// enclosing command. "+" is built; the other places in CmdTable decline until they are built.
#include "eval/cmdtable.h"
#include "eval/state.h"
#include "runtime/mem.h"

namespace {

// {{a}{op}{b}}$ with op exactly the given name.
bool Infix(const char* name, uint32_t n) { return Ev().ParamCount == 3 && ParIs(1, name, n); }

void Result32(uint32_t v) {
  uint8_t b[4];
  St32(b, v);
  CmdResult(b, 4);
}

}  // namespace

int32_t AritAdd() {
  if (!Infix("+", 1)) return 1;
  Result32(ParU32(0) + ParU32(2));
  return 0;
}

int32_t AritElemRead() { return 1; }
int32_t AritElemReadS() { return 1; }
int32_t AritElemWrite() { return 1; }
int32_t AritNeg() { return 1; }
int32_t AritSub() { return 1; }
int32_t AritMul() { return 1; }
int32_t AritMulS() { return 1; }
int32_t AritDiv() { return 1; }
int32_t AritDivS() { return 1; }
int32_t AritMod() { return 1; }
int32_t AritModS() { return 1; }
int32_t AritShl() { return 1; }
int32_t AritShlS() { return 1; }
int32_t AritShr() { return 1; }
int32_t AritShrS() { return 1; }
int32_t AritNot() { return 1; }
int32_t AritAnd() { return 1; }
int32_t AritOr() { return 1; }
int32_t AritXor() { return 1; }
int32_t AritTrue() { return 1; }
int32_t AritZero() { return 1; }
int32_t AritEq() { return 1; }
int32_t AritNe() { return 1; }
int32_t AritGt() { return 1; }
int32_t AritGtS() { return 1; }
int32_t AritGe() { return 1; }
int32_t AritGeS() { return 1; }
int32_t AritLt() { return 1; }
int32_t AritLtS() { return 1; }
int32_t AritLe() { return 1; }
int32_t AritLeS() { return 1; }
