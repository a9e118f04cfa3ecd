// Writes each number read from standard input (one a line, as decimal text)
// the way the tools write numbers for people, one a line: the atlas's test
// holds its own writer equal to this one.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "recorded_frame.h"

int main() {
  char line[128];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    std::printf("%s\n", Number(std::strtod(line, nullptr)).c_str());
  }
  return 0;
}
