// The front ends' title: its parts as the program, the evaluator and the front ends tell them,
// and the display mode read from the adapter at each asking.
#include "platform/pc_title.h"

#include <chrono>
#include <cstdio>

#include "platform/pc_machine.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kNoteFor = std::chrono::seconds(4);

struct Title {
  std::string program = "QEL", job;
  uint32_t level = 0;
  std::string note;
  Clock::time_point noteAt{};
};
Title title;

// The title goes into an escape sequence of the terminal: a control character there would end
// it early or start another.
void Clean(std::string_view in, std::string& out) {
  for (char c : in)
    if (uint8_t(c) >= 0x20 && c != 0x7F) out += c;
}

void Mode(std::string& out) {
  char buf[64];
  const PcAdapter& a = pcVga;
  if (a.kind == PcKind::Text) {
    std::snprintf(buf, sizeof buf, "text %u\u00D7%u", a.textCols, a.textRows);
  } else {
    const unsigned bits = a.info.BitsPerPixel;
    if (bits <= 8)
      std::snprintf(buf, sizeof buf, "%u\u00D7%u, %u colours", a.info.XResolution, a.info.YResolution, 1u << bits);
    else
      std::snprintf(buf, sizeof buf, "%u\u00D7%u, %u-bit colour", a.info.XResolution, a.info.YResolution, bits);
  }
  out += buf;
}

}  // namespace

void PcTitleJob(std::string_view program, std::string_view job) {
  title.program.clear(), title.job.clear();
  Clean(program, title.program);
  Clean(job, title.job);
}

void PcTitleBreakLevel(uint32_t level) { title.level = level; }

void PcTitleNote(std::string_view note) {
  title.note.clear();
  Clean(note, title.note);
  title.noteAt = Clock::now();
}

std::string PcTitle() {
  std::string t = title.program;
  if (!title.job.empty()) t += ' ', t += title.job;
  t += " \u2014 ";
  Mode(t);
  if (title.level) t += " \u2014 break level " + std::to_string(title.level) + " \u2014 Esc returns";
  if (!title.note.empty() && Clock::now() - title.noteAt > kNoteFor) title.note.clear();
  if (!title.note.empty()) t += " \u2014 " + title.note;
  return t;
}
