// QEL's main routine: the option grammar, its defaults, the start-up actions and the dispatch
// to exactly one mode.
#include <cstdint>

#include "app/cmdline.h"
#include "app/modes.h"
#include "display/disp.h"
#include "console/con.h"
#include "console/kbd.h"
#include "runtime/libmain.h"
#include "runtime/msg.h"
#include "runtime/timer.h"
#include "text/fmtargs.h"
#include "text/num.h"
#include "text/str.h"

// Turns the argument vector into one CmdLine and acts on it. AppMain first reads the current
// display settings, because CmdLineParse takes them as defaults, then either prints help or the
// version and returns, or prepares signals and display and calls a single mode function. The
// helpers that read option suffixes share a cursor passed by reference: each takes the characters
// it recognises and leaves the rest for the next, so the parts count only in their fixed order.
// File and font names stay pointers into argv, which must outlive the CmdLine.
const char kBanner[] = "QEL - Text macro evaluator and virtual processor\n\n";

namespace {

const char kPage1[] =
    "Run : QEL [<X>] [-eval] [-m<M>[K|M]] [<file1> [<file2>]]\n"
    ".. [<X>] -run|asm|dis [-m<M>[K|M]] <file1> [<file2>]\n"
    ".. [<X>] -str[:[<|>][-|+][@][<B>][<W>][#<C>]] <file1> <file2>\n"
    ".. [<X>] -bin[:[<B>][<W>]] <file1> <file2>\n"
    ".. [<X>] -font [<file1>]\n"
    ".. [<X>] -help|-h|-?\n"
    "  eval   : Evaluate <file1> to <file2>\n"
    "  run    : Run <file1>\n"
    "  asm    : Assembly <file1> to <file2>\n"
    "  dis    : Disassembly <file1> to <file2>\n"
    "  str    : Convert binary <file1> to text <file2>\n"
    "  bin    : Convert text <file1> to binary <file2>\n"
    "  font   : Create graphics font file to <file1>\n"
    "  help   : This help\n";

const char kPage2[] =
    "  <X>    : Main parameters:\n"
    "           -b : Batch mode i/o (global)\n"
    "           -e : Enable QEL signal handling\n"
    "  <M>    : Memory usage (K:Kbyte,M:Mbyte)\n"
    "  <B>    : Number base (b|d|h|x)\n"
    "  <W>    : Number width (1|2|4)\n"
    "  <C>    : Columns (1-n)\n"
    "  <      : Left aligned columns\n"
    "  >      : Right aligned columns\n"
    "  -      : Signed numbers\n"
    "  +      : Always show number sign\n"
    "  @      : Show number base prefix\n\n";

const char kPage3[] =
    "Display parameters:\n"
    "  [-d[t|g][r|h][+|-][:[<xRes>]][:[<yRes>]][:[<cBit>]]] [-f<font>]\n"
    "  t      : Force text mode\n"
    "  g      : Force graphics mode\n"
    "  r      : ROM based display handling\n"
    "  h      : HW  based display handling\n"
    "  +      : Graphics scroll\n"
    "  -      : Text     scroll\n"
    "  <xRes> : Horizontal resolution (640|800|1024|1280)\n"
    "  <yRes> : Vertical resolution (480|600|768|1024)\n"
    "  <cBit> : Color bits (4|8|15|16|24)\n"
    "  <font> : Font file\n";

// --help prints the same pages with their prompts but reads nothing: it answers at once
// wherever standard input comes from (qel --help | head at a terminal).
void PageEnd(bool wait) {
  ConPutStr("\nPress any key to continue...");
  if (wait) KbdWaitChar();
  ConPutStr("\n\n");
}

// Prints the banner itself, since AppMain returns right after this call and never reaches its own
// banner output.
void Usage(bool wait) {
  ConPutStr(kBanner);
  ConPutStr(kPage1);
  PageEnd(wait);
  ConPutStr(kPage2);
  PageEnd(wait);
  ConPutStr(kPage3);
}

// A result of -1 is taken as no difference. Counting one character more than opt holds brings its
// terminating zero into the comparison, so "-eval" does not match "-e".
bool Exact(const char* arg, const char* opt) { return StrComp(arg, opt, StrLen(opt) + 1) == -1; }
// Without the terminator the rest of arg is free: "-str:h2" matches "-str".
bool Prefix(const char* arg, const char* opt) { return StrComp(arg, opt, StrLen(opt)) == -1; }

const uint8_t* U(const char* p) { return reinterpret_cast<const uint8_t*>(p); }

// Reads the base letter at p, advancing past it; none leaves the default.
uint8_t BaseLetter(const char*& p, uint8_t dflt) {
  switch (*p) {
    case 'b': ++p; return 2;
    case 'd': ++p; return 10;
    case 'h': case 'x': ++p; return 16;
    default: return dflt;
  }
}

uint8_t WidthDigit(const char*& p, uint8_t dflt) {
  // Any other digit stays unread and dflt is used.
  if (*p == '1' || *p == '2' || *p == '4') return static_cast<uint8_t>(*p++ - '0');
  return dflt;
}

// Each part is optional: "-str:>+@h2#10" gives strFlags 1 + 4 + 8 = 13, base 16, width 2 and
// columns 10.
void StrSuffix(CmdLine& c, const char* p) {
  c.base = 16;
  c.width = 1;
  c.strFlags = 0;
  c.columns = 16;
  if (*p != ':') return;
  ++p;
  // Zero stands for no count given; the last step then picks one from the width.
  c.columns = 0;
  if (*p == '<') ++p;
  else if (*p == '>') { c.strFlags |= 1; ++p; }
  if (*p == '+') { c.strFlags |= 4; ++p; }
  else if (*p == '-') { c.strFlags |= 2; ++p; }
  if (*p == '@') { c.strFlags |= 8; ++p; }
  c.base = BaseLetter(p, 16);
  c.width = WidthDigit(p, 1);
  if (*p == '#') {
    ++p;
    c.columns = NumIn(U(p), StrLen(p), 10);
  }
  // Columns times width is 16 in each case: 16 x 1, 8 x 2, 4 x 4. A written "#0" ends here too.
  if (c.columns == 0) c.columns = c.width == 1 ? 16 : c.width == 2 ? 8 : 4;
}

// Plain "-bin" means decimal at width 2; "-bin:h" changes only the base.
void BinSuffix(CmdLine& c, const char* p) {
  c.base = 10;
  c.width = 2;
  if (*p != ':') return;
  ++p;
  c.base = BaseLetter(p, 10);
  c.width = WidthDigit(p, 2);
}

// Returns to the caller after the pause, so parsing goes on with the next argument.
void Invalid(const char* arg) {
  FmtArgs args;
  args.Text0(arg);
  MsgWarning(FmtStr("QEL : Invalid argument : %s0", args).c_str());
  TimeDelay(1000);
}

// A size that does not fit in 32 bits, as written or after the K or M, is refused: taking what
// the wrap leaves of it would run with some other size (-m4096M would be the default).
void MemOption(CmdLine& c, const char* arg) {
  // The option matched "-m", so len is at least 2 and arg[len - 1] exists. For "-m64K" the K sets
  // shift to 10 and len to 4, count is 2 and the result is 64 << 10 = 65536.
  uint32_t len = StrLen(arg), shift = 0;
  if (arg[len - 1] == 'K') { shift = 10; --len; }
  else if (arg[len - 1] == 'M') { shift = 20; --len; }
  const uint32_t count = len > 2 ? len - 2 : 0;
  const uint32_t n = count ? NumIn(U(arg + 2), count, 10) : 0;
  // Shifting in 64 bits keeps the overflow visible: 4096 << 20 is 4294967296, one above
  // UINT32_MAX. A refused size leaves memorySize as it was.
  if (!NumInFits(U(arg + 2), count, 10) || uint64_t{n} << shift > UINT32_MAX) {
    Invalid(arg);
    return;
  }
  c.memorySize = n << shift;
}

// One ":"-separated field of -d: the text up to the next ":" or the end.
uint32_t DispField(const char*& p) {
  // A missing field yields 0, which matches no listed value and so selects the fallback. After a
  // field, p rests on the next ":", where the following call begins.
  if (*p != ':') return 0;
  ++p;
  const char* start = p;
  while (*p && *p != ':') ++p;
  return NumIn(U(start), static_cast<uint32_t>(p - start), 10);
}

// Letters count only in the order t, g, r, h, +, -; one out of turn also hides the fields, as
// DispField then finds no ":". "-dg:1024:768:16" clears bit 0 and gives dispRes 2 and dispColor 3.
void DispOption(CmdLine& c, const char* p, uint16_t curFlags, uint8_t curRes, uint8_t curColor) {
  if (*p == 't') { c.dispFlags |= 1; ++p; }
  if (*p == 'g') { c.dispFlags &= ~1u; ++p; }
  if (*p == 'r') { c.dispFlags |= 2; ++p; }
  if (*p == 'h') { c.dispFlags &= ~2u; ++p; }
  if (*p == '+') { c.dispFlags |= 4; ++p; }
  if (*p == '-') { c.dispFlags &= ~4u; ++p; }
  const uint32_t xRes = DispField(p);
  const uint32_t yRes = DispField(p);
  const uint32_t cBit = DispField(p);
  // A listed width decides alone; the height is looked at only otherwise. 1024 is index 2 as a
  // width but 3 as a height.
  switch (xRes) {
    case 640: c.dispRes = 0; break;
    case 800: c.dispRes = 1; break;
    case 1024: c.dispRes = 2; break;
    case 1280: c.dispRes = 3; break;
    default:
      switch (yRes) {
        case 480: c.dispRes = 0; break;
        case 600: c.dispRes = 1; break;
        case 768: c.dispRes = 2; break;
        case 1024: c.dispRes = 3; break;
        // Bit 0 of curFlags means text mode now; the fallback is then 640 x 480 instead of curRes.
        default: c.dispRes = (curFlags & 1) ? 0 : curRes;
      }
  }
  switch (cBit) {
    case 4: c.dispColor = 0; break;
    case 8: c.dispColor = 1; break;
    case 15: c.dispColor = 2; break;
    case 16: c.dispColor = 3; break;
    case 24: c.dispColor = 4; break;
    default: c.dispColor = curColor;
  }
}

}  // namespace

