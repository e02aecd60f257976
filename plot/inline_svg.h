// Several cairo SVG drawings inside one HTML page: the ids of each drawing are made its own,
// and the glyphs that the drawings share are defined once for the whole page (most of a
// plot's bytes are the outlines of its letters and digits).
#pragma once

#include <unordered_map>
#include <string>

namespace felk::plot {

class InlineSvgs {
 public:
  // `svg` as cairo writes it, without the XML declaration; returns it ready for the page.
  std::string Adopt(std::string svg);

 private:
  int drawings_ = 0;
  std::unordered_map<std::string, std::string> glyphs_;  // outline -> page-wide id
};

}  // namespace felk::plot
