/*
 * Draws a Figure with cairo as SVG, PNG or PDF. FindRanges takes the extent of the values,
 * DrawFigure makes axes and a Frame from it, and the Frame maps data to page coordinates for grid,
 * lines and markers. Text() draws letters or, when a list is attached to the context, records the
 * strings, which SvgText turns into elements. The drawing code calls through Cairo(), so LoadCairo
 * must have succeeded; FigureSvg and WriteFigure check that first. FigureSvgs shares several
 * figures out among threads.
 */
#include "plot/render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "plot/axis.h"
#include "plot/cairo_library.h"
#include "plot/markup.h"
#include "platform/output_file.h"

namespace felk::plot {
namespace {

constexpr const char* kFont = "DejaVu Sans";
// One size and weight of type for axes, legend and note: every letter is one outline in an SVG.
constexpr double kTextSize = 11, kTitleSize = 12, kLegendWidth = 118, kMarkerRadius = 3.2;
// Colours that stay apart for most colour-blind readers (Okabe-Ito) and in greyscale print.
constexpr unsigned kPalette[] = {0x0072B2, 0xD55E00, 0x009E73, 0xCC79A7,
                                 0xE69F00, 0x56B4E9, 0x000000, 0x999999};
constexpr int kPaletteSize = sizeof kPalette / sizeof kPalette[0];
// DistinctStyle hands out colour indices below kPaletteColours; with a shorter palette ColourOf
// would wrap and give two of its styles the same look.
static_assert(kPaletteSize == kPaletteColours);

// Splits the three bytes of `rgb` into the fractions cairo takes: 0xD55E00 becomes 213/255, 94/255
// and 0.
void SetColour(cairo_t* cr, unsigned rgb, double alpha = 1) {
  const CairoLibrary& cairo = Cairo();
  cairo.set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                        (rgb & 255) / 255.0, alpha);
}

// A negative colour falls back on the series' index in the figure. Both wrap round the palette, so
// index 9 gets entry 1. DrawSeries and DrawLegend pass the same index, which keeps a legend entry
// in the colour of its series.
unsigned ColourOf(const Series& s, std::size_t index) {
  const int i = s.color >= 0 ? s.color : static_cast<int>(index);
  return kPalette[i % kPaletteSize];
}

std::string AxisTitle(const std::string& title, const std::string& unit) {
  return unit.empty() ? title : title + " (" + unit + ")";
}

enum class Align { Left, Centre, Right };

// Text that an SVG drawing keeps as <text> elements: the browser sets it in the page's fonts,
// it can be searched and copied, and it needs no outlines of letters in the file.
struct TextItem {
  std::string text;
  // The position is stored as passed to Text, without the context's transformation, which fits
  // because FigureSvg draws unscaled. The colour parts run from 0 to 1.
  double x, y, size, r, g, b;
  Align align;
  bool bold, vertical;
};
// cairo tells user data apart by the address of the key, not its content, so setting and getting
// must use this one object.
const cairo_user_data_key_t kSvgTextKey{};

// Sets `text` on a baseline through (x, y), which is its start, middle or end according to
// `align`. The context decides the way: FigureSvg attaches a list under kSvgTextKey, while the
// contexts of WriteFigure for PNG and PDF have none and get drawn letters.
void Text(cairo_t* cr, const std::string& text, double x, double y, Align align,
          double size = kTextSize, bool bold = false, bool vertical = false) {
  const CairoLibrary& cairo = Cairo();
  if (auto* items = static_cast<std::vector<TextItem>*>(cairo.get_user_data(cr, &kSvgTextKey))) {
    double r = 0, g = 0, b = 0, a = 1;
    // Reads back the colour last given to SetColour, so callers set it before the text, just as
    // for drawn letters.
    cairo.pattern_get_rgba(cairo.get_source(cr), &r, &g, &b, &a);
    items->push_back({text, x, y, size, r, g, b, align, bold, vertical});
    return;
  }
  cairo.save(cr);
  cairo.translate(cr, x, y);
  // With the origin already moved to (x, y), the text turns about that point and reads upwards;
  // the shift by dx below then runs along the turned baseline.
  if (vertical) cairo.rotate(cr, -M_PI / 2);
  cairo.select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo.set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo.text_extents(cr, text.c_str(), &e);
  const double dx = align == Align::Left     ? 0
                    : align == Align::Centre ? e.x_advance / 2
                                             : e.x_advance;
  cairo.move_to(cr, -dx, 0);
  cairo.show_text(cr, text.c_str());
  cairo.restore(cr);
}

std::string SvgText(const std::vector<TextItem>& items) {
  std::string out = "<g font-family=\"DejaVu Sans, Arial, sans-serif\">\n";
  char buf[256];
  for (const TextItem& t : items) {
    const char* anchor = t.align == Align::Left     ? "start"
                         : t.align == Align::Centre ? "middle"
                                                    : "end";
    // Only numbers and fixed words pass through the buffer; the text itself can be of any length
    // and is appended separately, escaped. Adding 0.5 before the cut to int rounds each colour
    // part back to the byte SetColour divided by 255.
    std::snprintf(buf, sizeof buf,
                  "<text x=\"%.2f\" y=\"%.2f\" font-size=\"%g\" text-anchor=\"%s\"%s "
                  "fill=\"rgb(%d,%d,%d)\"",
                  t.x, t.y, t.size, anchor, t.bold ? " font-weight=\"bold\"" : "",
                  static_cast<int>(t.r * 255 + 0.5), static_cast<int>(t.g * 255 + 0.5),
                  static_cast<int>(t.b * 255 + 0.5));
    out += buf;
    if (t.vertical) {
      std::snprintf(buf, sizeof buf, " transform=\"rotate(-90 %.2f %.2f)\"", t.x, t.y);
      out += buf;
    }
    out += ">" + EscapeMarkup(t.text) + "</text>\n";
  }
  return out + "</g>\n";
}

// The values a figure shows, with non-positive values of a log axis left out and counted.
struct Ranges {
  // The range starts inside out, so the first value sets both ends, and a minimum still above its
  // maximum tells DrawFigure that there was no value. The later initialisers use xmin, so it must
  // stay declared first.
  double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin;
  double ymin = xmin, ymax = -xmin;
  int left_out = 0;
};

// FindRanges and DrawSeries both ask this, so the values counted as left out are ones that are not
// drawn. It also keeps 0 and negative numbers away from the logarithm in Frame::Y.
bool Shown(const Figure& f, double y) { return std::isfinite(y) && (!f.log_y || y > 0); }

// Pairs x and y up to the shorter of the two and skips a pair with a NaN or infinity, without
// counting it. With no usable pair the ranges stay inside out.
Ranges FindRanges(const Figure& f) {
  Ranges r;
  for (const Series& s : f.series) {
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
      if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
      // The time axis stays that of the linear plot, also where a log plot leaves values out.
      r.xmin = std::min(r.xmin, s.x[i]);
      r.xmax = std::max(r.xmax, s.x[i]);
      if (!Shown(f, s.y[i])) {
        if (s.noted) ++r.left_out;
        continue;
      }
      // A value below the floor has already widened the time axis, but must not pull the y axis
      // down with it.
      if (f.log_y && s.y[i] < f.log_floor) continue;
      double lo = s.y[i], hi = s.y[i];
      if (i < s.y_error.size() && std::isfinite(s.y_error[i])) {
        hi += s.y_error[i];
        // On a log axis a bar that would reach 0 or below leaves the lower end at the point
        // itself: 5 with an error of 7 gives 5 to 12. DrawSeries then runs that bar down to the
        // frame.
        if (!f.log_y || lo - s.y_error[i] > 0) lo -= s.y_error[i];
        if (!f.log_y && f.y_from_zero) lo = std::max(lo, 0.0);  // a concentration is never below 0
      }
      r.ymin = std::min(r.ymin, lo);
      r.ymax = std::max(r.ymax, hi);
    }
  }
  return r;
}

