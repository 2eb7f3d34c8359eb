// The curses terminal backend of the screen services.
#define NCURSES_WIDECHAR 1

#include "screen_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "keyboard.h"
#include "screen_cp437.h"

namespace rt {

namespace {

// Our own curses key codes for the sequences of terminal_key_sequences():
// above the codes curses gives to the keys of the terminal description
// (KEY_MAX and the extended names counted on from it), within 16 bits.
constexpr int kFirstOwnKeyCode = 0x2000;

// Curses colour numbers of the PC colours 0-7 (black, blue, green, cyan,
// red, magenta, brown, light grey).
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// How long key_waiting lets the terminal answer before it says "no": enough
// to keep a polling caller from spinning, short enough not to be noticed.
constexpr int kKeyPollMilliseconds = 20;

class TerminalScreen;
TerminalScreen* active_terminal = nullptr;

extern "C" void restore_terminal_on_signal(int sig);
extern "C" void suspend_terminal_on_stop(int sig);
void restore_terminal_at_exit();

struct SavedSignal {
  int signal;
  void (*handler)(int);
  struct sigaction action;
  bool installed;
};
// The signals that end a process (and the faults that crash it): each gives
// the terminal back first, then takes its ordinary course. Ctrl-Z's stop
// gives it back too, and takes it again when the process is continued.
std::array<SavedSignal, 11> saved_signals = {{{SIGINT, restore_terminal_on_signal, {}, false},
                                              {SIGTERM, restore_terminal_on_signal, {}, false},
                                              {SIGHUP, restore_terminal_on_signal, {}, false},
                                              {SIGQUIT, restore_terminal_on_signal, {}, false},
                                              {SIGPIPE, restore_terminal_on_signal, {}, false},
                                              {SIGABRT, restore_terminal_on_signal, {}, false},
                                              {SIGSEGV, restore_terminal_on_signal, {}, false},
                                              {SIGBUS, restore_terminal_on_signal, {}, false},
                                              {SIGFPE, restore_terminal_on_signal, {}, false},
                                              {SIGILL, restore_terminal_on_signal, {}, false},
                                              {SIGTSTP, suspend_terminal_on_stop, {}, false}}};

// The program draws on the terminal's normal screen, not on its alternate
// screen, as it did on the PC: what it shows last (a result, a "...
// COMPLETED." or "... ABORTED" line) stays there when it ends, instead of
// vanishing when the terminal switches back. curses switches to the
// alternate screen when it starts (and when it takes the terminal again
// after a stop) and back when it ends, and offers no way to keep it from
// doing so; so the program switches back at once after the start, and,
// before the end, to an alternate screen that the end's switch leaves
// again, with the cursor on the last line. A terminal without an alternate
// screen has neither string.
//
// Entering the alternate screen saves the cursor with the attributes then in
// force, and leaving it restores them, after curses has reset its own: the
// attributes are reset before the switch, or the shell would go on writing
// in the colours of the program's last cell.
const char* terminal_string(const char* name) {
  const char* s = tigetstr(name);
  return (s == nullptr || s == reinterpret_cast<const char*>(-1)) ? nullptr : s;
}

void send_terminal_string(const char* name) {
  if (const char* s = terminal_string(name)) {
    putp(s);
    std::fflush(stdout);
  }
}

// Clears the whole screen from an absolute home, and lets curses know, for
// when the terminal has moved the cursor behind curses' back: leaving the
// alternate screen puts it back where it was on entering, and a terminal
// that reflows its rows on a resize moves it with them. curses would go on
// with moves relative to where it believes the cursor to be, and, on a
// terminal that does not erase in the current colours, clear row by row
// with blanks from there, so that a row it misses keeps old text.
void clear_from_home() {
  send_terminal_string("clear");  // homes the cursor, then erases
  mvcur(-1, -1, 0, 0);            // from an unknown place: an absolute move
  std::fflush(stdout);            // mvcur writes through stdio, not curses' own buffer
  clearok(curscr, TRUE);          // nothing that curses drew is there any more
}

void leave_alternate_screen() {
  refresh();  // curses' own output (its switch, its modes) goes first
  send_terminal_string("rmcup");
  clear_from_home();
}

void enter_alternate_screen_before_end() {
  move(LINES - 1, 0);
  refresh();
  send_terminal_string("sgr0");
  send_terminal_string("smcup");
}

class TerminalScreen : public ScreenDevice {
 public:
  ~TerminalScreen() override { stop(); }

