// A test program: prints what is left on its standard input.
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char**) {
  std::string rest;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(0, buffer, sizeof buffer)) > 0) rest.append(buffer, static_cast<std::size_t>(n));
  std::printf("rest: %s\n", rest.c_str());
  return argc == 1 ? 0 : 2;  // started with no arguments
}
