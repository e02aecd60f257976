/*
 * Turns study text and values into HTML fragments, escaping the text and formatting the numbers.
 */
#include "report/html_text.h"

#include <cmath>
#include <cstdio>

#include "plot/markup.h"

namespace felk::report {

std::string EscapeHtml(const std::string& text) { return plot::EscapeMarkup(text); }

std::string NumberHtml(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5g", v);
  std::string s = buf;
  // Only a leading sign is replaced; the hyphen of an exponent stays, so -1e-7 gives −1e-07.
  if (s[0] == '-') s = "−" + s.substr(1);  // a true minus sign
  return s;
}

std::string ValueHtml(const Value& v) {
  if (v.number) return NumberHtml(*v.number);
  return "<span class=\"why\">" + EscapeHtml(v.reason) + "</span>";
}

}  // namespace felk::report
