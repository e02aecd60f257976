// The study as text: title items, design and every data record.
#pragma once

#include <string>

#include "platform/status.h"

namespace felk::tool {

Status ShowStudy(const std::string& base, std::string& text);

}  // namespace felk::tool
