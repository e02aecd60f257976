// The package's one view of the machine: an 80 x 25 text screen in code page 437 with
// attributes, the keyboard, a 640 x 200 two-colour graphics screen, the speaker, the printer, the
// clock and the start of another program. The platform keeps its own model of both screens;
// a backend (terminal or script console) shows that model and delivers keys.
//
// Rows and columns are counted from 1, pixels from 0. Text is a std::string of code-page-437
// bytes. Colours are the 16 text attributes; a foreground of 16 or more blinks.
//
// The console is chosen by RunProgram: the terminal (ncurses) when standard input and output
// are a terminal, else the script console, which reads every byte of standard input as one
// key ("\r", "\n", "\r\n" Enter; "\x1b[A" up, "\x1b[B" down, "\x1b[C" right, "\x1b[D" left)
// one byte at a time, so that keys a program does not take are left to the next program.
// Environment:
//   FELK_CONSOLE=script  the script console even on a terminal.
//   FELK_SCREEN_LOG=file script console: snapshots appended before each wait for a key or a
//                        line when the screen changed, and once at the end (format in
//                        platform/screen_log.h: "=== <program> <n> text" or "=== <program> <n>
//                        graphics <png>", n counting this run's snapshots from 1, then the 25
//                        rows as UTF-8 without trailing blanks; "! beep", "! tone <Hz> <ticks>").
//   FELK_PLOT_DIR=dir    folder of the PNG files of finished plots (default "plots"), written
//                        when a program waits on the graphics screen with a changed picture:
//                        "<program>-<NNN>.png", NNN the first unused number from 001, 640 x 400.
//   FELK_PRINTER=file    printer lines appended to the file (default PRINTER.TXT), or
//   FELK_PRINTER="|cmd args"  piped into the command, split into words, no shell.
//   FELK_CLOCK="YYYY-MM-DD HH:MM:SS"  a fixed clock for headings and timings.
// At the end of the keys the key readers throw InputEnded; RunProgram then writes
// "felk: input ended" to standard error and ends with status 3.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/printer.h"
#include "platform/status.h"
#include "platform/text_underlay.h"

namespace felk {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kGraphicsWidth = 640;
constexpr int kGraphicsHeight = 200;
constexpr int kPrintZoneWidth = 14;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;  // 0-15, +16 blinks
  std::uint8_t bg = 0;  // as the program set it; shown modulo 8
  friend bool operator==(const Cell&, const Cell&) = default;
};

using TextGrid = std::array<std::array<Cell, kScreenCols>, kScreenRows>;
using Bitmap = std::array<std::array<std::uint8_t, kGraphicsWidth>, kGraphicsHeight>;

class Backend;

// Thrown by the key readers when the keyboard has no more keys (end of standard input in the
// script console, a read error on the terminal). RunProgram turns it into
// "felk: input ended" and exit status 3; tests catch it through the same wrapper.
struct InputEnded {};

class Platform {
 public:
  Platform(std::unique_ptr<Backend> backend, std::string program_name);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  const std::string& ProgramName() const { return program_name_; }

  // ---- Text screen -------------------------------------------------------------------------
  void Color(int fg, int bg);              // set foreground and background
  void Color(int fg, int bg, int border);  // and the border colour
  void Foreground(int fg);                 // only the foreground
  int CurrentForeground() const { return fg_; }
  int CurrentBackground() const { return bg_; }
  int Border() const { return border_; }
  void Cls();                              // clear in the current colours, cursor to (1, 1)
  void Locate(int row, int col);           // move the cursor
  void ShowCursor(bool visible);
  bool CursorVisible() const { return cursor_visible_; }
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  // Writes text at the cursor in the current colours; the cursor advances, wraps after column
  // 80 and the screen scrolls up when a line feed or wrap passes row 25. After a write into
  // column 80 the cursor stands at column 81 until the next character wraps it, so that an
  // 80-character PrintLine fills exactly one row. "\n" and "\r" move to the next row.
  void Print(std::string_view text);
  void PrintLine(std::string_view text = {});  // Print, then cursor to column 1 of the next row
  void PrintAt(int row, int col, std::string_view text);
  // Blanks `count` cells from (row, col) as PrintAt of blanks does; on the graphics screen the
  // cells get back the pixels that the text had covered, so nothing drawn there is lost.
  void EraseText(int row, int col, int count);
  void Tab(int col);   // move right to column col (to the next row first when already past it)
  void NextZone();     // move to the start of the next 14-column print zone
  const Cell& CellAt(int row, int col) const;
  std::uint8_t CharAt(int row, int col) const { return CellAt(row, col).ch; }
  // The text of row `row`, columns from..to inclusive, as code-page-437 bytes.
  std::string RowText(int row, int from = 1, int to = kScreenCols) const;
  const TextGrid& Grid() const { return grid_; }

