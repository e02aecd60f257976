// The clock: the real local time, or the fixed time of FELK_CLOCK ("YYYY-MM-DD HH:MM:SS") so
// that outputs can be compared byte for byte.
#pragma once

#include <string>

namespace felk {

struct ClockReading {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The fixed time when `fixed` is a valid "YYYY-MM-DD HH:MM:SS", else the local time now.
ClockReading ReadClock(const std::string& fixed);
std::string DateText(const ClockReading& c);  // "MM-DD-YYYY"
std::string TimeText(const ClockReading& c);  // "HH:MM:SS"

}  // namespace felk
