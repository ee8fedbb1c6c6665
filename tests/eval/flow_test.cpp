// Flow control: skip mode and its counter, passing over groups, jumps, searches, comparisons,
// the loop and the small text edits.
#include <string>

#include "text_fixture.h"

namespace {

class Flow : public EvalText {
 protected:
  void SetUp() override {
    EvalText::SetUp();
    // An undefined name would vanish as well; these leave a trace where they ran.
    ValSet(1, "x", 1, "X", 1);
    ValSet(1, "y", 1, "Y", 1);
  }
};

struct TextCase {
  std::string in, out;
};

TEST_F(Flow, SkipRegions) {
  const TextCase cases[] = {
      {"{%-}$a{b}$c{%+}$", "a{b}$c"},
      {"{%-}${x}$ {{y}{=}{1}}$ {%+}${y}$", "{x}$ {{y}{=}{1}}$ Y"},
      // Inner pairs keep their text; only the outer pair that starts and ends skipping goes.
      {"{{%.}{-1}}$A{{%.}{-1}}${x}${{%.}{1}}$B{{%.}{1}}$C{x}$",
       "A{{%.}{-1}}${x}${{%.}{1}}$BCX"},
      {"{{%.}{0}}${x}$", "X"},                       // a zero step changes nothing
      {"{{%-}{-2}}${x}${{%.}{1}}${x}${{%.}{1}}${x}$", "{x}${{%.}{1}}${x}$X"},
      {"{%+}${{%.}{1}}${x}$", "X"},                  // a count above 0 does not skip
      // "%!" lets the group before it run once, and a doubled "$" runs its command once.
      {"{%-}${x}{%!}$ {y}$$ {x}${%+}$", "X Y {x}$"},
      {"{%!}$", "$"},                                // no group before it: a plain "$"
      // Other letters and counts are not "%" commands: outside skip mode they fall through to
      // the expansion of an undefined name, inside it they are passed over.
      {"[{%q}$][{{%+}{1}{2}}$]", "[][]"},
      {"{%-}$[{%q}$][{{%+}{1}{2}}$][{%?}{%?}$]{%+}$", "[{%q}$][{{%+}{1}{2}}$][{%?}{%?}$]"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Eval(c.in), c.out) << c.in;
    EXPECT_FALSE(Ev().Flags & (kFlSkip | kFlSkipStep)) << c.in;
  }
}

TEST_F(Flow, CounterAndItsSign) {
  const std::string t = "{{%+}{7}}${%?}$";
  EXPECT_EQ(Eval(t), "{%?}$");
  EXPECT_EQ(Result(4), U32(7));
  EXPECT_EQ(Eval("{%-}${%?}$"), "{%?}$");
  EXPECT_EQ(Result(4), U32(0xFFFFFFFF));
  EXPECT_TRUE(Ev().Flags & kFlSkip);
  // The counter wraps, but the sign of the true sum decides: no skipping after the step.
  EXPECT_EQ(Eval("{{%+}{0x7FFFFFFF}}${{%.}{1}}${x}${%?}$"), "X{%?}$");
  EXPECT_EQ(Result(5), U32(0x80000000u));
  EXPECT_FALSE(Ev().Flags & kFlSkip);
  // Skipped before and after it: the step keeps its text.
  EXPECT_EQ(Eval("{{%+}{-0x7FFFFFFF}}${{%.}{-2}}${x}$"), "{{%.}{-2}}${x}$");
  EXPECT_EQ(Ev().CondCounter, 0x7FFFFFFF);
  EXPECT_TRUE(Ev().Flags & kFlSkip);
}

TEST_F(Flow, PassingOverGroups) {
  const TextCase cases[] = {
      {"{..}${ {y}$ }z", "{..}${ {y}$ }z"},
      {"{{..}{_}}${ {y}$ }z", "{ {y}$ }z"},
      {"{..}${y}$", "{..}$Y"},                       // the "$" behind the group runs it
      {"{..}$ {{{{ {y}$ }{x}$", "{..}$ {{{{ {y}$ }X"},  // unclosed braces are passed by
      {"{..}$ {{{{ {y}$", "{..}$ {{{{ Y"},
      {"{..}$ ", "{..}$ "},                          // no group at all
      {"{{..}{a}}$", ""},                            // not its form: expansion of "..", undefined
      {"{{?=}{a}{a}}${ {y}$ }", "{{?=}{a}{a}}${ Y }"},
      {"{{?=}{a}{b}}${ {y}$ }", "{{?=}{a}{b}}${ {y}$ }"},
      {"{{?=}{a}{ab}}${ {y}$ }", "{{?=}{a}{ab}}${ {y}$ }"},  // same start, other length
      {"{{?~}{a}{b}}${ {y}$ }", "{{?~}{a}{b}}${ Y }"},
      {"{{?~}{}{}}${ {y}$ }", "{{?~}{}{}}${ {y}$ }"},
      // The chosen text replaces the command and is scanned again.
      {"[{{?=}{a}{a}{*v}{no}{_}}$]", "[Y]"},
      {"[{{?~}{a}{a}{*v}{no}{_}}$]", "[no]"},
      {"[{{?=}{a}{a}{t}{f}{-}}$]", "[]"},            // a sixth parameter other than "_"
  };
  ValSet(1, "v", 1, "{y}$", 4);
  for (const TextCase& c : cases) EXPECT_EQ(Eval(c.in), c.out) << c.in;
  const std::string t = "{{?=}{a}{b}{yes}{no}}$";
  EXPECT_EQ(Eval(t), t);
  EXPECT_EQ(Result(21), "no");
}

TEST_F(Flow, Jumps) {
  const TextCase cases[] = {
      {"{{:}{{?>}{END}}$}$ {y}$ END {y}$", "{{:}{{?>}{END}}$}$ {y}$ END Y"},
      {"{{:}{{?>}{END}}${_}}$ {y}$ END {y}$", " {y}$ END Y"},
      // No END: the target -1 is lowered to the end of the text.
      {"{{:}{{?>}{NONE}}$}$ {y}$", "{{:}{{?>}{NONE}}$}$ {y}$"},
      {"{{:}{{?>}{NONE}}${_}}$ {y}$", " {y}$"},
      {"{{:}{3}{-}}$ {y}$", " Y"},                   // not its form: ":" expands to nothing
  };
  for (const TextCase& c : cases) EXPECT_EQ(Eval(c.in), c.out) << c.in;
  // Back to the start until s is aaa: the text in front is scanned again each time.
  const std::string t = "{{+=}{s}{a}}$ {{?~}{*s}{aaa}}${ {{:}{0}}$ }";
  EXPECT_EQ(Eval(t), t);
  EXPECT_EQ(Value("s"), "aaa");
}

TEST_F(Flow, Searches) {
  struct {
    std::string text, find;  // find: the text whose offset is the result, "" for -1
    size_t after;            // where to look for it
  } cases[] = {
      {"ab {{?>}{b}}$ xbyb", "b", 13},
      {"{{?>}{b}{y}}$ xbyb", "by", 0},
      {"{{?>}{b}{yy}}$ xbyb", "", 0},       // the text behind the last b is too short
      {"{{?>}{b}{q}}$ bxbz", "", 0},
      {"{{?>}{END}}$", "", 0},              // the pattern in the command itself is not found
      {"abab {{?<}{ab}}$ ab", "ab", 1},
      {"abab {{?<}{ab}{ab}}$", "abab", 0},  // the follower may be what the next match is
      {"ab {{?<}{ab}{zz}}$ abzz", "", 0},   // only the text in front is searched
      {"bxbyb {{?<}{b}{x}}$", "bx", 0},
  };
  for (auto& c : cases) {
    Eval(c.text);
    const uint32_t dollar = static_cast<uint32_t>(c.text.find("}$") + 1);
    const uint32_t want =
        c.find.empty() ? 0xFFFFFFFFu : static_cast<uint32_t>(c.text.find(c.find, c.after));
    EXPECT_EQ(Result(dollar), U32(want)) << c.text;
  }
  // An empty pattern is found at once: behind the command, or at the command going backwards.
  Eval("ab {{?>}{}}$ cd");
  EXPECT_EQ(Result(11), U32(12));
  Eval("ab {{?<}{}}$ cd");
  EXPECT_EQ(Result(11), U32(3));
  Eval("ab {{?<}{}{b}}$ cd");
  EXPECT_EQ(Result(14), U32(1));  // the empty match that b follows
  Eval("ab {{?>}{}{d}}$ cd");
  EXPECT_EQ(Result(14), U32(17));
}

TEST_F(Flow, Loop) {
  // The test is computed before the body, so the body runs once more after the last true test.
  Eval("{{i}{=}{0}}${{??}{{*i}{<}{5}}${{i}{=}{{*i}{+}{1}}$}$}$");
  EXPECT_EQ(Value("i"), U32(6));
  // With the body first and the test last in a "%" list, it runs exactly while the test holds.
  const std::string t = "{{i}{=}{0}}${{??}{{%}{{i}{=}{{*i}{+}{1}}$}${{*i}{<}{5}}$}${}}$";
  EXPECT_EQ(Eval(t), t);
  EXPECT_EQ(Value("i"), U32(5));
  EXPECT_EQ(Eval("{{??}{}{x}}$"), "{{??}{}{x}}$");  // an empty test ends the loop
  EXPECT_EQ(Eval("{{??}{0}!{x}}$"), "{{??}{0}!{x}}$");  // a "!" on the body is its own
  EXPECT_EQ(Eval("[{{??}!{0}{x}}$]"), "[]");  // anywhere else it goes to the expansion of 0
  EXPECT_EQ(Eval("[{{??}{0}}$]"), "[]");
}

TEST_F(Flow, TextEdits) {
  const TextCase cases[] = {
      {"a{{_>}{a comment}}$b", "ab"},
      {"abc{{_:}{0}{3}}${y}$", "{{_:}{0}{3}}$Y"},          // the scan moves back with the text
      {"{{_:}{14}{2}}$ab{y}$", "{{_:}{14}{2}}$Y"},         // a cut behind the command
      {"{{_:}{19}{0xFFFF}}$ab{y}$", "{{_:}{19}{0xFFFF}}$"},
      {"ab{{_:}{0}{100}}${y}$", ""},                       // the command cuts itself away
      {"{{_:}{1}{4}}$", "{{1}{4}}$"},                      // part of its own text
      {"{{_:}{500}{4}}$ab", "{{_:}{500}{4}}$ab"},          // a start beyond the text
      {"{\\}$", "$"},
      {"{{\\}{Q}}$", "Q"},
      {"{{\\}{QRS}}$", "Q"},
      {"[{{\\}{}}$]", "[]"},
      {"{y}{\\}$", "{y}$"},                                // a produced "$" is plain text
      {"[{{\\}{a}{b}}$]", "[]"},                           // three parameters: not its form
  };
  for (const TextCase& c : cases) EXPECT_EQ(Eval(c.in), c.out) << c.in;
}

}  // namespace