  // ---- Keyboard ----------------------------------------------------------------------------
  // Waits for one key without echo (takes a screen snapshot first).
  Key WaitKey();
  // A key if one is waiting, without blocking. The script console never has one waiting, so
  // a program that only polls (to interrupt a long computation) is never interrupted there.
  std::optional<Key> PollKey();
  // Reads a typed line with echo at the cursor: printable keys are echoed, backspace removes
  // the last character, Enter ends the line and moves the cursor to the next row (like
  // the input statement of the original machine). Extended keys are ignored.
  std::string InputLine(std::size_t max_length = 255);

  // ---- Graphics screen ---------------------------------------------------------------------
  // Mode 0 is the text screen, mode 2 the 640 x 200 graphics screen. Switching clears both
  // (asking for the mode already shown changes nothing); Cls in graphics mode clears both too.
  // While in graphics mode, Print/PrintAt also draw the characters into the bitmap in 8 x 8
  // cells, as the original graphics screen did, and keep them in the text grid for the log.
  void Screen(int mode);
  bool InGraphics() const { return graphics_mode_; }
  void GraphicsClear();
  void PSet(int x, int y, int color = 1);  // pixels outside the screen are ignored
  bool Point(int x, int y) const;
  void Line(int x1, int y1, int x2, int y2, int color = 1);
  void Box(int x1, int y1, int x2, int y2, int color = 1);  // outline
  // Circle of radius r in x pixels; y radius r * 5/12 as on the 640 x 200 screen.
  void Circle(int x, int y, int r, int color = 1);
  // Places an 8 x 8 image (row 0 first, most significant bit leftmost) with its top-left pixel
  // at (x, y), combined with the screen by exclusive or.
  void PutXor(int x, int y, const std::array<std::uint8_t, 8>& rows);
  const Bitmap& Pixels() const { return bitmap_; }

  // ---- Speaker -----------------------------------------------------------------------------
  void Beep();
  void Tone(int hz, int ticks);  // ticks of 1/18.2 second

  // ---- Printer -----------------------------------------------------------------------------
  Printer& Lp() { return *printer_; }

  // ---- Clock -------------------------------------------------------------------------------
  std::string DateText() const;  // "MM-DD-YYYY"
  std::string TimeText() const;  // "HH:MM:SS"
  long Seconds() const;          // whole seconds since midnight

  // ---- Program start -----------------------------------------------------------------------
  // Asks for `program_file` ("a:felkin.exe", "A:FELKOUT.EXE", ...) to run in place of this
  // program. Returns an error (with a message naming the program) when its executable is
  // missing; otherwise the request is kept and the program must return from its Run function:
  // RunProgram restores the terminal and starts the next program.
  Status StartProgram(std::string_view program_file);
  const std::string& PendingProgram() const { return pending_program_; }

  // ---- Notices -----------------------------------------------------------------------------
  // A line the program has to tell before its own first screen is up (say, a study it
  // repaired on starting): drawn on row 25 when the program next waits, over whatever stands
  // there, so that it survives the screen's first clearing. One line per wait.
  void Notify(std::string line);

  // Called once when the program ends (final snapshot, terminal restored).
  void Finish();

  Backend& backend() { return *backend_; }

 private:
  void PutChar(std::uint8_t ch);
  void LineFeed();
  void DrawCellGlyph(int row, int col);
  void BeforeWait();

  std::unique_ptr<Backend> backend_;
  std::unique_ptr<Printer> printer_;
  std::string program_name_;
  TextGrid grid_{};
  Bitmap bitmap_{};
  TextUnderlay<Bitmap> underlay_;
  int fg_ = 7, bg_ = 0, border_ = 0;
  int row_ = 1, col_ = 1;
  bool cursor_visible_ = true;
  bool graphics_mode_ = false;
  bool finished_ = false;
  std::string pending_program_;
  std::vector<std::string> notices_;
};

// Builds the platform for a real run: the terminal backend when standard input and output are
// a terminal and FELK_CONSOLE is not "script", else the script console. Runs `run`, turns
// InputEnded into "felk: input ended" on standard error and status 3, and then starts the
// program the run asked for (exec, after the terminal is restored).
int RunProgram(const char* program_name, int (*run)(Platform&));

// The one code-page-437 character `code` as a string, e.g. Cp437(201) for the frame corner.
inline std::string Cp437(int code, std::size_t count = 1) {
  return std::string(count, static_cast<char>(code));
}

}  // namespace felk
