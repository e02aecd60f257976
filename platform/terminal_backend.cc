/*
 * Shows the platform's screen model on a real terminal through curses and turns curses input into
 * PC keys. MakeTerminalBackend sets the locale, opens the terminal and installs the signal
 * handlers before it builds the backend. BeforeWait or Refresh stores a pointer to the model;
 * Draw, also called while keys are read, paints from that pointer, so the model must stay alive as
 * long as drawing goes on. Restore gives the terminal back at the end, and the global g_screen
 * lets a signal do the same.
 */
#include "platform/terminal_backend.h"

#ifndef NCURSES_WIDECHAR
// Must be defined before curses.h is included, which otherwise may not declare the wide-character
// calls used below.
#define NCURSES_WIDECHAR 1
#endif
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/braille.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/printer_sinks.h"
#include "platform/program_start.h"
#include "platform/screen_log.h"

namespace felk {
namespace {

// The 16 text colours in curses numbers: black, blue, green, cyan, red, magenta, brown,
// light grey; the bright half adds 8.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Extended keys of the PC keyboard by their scan codes.
struct ScanKey {
  int curses_key;
  int scan;
};
constexpr ScanKey kScanKeys[] = {
    {KEY_UP, kScanUp},   {KEY_DOWN, kScanDown}, {KEY_LEFT, kScanLeft}, {KEY_RIGHT, kScanRight},
    {KEY_HOME, 71},      {KEY_END, 79},         {KEY_PPAGE, 73},       {KEY_NPAGE, 81},
    {KEY_IC, 82},        {KEY_DC, 83},
};

SCREEN* g_screen = nullptr;  // for the signal handler: restore the terminal, then die

// Leaves curses first, since the raised signal ends the process. With the default action back in
// place, the parent sees a death by that very signal.
void RestoreAndDie(int sig) {
  if (g_screen != nullptr) endwin();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Owns the curses screen until Restore, after which screen_ is null and Draw does nothing.
class TerminalBackend : public Backend {
 public:
  TerminalBackend(const std::string& program, SCREEN* screen)
      : screen_(screen),
        plots_(program, nullptr, Env("FELK_PLOT_DIR").empty() ? "plots" : Env("FELK_PLOT_DIR")),
        clock_(Env("FELK_CLOCK")) {
    // Keys arrive without waiting for Enter and without echo, while Ctrl-C still raises its
    // signal. With nonl, Enter arrives as "\r".
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // Curses waits 25 ms after an Escape byte to tell the Escape key from the start of a key
    // sequence.
    set_escdelay(25);
    SetUpColours();
  }
  ~TerminalBackend() override { Restore(); }

  void BeforeWait(const Platform& screen) override {
    plots_.Snapshot(screen, false);  // saves a finished plot as PNG
    // Only stored here: ReadKey draws before it waits.
    last_ = &screen;
  }
  void Refresh(const Platform& screen) override {
    last_ = &screen;
    Draw();
  }
  std::optional<Key> ReadKey() override {
    for (;;) {
      bool fits = Draw();
      wint_t ch = 0;
      // Cleared so that an EINTR left by an earlier call is not mistaken for an interruption of
      // this one.
      errno = 0;
      int kind = get_wch(&ch);
      if (kind == ERR) {
        if (errno == EINTR) continue;
        return std::nullopt;  // the keyboard failed: end of input, never a loop
      }
      // The next pass draws again with the new size.
      if (kind == KEY_CODE_YES && ch == KEY_RESIZE) continue;
      if (!fits) continue;  // keys typed blind on a too small terminal are dropped
      // A key with no PC equivalent is ignored and the wait goes on.
      if (auto key = Translate(kind, ch)) return key;
    }
  }
  std::optional<Key> PollKey() override {
    auto now = std::chrono::steady_clock::now();
    // Programs may poll in a tight loop, so the screen is redrawn at most once in 50 ms, however
    // often this is called.
    if (now - last_poll_draw_ > std::chrono::milliseconds(50)) {
      Draw();
      last_poll_draw_ = now;
    }
    nodelay(stdscr, TRUE);
    wint_t ch = 0;
    int kind = get_wch(&ch);
    // Blocking mode must come back: ReadKey would take the ERR of an empty keyboard for the end of
    // input.
    nodelay(stdscr, FALSE);
    if (kind == ERR) return std::nullopt;
    return Translate(kind, ch);
  }
  void Sound(int, int, bool) override { beep(); }
  std::unique_ptr<Printer> MakePrinter() override { return MakePrinterFor(Env("FELK_PRINTER")); }
  std::string FixedClock() const override { return clock_; }
  std::string FindProgram(const std::string& mapped_name) const override {
    return FindProgramBesideSelf(mapped_name);
  }
  void Finish(const Platform& screen) override {
    // The last plot is saved before the terminal is given back; the destructor's later Restore
    // then finds nothing to do.
    plots_.Snapshot(screen, true);
    Restore();
  }

 private:
  void Restore() {
    // Both Finish and the destructor come here, so a second call must do nothing.
    if (screen_ == nullptr) return;
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    g_screen = nullptr;
  }

  void SetUpColours() {
    if (!has_colors()) return;
    start_color();
    // Pair 0 is kept for the terminal's default, so 16 x 8 combinations numbered from 1 need 129
    // pairs.
    sixteen_ = COLORS >= 16 && COLOR_PAIRS >= 16 * 8 + 1;
    colours_ = COLORS >= 8 && COLOR_PAIRS >= 8 * 8;
    if (!colours_) return;
    // Counting from 1 would need pair 64, but the highest is 63; counting from 0, white on white
    // is 7 * 8 + 7 = 63.
    if (COLOR_PAIRS == 8 * 8) {
      // Exactly 64 pairs: pair 0 becomes black on black, the one pair that cannot be set.
      pair_base_ = 0;
      assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    }
    for (int fg = 0; fg < (sixteen_ ? 16 : 8); ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        // Light blue, colour 9, becomes COLOR_BLUE + 8 = 12.
        short f = static_cast<short>(kCursesColour[fg & 7] + (fg >= 8 ? 8 : 0));
        short pair = static_cast<short>(pair_base_ + fg * 8 + bg);
        if (pair > 0) init_pair(pair, f, kCursesColour[bg]);
      }
  }

  // Attributes and colour pair of a text attribute fg (+16 blinks) on bg.
  void Attributes(int fg, int bg, attr_t& attr, short& pair) const {
    attr = (fg & 16) ? A_BLINK : A_NORMAL;
    int f = fg & 15, b = bg & 7;
    pair = 0;
    if (!colours_) {
      // Without colours, any background other than black shows as reverse video and the bright
      // colours as bold.
      if (b != 0) attr |= A_REVERSE;
      if (f >= 8) attr |= A_BOLD;
      return;
    }
    // With eight colours, bold stands for the bright half: yellow, 14, becomes bold 6, and on
    // black its pair is 1 + 6 * 8 + 0 = 49 when pairs count from 1.
    if (!sixteen_ && f >= 8) {
      attr |= A_BOLD;
      f -= 8;
    }
    pair = static_cast<short>(pair_base_ + f * 8 + b);
  }

  void Put(int row, int col, char32_t ch, int fg, int bg) {
    attr_t attr;
    short pair;
    Attributes(fg, bg, attr, pair);
    wchar_t text[2] = {static_cast<wchar_t>(ch), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attr, pair, nullptr);
    mvadd_wch(row, col, &cell);
  }

  // Shows the screen model; false (with a message) when the terminal is too small.
  bool Draw() {
    if (screen_ == nullptr) return true;
    int rows = LINES, cols = COLS;
    erase();
    if (rows < kScreenRows || cols < kScreenCols) {
      char message[160];
      std::snprintf(message, sizeof message,
                    "This terminal has %d x %d characters; FELK needs at least 80 x 25. "
                    "Please make the window larger.",
                    cols, rows);
      attrset(A_NORMAL);
      mvaddnstr(0, 0, message, rows * cols - 1);
      refresh();
      return false;
    }
    // No model has been handed over yet, so the screen stays blank.
    if (last_ == nullptr) {
      refresh();
      return true;
    }
    const Platform& p = *last_;
    if (p.InGraphics()) {
      // Graphics use the whole terminal, with the pixels packed into braille characters, bright
      // white on black.
      auto lines = BrailleRows(p.Pixels(), rows, cols);
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) Put(r, c, lines[r][c], 15, 0);
      curs_set(0);
    } else {
      // Outside the 80 x 25 screen the border colour shows, as around the original screen.
      for (int r = 0; r < rows; ++r)
        for (int c = (r < kScreenRows ? kScreenCols : 0); c < cols; ++c) Put(r, c, U' ', 7, p.Border());
      for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenCols; ++c) {
          const Cell& cell = p.Grid()[r][c];
          Put(r, c, Cp437ToUnicode(cell.ch), cell.fg, cell.bg);
        }
      curs_set(p.CursorVisible() ? 1 : 0);
      // The model counts rows and columns from 1, curses from 0. A cursor column past 80 is shown
      // on the last column.
      move(p.CursorRow() - 1, std::min(p.CursorCol(), kScreenCols) - 1);
    }
    refresh();
    return true;
  }

