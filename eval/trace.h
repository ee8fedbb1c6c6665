// The trace that QEL_TRACE asks for: a line per command that the evaluator runs, with its level,
// its line and column in the current text, the parameters it received and what it gave.
#pragma once
#include <cstdint>
#include <string>

#include "eval/where.h"

// Tested once per command by the scanner; everything else of the trace lies behind it.
inline bool TraceOn = false;

// What a trace line needs of the routines that change the text and the store. They keep it
// whether a trace runs or not, with one store each and no test, so that the trace can stay off
// the hot path: the lowest text position that an edit touched (only ever lowered, and 0 when the
// text changed as a whole), and the number of positional results made.
inline uint32_t TraceEditLow = 0;
inline uint32_t TracePosResults = 0;

// Reads QEL_TRACE once, before the evaluation opens anything: unset or empty, no trace; "-",
// standard error; any other value names a file that is created or emptied. A file that cannot
// be opened ends the program with "FileCreate : Create file" (-6), and so does a trace file that
// is the run's output; one that is its input ends it with "FileCreate : Output is the input
// file": in each case before anything has been read or written.
void TraceOpen(const char* in, uint32_t inLen, const char* out, uint32_t outLen);
// A trace file ends at this size, with a last line that says so: a text that loops forever is
// a program that runs forever, and its trace must not fill the disk under everyone else's files.
// Standard error has no limit; whoever reads it decides.
constexpr uint64_t kTraceLimit = uint64_t{1} << 30;
// Traces to an open descriptor (tests, the fuzz target) up to limit bytes, or stops with -1 after
// writing out what is waiting; a descriptor other than 2 is the caller's to close.
void TraceTo(int fd, uint64_t limit = kTraceLimit);

// One command's line: made when the command has been scanned (its parameters are gone once it
// has run), written by Done with what the command gave. A command that ends the program before
// Done gets its line at the exit, with "ended the run".
class TraceStep {
 public:
  TraceStep();
  ~TraceStep();
  TraceStep(const TraceStep&) = delete;
  TraceStep& operator=(const TraceStep&) = delete;
  void Done(bool accepted);
  // At the exit, for the commands still running: their lines with "ended the run", innermost
  // first.
  static void EndAll();

 private:
  std::string line_;
  uint32_t start_, dollar_, cmdLen_, textEnd_, level_, posResults_, editLowBefore_;
  bool skipping_;
  TraceStep* outer_;
};

// The spot that trace lines give for pos: counted on from the spot of the last line as long as
// the text in front of it is unchanged, so that a long text is not counted again per command.
TextSpot TraceSpot(uint32_t pos);
