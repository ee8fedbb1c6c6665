// A fixture that evaluates a text as a level of its own and reads back the text, values and
// positional results, for the tests of the commands.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "eval/eval.h"
#include "eval/state.h"
#include "eval/store.h"
#include "runtime/mem.h"

class EvalText : public ::testing::Test {
 protected:
  void SetUp() override {
    MemInit();
    EvalInit(65000);
  }
  void TearDown() override { EvalDone(); }

  // Puts the text in the buffer as the level's whole text (the store stays as it is) and runs
  // its commands while a "$" is left, stopping short of the end of the level so that its text
  // stays readable. A bound on the steps turns a loop that never ends into a failure.
  static std::string Eval(const std::string& text, uint32_t maxSteps = 100000) {
    Load(text);
    uint32_t steps = 0;
    while (Ev().ScanPos < Ev().TextEnd &&
           std::memchr(EvBuf() + Ev().ScanPos, '$', Ev().TextEnd - Ev().ScanPos)) {
      if (++steps > maxSteps) {
        ADD_FAILURE() << "no end after " << maxSteps << " steps: " << text;
        break;
      }
      EvalStep();
    }
    return Text();
  }
  // The text as the level's whole text, to be scanned from its start.
  static void Load(const std::string& text) {
    EvalState& e = Ev();
    e.Flags = 0;
    e.CondCounter = 0;
    e.ScanPos = 0;
    std::memcpy(EvBuf(), text.data(), text.size());
    e.TextEnd = static_cast<uint32_t>(text.size());
    CmdScanForget();
  }
  static std::string Text() { return std::string(reinterpret_cast<char*>(EvBuf()), Ev().TextEnd); }
  static std::string Value(const std::string& name) {
    uint8_t* r = ValFind(name.data(), static_cast<uint8_t>(name.size()));
    return r ? std::string(reinterpret_cast<char*>(RecData(r)), RecLen(r)) : "<none>";
  }
  static bool Temporary(const std::string& name) {
    uint8_t* r = ValFind(name.data(), static_cast<uint8_t>(name.size()));
    return r && (RecFlags(r) & kValTemp);
  }
  // The positional result stored for the "$" at pos, or "<none>".
  static std::string Result(uint32_t pos) {
    uint8_t* r = PosResultFind(pos);
    return r ? std::string(reinterpret_cast<char*>(RecData(r)), RecLen(r)) : "<none>";
  }
  // The result of a text that is one command, whose "$" is its last byte.
  static std::string ResultOf(const std::string& command) {
    Eval(command);
    return Result(static_cast<uint32_t>(command.size() - 1));
  }
  static std::string U32(uint32_t v) { return std::string(reinterpret_cast<char*>(&v), 4); }
};
