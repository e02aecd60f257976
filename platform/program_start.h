// Program files as the package names them ("a:felkin.exe", "A:FELKOUT.EXE") and the
// executables they stand for: the lower-case name without drive and extension, in the
// directory of the running executable.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace felk {

// "A:FELKIN.exe" -> "felkin". Empty when what is left is not a plain program name.
std::string MappedProgramName(std::string_view program_file);
// Directory of the running executable (/proc/self/exe); "." when it cannot be read.
std::string ExecutableDirectory();
// Full path of the mapped program beside the running executable, or empty when missing.
std::string FindProgramBesideSelf(const std::string& mapped_name);
// Replaces the running process by `path` with no arguments, inheriting standard input, the
// environment and the current directory. Returns only on failure.
Status ExecProgram(const std::string& path);

}  // namespace felk
