/*
 * Prints the help, version and usage-error texts built from a tool's CommandLine, and leaves the
 * exit itself to the caller, which gets a status back.
 */
#include "command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifndef VIEWER_VERSION
#error "VIEWER_VERSION names the version the tools print"
#endif

int HelpOrVersion(const CommandLine& command, int argc, char** argv) {
  // The first of the two flags met wins: "--version --help" prints the version alone.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: %s %s\n%s\n\noptions:\n", command.name.c_str(), command.synopsis.c_str(),
                  command.purpose.c_str());
      std::vector<std::pair<std::string, std::string>> options = command.options;
      options.emplace_back("--help", "print this help and exit");
      options.emplace_back("--version", "print the version and exit");
      // The longest flag sets the column of the texts. With just --help and --version the width is
      // 9, so "--help" is padded by three spaces before the two-space gap.
      size_t width = 0;
      for (const auto& option : options) width = std::max(width, option.first.size());
      for (const auto& [flag, text] : options) {
        std::printf("  %-*s  %s\n", static_cast<int>(width), flag.c_str(), text.c_str());
      }
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s (viewer) %s\n", command.name.c_str(), VIEWER_VERSION);
      return 0;
    }
  }
  return -1;
}

int WrongUsage(const CommandLine& command, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\nusage: %s %s\n", command.name.c_str(), problem.c_str(),
               command.name.c_str(), command.synopsis.c_str());
  return 2;
}
