/*
 * Copies an SVG once from front to back, adding a prefix numbered per call after each opener of an
 * id or reference, so drawings for one page must share one InlineSvgs object.
 */
#include "plot/inline_svg.h"

namespace felk::plot {

std::string InlineSvgs::Adopt(const std::string& svg) {
  static const std::string kOpeners[] = {"id=\"", "href=\"#", "url(#"};
  const std::string prefix = "p" + std::to_string(++drawings_) + "-";
  std::size_t next[3];
  for (int k = 0; k < 3; ++k) next[k] = svg.find(kOpeners[k]);
  std::string out;
  out.reserve(svg.size() + 256);
  std::size_t at = 0;
  while (true) {
    int k = 0;
    for (int j = 1; j < 3; ++j)
      if (next[j] < next[k]) k = j;
    // npos is the largest size_t, so the smallest position is npos only when no opener is left.
    if (next[k] == std::string::npos) break;
    const std::size_t name = next[k] + kOpeners[k].size();
    out.append(svg, at, name - at);
    out += prefix;
    at = name;
    next[k] = svg.find(kOpeners[k], at);
  }
  out.append(svg, at, std::string::npos);
  return out;
}

}  // namespace felk::plot
