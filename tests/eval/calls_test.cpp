// Calls and returns: frames and argument values in the store, results handed back to the call,
// nesting, the list call and argument lists.
#include <string>

#include "framed_exit.h"
#include "text_fixture.h"

namespace {

using Calls = EvalText;

TEST_F(Calls, CallStoresFrameAndArguments) {
  // A target beyond the text: the scan goes to its end, where the level would read on.
  const std::string t = "{{@>}{100}{x}{yz}}$";
  Eval(t);
  EXPECT_EQ(Ev().ScanPos, Ev().TextEnd);
  EXPECT_EQ(Value("<Call/Pos>"), U32(18));
  EXPECT_FALSE(Temporary("<Call/Pos>"));
  EXPECT_EQ(Value("^0"), U32(100));
  EXPECT_EQ(Value("^1"), "x");
  EXPECT_EQ(Value("^2"), "yz");
  EXPECT_EQ(Value("^?"), U32(3));
  for (const char* n : {"^0", "^1", "^2", "^?"}) EXPECT_TRUE(Temporary(n)) << n;
  // "^0" is the target parameter's bytes as written.
  Eval("{{@>}{\"abcdef\"}}$");
  EXPECT_EQ(Value("^0"), "abcdef");
  EXPECT_EQ(Value("^?"), U32(1));
}

TEST_F(Calls, ReturnHandsTheResultToTheCall) {
  const std::string t =
      "A{{.}{{^1}}{{@>}{{?>}{SUB}}${x}}$}$B{{:}{{?>}{END}}$}$ "
      "SUB{{t}{:~}{temporary}}${{kept}{:}{ordinary}}${{@<}{{+}{[}{*^1}{]}}$}$ END";
  EXPECT_EQ(Eval(t), "A[x]B{{:}{{?>}{END}}$}$ "
                     "SUB{{t}{:~}{temporary}}${{kept}{:}{ordinary}}${{@<}{{+}{[}{*^1}{]}}$}$ END");
  // The frame, the arguments and every temporary value made during the call are gone, the
  // positional result of the "+" inside it too; ordinary values stay.
  for (const char* n : {"<Call/Pos>", "^0", "^1", "^?", "t"}) EXPECT_EQ(Value(n), "<none>") << n;
  EXPECT_EQ(Result(static_cast<uint32_t>(t.find("{]}}$") + 4)), "<none>");
  EXPECT_EQ(Value("kept"), "ordinary");
}

TEST_F(Calls, NestedCallsSeeTheirOwnArguments) {
  // F calls G; after G returns, F's own ^1 is visible again.
  const std::string t =
      "R={{.}{{^1}}{{@>}{{?>}{<F>}}${a}}$}$ {{:}{{?>}{<END>}}$}$ "
      "<F>{{@<}{{+}{{@>}{{?>}{<G>}}${b}}${*^1}}$}$ <G>{{@<}{*^1}}$ <END>";
  const std::string out = Eval(t);
  EXPECT_EQ(out.substr(0, 5), "R=ba ");
  EXPECT_EQ(out.substr(5), t.substr(t.find(" {{:}") + 1));
  EXPECT_EQ(Value("<Call/Pos>"), "<none>");
}

TEST_F(Calls, ResultWithoutParameter) {
  // From "<Call/Ret>", which the return deletes; without it the call gets no result.
  ValSet(1, "<Call/Ret>", 10, "from ret", 8);
  const std::string t = "{{@>}{{?>}{S}}$}${..}${S{@<}$}";
  Eval(t);
  EXPECT_EQ(Result(16), "from ret");
  EXPECT_EQ(Value("<Call/Ret>"), "<none>");
  ValFreeTemps(nullptr);  // a result left at that position would be picked up again
  Eval(t);
  EXPECT_EQ(Result(16), "<none>");
}

TEST_F(Calls, ReturnWithoutCall) {
  EXPECT_FRAMED_EXIT(Eval("text {@<}$"), 248, "CmdRet : Cannot return");
  // Back behind the call, the scan meets the return a second time.
  EXPECT_FRAMED_EXIT(Eval("{{@>}{{?>}{S}}$}$ S{@<}$"), 248,
                     "CmdRet : Cannot return");
}

TEST_F(Calls, ArgumentLists) {
  Eval("{{@+}{L}{ab}}${{@+}{L}{c}}${{@+}{L}{}}$");
  EXPECT_EQ(Value("L"), std::string("\x02\0\0\0ab\x01\0\0\0c\0\0\0\0", 15));
  EXPECT_TRUE(Temporary("L"));
  // The list call: ^0 is the target, the items follow; an item that claims more bytes than
  // the list holds takes what is left.
  ValSet(1, "M", 1, "\x02\0\0\0ab\x01\0\0\0c\x09\0\0\0xyz\x01\0", 20);
  Eval("{{@:}{1000}{M}}$");
  EXPECT_EQ(Value("^0"), U32(1000));
  EXPECT_EQ(Value("^1"), "ab");
  EXPECT_EQ(Value("^2"), "c");
  EXPECT_EQ(Value("^3"), std::string("xyz\x01\0", 5));
  EXPECT_EQ(Value("^?"), U32(4));
  Eval("{{@:}{1000}{missing}}$");
  EXPECT_EQ(Value("^0"), U32(1000));
  EXPECT_EQ(Value("^?"), U32(0));
}

TEST_F(Calls, ListOfTheCallsArguments) {
  // The inner call's ^1 and ^2 hide the outer ones; ^3 is the outer call's. A count of 2^32 - 1
  // costs one walk of the store.
  Eval("{{@>}{1000}{o1}{o2}{o3}}$");  // each call ends the scan: the rest goes in on its own
  Eval("{{@>}{1000}{i1}{i2}}$");
  Eval("{{@+}{A}{1}{0xFFFFFFFF}}${{@+}{B}{2}{1}}${{@+}{C}{7}{3}}${{@+}{D}{0xFFFFFFFF}{2}}$");
  EXPECT_EQ(Value("A"), std::string("\x02\0\0\0i1\x02\0\0\0i2\x02\0\0\0o3", 18));
  EXPECT_EQ(Value("B"), std::string("\x02\0\0\0i2", 6));
  EXPECT_EQ(Value("C"), "");
  EXPECT_EQ(Value("D"), "");
  EXPECT_TRUE(Temporary("C"));
  // The list grows behind what it held.
  Eval("{{@+}{B}{0}{1}}$");
  EXPECT_EQ(Value("B"), std::string("\x02\0\0\0i2\x04\0\0\0\xE8\x03\0\0", 14));
}

TEST_F(Calls, WrongFormsFallThrough) {
  for (const char* t : {"[{@>}$]", "[{{@:}{1}}$]", "[{{@:}{1}{L}{M}}$]", "[{{@<}{a}{b}}$]",
                        "[{{@+}{L}}$]", "[{{@+}{L}{1}{2}{3}}$]", "[{{@?}{1}}$]"}) {
    EXPECT_EQ(Eval(t), "[]") << t;
  }
  EXPECT_EQ(Value("<Call/Pos>"), "<none>");
  EXPECT_EQ(Value("L"), "<none>");
}

}  // namespace