// Data coordinates to the page inside the plot frame.
struct Frame {
  // Page coordinates, with y growing downwards, so Y() measures up from `bottom`.
  double left, top, right, bottom;
  Axis x, y;
  // Needs x.high above x.low. With left 72, right 464 and an axis from 0 to 24, the value 12 lands
  // at 72 + 0.5 * 392 = 268.
  double X(double v) const { return left + (v - x.low) / (x.high - x.low) * (right - left); }
  // On a log axis `v` must be above 0. Equal ratios take equal heights: on an axis from 1 to 100,
  // the value 10 lies halfway up.
  double Y(double v) const {
    if (y.log) {
      return bottom - (std::log10(v) - std::log10(y.low)) /
                          (std::log10(y.high) - std::log10(y.low)) * (bottom - top);
    }
    return bottom - (v - y.low) / (y.high - y.low) * (bottom - top);
  }
};

void DrawMarker(cairo_t* cr, Marker m, double x, double y, unsigned colour, bool filled) {
  const CairoLibrary& cairo = Cairo();
  if (m == Marker::None) return;
  const double r = kMarkerRadius;
  switch (m) {
    case Marker::Circle:
      // Without this, arc would join a line from any current point to the start of the circle.
      cairo.new_sub_path(cr);
      cairo.arc(cr, x, y, r, 0, 2 * M_PI);
      break;
    case Marker::Square:
      cairo.rectangle(cr, x - r * 0.9, y - r * 0.9, 1.8 * r, 1.8 * r);
      break;
    case Marker::Triangle:
      cairo.move_to(cr, x, y - 1.2 * r);
      cairo.line_to(cr, x + 1.1 * r, y + 0.8 * r);
      cairo.line_to(cr, x - 1.1 * r, y + 0.8 * r);
      cairo.close_path(cr);
      break;
    case Marker::Diamond:
      cairo.move_to(cr, x, y - 1.3 * r);
      cairo.line_to(cr, x + 1.1 * r, y);
      cairo.line_to(cr, x, y + 1.3 * r);
      cairo.line_to(cr, x - 1.1 * r, y);
      cairo.close_path(cr);
      break;
    case Marker::None:
      break;
  }
  // A white rim first, so that a point stays visible where lines of other series cross it.
  SetColour(cr, 0xFFFFFF);
  cairo.set_line_width(cr, 3);
  // The preserving calls keep the outline for the next pass, and the last stroke clears it for the
  // next shape. The white line reaches 1.5 beyond the outline and the coloured one covers 0.6 of
  // that, which leaves a rim of 0.9.
  cairo.stroke_preserve(cr);
  SetColour(cr, filled ? colour : 0xFFFFFF);
  cairo.fill_preserve(cr);
  SetColour(cr, colour);
  cairo.set_line_width(cr, 1.2);
  cairo.stroke(cr);
}