  bool start(std::string& why_not) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      why_not = "standard input and output are not a terminal";
      return false;
    }
    std::setlocale(LC_CTYPE, "");
    unicode_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // Ours before curses starts, so that curses leaves them alone: a
    // terminating signal then ends the process by that signal, as it would
    // have without us, once the terminal is given back.
    install_signal_handlers();
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
      remove_signal_handlers();
      const char* term = std::getenv("TERM");
      why_not = std::string("the terminal type \"") + (term ? term : "") + "\" is not known";
      return false;
    }
    set_term(screen_);
    cbreak();
    noecho();
    nonl();
    keys_not_flow_control();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(25);
    start_colours();
    bind_key_sequences();
    cursor_style_sequence_ = terminal_string("Ss");
    cursor_reset_sequence_ = terminal_string("Se");
    leave_alternate_screen();
    active_terminal = this;
    static bool at_exit_registered = false;
    if (!at_exit_registered) at_exit_registered = std::atexit(restore_terminal_at_exit) == 0;
    return true;
  }

  void stop() {
    if (screen_ == nullptr) return;
    end_curses();
    delscreen(screen_);
    screen_ = nullptr;
    active_terminal = nullptr;
    remove_signal_handlers();
  }

  // Gives the terminal back: its modes, its cursor, its plain attributes,
  // and the normal screen with what the program drew on it, the cursor on
  // the last line.
  void end_curses() {
    enter_alternate_screen_before_end();
    if (cursor_reset_sequence_ != nullptr) putp(cursor_reset_sequence_);
    shown_style_ = CursorStyle::hidden;  // the next screen shows its shape again
    curs_set(1);
    endwin();
    send_terminal_string("sgr0");  // whatever the switch back restored
  }

  // Ctrl-Z: the terminal given back as at the end, with the cursor's place
  // and visibility kept for resume_curses (the end moves and shows it).
  void suspend_curses() {
    getyx(stdscr, resume_row_, resume_column_);
    resume_visibility_ = curs_set(1);
    end_curses();
  }

  // The process is continued: curses' modes, the normal screen, and the
  // screen drawn afresh, from a cleared terminal, over what the shell wrote.
  void resume_curses() {
    def_shell_mode();  // the end gives back the modes the shell has now
    move(resume_row_, resume_column_);
    leave_alternate_screen();
    if (resume_visibility_ != ERR) curs_set(resume_visibility_);
    refresh();
  }

  void show(const ScreenState& state, const ScreenChange& change) override {
    if (!fits(state)) {
      show_too_small(state);
      return;
    }
    if (too_small_ || change.kind == ScreenChange::Kind::rows || change.kind == ScreenChange::Kind::cleared) {
      too_small_ = false;
      draw_all(state);
    } else if (change.kind == ScreenChange::Kind::cells) {
      int end = std::min(change.first + change.count, state.rows * kScreenColumns);
      for (int cell = std::max(change.first, 0); cell < end; ++cell) draw_cell(state, cell);
    }
    place_cursor(state);
    refresh();
    show_cursor_style(state);
  }

  void beep() override {
    ::beep();
    refresh();
  }

  bool key_waiting(const ScreenState& state) override {
    if (pending_) return true;
    pending_ = next_key(state, kKeyPollMilliseconds);
    return pending_.has_value();
  }

  KeyStroke read_key(const ScreenState& state) override {
    while (!pending_) pending_ = next_key(state, -1);
    KeyStroke key = *pending_;
    pending_.reset();
    return key;
  }

  VideoConfig video_config() const override { return VideoConfig{}; }

 private:
  // Ctrl-S and Ctrl-Q are keys of the PC keyboard. As the terminal's flow
  // control, Ctrl-S would stop the program's output, and with it the
  // program, until Ctrl-Q. The shell's modes, IXON with them, come back when
  // curses ends.
  static void keys_not_flow_control() {
    struct termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0) def_prog_mode();
  }

  void start_colours() {
    if (!has_colors() || start_color() == ERR) return;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);  // pair 0: light grey on black
    if (COLORS >= 16 && COLOR_PAIRS >= 129) {
      foregrounds_ = 16;
    } else if (COLOR_PAIRS >= 64) {
      foregrounds_ = 8;
    }
    pair_ready_.assign(static_cast<std::size_t>(8 * std::max(foregrounds_, 1)), false);
  }

  void bind_key_sequences() {
    std::span<const TerminalKeySequence> sequences = terminal_key_sequences();
    for (std::size_t i = 0; i < sequences.size(); ++i) {
      std::string sequence(sequences[i].sequence);
      define_key(sequence.c_str(), 0);  // drop what the description bound it to
      define_key(sequence.c_str(), kFirstOwnKeyCode + static_cast<int>(i));
    }
  }

  // The curses attribute and colour pair of a PC attribute. Pair numbers put
  // light grey on black at pair 0, the terminal's set default.
  void curses_attribute(uint8_t pc, attr_t& attributes, short& pair) {
    int foreground = pc & 0x0F;
    int background = (pc >> 4) & 0x07;
    attributes = (pc & 0x80) ? A_BLINK : A_NORMAL;
    pair = 0;
    if (foregrounds_ == 0) {
      if (background != 0 && foreground == 0) attributes |= A_REVERSE;
      if (foreground & 0x08) attributes |= A_BOLD;
      return;
    }
    short curses_foreground = kCursesColour[foreground & 0x07];
    if (foregrounds_ == 16) {
      if (foreground & 0x08) curses_foreground = static_cast<short>(curses_foreground + 8);
    } else if (foreground & 0x08) {
      attributes |= A_BOLD;
      foreground &= 0x07;
    }
    int index = background * foregrounds_ + (foreground ^ 0x07);
    if (index != 0 && !pair_ready_[index]) {
      init_pair(static_cast<short>(index), curses_foreground, kCursesColour[background]);
      pair_ready_[index] = true;
    }
    pair = static_cast<short>(index);
  }

  void draw_cell(const ScreenState& state, int cell) {
    attr_t attributes;
    short pair;
    curses_attribute(state.attributes[cell], attributes, pair);
    int row = cell / kScreenColumns;
    int column = cell % kScreenColumns;
    uint8_t byte = state.characters[cell];
    if (unicode_) {
      wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(byte)), 0};
      cchar_t c;
      setcchar(&c, text, attributes, pair, nullptr);
      mvadd_wch(row, column, &c);
    } else {
      mvaddch(row, column, static_cast<chtype>(static_cast<unsigned char>(cp437_to_ascii(byte))) | attributes |
                               COLOR_PAIR(pair));
    }
  }

  void draw_all(const ScreenState& state) {
    erase();
    for (int cell = 0; cell < state.rows * kScreenColumns; ++cell) draw_cell(state, cell);
  }

  bool fits(const ScreenState& state) const {
    int height, width;
    getmaxyx(stdscr, height, width);
    return height >= state.rows && width >= kScreenColumns;
  }

  void show_too_small(const ScreenState& state) {
    int height, width;
    getmaxyx(stdscr, height, width);
    too_small_ = true;
    erase();
    attrset(A_NORMAL);
    char needed[80];
    char has[80];
    std::snprintf(needed, sizeof needed, "This program needs a screen of %d x %d.", kScreenColumns, state.rows);
    std::snprintf(has, sizeof has, "The terminal is %d x %d: please make it larger.", width, height);
    mvaddstr(0, 0, needed);
    mvaddstr(1, 0, has);
    curs_set(0);
    refresh();
  }

  void place_cursor(const ScreenState& state) {
    if (!state.cursor_on_screen()) {
      curs_set(0);
      return;
    }
    move(state.cursor_row, state.cursor_column);
    CursorStyle style = state.cursor_style();
    // Without a shape sequence curses can only say "very visible" for the block.
    curs_set(cursor_style_sequence_ == nullptr && style == CursorStyle::block ? 2 : 1);
  }

  void show_cursor_style(const ScreenState& state) {
    CursorStyle style = state.cursor_style();
    if (cursor_style_sequence_ == nullptr || style == CursorStyle::hidden || style == shown_style_) return;
    // DECSCUSR: 1 blinking block, 3 blinking underline, as the PC cursor blinks.
    putp(tiparm(cursor_style_sequence_, style == CursorStyle::block ? 1 : 3));
    std::fflush(stdout);
    shown_style_ = style;
  }

  void redraw_after_resize(const ScreenState& state) {
    clear_from_home();
    if (!fits(state)) {
      show_too_small(state);
      return;
    }
    too_small_ = false;
    draw_all(state);
    place_cursor(state);
    refresh();
  }

  // One key, waiting at most timeout milliseconds (-1: as long as it takes).
  // Keys pressed while the terminal is too small are dropped.
  std::optional<KeyStroke> next_key(const ScreenState& state, int timeout) {
    for (;;) {
      int input = next_input(timeout);
      if (input == ERR) {
        if (terminal_gone()) end_without_terminal();
        return std::nullopt;
      }
      std::optional<KeyStroke> key;
      if (input == KEY_RESIZE) {
        redraw_after_resize(state);
        if (timeout >= 0) return std::nullopt;
        continue;
      }
      if (input > 0xFF) {
        key = from_key_code(input);
      } else if (input == 0x1B) {
        key = after_escape();
      } else {
        key = typed_key(static_cast<uint8_t>(input));
      }
      if (too_small_) {
        if (timeout >= 0) return std::nullopt;
        continue;
      }
      return key;
    }
  }

  // The next byte of typed text or curses key code (above 0xFF), or ERR when
  // none comes within timeout milliseconds. Bytes are read one at a time and
  // decoded here, not by curses: its wide-character read gives up on a byte
  // that is no character together with every key that came with it.
  int next_input(int timeout) {
    if (!replay_.empty()) {
      int input = replay_.front();
      replay_.pop_front();
      return input;
    }
    wtimeout(stdscr, timeout);
    return wgetch(stdscr);
  }

  // The key of typed text that begins with this byte. In a UTF-8 locale the
  // bytes of one character come together; a byte that begins none is one
  // unknown key, and what followed it is read afresh. In other locales each
  // byte is a character of the locale (none at all above 0x7F in C).
  KeyStroke typed_key(uint8_t first) {
    if (first < 0x80) return key_from_character(first);
    if (!unicode_) {
      wint_t c = btowc(first);
      return c == WEOF ? KeyStroke{} : key_from_character(static_cast<char32_t>(c));
    }
    std::array<uint8_t, 4> bytes{first};
    std::size_t have = 1;
    bool more_can_come = true;
    for (;;) {
      const Utf8Key typed = key_from_utf8(std::span<const uint8_t>(bytes.data(), have), more_can_come);
      if (typed.length == 0) {
        int input = next_input(kKeyPollMilliseconds);
        if (input != ERR && input <= 0xFF) {
          bytes[have++] = static_cast<uint8_t>(input);
        } else {
          if (input != ERR) replay_.push_front(input);
          more_can_come = false;
        }
        continue;
      }
      for (std::size_t k = have; k-- > typed.length;) replay_.push_front(bytes[k]);
      return typed.key;
    }
  }

  // Whether the terminal has hung up or closed: no key can come any more.
  static bool terminal_gone() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  // A program that waits for keys cannot go on without its terminal, even
  // where hangups are ignored: it would wait for ever, reading nothing. It
  // ends as a hangup ends it.
  [[noreturn]] void end_without_terminal() {
    stop();
    signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
    std::_Exit(128 + SIGHUP);
  }

  // Esc alone, or Alt with a key: terminals send Alt-x as Esc then x.
  KeyStroke after_escape() {
    int input = next_input(0);
    if (input == ERR) return keys::escape;
    if (input <= 0x7F) {
      if (std::optional<KeyStroke> alt = keys::alt_key(static_cast<char32_t>(input))) return *alt;
    }
    replay_.push_front(input);
    return keys::escape;
  }

  static KeyStroke from_key_code(int code) {
    if (code >= kFirstOwnKeyCode) {
      std::span<const TerminalKeySequence> sequences = terminal_key_sequences();
      std::size_t i = static_cast<std::size_t>(code - kFirstOwnKeyCode);
      return i < sequences.size() ? sequences[i].key : KeyStroke{};
    }
    if (code >= KEY_F(1) && code <= KEY_F(60)) {
      // xterm's numbering: F13-F24 Shift, F25-F36 Ctrl, F49-F60 Alt.
      int n = code - KEY_F(0);
      if (n <= 12) return keys::function_key(n);
      if (n <= 24) return keys::shift_function_key(n - 12);
      if (n <= 36) return keys::ctrl_function_key(n - 24);
      if (n >= 49) return keys::alt_function_key(n - 48);
      return KeyStroke{};
    }
    switch (code) {
      case KEY_UP: return keys::up;
      case KEY_DOWN: return keys::down;
      case KEY_LEFT: return keys::left;
      case KEY_RIGHT: return keys::right;
      case KEY_HOME: return keys::home;
      case KEY_END: return keys::end;
      case KEY_PPAGE: return keys::page_up;
      case KEY_NPAGE: return keys::page_down;
      case KEY_IC: return keys::insert;
      case KEY_DC: return keys::del;
      case KEY_BTAB: return keys::shift_tab;
      case KEY_BACKSPACE: return keys::backspace;
      case KEY_ENTER: return keys::enter;
      default: return KeyStroke{};
    }
  }

  void install_signal_handlers() {
    // While one of them hands the terminal over, the others wait.
    sigset_t all_of_ours;
    sigemptyset(&all_of_ours);
    for (const SavedSignal& s : saved_signals) sigaddset(&all_of_ours, s.signal);
    for (SavedSignal& s : saved_signals) {
      struct sigaction current;
      s.installed = false;
      if (sigaction(s.signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction ours {};
      ours.sa_handler = s.handler;
      ours.sa_mask = all_of_ours;
      ours.sa_flags = SA_RESTART;  // a key read that a stop interrupted goes on after it
      if (sigaction(s.signal, &ours, &s.action) == 0) s.installed = true;
    }
  }

  static void remove_signal_handlers() {
    for (SavedSignal& s : saved_signals)
      if (s.installed) {
        sigaction(s.signal, &s.action, nullptr);
        s.installed = false;
      }
  }

  SCREEN* screen_ = nullptr;
  bool unicode_ = false;
  bool too_small_ = false;
  int foregrounds_ = 0;  // 16, 8, or 0 for a terminal without colours
  std::vector<bool> pair_ready_;
  const char* cursor_style_sequence_ = nullptr;
  const char* cursor_reset_sequence_ = nullptr;
  CursorStyle shown_style_ = CursorStyle::hidden;
  int resume_row_ = 0;
  int resume_column_ = 0;
  int resume_visibility_ = ERR;
  std::optional<KeyStroke> pending_;
  std::deque<int> replay_;  // input read ahead and given back, first first
};

extern "C" void restore_terminal_on_signal(int sig) {
  // The terminal as stop() gives it back: a bare endwin() would put the
  // cursor back where it stood before the start, over what the program drew.
  // Then the signal does what it would have done.
  if (active_terminal != nullptr) active_terminal->end_curses();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Stops the process as the signal's default action does, from within the
// signal's handler; returns when the process is continued.
void stop_as_by_default(int sig) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction ours;
  sigaction(sig, &default_action, &ours);
  sigset_t only_this;
  sigemptyset(&only_this);
  sigaddset(&only_this, sig);
  raise(sig);                                      // held: blocked while its handler runs
  sigprocmask(SIG_UNBLOCK, &only_this, nullptr);   // taken: the process stops here
  sigprocmask(SIG_BLOCK, &only_this, nullptr);
  sigaction(sig, &ours, nullptr);
}

// Ctrl-Z. curses' own handling would take the terminal again on the
// alternate screen, and give it back with the cursor where it stood when
// the program started, over the program's screen.
extern "C" void suspend_terminal_on_stop(int sig) {
  const int saved_errno = errno;
  TerminalScreen* terminal = active_terminal != nullptr && !isendwin() ? active_terminal : nullptr;
  if (terminal != nullptr) terminal->suspend_curses();
  stop_as_by_default(sig);
  if (terminal != nullptr) terminal->resume_curses();
  errno = saved_errno;
}

void restore_terminal_at_exit() {
  if (active_terminal != nullptr) active_terminal->stop();
}

}  // namespace

std::unique_ptr<ScreenDevice> make_terminal_screen(std::string& why_not) {
  auto terminal = std::make_unique<TerminalScreen>();
  if (!terminal->start(why_not)) return nullptr;
  return terminal;
}

}  // namespace rt
