// Several cairo SVG drawings inside one HTML page: the ids of each drawing (its clips and
// patterns) are made its own, so that no drawing's references land in another's.
#pragma once

#include <string>

namespace felk::plot {

class InlineSvgs {
 public:
  // `svg` as FigureSvg gives it; returns it with ids and references of its own.
  std::string Adopt(const std::string& svg);

 private:
  int drawings_ = 0;
};

}  // namespace felk::plot