void DrawAxes(cairo_t* cr, const Frame& fr, const Figure& f) {
  const CairoLibrary& cairo = Cairo();
  // Grid lines and tick marks of one kind go into one path each: fewer, shorter SVG elements.
  cairo.set_line_width(cr, 0.6);
  // Minor lines go first, so that the darker major lines lie on top where they cross.
  for (bool major : {false, true}) {
    for (const Tick& t : fr.x.ticks) {
      if (t.major != major) continue;
      cairo.move_to(cr, fr.X(t.value), fr.top);
      cairo.line_to(cr, fr.X(t.value), fr.bottom);
    }
    for (const Tick& t : fr.y.ticks) {
      if (t.major != major) continue;
      cairo.move_to(cr, fr.left, fr.Y(t.value));
      cairo.line_to(cr, fr.right, fr.Y(t.value));
    }
    SetColour(cr, major ? 0xE4E4E4 : 0xF2F2F2);
    cairo.stroke(cr);
  }
  for (const Tick& t : fr.x.ticks) {
    cairo.move_to(cr, fr.X(t.value), fr.bottom);
    cairo.line_to(cr, fr.X(t.value), fr.bottom + 5);
  }
  for (const Tick& t : fr.y.ticks) {
    cairo.move_to(cr, fr.left - (t.major ? 5 : 3), fr.Y(t.value));
    cairo.line_to(cr, fr.left, fr.Y(t.value));
  }
  SetColour(cr, 0x000000);
  cairo.stroke(cr);
  for (const Tick& t : fr.x.ticks) Text(cr, t.label, fr.X(t.value), fr.bottom + 17, Align::Centre);
  // Minor ticks without a label are skipped. The baseline lies 4 below the tick, which brings the
  // digits level with it.
  for (const Tick& t : fr.y.ticks) {
    if (!t.label.empty())
      Text(cr, t.label, fr.left - (t.major ? 8 : 6), fr.Y(t.value) + 4, Align::Right);
  }
  // Zero must lie strictly inside the range: at either end the line would fall on the frame drawn
  // below, and a log axis has no zero.
  if (f.zero_line && !fr.y.log && fr.y.low < 0 && fr.y.high > 0) {
    SetColour(cr, 0x555555);
    cairo.set_line_width(cr, 1);
    cairo.move_to(cr, fr.left, fr.Y(0));
    cairo.line_to(cr, fr.right, fr.Y(0));
    cairo.stroke(cr);
  }
  SetColour(cr, 0x000000);
  cairo.set_line_width(cr, 1);
  cairo.rectangle(cr, fr.left, fr.top, fr.right - fr.left, fr.bottom - fr.top);
  cairo.stroke(cr);
  Text(cr, AxisTitle(f.x_title, f.x_unit), (fr.left + fr.right) / 2, fr.bottom + 36, Align::Centre);
  Text(cr, AxisTitle(f.y_title, f.y_unit) + (f.log_y ? ", log scale" : ""), fr.left - 52,
       (fr.top + fr.bottom) / 2, Align::Centre, kTextSize, false, true);
}

