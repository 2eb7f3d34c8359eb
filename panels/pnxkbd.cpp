// PNXKBD: waits, without a time-out, until the keyboard has a keystroke.
#include "pnxkbd.h"

#include "screen.h"

namespace panels {

namespace {

class Pnxkbd : public rt::Module {
 public:
  int entry(rt::Params) override {
    while (rt::rt_key_waiting() == 0) {
    }
    return 0;
  }
};

}  // namespace

std::unique_ptr<rt::Module> make_pnxkbd() { return std::make_unique<Pnxkbd>(); }

}  // namespace panels
