/*
 * Builds a tool's help, version and usage text from its CommandLine and gives the exit status to
 * match; help and version end in OutputStatus, which closes stdout, so nothing can be printed
 * there afterwards.
 */
#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef VIEWER_VERSION
#error "VIEWER_VERSION names the version the tools print"
#endif

int HelpOrVersion(const CommandLine& command, int argc, char** argv) {
  // The first match wins, even where it stands as another option's value.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: %s %s\n%s\n\noptions:\n", command.name.c_str(), command.synopsis.c_str(),
                  command.purpose.c_str());
      std::vector<std::pair<std::string, std::string>> options = command.options;
      options.emplace_back("--help", "print this help and exit");
      options.emplace_back("--version", "print the version and exit");
      size_t width = 0;
      for (const auto& option : options) width = std::max(width, option.first.size());
      for (const auto& [flag, text] : options) {
        // The widest flag sets the column: beside "--window WINDOW.png" (19 characters), "--json"
        // is padded by 13 spaces.
        std::printf("  %-*s  %s\n", static_cast<int>(width), flag.c_str(), text.c_str());
      }
      return OutputStatus(command.name, 0);
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s (viewer) %s\n", command.name.c_str(), VIEWER_VERSION);
      return OutputStatus(command.name, 0);
    }
  }
  return -1;
}

int OutputStatus(const std::string& tool, int status) {
  // An error may show at the flush, at the close, or have been kept from an
  // earlier write.
  errno = 0;
  // ferror catches an earlier failed write that a flush of an empty buffer would not report.
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  const int flush_error = errno;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  // The flush's error comes first, as the close may fail for a later reason.
  const int error = flush_error != 0 ? flush_error : errno;
  if (!failed && closed) return status;
  if (error != EPIPE) {
    // With only ferror set, errno is still 0 from the resets above, hence the general "write
    // error".
    std::fprintf(stderr, "%s: cannot write the standard output: %s\n", tool.c_str(),
                 error != 0 ? std::strerror(error) : "write error");
  }
  return 1;
}

int WrongUsage(const CommandLine& command, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\nusage: %s %s\n", command.name.c_str(), problem.c_str(),
               command.name.c_str(), command.synopsis.c_str());
  return 2;
}