void DrawSeries(cairo_t* cr, const Frame& fr, const Figure& f) {
  const CairoLibrary& cairo = Cairo();
  cairo.save(cr);
  cairo.rectangle(cr, fr.left, fr.top, fr.right - fr.left, fr.bottom - fr.top);
  // On a log axis, values under log_floor still get coordinates, below the frame; the clip cuts
  // the curve off there.
  cairo.clip(cr);
  // Lines and error bars of every series first, then every marker on top of them.
  for (std::size_t k = 0; k < f.series.size(); ++k) {
    const Series& s = f.series[k];
    SetColour(cr, ColourOf(s, k));
    cairo.set_line_width(cr, 1.4);
    if (s.dashed) {
      const double dash[] = {5, 3};
      cairo.set_dash(cr, dash, 2, 0);
    }
    bool open = false;  // a line is broken where a value is not shown
    for (std::size_t i = 0; s.line && i < s.x.size() && i < s.y.size(); ++i) {
      if (!std::isfinite(s.x[i]) || !Shown(f, s.y[i])) {
        open = false;
        continue;
      }
      if (open) {
        cairo.line_to(cr, fr.X(s.x[i]), fr.Y(s.y[i]));
      } else {
        cairo.move_to(cr, fr.X(s.x[i]), fr.Y(s.y[i]));
        open = true;
      }
    }
    cairo.stroke(cr);
    // Zero dashes means a solid line again, for the error bars here and for the next series.
    cairo.set_dash(cr, nullptr, 0, 0);
    cairo.set_line_width(cr, 1);
    for (std::size_t i = 0; i < s.y_error.size() && i < s.x.size() && i < s.y.size(); ++i) {
      // Written as a negated comparison so that a NaN error, which compares false, is skipped
      // together with 0 and negative ones.
      if (!std::isfinite(s.x[i]) || !Shown(f, s.y[i]) || !(s.y_error[i] > 0)) continue;
      double lo = s.y[i] - s.y_error[i];
      const double hi = s.y[i] + s.y_error[i];
      if (!f.log_y && f.y_from_zero) lo = std::max(lo, 0.0);
      const double x = fr.X(s.x[i]);
      // A lower end that a log axis cannot show is drawn to the bottom of the frame: 5 with an
      // error of 7 would end at -2.
      const double ylo = Shown(f, lo) ? fr.Y(lo) : fr.bottom, yhi = fr.Y(hi);
      cairo.move_to(cr, x, ylo);
      cairo.line_to(cr, x, yhi);
      for (double y : {ylo, yhi}) {
        cairo.move_to(cr, x - 3, y);
        cairo.line_to(cr, x + 3, y);
      }
      cairo.stroke(cr);
    }
  }
  // Markers are not clipped: a point on the frame is drawn whole.
  cairo.restore(cr);
  for (std::size_t k = 0; k < f.series.size(); ++k) {
    const Series& s = f.series[k];
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
      if (!std::isfinite(s.x[i]) || !Shown(f, s.y[i])) continue;
      DrawMarker(cr, s.marker, fr.X(s.x[i]), fr.Y(s.y[i]), ColourOf(s, k), s.filled);
    }
  }
}

