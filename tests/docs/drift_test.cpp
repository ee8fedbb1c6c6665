// The references cannot drift from the tables they describe: every handler name of CmdTable,
// every operation of the operation list, every system function and every option of the usage
// text is read from the code and looked up in the documents.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "eval/cmdtable.h"
#include "markdown.h"
#include "vp/ops.h"
#include "vp/sys/systable.h"

namespace {

using namespace docs;

// Splits on whitespace, so runs of blanks give no empty words and an empty text gives an empty
// list.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// Removes trailing spaces only; leading blanks and tabs stay, and a text of nothing but spaces
// becomes empty.
std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The table of a document whose header begins with these cells.
const Table* Find(const std::vector<Table>& tables, const std::vector<std::string>& head) {
  // The first table in document order wins, and columns beyond `head` are ignored. The result
  // points into `tables`, so the caller has to keep that vector alive while using it.
  for (const auto& t : tables)
    if (t.header.size() >= head.size() &&
        std::equal(head.begin(), head.end(), t.header.begin()))
      return &t;
  return nullptr;
}

TEST(Drift, EveryCommandTableEntryIsInTheLanguageReference) {
  const auto tables = Tables(ReadAll(kRoot / "docs/language.md"));
  const Table* t = Find(tables, {"no.", "command", "form", "gives"});
  ASSERT_NE(t, nullptr) << "the command table of docs/language.md";
  std::map<uint32_t, std::set<std::string>> names;
  uint32_t last = 0;
  for (const auto& row : t->rows) {
    const uint32_t no = static_cast<uint32_t>(std::stoul(row[0]));
    // One entry may take several rows, so a number either repeats or rises by one: 1, 1, 2 passes,
    // while 1, 3 reports entry 2 as missing.
    EXPECT_GE(no, last) << "entries out of table order at " << row[0];
    EXPECT_LE(no, last + 1) << "entry " << last + 1 << " is missing";
    last = no;
    const auto spans = CodeSpans(row[1]);
    // The first code span of the cell is the name; a cell without one counts as a name in whole.
    names[no].insert(spans.empty() ? row[1] : spans[0]);
  }
  EXPECT_EQ(last, kCmdCount);
  // The document numbers entries from 1 and the array from 0, so CmdTable[i] is looked up as entry
  // i + 1.
  for (uint32_t i = 0; i < kCmdCount; ++i) {
    EXPECT_TRUE(names.count(i + 1)) << "entry " << i + 1;
    for (const auto& n : Words(CmdTable[i].names))
      EXPECT_TRUE(names[i + 1].count(n)) << "entry " << i + 1 << " has no row for " << n;
  }
  // The array holds one more element than kCmdCount, a closing one with a null function.
  EXPECT_EQ(CmdTable[kCmdCount].fn, nullptr);
}

struct Op {
  uint32_t no;
  std::string mnemonic;
};
// Turns each item of the operation list into an Op initializer, keeping its number and mnemonic
// and dropping the other two arguments.
#define VP_DOC_OP(no, mn, routine, kind) Op{no, Trim(mn)},
const Op kOps[] = {VP_OPERATIONS(VP_DOC_OP)};
#undef VP_DOC_OP

TEST(Drift, EveryOperationIsInTheVpReference) {
  const auto tables = Tables(ReadAll(kRoot / "docs/vp.md"));
  const Table* t = Find(tables, {"no.", "mnemonic", "argument", "operation"});
  ASSERT_NE(t, nullptr) << "the operation table of docs/vp.md";
  std::map<uint32_t, std::string> doc;
  for (const auto& row : t->rows) {
    const auto spans = CodeSpans(row[1]);
    ASSERT_EQ(spans.size(), 1u) << row[1];
    doc[static_cast<uint32_t>(std::stoul(row[0]))] = spans[0];
  }
  // Each operation found is erased from `doc`, so what remains afterwards is documented but not in
  // the list.
  for (const Op& op : kOps) {
    ASSERT_TRUE(doc.count(op.no)) << "operation " << op.no << " " << op.mnemonic;
    EXPECT_EQ(doc[op.no], op.mnemonic) << "operation " << op.no;
    doc.erase(op.no);
  }
  for (const auto& [no, mn] : doc) ADD_FAILURE() << "no operation " << no << " " << mn;
}

TEST(Drift, EverySystemFunctionIsInTheVpReference) {
  const auto tables = Tables(ReadAll(kRoot / "docs/vp.md"));
  const Table* t = Find(tables, {"n", "routine", "arguments (push order)", "result"});
  ASSERT_NE(t, nullptr) << "the system-function table of docs/vp.md";
  std::map<uint32_t, std::vector<std::string>> doc;
  for (const auto& row : t->rows) doc[static_cast<uint32_t>(std::stoul(row[0]))] = row;
  for (uint32_t n = 0; n < VpSysRows.size(); ++n) {
    const VpSysRow& r = VpSysRows[n];
    // A number counts as a function if it has a routine of its own or is marked pending; otherwise
    // the document must have no row for it.
    const bool exists = r.fn != &VpSysInvalid || r.pending;
    if (!exists) {
      EXPECT_FALSE(doc.count(n)) << n << " has no function";
      continue;
    }
    ASSERT_TRUE(doc.count(n)) << "system function " << n << " " << r.routine;
    const auto& row = doc[n];
    const auto args = CodeSpans(row[2]);
    // Compares the whole lists, so the order and number of arguments matter as well as their
    // names.
    EXPECT_EQ(args, Words(r.args)) << "arguments of " << n;
    const auto result = CodeSpans(row[3]);
    EXPECT_EQ(result, std::vector<std::string>{r.result}) << "result of " << n;
    // The note must stand in the fifth cell exactly when `pending` is set; a stale note fails just
    // as a lacking one does.
    const bool marked = row[4].find("not available yet") != std::string::npos;
    EXPECT_EQ(marked, r.pending != nullptr) << "availability of " << n;
  }
}

// The options are those that the usage text names.
std::set<std::string> UsageOptions() {
  Scratch s;
  const Outcome r = Shell(s.dir, Quote(kQel.string()) + " -b -h </dev/null");
  EXPECT_EQ(r.status, 1);
  std::set<std::string> opts;
  // Group 2 is the option and group 3 its alternatives: "[-b|-h]" gives "b" and "|-h", which the
  // replacement below turns into "h". The leading group keeps a hyphen inside a word from starting
  // an option.
  const std::regex opt("(^|[\\s\\[|])-([a-z]+|\\?)((\\|-?[a-z?]+)*)");
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), opt), end; it != end; ++it) {
    opts.insert((*it)[2]);
    std::istringstream alts(std::regex_replace(std::string((*it)[3]), std::regex("[|-]"), " "));
    for (std::string a; alts >> a;) opts.insert(a);
  }
  return opts;
}