int32_t CmdLineParse(int32_t argc, char** argv, uint16_t curFlags, uint8_t curRes,
                     uint8_t curColor, CmdLine& c) {
  // The fresh CmdLine makes eval the mode when no mode option is given; with several, the last one
  // wins.
  c = CmdLine{};
  c.dispFlags = curFlags;
  c.dispRes = curRes;
  c.dispColor = curColor;
  for (int32_t i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (Exact(a, "-help") || Exact(a, "-h") || Exact(a, "-?")) return kAskUsage;
    if (Exact(a, "--help")) return kAskHelp;
    if (Exact(a, "--version")) return kAskVersion;
    // Whole words are tested before the shorter prefixes: "-d" would otherwise take "-dis", and
    // "-f" would read "-font" as a font named "ont".
    if (Exact(a, "-eval")) c.mode = 0;
    else if (Exact(a, "-run")) c.mode = 1;
    else if (Exact(a, "-asm")) c.mode = 2;
    else if (Exact(a, "-dis")) c.mode = 3;
    else if (Prefix(a, "-str")) { c.mode = 4; StrSuffix(c, a + 4); }
    else if (Prefix(a, "-bin")) { c.mode = 5; BinSuffix(c, a + 4); }
    else if (Exact(a, "-font")) c.mode = 6;
    else if (Prefix(a, "-m")) MemOption(c, a);
    else if (Prefix(a, "-d")) DispOption(c, a + 2, curFlags, curRes, curColor);
    else if (Exact(a, "-e")) c.signalsOn = true;
    else if (Prefix(a, "-f")) { c.fontName = a + 2; c.fontLen = StrLen(a + 2); }
    else if (!c.file1 && a[0] != '-') { c.file1 = a; c.len1 = StrLen(a); }
    else if (!c.file2 && a[0] != '-') { c.file2 = a; c.len2 = StrLen(a); }
    else Invalid(a);
  }
  // Covers both a missing -m and a size of 0.
  if (c.memorySize == 0) c.memorySize = 65000;
  return kAskRun;
}