void DrawLegend(cairo_t* cr, const Figure& f, double x, double top, double bottom) {
  const CairoLibrary& cairo = Cairo();
  double y = top + 10;
  std::size_t shown = 0, more = 0;
  const std::size_t named = static_cast<std::size_t>(std::count_if(
      f.series.begin(), f.series.end(), [](const Series& s) { return !s.name.empty(); }));
  // The line "+ N more" takes a row too: 20 named series with a limit of 12 need 13 rows. If top
  // and bottom are 206 apart, each row gets (206 - 10) / 13, about 15.1, instead of 16.
  const std::size_t rows = std::min(named, f.legend_limit) + (named > f.legend_limit ? 1 : 0);
  const double step = rows > 0 ? std::min(16.0, (bottom - top - 10) / static_cast<double>(rows)) : 16;
  for (std::size_t k = 0; k < f.series.size(); ++k) {
    const Series& s = f.series[k];
    if (s.name.empty()) continue;
    // Past the limit the loop goes on only to count the named series that are left.
    if (shown == f.legend_limit) {
      ++more;
      continue;
    }
    ++shown;
    const unsigned colour = ColourOf(s, k);
    if (s.line) {
      SetColour(cr, colour);
      cairo.set_line_width(cr, 1.4);
      if (s.dashed) {
        const double dash[] = {5, 3};
        cairo.set_dash(cr, dash, 2, 0);
      }
      cairo.move_to(cr, x, y);
      cairo.line_to(cr, x + 24, y);
      cairo.stroke(cr);
      cairo.set_dash(cr, nullptr, 0, 0);
    }
    DrawMarker(cr, s.marker, x + 12, y, colour, s.filled);
    SetColour(cr, 0x000000);
    // The type shrinks with the rows once they are closer than 13.75, where 0.8 of the step falls
    // below kTextSize.
    Text(cr, s.name, x + 30, y + 4, Align::Left, std::min(kTextSize, step * 0.8));
    y += step;
  }
  if (more > 0) {
    SetColour(cr, 0x000000);
    // With a remark to add, the line starts at the left edge of the samples, 30 further left,
    // since this row has no sample and needs the room.
    Text(cr, "+ " + std::to_string(more) + " more" + f.legend_more, x + 30 - (f.legend_more.empty() ? 0 : 30),
         y + 4, Align::Left, std::min(kTextSize, step * 0.8));
  }
}

bool HasLegend(const Figure& f) {
  return std::any_of(f.series.begin(), f.series.end(),
                     [](const Series& s) { return !s.name.empty(); });
}

