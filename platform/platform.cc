/*
 * Keeps a text grid and a pixel bitmap in memory and hands itself to the backend whenever they are
 * to be shown. Text passes through PutChar, which writes the grid cell and, in graphics mode, also
 * draws the glyph into the bitmap. Shapes end in PSet. The underlay follows both paths, so that
 * erased text can give back the pixels beneath it. The key readers run BeforeWait first, and
 * Finish closes the printer's work before the backend's.
 */
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/font8x8.h"
#include "platform/program_start.h"

namespace felk {

// The backend must not be null, since the printer is made from it here. Being declared after the
// backend, the printer is destroyed before it.
Platform::Platform(std::unique_ptr<Backend> backend, std::string program_name)
    : backend_(std::move(backend)), program_name_(std::move(program_name)) {
  printer_ = backend_->MakePrinter();
}

Platform::~Platform() {
  try {
    Finish();
  } catch (...) {
    // A destructor must not throw; the backend has done what it could.
  }
}

// ---- Text screen ---------------------------------------------------------------------------

void Platform::Color(int fg, int bg) {
  // Out-of-range colours wrap instead of failing: a foreground of 33 becomes 1, a background of 17
  // becomes 1.
  fg_ = fg & 31;
  bg_ = bg & 15;
}

void Platform::Color(int fg, int bg, int border) {
  Color(fg, bg);
  border_ = border & 15;
}

void Platform::Foreground(int fg) { fg_ = fg & 31; }

void Platform::Cls() {
  Cell blank;
  blank.fg = static_cast<std::uint8_t>(fg_);
  blank.bg = static_cast<std::uint8_t>(bg_);
  for (auto& row : grid_) row.fill(blank);
  if (graphics_mode_) GraphicsClear();
  row_ = 1;
  col_ = 1;
}

void Platform::Locate(int row, int col) {
  // Clamping to column 80 also drops a wrap still pending at column 81.
  row_ = std::clamp(row, 1, kScreenRows);
  col_ = std::clamp(col, 1, kScreenCols);
}

void Platform::ShowCursor(bool visible) { cursor_visible_ = visible; }

// The cursor column may stand at 81 after a write into column 80: the wrap to the next row
// happens only when another character follows, so an 80-character line fills exactly one row.
void Platform::PutChar(std::uint8_t ch) {
  if (ch == '\n' || ch == '\r') {
    LineFeed();
    return;
  }
  // The wrap must come before the cell is taken, as column 81 has no cell in the row.
  if (col_ > kScreenCols) LineFeed();
  Cell& cell = grid_[row_ - 1][col_ - 1];
  cell.ch = ch;
  cell.fg = static_cast<std::uint8_t>(fg_);
  cell.bg = static_cast<std::uint8_t>(bg_);
  if (graphics_mode_) {
    // Cover gets the bitmap before the glyph overwrites the cell's 64 pixels; the other way round
    // the drawing under the text would be lost.
    underlay_.Cover(row_, col_, bitmap_);
    DrawCellGlyph(row_, col_);
  }
  ++col_;
}

void Platform::LineFeed() {
  col_ = 1;
  if (row_ < kScreenRows) {
    ++row_;
    return;
  }
  // Copying from the top down reads each row before it is overwritten. The cursor stays on row 25.
  for (int r = 0; r + 1 < kScreenRows; ++r) grid_[r] = grid_[r + 1];
  Cell blank;
  blank.fg = static_cast<std::uint8_t>(fg_);
  blank.bg = static_cast<std::uint8_t>(bg_);
  grid_[kScreenRows - 1].fill(blank);
  if (graphics_mode_) {
    // The covered pixels were kept for cell positions that the scroll moves, so they no longer
    // fit.
    underlay_.Clear();
    for (int y = 0; y + 8 < kGraphicsHeight; ++y) bitmap_[y] = bitmap_[y + 8];
    for (int y = kGraphicsHeight - 8; y < kGraphicsHeight; ++y) bitmap_[y].fill(0);
  }
}

void Platform::Print(std::string_view text) {
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void Platform::PrintLine(std::string_view text) {
  Print(text);
  LineFeed();
}

void Platform::PrintAt(int row, int col, std::string_view text) {
  Locate(row, col);
  Print(text);
}

void Platform::EraseText(int row, int col, int count) {
  Locate(row, col);
  for (int i = 0; i < count; ++i) {
    // Wraps here, ahead of PutChar, so that the position noted below is the cell really written
    // and not column 81.
    if (col_ > kScreenCols) LineFeed();
    const int cell_row = row_, cell_col = col_;
    PutChar(' ');
    if (graphics_mode_) underlay_.Uncover(cell_row, cell_col, bitmap_);
  }
}

void Platform::Tab(int col) {
  col = std::clamp(col, 1, kScreenCols);
  // Already past the column, so the blanks start on the next row: from column 10, Tab(5) blanks
  // columns 1-4 there and stops at 5.
  if (col_ > col) LineFeed();
  while (col_ < col) PutChar(' ');
}

void Platform::NextZone() {
  // Zones start at columns 1, 15, 29, 43 and 57. From column 20 this gives (19 / 14 + 1) * 14 + 1
  // = 29; from column 60 it gives 71, past the last full zone's limit of 67, so the cursor goes to
  // the next row.
  int next = ((col_ - 1) / kPrintZoneWidth + 1) * kPrintZoneWidth + 1;
  if (next > kScreenCols - kPrintZoneWidth + 1) {
    LineFeed();
    return;
  }
  while (col_ < next) PutChar(' ');
}

const Cell& Platform::CellAt(int row, int col) const {
  // A position off the screen yields the nearest cell.
  return grid_[std::clamp(row, 1, kScreenRows) - 1][std::clamp(col, 1, kScreenCols) - 1];
}

std::string Platform::RowText(int row, int from, int to) const {
  std::string text;
  from = std::clamp(from, 1, kScreenCols);
  to = std::clamp(to, 1, kScreenCols);
  // With `from` beyond `to` the text is empty.
  for (int c = from; c <= to; ++c) text += static_cast<char>(CellAt(row, c).ch);
  return text;
}

// ---- Keyboard ------------------------------------------------------------------------------

void Platform::Notify(std::string line) { notices_.push_back(std::move(line)); }

void Platform::BeforeWait() {
  if (!notices_.empty()) {
    const int fg = fg_, bg = bg_, row = row_, col = col_;
    Color(14, 4);
    // Blanks the row first, so that a short notice leaves no remains of older text beside it; a
    // notice is cut at 79 characters.
    PrintAt(kScreenRows, 1, std::string(kScreenCols - 1, ' '));
    PrintAt(kScreenRows, 1, notices_.front().substr(0, kScreenCols - 1));
    notices_.erase(notices_.begin());
    Color(fg, bg);
    // Set directly and not through Locate, which would turn a pending column 81 into 80.
    row_ = row;
    col_ = col;
  }
  backend_->BeforeWait(*this);
}

Key Platform::WaitKey() {
  BeforeWait();
  std::optional<Key> key = backend_->ReadKey();
  if (!key) throw InputEnded{};
  return *key;
}

std::optional<Key> Platform::PollKey() { return backend_->PollKey(); }

std::string Platform::InputLine(std::size_t max_length) {
  // Runs once per line, so the echoed keys bring no further notices.
  BeforeWait();
  std::string line;
  for (;;) {
    std::optional<Key> key = backend_->ReadKey();
    if (!key) throw InputEnded{};
    if (key->extended) continue;
    if (key->IsEnter()) {
      LineFeed();
      backend_->Refresh(*this);
      return line;
    }
    // Many terminals send 0x7f for the backspace key.
    if (key->code == kKeyBackspace || key->code == 0x7f) {
      if (line.empty()) continue;
      line.pop_back();
      // Column 1 is reached when the echo had wrapped and the wrapped part is deleted; the
      // character before it then stands in column 80 of the row above.
      if (col_ > 1) {
        --col_;
      } else if (row_ > 1) {
        --row_;
        col_ = kScreenCols;
      }
      Cell& cell = grid_[row_ - 1][col_ - 1];
      cell.ch = ' ';
      cell.fg = static_cast<std::uint8_t>(fg_);
      cell.bg = static_cast<std::uint8_t>(bg_);
      if (graphics_mode_) DrawCellGlyph(row_, col_);
      backend_->Refresh(*this);
      continue;
    }
    // A full line ignores further characters but still takes backspace and Enter.
    if (key->code < 32 || line.size() >= max_length) continue;
    line += static_cast<char>(key->code);
    PutChar(static_cast<std::uint8_t>(key->code));
    backend_->Refresh(*this);
  }
}

// ---- Graphics screen -----------------------------------------------------------------------

void Platform::Screen(int mode) {
  // Every mode other than 0 counts as graphics, so going from 1 to 2 clears nothing.
  bool graphics = mode != 0;
  if (graphics == graphics_mode_) return;
  graphics_mode_ = graphics;
  GraphicsClear();
  Cell blank;
  blank.fg = static_cast<std::uint8_t>(fg_);
  blank.bg = static_cast<std::uint8_t>(bg_);
  for (auto& row : grid_) row.fill(blank);
  row_ = 1;
  col_ = 1;
}

void Platform::GraphicsClear() {
  for (auto& row : bitmap_) row.fill(0);
  // Pixels kept from before the clearing must not return when text is erased later.
  underlay_.Clear();
}

void Platform::PSet(int x, int y, int color) {
  if (x < 0 || y < 0 || x >= kGraphicsWidth || y >= kGraphicsHeight) return;
  bitmap_[y][x] = color != 0 ? 1 : 0;
  // The underlay learns the new value too, so a pixel drawn where text stands is not lost when
  // that text is erased.
  underlay_.Set(x, y, bitmap_[y][x]);
}

bool Platform::Point(int x, int y) const {
  if (x < 0 || y < 0 || x >= kGraphicsWidth || y >= kGraphicsHeight) return false;
  return bitmap_[y][x] != 0;
}

namespace {

// Clips the segment to the screen (Liang-Barsky); false when it misses the screen entirely.
bool ClipToScreen(double& x1, double& y1, double& x2, double& y2) {
  // The visible part runs from t0 to t1 along the segment; each edge where it enters raises t0,
  // each where it leaves lowers t1. From (-10000, 100) to (10000, 100), the left edge gives t0 =
  // 0.5 and the right edge t1 = 0.53195, hence x from 0 to 639.
  double t0 = 0.0, t1 = 1.0;
  double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1, (kGraphicsWidth - 1) - x1, y1, (kGraphicsHeight - 1) - y1};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: either wholly outside it or not limited by it.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  // Both new ends are computed from the old start, so x1 and y1 are replaced last.
  double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy;
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 = nx1;
  y1 = ny1;
  return true;
}

// Limits an unclipped line to 12289 steps. Lines within the range keep their exact path, which
// rounded clipped ends could shift.
bool NearScreen(int x, int y) { return x >= -4096 && x <= 8192 && y >= -4096 && y <= 8192; }

}  // namespace

void Platform::Line(int x1, int y1, int x2, int y2, int color) {
  if (!NearScreen(x1, y1) || !NearScreen(x2, y2)) {
    // Far-off end points: walk only the part on the screen.
    double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
    if (!ClipToScreen(fx1, fy1, fx2, fy2)) return;
    x1 = static_cast<int>(std::lround(fx1));
    y1 = static_cast<int>(std::lround(fy1));
    x2 = static_cast<int>(std::lround(fx2));
    y2 = static_cast<int>(std::lround(fy2));
  }
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // Bresenham's method with dy negative, for all directions. Line(0, 0, 3, 1) starts with err = 2
  // and sets (0,0), (1,0), (2,1), (3,1).
  int err = dx + dy;
  int x = x1, y = y1;
  for (;;) {
    PSet(x, y, color);
    // Tested after the pixel is set, so the end point is drawn and a line of no length gives one
    // pixel.
    if (x == x2 && y == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void Platform::Box(int x1, int y1, int x2, int y2, int color) {
  // Corners are drawn twice, which is harmless because PSet sets a pixel and does not toggle it.
  Line(x1, y1, x2, y1, color);
  Line(x2, y1, x2, y2, color);
  Line(x2, y2, x1, y2, color);
  Line(x1, y2, x1, y1, color);
}

void Platform::Circle(int x, int y, int r, int color) {
  if (r < 0) r = -r;
  if (r > 4 * kGraphicsWidth) return;
  // The 640 x 200 screen's pixels are 2.4 times as tall as wide: the y radius is 5/12 of r.
  double ry = r * 5.0 / 12.0;
  // The circumference is about 6.28 r, so 8 r chords are each shorter than a pixel before
  // rounding. Radius 0 still takes 16 steps, all on the centre pixel.
  int steps = std::max(16, 8 * r);
  int px = x + r, py = y;
  for (int i = 1; i <= steps; ++i) {
    double a = 2.0 * M_PI * i / steps;
    int nx = x + static_cast<int>(std::lround(r * std::cos(a)));
    // Subtracted because y grows downwards; the last step, a full turn, closes the curve at its
    // start.
    int ny = y - static_cast<int>(std::lround(ry * std::sin(a)));
    Line(px, py, nx, ny, color);
    px = nx;
    py = ny;
  }
}

void Platform::PutXor(int x, int y, const std::array<std::uint8_t, 8>& rows) {
  for (int r = 0; r < 8; ++r) {
    for (int b = 0; b < 8; ++b) {
      // Only set bits change the screen, so placing the same image twice at one position restores
      // it. Pixels off the screen are skipped singly, leaving the rest of the image.
      if ((rows[r] >> (7 - b)) & 1) {
        int px = x + b, py = y + r;
        if (px < 0 || py < 0 || px >= kGraphicsWidth || py >= kGraphicsHeight) continue;
        bitmap_[py][px] ^= 1;
        underlay_.Toggle(px, py);
      }
    }
  }
}

void Platform::DrawCellGlyph(int row, int col) {
  const auto& glyph = FontGlyph(grid_[row - 1][col - 1].ch);
  // The cell must be on the screen: row 25, column 80 starts at pixel (632, 192) and ends at (639,
  // 199). Clear glyph bits are written too, replacing the old picture.
  int x0 = (col - 1) * 8, y0 = (row - 1) * 8;
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 8; ++b) bitmap_[y0 + r][x0 + b] = (glyph[r] >> (7 - b)) & 1;
}

// ---- Speaker, clock, program start ---------------------------------------------------------

void Platform::Beep() { backend_->Sound(800, 4, true); }

void Platform::Tone(int hz, int ticks) { backend_->Sound(hz, ticks, false); }

// The felk:: prefix is needed, as the member of the same name hides the function.
std::string Platform::DateText() const { return felk::DateText(ReadClock(backend_->FixedClock())); }

std::string Platform::TimeText() const { return felk::TimeText(ReadClock(backend_->FixedClock())); }

long Platform::Seconds() const {
  ClockReading c = ReadClock(backend_->FixedClock());
  // 13:05:09 gives 47109. The count returns to 0 at midnight.
  return c.hour * 3600L + c.minute * 60L + c.second;
}

Status Platform::StartProgram(std::string_view program_file) {
  // On an error an earlier request stays in place; a later success replaces it.
  std::string mapped = MappedProgramName(program_file);
  if (mapped.empty() || backend_->FindProgram(mapped).empty())
    return Status::Error("Program " + std::string(program_file) + " not found");
  pending_program_ = mapped;
  return Status::Ok();
}

void Platform::Finish() {
  if (finished_) return;
  // Set before the work, so the destructor does not repeat it even when an explicit call threw.
  finished_ = true;
  printer_->FlushPending();
  backend_->Finish(*this);
}

}  // namespace felk
