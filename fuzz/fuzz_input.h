// What the harnesses that write study files do with an input: cut it into the files' parts and
// write each part as a file of the scratch folder.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A study's three files in one input: the title file, "\n@INP@\n", the data records,
// "\n@OUT@\n", the results records.
struct StudyInput {
  std::string Title;
  std::string Records;
  std::string Results;
};

inline StudyInput SplitStudyInput(const std::uint8_t* data, std::size_t size) {
  StudyInput input;
  input.Results.assign(reinterpret_cast<const char*>(data), size);
  input.Title = CutAt(input.Results, "\n@INP@\n");
  input.Records = CutAt(input.Results, "\n@OUT@\n");
  return input;
}

}  // namespace felk::fuzz
