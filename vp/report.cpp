// The "VP State" report of a register block, with the instruction bytes at its IP.
#include <cstdint>

#include "console/con.h"
#include "runtime/mem.h"
#include "text/fmtargs.h"
#include "vp/vp.h"

namespace {

// The format must hold four number fields, filled in the order a, b, c, d.
void Line(const char* format, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  FmtArgs args;
  args.Num32(a, 8, 8).Num32(b, 8, 8).Num32(c, 8, 8).Num32(d, 8, 8);
  ConPutStr(FmtStr(format, args).c_str());
}

}  // namespace

// FL is printed as stored in r; nothing here calls VpFlagsSync first.
void VpReport(const VpState& r) {
  ConPutStr("\n==================== VP State =============================================\n");
  Line("FL =%nh4  , IP =%nh4 , SP =%nh4 , BP =%nh4\n", r.FL, r.IP, r.SP, r.BP);
  Line("Tim=%nh4  , Clk=%nh4 , Env=%nh4 , Dat=%nh4\n\n", r.Tim, r.Clk, r.Env, r.Dat);
  FmtArgs args;
  // The run loop takes the operation number from the byte at IP and its argument from the next, so
  // "+" with argument 5 gives 15, then 5.
  args.Num16(VpLd8(r.IP), 2, 2).Num16(VpLd8(r.IP + 1), 2, 2);
  ConPutStr(FmtStr("OpCd=%nh1 %nh1\n", args).c_str());
  ConPutStr("===========================================================================\n");
}
