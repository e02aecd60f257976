// Text for an HTML page: study text escaped, numbers in a readable form.
#pragma once

#include <string>

#include "report/report_model.h"

namespace felk::report {

// & < > " ' as character references, so that no study text can open an element.
std::string EscapeHtml(const std::string& text);

// Up to 5 significant digits, plain notation where it stays short.
std::string NumberHtml(double v);

// A value's number, or its reason in a quiet style (escaped).
std::string ValueHtml(const Value& v);

}  // namespace felk::report
