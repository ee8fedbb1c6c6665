// What the user's terminal can do, from its compiled terminfo entry: whether it places the
// cursor and how many colours it shows. Read without a terminal library, so that programs that
// never open the terminal front end load nothing more.
#pragma once
#include <string>
#include <string_view>

struct PcTermCaps {
  bool found = false;  // an entry was read
  bool cup = false;    // it has cursor addressing
  int colors = -1;     // its colour count; -1 when it names none
};

// The capabilities in one compiled entry (the 16-bit and the 32-bit number forms); false for
// anything that is not a whole entry.
bool PcTermCapsParse(std::string_view entry, PcTermCaps& caps);

// The entry for term in the places terminfo is looked for: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS, then the system folders. found is false for an unknown or empty name.
PcTermCaps PcTermCapsFind(const std::string& term);
