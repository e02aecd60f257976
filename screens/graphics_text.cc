#include "screens/graphics_text.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/font8x8.h"

namespace felk {
namespace {

constexpr double kCell = 8;

// The nearest whole pixel; exact halves go up.
int RoundPixel(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// At most `room` characters of the text: room is a count of whole cells, never negative here.
std::string_view KeepFitting(std::string_view text, double cells) {
  if (!(cells < static_cast<double>(text.size()))) return text;  // also for an infinite box
  if (!(cells >= 0)) return {};
  return text.substr(0, static_cast<std::size_t>(std::floor(cells)));
}

void DrawAcross(Platform& platform, double x, double y, std::string_view text) {
  for (unsigned char c : text) {
    if (x > kGraphicsWidth) return;
    DrawGlyph(platform, x, y, c);
    // A character left of the screen is used up without moving on.
    if (x >= 0) x += kCell;
  }
}

void DrawDown(Platform& platform, double x, double y, std::string_view text) {
  for (unsigned char c : text) {
    if (y + 7 > kGraphicsHeight) return;
    if (y >= 0) DrawGlyph(platform, x, y, c);
    y += kCell;
  }
}

}  // namespace

void DrawGlyph(Platform& platform, double x, double y, unsigned char code) {
  // Compared as reals first, so that no position far off the screen is ever turned into an int.
  if (!(x > -1 && y > -1 && x < kGraphicsWidth && y < kGraphicsHeight)) return;
  const int px = RoundPixel(x);
  const int py = RoundPixel(y);
  if (px <= 0 || py <= 0) return;
  if (px + 7 > kGraphicsWidth - 1 || py + 7 > kGraphicsHeight - 1) return;
  platform.PutXor(px, py, FontGlyph(code));
}

void DrawGraphicsText(Platform& platform, int mode, double x1, double x2, double y1, double y2,
                      std::string_view text) {
  switch (mode) {
    case kTextRight:
      DrawAcross(platform, x1, y1, text);
      return;
    case kTextDown:
      DrawDown(platform, x1, y1, text);
      return;
    default:
      break;
  }
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (mode == kTextCentredAcross) {
    text = KeepFitting(text, (x2 - x1) / kCell);
    const double length = static_cast<double>(text.size());
    const double x = x1 + (x2 - x1) / 2 - 4 * length + 4.5;
    const double y = y1 + (y2 - y1) / 2 - 3.5;
    DrawAcross(platform, x, y, text);
  } else if (mode == kTextCentredDown) {
    text = KeepFitting(text, (y2 - y1) / kCell);
    const double length = static_cast<double>(text.size());
    double y = y1 + (y2 - y1) / 2 - 4 * length + 0.5;
    double x = x1 + (x2 - x1) / 2 - 3.5;
    if (x < 0) {
      x = 0;
      if (y < 0) y = 0;
    }
    DrawDown(platform, x, y, text);
  }
}

}  // namespace felk