// cairo delivers its output in pieces through this callback. The string behind `closure` must live
// until the surface is finished, as the last pieces can come only then.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Fills each line with as many words as fit and starts a new one at '\n'. The width counts bytes,
// so a letter of two bytes in UTF-8 counts twice. Empty text gives no lines, an empty line between
// two '\n' is kept, and a '\n' at the very end adds nothing.
std::vector<std::string> WrapText(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line;
    std::size_t word_start = start;
    while (word_start < end) {
      std::size_t word_end = text.find(' ', word_start);
      if (word_end == std::string::npos || word_end > end) word_end = end;
      const std::string word = text.substr(word_start, word_end - word_start);
      // The 1 is the blank between the words: at width 5, "aa bb cc" gives "aa bb" and "cc". A
      // word longer than the width is not broken but gets a line to itself.
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      word_start = word_end + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// On a linear axis the count is 0, because Shown then rejects only values that FindRanges has
// already skipped, and the figure's own note comes back unchanged.
std::string FigureNote(const Figure& f) {
  const int left_out = FindRanges(f).left_out;
  if (left_out == 0) return f.note;
  return f.note + (f.note.empty() ? "" : " ") + std::to_string(left_out) +
         (left_out == 1 ? " value of 0 or below is" : " values of 0 or below are") +
         " left out of the log scale.";
}

namespace {

// Draws the whole figure into the rectangle (0, 0)-(width, height) of `cr`.
void DrawFigure(cairo_t* cr, const Figure& f, double width, double height) {
  const CairoLibrary& cairo = Cairo();
  // The page needs its own white ground: a new RGB24 image starts out black.
  SetColour(cr, 0xFFFFFF);
  cairo.rectangle(cr, 0, 0, width, height);
  cairo.fill(cr);

  const Ranges r = FindRanges(f);
  const std::string note = FigureNote(f);
  const double note_height = note.empty() ? 0 : 16;
  // The title's lines: about 7 points a letter of the bold title type.
  const std::vector<std::string> title = WrapText(f.title, static_cast<std::size_t>((width - 88) / 7));
  // The margins hold what DrawAxes puts outside the frame: labels and the turned title on the
  // left, labels and the x title in the 48 below. Title baselines are 16 apart from 18 down, so
  // the frame begins 12 under the last one; two lines put it at 46.
  Frame fr{72,
           title.empty() ? 12.0 : 14.0 + 16.0 * static_cast<double>(title.size()),
           width - 16 - (HasLegend(f) ? kLegendWidth : 0),
           height - 48 - note_height,
           {},
           {}};
  // A log plot can have times but no value to show (all of them 0 or below).
  const bool any_x = r.xmin <= r.xmax, any_y = r.ymin <= r.ymax;
  double xlo = any_x ? r.xmin : 0, xhi = any_x ? r.xmax : 1;
  if (f.x_from_zero) xlo = std::min(xlo, 0.0);
  fr.x = LinearAxis(xlo, xhi);
  if (f.log_y) {
    // Points below the floor are not in ymin, so only an error bar can take the axis lower than
    // the floor. If there are no values, ymin is infinite and the next line uses 1 to 10 instead.
    const double low = f.log_floor > 0 ? std::min(r.ymin, f.log_floor) : r.ymin;
    fr.y = any_y ? LogAxis(low, r.ymax) : LogAxis(1, 10);
  } else {
    double ylo = any_y ? r.ymin : 0, yhi = any_y ? r.ymax : 1;
    // Zero is drawn into the range from both sides, so residuals from -3 to -1 get an axis that
    // still reaches 0.
    if (f.y_from_zero || f.zero_line) ylo = std::min(ylo, 0.0), yhi = std::max(yhi, 0.0);
    fr.y = LinearAxis(ylo, yhi);
  }

  SetColour(cr, 0x000000);
  for (std::size_t k = 0; k < title.size(); ++k)
    Text(cr, title[k], fr.left, 18 + 16.0 * static_cast<double>(k), Align::Left, kTitleSize, k == 0);
  // The axes come before the series, so that curves and markers lie over the grid.
  DrawAxes(cr, fr, f);
  DrawSeries(cr, fr, f);
  if (HasLegend(f)) DrawLegend(cr, f, fr.right + 12, fr.top, fr.bottom);
  if (!note.empty()) {
    SetColour(cr, 0x444444);
    Text(cr, note, fr.left, height - 8, Align::Left);
  }
}

}  // namespace

std::string FigureSvg(const Figure& figure) {
  if (!LoadCairo()) return "";
  const CairoLibrary& cairo = Cairo();
  std::string svg;
  std::vector<TextItem> texts;
  cairo_surface_t* surface =
      cairo.svg_surface_create_for_stream(AppendToString, &svg, kFigureWidth, kFigureHeight);
  cairo_t* cr = cairo.create(surface);
  // No destroy function is given, as `texts` belongs to this function and outlives the context.
  cairo.set_user_data(cr, &kSvgTextKey, &texts, nullptr);
  DrawFigure(cr, figure, kFigureWidth, kFigureHeight);
  cairo.destroy(cr);
  // Finishing writes the rest of the drawing, closing tag included; `svg` is complete only after
  // this.
  cairo.surface_finish(surface);
  cairo.surface_destroy(surface);
  // Drops the XML declaration, which may not stand inside an HTML page; WriteFigure puts one back
  // for a file of its own.
  const std::size_t start = svg.find("<svg");
  if (start != std::string::npos) svg.erase(0, start);
  // The texts go in just before the last closing tag, so they lie over everything drawn.
  const std::size_t end = svg.rfind("</svg>");
  if (end != std::string::npos) svg.insert(end, SvgText(texts));
  return svg;
}

// Gives the drawings in the order of `figures`, whichever thread finishes first; an entry is empty
// if cairo cannot be loaded.
std::vector<std::string> FigureSvgs(const std::vector<Figure>& figures) {
  std::vector<std::string> svgs(figures.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The atomic counter gives each index to one thread, and `svgs` has its full size from the
    // start, so threads write to separate strings without a lock.
    for (std::size_t k = next++; k < figures.size(); k = next++) svgs[k] = FigureSvg(figures[k]);
  };
  // A few threads give most of the gain; each more one costs memory of its own.
  constexpr unsigned kMostThreads = 4;
  // hardware_concurrency can give 0 when the number is unknown, hence the lower bound of 1. The
  // calling thread works too, so 3 figures on 8 cores start 2 more; with no figures none is
  // started.
  const std::size_t threads = std::min<std::size_t>(
      std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads), figures.size());
  std::vector<std::thread> pool;
  for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return svgs;
}

Status WriteFigure(const Figure& figure, Format format, const std::string& path) {
  // Checked here to pass on the loader's reason, as FigureSvg would only return an empty string.
  if (Status loaded = LoadCairo(); !loaded) return loaded;
  const CairoLibrary& cairo = Cairo();
  if (format == Format::Svg) {
    return WriteOutputFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + FigureSvg(figure));
  }
  // PNG and PDF are drawn into memory first, so that the file is written whole or not at all.
  std::string bytes;
  cairo_surface_t* surface = nullptr;
  double scale = 1;
  if (format == Format::Pdf) {
    surface =
        cairo.pdf_surface_create_for_stream(AppendToString, &bytes, kFigureWidth, kFigureHeight);
  } else {
    scale = 2;  // 960 x 600 pixels: sharp enough for a slide
    surface = cairo.image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kFigureWidth * scale),
                                         static_cast<int>(kFigureHeight * scale));
  }
  cairo_t* cr = cairo.create(surface);
  cairo.scale(cr, scale, scale);
  DrawFigure(cr, figure, kFigureWidth, kFigureHeight);
  cairo.destroy(cr);
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  // The PNG must be taken before surface_finish, after which the image can no longer be used. A
  // PDF needs no such step, as finishing writes out its remaining bytes.
  if (format == Format::Png)
    status = cairo.surface_write_to_png_stream(surface, AppendToString, &bytes);
  cairo.surface_finish(surface);
  // Asked after finishing, so that an error in the last of the PDF output is seen; an earlier PNG
  // error is kept.
  if (status == CAIRO_STATUS_SUCCESS) status = cairo.surface_status(surface);
  cairo.surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    return Status::Error("cannot draw " + path + ": " + cairo.status_to_string(status));
  }
  return WriteOutputFile(path, bytes);
}

// Takes the lower-case names only and leaves `format` as it was when it returns false.
bool ParseFormat(const std::string& text, Format& format) {
  if (text == "svg")
    format = Format::Svg;
  else if (text == "png")
    format = Format::Png;
  else if (text == "pdf")
    format = Format::Pdf;
  else
    return false;
  return true;
}

}  // namespace felk::plot
