// For tests: the whole of a file as it lies on disk.
#pragma once

#include <string>

namespace felk {

// Every byte of the file at `path`; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

}  // namespace felk
