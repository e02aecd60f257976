// What a plot shows, independent of where it is drawn: axis titles with units, series of
// points and lines, a legend and a note.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace felk::plot {

enum class Marker { None, Circle, Square, Triangle, Diamond };

struct Series {
  std::string name;  // legend text; empty: not in the legend
  std::vector<double> x, y;
  std::vector<double> y_error;  // optional: a bar of +- y_error[i] at each point
  bool line = true;
  bool dashed = false;
  Marker marker = Marker::Circle;
  bool filled = true;  // open markers for points that take no part (e.g. outside a window)
  int color = -1;      // palette index; -1: the series' own place in the figure
  bool noted = true;   // values left out of a log scale are counted in the note (not for a
                       // model curve, which starts at 0 after an oral dose or a lag time)
};

// Markers and palette colours for many series (subjects) such that no two of the first
// kDistinctStyles share both: each colour with a different marker in each round of colours.
inline constexpr int kPaletteColours = 8;
inline constexpr std::size_t kDistinctStyles = 24;
struct Style {
  Marker marker;
  int color;
};
inline Style DistinctStyle(std::size_t k) {
  static constexpr Marker kMarkers[] = {Marker::Circle, Marker::Square, Marker::Triangle,
                                        Marker::Diamond};
  const std::size_t i = k % kDistinctStyles;
  const std::size_t colour = i % kPaletteColours, round = i / kPaletteColours;
  return {kMarkers[(colour + round) % 4], static_cast<int>(colour)};
}

struct Figure {
  std::string title;  // wrapped at blanks to the width of the plot; '\n' starts a line
  std::string x_title, x_unit;  // "Time", "h" -> "Time (h)"
  std::string y_title, y_unit;
  bool log_y = false;
  bool x_from_zero = true;  // time axes start at 0
  bool y_from_zero = true;  // linear concentration axes start at 0
  bool zero_line = false;   // a line at y = 0 (residual plots)
  double log_floor = 0;     // a log axis ends here at the lowest: smaller values are not
                            // counted and run off the bottom (a model curve from 0)
  std::vector<Series> series;
  std::string note;               // shown under the plot
  std::size_t legend_limit = 12;  // further named series are counted as "+ N more"
  std::string legend_more;        // said after "+ N more" (how their styles repeat)
};

}  // namespace felk::plot
