// The terminal backend of the screen services: the PC text screen and
// keyboard on the process's terminal through curses.
//
// Attributes show as their colours (bright foregrounds as bright colours on
// terminals with 16 colours, as bold on those with 8), characters of code page
// 437 as their Unicode glyphs (or plain-ASCII stand-ins on a terminal whose
// locale is not UTF-8), the PC keys are read from the terminal's keys (Ctrl-S
// and Ctrl-Q too, which are not taken as flow control), and the cursor shows
// as a block or an underline where the terminal can change its shape. A
// terminal smaller than the screen shows a message instead of the screen
// until it is made large enough. The terminal is given back as it was when
// the backend ends, at exit, on a terminating signal and for as long as
// Ctrl-Z has the process stopped; after a resize, and when the process is
// continued, the screen is drawn afresh on a cleared terminal. A terminal
// that hangs up while keys are awaited ends the process as a hangup does.
#pragma once

#include <memory>
#include <string>

#include "screen.h"

namespace rt {

// Starts curses on standard input and output; nullptr, with the reason in
// why_not, when they are not a usable terminal.
std::unique_ptr<ScreenDevice> make_terminal_screen(std::string& why_not);

}  // namespace rt