  // Gives the PC key for a curses key code or a typed character, or nothing when there is none.
  static std::optional<Key> Translate(int kind, wint_t ch) {
    if (kind == KEY_CODE_YES) {
      if (ch == KEY_ENTER) return Key::Char(kKeyEnter);
      if (ch == KEY_BACKSPACE) return Key::Char(kKeyBackspace);
      for (const ScanKey& k : kScanKeys)
        if (static_cast<int>(ch) == k.curses_key) return Key::Extended(k.scan);
      // F1 to F10 have the scan codes 59 to 68.
      for (int f = 1; f <= 10; ++f)
        if (static_cast<int>(ch) == KEY_F(f)) return Key::Extended(58 + f);
      return std::nullopt;
    }
    if (ch == '\n' || ch == '\r') return Key::Char(kKeyEnter);
    if (ch == 127) return Key::Char(kKeyBackspace);
    if (ch < 128) return Key::Char(static_cast<int>(ch));
    std::string utf8;
    AppendUtf8(static_cast<char32_t>(ch), utf8);
    std::string cp437 = Utf8ToCp437(utf8);
    // A '?' here means the character is not in code page 437; a typed question mark has already
    // returned above as ASCII.
    if (cp437.size() != 1 || cp437[0] == '?') return std::nullopt;
    // The cast keeps codes above 127 positive: é is 130, not -126.
    return Key::Char(static_cast<unsigned char>(cp437[0]));
  }

  SCREEN* screen_;
  ScreenLog plots_;
  std::string clock_;
  // Not owned; null until the first BeforeWait or Refresh.
  const Platform* last_ = nullptr;
  bool colours_ = false, sixteen_ = false;
  int pair_base_ = 1;
  std::chrono::steady_clock::time_point last_poll_draw_{};
};

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

// The locale must be set before newterm, since curses takes its character encoding from it. On
// success the returned backend owns the screen; on failure no handler has been installed.
std::unique_ptr<Backend> MakeTerminalBackend(const std::string& program, std::string* error) {
  std::setlocale(LC_ALL, "");
  // Code page 437 is drawn from Unicode: without a UTF-8 locale the frames would not show.
  if (!Utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
  const char* term = std::getenv("TERM");
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    if (error)
      *error = std::string("cannot use the terminal (TERM=") + (term ? term : "") +
               "); set TERM to a known terminal type, or run with FELK_CONSOLE=script";
    return nullptr;
  }
  set_term(screen);
  // Set before the handlers are installed, so a signal that arrives at once already finds the
  // screen to restore.
  g_screen = screen;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) ::signal(sig, RestoreAndDie);
  return std::make_unique<TerminalBackend>(program, screen);
}

}  // namespace felk
