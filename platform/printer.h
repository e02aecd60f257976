// The line printer: plain text lines of code-page-437 characters. Items are placed at print
// columns (Tab) or at the next 14-column print zone (NextZone), as the original printer
// statements placed them. Lines go to FELK_PRINTER: a file to append to (default PRINTER.TXT
// in the current directory) or "|command args" (split into words, started without a shell).
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace felk {

class Printer {
 public:
  virtual ~Printer() = default;
  void Print(std::string_view text);  // continue the current line
  void Tab(int col);                  // to print column col (1-based); next line if past it
  void NextZone();                    // to the next 14-column zone
  void EndLine();                     // end the line and send it
  // Convenience: Print(text) then EndLine().
  void PrintLine(std::string_view text = {});
  // Sends a started line that was never ended (called when the program ends).
  void FlushPending() {
    if (!line_.empty()) EndLine();
  }
  int Column() const { return static_cast<int>(line_.size()) + 1; }
  // The first failure to print, if any; programs check it after a listing and say so. It ends
  // the print job first: a printer command gets the end of its input and its exit status
  // counts, so a command that gives up is reported even when every write went through.
  const Status& Health();
  void ClearHealth() { health_ = Status::Ok(); }

 protected:
  virtual Status SendLine(const std::string& cp437_line) = 0;
  // Ends the current print job (the next line starts a new one).
  virtual Status EndJob() { return Status::Ok(); }

 private:
  std::string line_;
  Status health_;
};

}  // namespace felk