// Looks for the option as a whole word: with "b", a hit in "-bin" is passed over because a letter
// follows, and the search goes on one character later. A hit at the very end of the text counts.
bool Names(const std::string& text, const std::string& dash, const std::string& opt) {
  for (size_t at = text.find(dash + opt); at != std::string::npos;
       at = text.find(dash + opt, at + 1)) {
    const size_t after = at + dash.size() + opt.size();
    if (after >= text.size() || !std::isalpha(static_cast<unsigned char>(text[after])))
      return true;
  }
  return false;
}

TEST(Drift, EveryOptionIsInTheReadmeAndTheManualPage) {
  const auto opts = UsageOptions();
  // Without a lower bound, a usage text that yielded no options would let the loop below pass
  // without checking anything.
  EXPECT_GE(opts.size(), 14u);
  const std::string readme = Section(ReadAll(kRoot / "README.md"), "## Command line");
  const std::string man = ReadAll(kRoot / "docs/qel.1");
  ASSERT_FALSE(readme.empty());
  for (const auto& o : opts) {
    EXPECT_TRUE(Names(readme, "`-", o)) << "README lacks -" << o;
    EXPECT_TRUE(Names(man, "\\-", o)) << "qel.1 lacks -" << o;
  }
}

// Every exit status: 0, 1, and the low byte of each error class -1 to -8.
TEST(Drift, EveryExitStatusIsInTheReadmeAndTheManualPage) {
  const std::string readme = Section(ReadAll(kRoot / "README.md"), "## Command line");
  const std::string page = ReadAll(kRoot / "docs/qel.1");
  const size_t at = page.find(".SH EXIT STATUS");
  ASSERT_NE(at, std::string::npos);
  // If no further section follows, find gives npos and the length exceeds what is left, so substr
  // stops at the end of the page.
  const std::string man = page.substr(at, page.find("\n.SH ", at) - at);
  std::vector<int> codes = {0, 1};
  for (int c = -1; c >= -8; --c) codes.push_back(c);
  for (int c : codes) {
    // Masking gives the status a shell sees: -1 becomes 255 and -8 becomes 248, while 0 and 1
    // stay.
    const int status = c & 0xFF;
    // The README writes negative codes with the typographic minus sign, not the ASCII hyphen, so a
    // row reads "| 255 | −1 |".
    const std::string code = c < 0 ? "−" + std::to_string(-c) : std::to_string(c);
    EXPECT_NE(readme.find("| " + std::to_string(status) + " | " + code + " |"), std::string::npos)
        << "README, status " << status;
    const std::string troff = c < 0 ? ".BR " + std::to_string(status) + " \" (\\-" +
                                          std::to_string(-c) + ")\""
                                    : ".B " + std::to_string(status);
    // The newline ties the match to the end of the line, so ".B 1" cannot be satisfied by a longer
    // number that starts with 1.
    EXPECT_NE(man.find(troff + "\n"), std::string::npos) << "qel.1, status " << status;
  }
}

}  // namespace
