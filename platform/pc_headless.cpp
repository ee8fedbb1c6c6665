// The headless front end, the test harness of everything on the screen: keys from the script
// named by QEL_KEYS, screen dumps into the folder named by QEL_SHOTS, no output to a person.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/mouse.h"
#include "platform/pc_keys.h"
#include "platform/pc_machine.h"
#include "platform/pc_render.h"
#include "platform/pc_shots.h"
#include "platform/pc_surface.h"
#include "runtime/msg.h"

namespace {

// The script's bytes, up to one beyond the longest script taken; false when it cannot be read.
bool ReadScript(const char* path, std::string& text) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text.clear();
  bool ok = true;
  while (text.size() <= kPcKeyScriptMax) {
    const size_t have = text.size();
    text.resize(std::min(kPcKeyScriptMax + 1, have + (size_t{1} << 16)));
    const ssize_t r = read(fd, text.data() + have, text.size() - have);
    if (r < 0 && errno == EINTR) {
      text.resize(have);
      continue;
    }
    text.resize(have + (r > 0 ? size_t(r) : 0));
    if (r <= 0) {
      ok = r == 0;
      break;
    }
  }
  close(fd);
  return ok;
}

class Headless final : public PcFrontEnd {
 public:
  Headless() {
    if (const char* keys = std::getenv("QEL_KEYS"); keys && *keys) {
      // Checked whole now, so that a fault anywhere ends the run at its first wait; the items
      // are then read again one at a time as the program takes them.
      if (!ReadScript(keys, script_)) {
        fault_ = std::string("QEL_KEYS : Key script ") + keys;
      } else {
        PcKeyReader check(script_);
        if (script_.size() > kPcKeyScriptMax) {
          fault_ = "QEL_KEYS : " + check.Where(kPcKeyScriptMax) + ": a key script holds at most " +
                   std::to_string(kPcKeyScriptMax) + " bytes";
        } else {
          while (check.Next(item_)) {
          }
          if (!check.Fault().empty()) fault_ = "QEL_KEYS : " + check.Fault();
        }
      }
      if (!fault_.empty()) script_.clear();
      reader_ = PcKeyReader(script_);
    }
    if (const char* dir = std::getenv("QEL_SHOTS"); dir && *dir) {
      shots_ = dir;
      mkdir(dir, 0777);
    }
  }

  void Pump(bool wait) override {
    if (!wait) {
      if (Peek() && item_.onLook) Take();
      return;
    }
    if (!fault_.empty()) {
      // A script that cannot be read ends the run at the first wait, when the screen is up.
      static std::string message;
      message = fault_;
      PcHangUp(message.c_str());
    }
    Shot();
    // A mouse item gives the keyboard nothing to end the wait with: the next item follows.
    while (Peek()) {
      Take();
      if (!item_.mouse) return;
    }
    PcHangUp("KbdWait : No more keys");
  }

  // Nobody watches: the screen is rendered only for the dumps.
  bool Watched() const override { return false; }
  void Show(const PcSurface&, bool) override {}
  bool Heard() const override { return false; }
  void Final() override { Shot(); }

 private:
  bool Peek() {
    if (!ahead_) ahead_ = reader_.Next(item_);
    return ahead_;
  }
  // Delivers the item that Peek read.
  void Take() {
    ahead_ = false;
    if (item_.mouse) PcMouseEvent(item_.dx, item_.dy, item_.buttons);
    for (uint8_t c : item_.codes) PcKbdFeed(c);
  }

  void Shot() {
    if (shots_.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "/%04u", ++count_);
    PcSurfaceUpdate(screen_, true);
    const std::string base = shots_ + name;
    std::string failed;
    if (!PcDumpWrite(base, screen_.frame, &failed)) {
      const int err = errno;
      shots_.clear();  // one report, and no second try on the way out
      MsgDetail("cannot write '%s': %s", failed.c_str(), std::strerror(err));
      static std::string message;
      message = "QEL_SHOTS : Screen dump " + base;
      MsgError(message.c_str(), -6);
    }
  }

  std::string script_;
  PcKeyReader reader_{script_};
  PcKeyItem item_;  // the next item, once Peek has read it
  bool ahead_ = false;
  std::string fault_, shots_;
  unsigned count_ = 0;
  PcSurface screen_;  // what the last dump showed, drawn again where it changed
};

}  // namespace

PcFrontEnd* PcHeadlessOpen() { return new Headless; }
