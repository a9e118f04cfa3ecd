#ifndef VIEWER_TOOLS_COMMAND_LINE_H
#define VIEWER_TOOLS_COMMAND_LINE_H

// The learners' tools' command lines, as Unix users expect them: --help
// prints the usage and a line for each option on standard output, --version
// the name and version, both with status 0; an unknown option, or a missing
// or extra argument, is named in one line on standard error, followed by the
// usage, with status 2.

#include <string>
#include <utility>
#include <vector>

struct CommandLine {
  std::string name;      // the program's name, for its messages
  std::string synopsis;  // after the name: "VIEW [--json] ..."
  std::string purpose;   // one sentence
  // Each option as it is written, and what it does.
  std::vector<std::pair<std::string, std::string>> options;
};

// --help or --version anywhere among the arguments: prints and returns 0.
// Otherwise returns -1, and the tool reads its arguments itself.
int HelpOrVersion(const CommandLine& command, int argc, char** argv);

// The status a tool ends with once its standard output is flushed and
// closed: `status` when everything written reached it, else 1, after one
// line on stderr that the standard output cannot be written and why (a full
// disk, a closed descriptor). A reader that left early (EPIPE, as under
// `| head`) ends it quietly, as Unix tools do.
int OutputStatus(const std::string& tool, int status);

// Says in one line on stderr what is wrong (e.g. "unknown option '--bogus'"),
// then the usage; returns 2, the status for wrong usage.
int WrongUsage(const CommandLine& command, const std::string& problem);

#endif  // VIEWER_TOOLS_COMMAND_LINE_H
