// The one rule every program answers "Are you sure (y/n)" by: the key y or Y is a yes, n or N a
// no; a typed answer is a yes only when it is that single letter.
#pragma once

#include <string>

#include "platform/keys.h"

namespace felk {

inline bool IsYesKey(const Key& key) { return key.Is('y') || key.Is('Y'); }
inline bool IsNoKey(const Key& key) { return key.Is('n') || key.Is('N'); }
inline bool IsYesAnswer(const std::string& line) { return line == "y" || line == "Y"; }

}  // namespace felk
