// What the harnesses that write study files do with an input: cut it into the files' parts and
// write each part as a file of the scratch folder.
#pragma once

#include <fstream>
#include <string>

namespace felk::fuzz {

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Cuts `text` at the first `marker`: what comes before is returned, `text` keeps the rest.
inline std::string CutAt(std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) {
    std::string all;
    all.swap(text);
    return all;
  }
  std::string head = text.substr(0, at);
  text.erase(0, at + marker.size());
  return head;
}

}  // namespace felk::fuzz
