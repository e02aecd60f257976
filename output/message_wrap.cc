#include "output/message_wrap.h"

namespace felk {

std::vector<std::string> WrapMessage(const std::string& message, std::size_t width) {
  std::vector<std::string> rows;
  std::string rest = message;
  while (rest.size() > width) {
    const std::string head = rest.substr(0, width + 1);  // a blank just past the row still fits
    std::size_t cut = head.rfind(": ");
    if (cut != std::string::npos && cut + 1 <= width) {
      ++cut;  // the colon stays on its row
    } else {
      cut = head.rfind(' ');
    }
    if (cut == std::string::npos || cut == 0) cut = width;
    rows.push_back(rest.substr(0, cut));
    rest = rest.substr(cut);
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  }
  if (!rest.empty() || rows.empty()) rows.push_back(rest);
  return rows;
}

}  // namespace felk