int32_t AppMain(int32_t argc, char** argv) {
  uint16_t curFlags = 0;
  uint8_t curRes = 0, curColor = 0;
  DispModGet(&curFlags, &curRes, &curColor);
  CmdLine c;
  // Help and version return before signals or display are touched.
  switch (CmdLineParse(argc, argv, curFlags, curRes, curColor, c)) {
    case kAskUsage: Usage(true); return 1;
    case kAskHelp: Usage(false); return 0;
    case kAskVersion:
      ConPutStr("qel ");
      ConPutStr(kLibVersion);
      ConPutStr("\n");
      return 0;
    default: break;
  }
  if (c.signalsOn) SigOpen();

  // With ConStreams true, the display keeps its mode and font. Otherwise DispInfo is asked only
  // after both settings have been tried.
  if (!ConStreams()) {
    if (!DispModChk(1, c.dispFlags, c.dispRes, c.dispColor))
      DispModSet(1, c.dispFlags, c.dispRes, c.dispColor);
    if (!DispFontChk(0, c.fontName, c.fontLen)) DispFontSet(1, c.fontName, c.fontLen, nullptr);
    ConPutStr(DispInfo());
    ConPutStr(KbdInfo());
    ConPutStr("\n");
  }
  ConPutStr(kBanner);

  // A file not given travels as null with length 0. The mode's result is not used: AppMain returns
  // 0 once the call comes back.
  switch (c.mode) {
    case 0: DoEval(c.file1, c.len1, c.file2, c.len2, c.memorySize); break;
    case 1: DoRun(c.file1, c.len1, c.memorySize); break;
    case 2: DoAsm(c.file1, c.len1, c.file2, c.len2, c.memorySize); break;
    case 3: DoDis(c.file1, c.len1, c.file2, c.len2, c.memorySize); break;
    case 4: DoStr(c.file1, c.len1, c.file2, c.len2, c.base, c.width, c.strFlags, c.columns); break;
    case 5: DoBin(c.file1, c.len1, c.file2, c.len2, c.base, c.width); break;
    default: DoFont(c.file1, c.len1); break;
  }
  return 0;
}
