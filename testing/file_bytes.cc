/*
 * Reads a whole file through stream-buffer iterators, in binary mode without newline translation.
 */
#include "testing/file_bytes.h"

#include <fstream>
#include <iterator>

namespace felk {

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace felk
