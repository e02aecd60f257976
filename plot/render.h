// Drawing a figure with cairo: one drawing code for the SVG, PNG and PDF surfaces.
#pragma once

#include <string>
#include <vector>

#include "platform/status.h"
#include "plot/figure.h"

namespace felk::plot {

enum class Format { Svg, Png, Pdf };

// Size of a figure in points (SVG, PDF) or pixels (PNG).
constexpr double kFigureWidth = 480, kFigureHeight = 300;

// The text in lines of at most `width` characters, broken at blanks (a longer word keeps a
// line of its own) and at each '\n'.
std::vector<std::string> WrapText(const std::string& text, std::size_t width);

// The note under the plot: the figure's own, and on a log scale how many values of 0 or below
// are left out.
std::string FigureNote(const Figure& figure);

// The figure as an SVG element without the XML declaration (InlineSvgs puts it on a page);
// empty where cairo cannot be loaded (LoadCairo in plot/cairo_library.h says why).
std::string FigureSvg(const Figure& figure);

// FigureSvg of every figure, drawn on all cores (cairo surfaces are independent of each other).
std::vector<std::string> FigureSvgs(const std::vector<Figure>& figures);

// The figure as a file of the format; an error also where cairo cannot be loaded.
Status WriteFigure(const Figure& figure, Format format, const std::string& path);

// "svg", "png", "pdf"; false for any other text.
bool ParseFormat(const std::string& text, Format& format);

}  // namespace felk::plot
