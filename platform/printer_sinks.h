// Where printer lines go: a file appended to, a command fed through a pipe (no shell), or a
// function (tests). Lines are sent as UTF-8, each ended by "\n".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/printer.h"

namespace felk {

// FELK_PRINTER: "" -> PRINTER.TXT in the current directory; "|cmd args" -> the command, split
// into words at blanks and started without a shell; anything else -> that file.
std::unique_ptr<Printer> MakePrinterFor(const std::string& setting);
// Each line, converted to UTF-8 and ended by "\n", is passed to `sink`.
std::unique_ptr<Printer> MakeCallbackPrinter(std::function<Status(const std::string&)> sink);

}  // namespace felk
