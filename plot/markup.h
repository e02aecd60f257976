// Text inside SVG or HTML markup: & < > " ' as character references, so that no text (a
// subject identifier, a unit from a study file) can open or close an element.
#pragma once

#include <string>

namespace felk::plot {

std::string EscapeMarkup(const std::string& text);

}  // namespace felk::plot
