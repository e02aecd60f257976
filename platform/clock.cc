/*
 * Fills date and time fields from a fixed text, or from the system's local time when that text is
 * empty or invalid, and formats them for display.
 */
#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace felk {

ClockReading ReadClock(const std::string& fixed) {
  ClockReading c;
  // Catches a character after the seconds: sscanf then returns 7, not 6, and the text is rejected.
  char tail = 0;
  if (!fixed.empty() &&
      std::sscanf(fixed.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &c.year, &c.month, &c.day, &c.hour,
                  &c.minute, &c.second, &tail) == 6 &&
      c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= 31 && c.hour >= 0 &&
      c.hour <= 23 && c.minute >= 0 && c.minute <= 59 && c.second >= 0 && c.second <= 59 &&
      c.year >= 0 && c.year <= 9999) {
    return c;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  c.year = local.tm_year + 1900;
  c.month = local.tm_mon + 1;
  c.day = local.tm_mday;
  c.hour = local.tm_hour;
  c.minute = local.tm_min;
  // tm_sec can be 60 in a leap second; the cap keeps two-digit seconds within 0-59.
  c.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return c;
}

std::string DateText(const ClockReading& c) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", c.month, c.day, c.year);
  return buffer;
}

std::string TimeText(const ClockReading& c) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", c.hour, c.minute, c.second);
  return buffer;
}

}  // namespace felk
