// The drawing library above the pixel primitives: character cells, rectangles and copies, lines,
// ellipses, elliptic arcs, the area fill and the polygon fills. Every routine reads and writes
// pixels only through a pixel-access record, so the same code draws on the screen (no record, or
// DispXScreen) and on any other pixel store, such as a bitmap that a VP program keeps itself.
#pragma once
#include <cstdint>

struct DispXRead;
struct DispXWrite;
using DispXGetFn = uint32_t (*)(uint16_t x, uint16_t y, DispXRead* cell);
using DispXPutFn = void (*)(uint16_t x, uint16_t y, uint32_t colour, DispXWrite* cell);

// A cell begins with its callback, and the cell itself is the callback's context: a pixel store
// puts its own data behind the first field (a struct whose first member is the cell).
struct DispXRead {
  DispXGetFn get;
};
struct DispXWrite {
  DispXPutFn put;
};

// The reading entry, then the writing entry. One cell may serve both when it starts with both
// callbacks in a struct of its own; the two entries only have to designate their callback.
struct DispXRecord {
  DispXRead* read;
  DispXWrite* write;
  // Set by a callback that cannot go on (a VP pixel routine that did not come back within its
  // task's time slice): the routine drawing through the record calls no callback after that
  // and returns at its next pixel.
  bool stopped = false;
  // Set when the callbacks run VP code, which may change any VP memory (the points of a
  // polygon among it): the polygon fill then reads the points row by row, as it goes.
  bool runsVpCode = false;
};

// The screen: DispGetPixel and DispPutPixel of the current mode, with pixels outside the
// resolution read as 0 and not written. A null record means this one; drawing on it takes a
// direct path that does not go through the cells.
extern DispXRecord DispXScreen;

// Where DispXArc leaves its two end points: start x, start y, end x, end y, 16 bits each, at a
// fixed VP address (system function 184 hands it out).
constexpr uint32_t kArcEndsBytes = 8;

void DispXCell(uint16_t x, uint16_t y, uint8_t ch, uint8_t attr, DispXRecord* rec);
void DispXRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t colour, DispXRecord* rec);
void DispXCopy(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t toX, uint16_t toY,
               DispXRecord* rec);
// The buffer holds w x h colours of 32 bits (little-endian, any alignment), row after row. A
// buffer with room for fewer (room counts colours) ends the call where it ends: later pixels
// are neither read nor written.
void DispXGetRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t* buffer,
                  DispXRecord* rec, uint64_t room = ~0ull);
void DispXPutRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const uint8_t* buffer,
                  DispXRecord* rec, uint64_t room = ~0ull);
void DispXLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint32_t colour,
               DispXRecord* rec);
void DispXEllipse(uint16_t x, uint16_t y, uint16_t rx, uint16_t ry, uint32_t colour,
                  DispXRecord* rec);
// Angles in degrees, counter-clockwise from the right of the centre, each limited to 360.
void DispXArc(uint16_t x, uint16_t y, uint16_t rx, uint16_t ry, uint32_t colour,
              DispXRecord* rec, uint16_t start, uint16_t end);

// Mode 0 fills every pixel that is not c (c the border), FFh every pixel that is c (c the
// area's colour); any other mode fills without a test. The queue lives in 4096-byte blocks of
// the memory layer. A fill that can never end on a store that gives back what was written
// (more pixels written than its area holds) ends the program as an exhausted queue would.
void DispXFill(uint8_t mode, uint32_t fill, uint32_t test, uint16_t x, uint16_t y,
               uint16_t xLimit, uint16_t yLimit, DispXRecord* rec);

// Points: n pairs of 16-bit x, y (4 bytes a point, little-endian, any alignment).
void DispXPolyFill(uint8_t mode, uint8_t rule, uint32_t n, const uint8_t* points,
                   uint32_t colour, DispXRecord* rec);
void DispXPolyConvex(uint32_t n, const uint8_t* points, uint32_t colour, DispXRecord* rec);

// Queue blocks of the fills so far: live now, and the most that were live at once (a harness
// resets peak).
struct DispXFillBlocks {
  uint32_t live, peak;
};
extern DispXFillBlocks DispXFillStats;

// For harnesses: with this set, every polygon fill scans all edges on every row, as it does
// for VP pixel routines, instead of keeping a list of the edges that cross the row.
extern bool DispXPolyScan;
