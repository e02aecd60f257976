// A test program for the script console: takes two keys, says which, and starts
// platform_rest in its place.
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace {

int RunProbe(felk::Platform& p) {
  p.PrintAt(1, 1, "probe waits");
  felk::Key a = p.WaitKey();
  felk::Key b = p.WaitKey();
  auto name = [](const felk::Key& k) {
    return k.extended ? "X" + std::to_string(k.code) : std::string(1, static_cast<char>(k.code));
  };
  std::printf("probe: %s %s\n", name(a).c_str(), name(b).c_str());
  std::fflush(stdout);
  felk::Status s = p.StartProgram("A:PLATFORM_REST.EXE");
  return s ? 0 : 1;
}

}  // namespace

int main() { return felk::RunProgram("platform_probe", RunProbe); }
