// The headless front end, the test harness of everything on the screen: keys from the script
// named by QEL_KEYS, screen dumps into the folder named by QEL_SHOTS, no output to a person.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/mouse.h"
#include "platform/pc_keys.h"
#include "platform/pc_machine.h"
#include "platform/pc_render.h"
#include "runtime/msg.h"

namespace {

class Headless final : public PcFrontEnd {
 public:
  Headless() {
    if (const char* keys = std::getenv("QEL_KEYS"); keys && *keys) {
      std::ifstream in(keys, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      std::string why;
      if (!in.is_open())
        fault_ = std::string("QEL_KEYS : Key script ") + keys;
      else if (!PcParseKeys(text.str(), items_, &why))
        fault_ = "QEL_KEYS : " + why;
    }
    if (const char* dir = std::getenv("QEL_SHOTS"); dir && *dir) {
      shots_ = dir;
      mkdir(dir, 0777);
    }
  }

  void Pump(bool wait) override {
    if (!wait) {
      if (next_ < items_.size() && items_[next_].onLook) Feed(items_[next_++]);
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
    while (next_ < items_.size()) {
      const PcKeyItem& item = items_[next_++];
      Feed(item);
      if (!item.mouse) return;
    }
    PcHangUp("KbdWait : No more keys");
  }

  void Present(bool) override {}
  void Final() override { Shot(); }

 private:
  static void Feed(const PcKeyItem& item) {
    if (item.mouse) PcMouseEvent(item.dx, item.dy, item.buttons);
    for (uint8_t c : item.codes) PcKbdFeed(c);
  }

  void Shot() {
    if (shots_.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "/%04u", ++count_);
    PcFrame f;
    PcRenderFrame(f);
    const std::string base = shots_ + name;
    const std::string png = base + ".png", txt = base + ".txt";
    const bool pngDone = PcWritePng(png.c_str(), f);
    if (!pngDone || !PcWriteText(txt.c_str())) {
      const int err = errno;
      shots_.clear();  // one report, and no second try on the way out
      MsgDetail("cannot write '%s': %s", (pngDone ? txt : png).c_str(), std::strerror(err));
      static std::string message;
      message = "QEL_SHOTS : Screen dump " + base;
      MsgError(message.c_str(), -6);
    }
  }

  std::vector<PcKeyItem> items_;
  size_t next_ = 0;
  std::string fault_, shots_;
  unsigned count_ = 0;
};

}  // namespace

PcFrontEnd* PcHeadlessOpen() { return new Headless; }
