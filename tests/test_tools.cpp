// The learners' tools when things go wrong: each cause of failure is said in
// one line with a non-zero status, never as "draws nothing"; JSON stays
// valid for any view argument; and nothing is left in the temporary
// directory or running afterwards, not even after a time-out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

// A directory of links to every program in /usr/bin but one: a PATH on
// which that one program is missing.
std::string PathWithout(const std::string& program) {
  // The program's name is part of the directory name, so directories made for different programs
  // under the same temporary path stay apart.
  const std::string dir = harness::TempPath("without-" + program);
  fs::create_directories(dir);
  for (const fs::directory_entry& entry : fs::directory_iterator("/usr/bin")) {
    // Leaving out one name and linking all others means that a failure can be put down to that
    // program alone.
    if (entry.path().filename() != program) {
      // The link target is an absolute path, because the iterator was given one, so the link works
      // from any directory. create_symlink throws if the link already exists, so the directory
      // must not have been filled before.
      fs::create_symlink(entry.path(), dir + "/" + entry.path().filename().string());
    }
  }
  return dir;
}

// One row of the failure table. The command and the message may hold placeholders that the test
// fills in at run time, since temporary paths are not known when the table is written.
struct ToolFailure {
  std::string name;  // for the test's own name
  std::vector<std::string> command;
  std::string missing;  // a program taken off PATH, if any
  // The table expects 1 when a run fails and 2 when the command line itself is wrong; in the
  // second case the usage follows the message.
  int status;
  std::string message;  // the one line on stderr; VIEWER stands for the viewer's path
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const ToolFailure& failure, std::ostream* out) { *out << failure.name; }

// Replaces every occurrence of one text by another.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty: it would match at each position
  // and the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class Tools : public ::testing::TestWithParam<ToolFailure> {};

TEST_P(Tools, SayWhyInOneLineAndFail) {
  const ToolFailure& failure = GetParam();
  std::vector<std::string> command;
  for (const std::string& arg : failure.command) {
    // A placeholder may be part of an argument: OUT.png becomes the temporary path followed by
    // .png.
    command.push_back(Replace(Replace(arg, "OUT", harness::TempPath("out")), "BUILD", BUILD_DIR));
  }
  std::vector<std::string> env;
  // The entry is added only when a program is to be missing; in the other cases the list stays
  // empty.
  if (!failure.missing.empty()) env.push_back("PATH=" + PathWithout(failure.missing));
  // A step that cannot succeed fails within 15 s: 20 s is enough for any case.
  const harness::RunResult run = harness::Run(command, 20, env);
  EXPECT_EQ(run.status, failure.status) << run.err;
  // The whole of stderr is compared, including the final newline, so an extra warning or a stray
  // line from a child program fails the test.
  EXPECT_EQ(run.err, Replace(failure.message, "VIEWER", harness::ViewerPath()) + "\n");
  // A failed run must not be reported as a view without any drawing, which would mislead a
  // learner.
  EXPECT_EQ(run.out.find("draws nothing"), std::string::npos) << run.out;
}

const std::string kExplainUsage = "usage: viewer-explain VIEW [--json] [--window WINDOW.png]";
const std::string kWorldviewUsage =
    "usage: viewer-worldview VIEW OUT.png [--window WINDOW.png] [--caption CAPTION.txt]";

// A tool run with its standard output on a full disk, or closed.
const std::string kToFull = "exec \"$0\" \"$@\" >/dev/full";
const std::string kToClosed = "exec \"$0\" \"$@\" >&-";

// The viewer's option stands where the tool expects VIEW and nothing follows it for the viewer to
// read, so the viewer itself quits and the tool has to pass its words on. VIEWER is replaced when
// the messages are compared.
const std::string kGeometry =
    "the viewer exited with status 1: freeglut (VIEWER): -geometry parameter must be followed by "
    "window geometry settings";

INSTANTIATE_TEST_SUITE_P(
    Causes, Tools,
    ::testing::Values(
        ToolFailure{"ExplainViewerRejectsItsOptions",
                    {EXPLAIN, "-geometry"},
                    "",
                    1,
                    "viewer-explain: " + kGeometry},
        ToolFailure{"WorldviewViewerRejectsItsOptions",
                    {WORLDVIEW, "-geometry", "OUT.png"},
                    "",
                    1,
                    "viewer-worldview: " + kGeometry},
        ToolFailure{"ExplainWithoutApitrace",
                    {EXPLAIN, "2", "--json"},
                    "apitrace",
                    1,
                    "viewer-explain: apitrace not found: install the Debian package apitrace"},
        ToolFailure{"WorldviewWithoutXvfb",
                    {WORLDVIEW, "2", "OUT.png"},
                    "Xvfb",
                    1,
                    "viewer-worldview: Xvfb not found: install the Debian package xvfb"},
        ToolFailure{"ExplainWithoutXdotool",
                    {EXPLAIN, "8"},
                    "xdotool",
                    1,
                    "viewer-explain: xdotool not found: install the Debian package xdotool"},
        ToolFailure{"WorldviewUnwritableOutput",
                    {WORLDVIEW, "2", "/nonexistent/world.png"},
                    "",
                    1,
                    "viewer-worldview: cannot write /nonexistent/world.png: No such file or "
                    "directory"},
        ToolFailure{"WorldviewUnwritableWindow",
                    {WORLDVIEW, "8", "OUT.png", "--window", "/nonexistent/view.png"},
                    "",
                    1,
                    "viewer-worldview: cannot write /nonexistent/view.png: No such file or "
                    "directory"},
        ToolFailure{"WorldviewUnknownOption",
                    {WORLDVIEW, "2", "OUT.png", "--frame", "x"},
                    "",
                    2,
                    "viewer-worldview: unknown option '--frame'\n" + kWorldviewUsage},
        ToolFailure{"WorldviewExtraArgument",
                    {WORLDVIEW, "2", "OUT.png", "more"},
                    "",
                    2,
                    "viewer-worldview: extra argument 'more'\n" + kWorldviewUsage},
        ToolFailure{"WorldviewMissingOutput",
                    {WORLDVIEW, "2"},
                    "",
                    2,
                    "viewer-worldview: missing OUT.png\n" + kWorldviewUsage},
        ToolFailure{"ExplainUnknownOption",
                    {EXPLAIN, "--bogus", "1"},
                    "",
                    2,
                    "viewer-explain: unknown option '--bogus'\n" + kExplainUsage},
        ToolFailure{"ExplainMissingView",
                    {EXPLAIN, "--json"},
                    "",
                    2,
                    "viewer-explain: missing VIEW\n" + kExplainUsage},
        ToolFailure{"ExplainWindowWithoutFile",
                    {EXPLAIN, "1", "--window"},
                    "",
                    2,
                    "viewer-explain: --window needs a file name\n" + kExplainUsage},
        // What a tool prints must reach its standard output: a full disk
        // or a closed descriptor is said, and fails.
        ToolFailure{"ExplainToAFullDisk",
                    {"bash", "-c", kToFull, EXPLAIN, "2"},
                    "",
                    1,
                    "viewer-explain: cannot write the standard output: No space left on device"},
        ToolFailure{"ExplainJsonToAClosedOutput",
                    {"bash", "-c", kToClosed, EXPLAIN, "2", "--json"},
                    "",
                    1,
                    "viewer-explain: cannot write the standard output: Bad file descriptor"},
        ToolFailure{"ExplainHelpToAFullDisk",
                    {"bash", "-c", kToFull, EXPLAIN, "--help"},
                    "",
                    1,
                    "viewer-explain: cannot write the standard output: No space left on device"},
        ToolFailure{"WorldviewToAFullDisk",
                    {"bash", "-c", kToFull, WORLDVIEW, "1", "OUT.png"},
                    "",
                    1,
                    "viewer-worldview: cannot write the standard output: No space left on device"},
        ToolFailure{"GalleryStopsAtTheFirstFailingView",
                    {"bash", GALLERY_SH, "BUILD", "OUT"},
                    "apitrace",
                    1,
                    "gallery: view 1: viewer-worldview: apitrace not found: install the Debian "
                    "package apitrace"}),
    [](const ::testing::TestParamInfo<ToolFailure>& param) { return param.param.name; });

// --help prints the usage and every option on standard output, --version the
// name and version; both end with status 0 and record nothing.
TEST(ToolCommandLine, HelpAndVersion) {
  // Each tool is paired with the option texts that its help has to list.
  const std::pair<std::string, std::vector<std::string>> tools[] = {
      {EXPLAIN, {"--json", "--window WINDOW.png"}},
      {WORLDVIEW, {"--window WINDOW.png", "--caption CAPTION.txt"}}};
  for (const auto& [tool, options] : tools) {
    // Keeps what follows the last slash. Without a slash rfind gives npos, and adding 1 wraps to
    // 0, so the whole string is kept.
    const std::string name = tool.substr(tool.rfind('/') + 1);
    // With this PATH a helper program could not be found, so help has to be printed before any is
    // looked for, even though a view is given first.
    const harness::RunResult help = harness::Run({tool, "1", "--help"}, 10, {"PATH=/nonexistent"});
    EXPECT_EQ(help.status, 0) << name;
    EXPECT_EQ(help.err, "") << name;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0), 0U) << help.out;
    // The newline and two spaces demand that the option begins a line of its own; a mention in the
    // usage line does not count.
    for (const std::string& option : options)
      EXPECT_NE(help.out.find("\n  " + option + " "), std::string::npos) << option << help.out;
    const harness::RunResult version = harness::Run({tool, "--version"}, 10);
    EXPECT_EQ(version.status, 0) << name;
    EXPECT_EQ(version.out, name + " (viewer) 1.0\n");
  }
}

// ---- JSON --------------------------------------------------------------------

struct HostileView {
  // Passed to the tool as it stands; it may hold control characters or bytes that are not valid
  // UTF-8.
  std::string arg;
  std::string view;  // as the JSON reads back
  // False only for the row that starts with 9, whose view is expected to draw nothing.
  bool draws;
};

TEST(ExplainJson, IsValidForAnyViewArgument) {
  // Texts without a leading number, such as the quote and backslash or the empty one, are still
  // expected to draw. Invalid input is replaced byte by byte: the two bytes after 3 give two
  // replacement characters, and the three-byte surrogate gives three.
  const HostileView views[] = {
      {"2\tx", "2\tx", true},
      {"\x01\x1f\x7f", "\x01\x1f\x7f", true},
      {"\"\\", "\"\\", true},
      {"9\n\r", "9\n\r", false},
      {"3\xff\xfe", "3\xef\xbf\xbd\xef\xbf\xbd", true},                // not UTF-8: U+FFFD each
      {"5\xe2\x82\xac", "5\xe2\x82\xac", true},                        // the euro sign stays
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", true},  // a UTF-16 surrogate
      {"", "", true},
  };
  for (const HostileView& view : views) {
    const harness::RunResult run = harness::Run({EXPLAIN, view.arg, "--json"}, 30);
    // ASSERT ends the test here, since the output of a failed run is not worth parsing.
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json record;
    // parse throws on malformed text; catching that in the assertion shows the output in the
    // failure message.
    ASSERT_NO_THROW(record = nlohmann::json::parse(run.out)) << run.out;
    // On a non-const object a missing key yields null, so an absent field fails this comparison
    // instead of throwing.
    EXPECT_EQ(record["view"], view.view);
    EXPECT_EQ(record["draws"], view.draws) << view.view;
    // Ties the caption to the flag in both directions: the phrase must be there when nothing is
    // drawn and absent otherwise.
    EXPECT_EQ(record["caption"].get<std::string>().find("draws nothing") != std::string::npos,
              !view.draws);
  }
}

// ---- Nothing left behind -----------------------------------------------------

// Processes that still carry the given environment entry.
std::vector<std::string> ProcessesWith(const std::string& entry) {
  std::vector<std::string> found;
  // /proc also holds entries that are not processes. They have no environ file, so the stream
  // fails to open and the inner loop is skipped, as it is for processes whose environment may not
  // be read.
  for (const fs::directory_entry& proc : fs::directory_iterator("/proc")) {
    std::ifstream environ(proc.path() / "environ", std::ios::binary);
    std::string variable;
    // Entries in environ end in a zero byte, not a newline, so that byte is the delimiter.
    while (std::getline(environ, variable, '\0')) {
      // The full NAME=value text must match, so a process with another value for the same name is
      // not counted.
      if (variable == entry) {
        std::ifstream cmdline(proc.path() / "cmdline");
        std::string command;
        // Reads up to the first zero byte, which gives the program's name without its arguments.
        std::getline(cmdline, command, '\0');
        found.push_back(proc.path().filename().string() + " " + command);
        // One match is enough; going on could list the process twice.
        break;
      }
    }
  }
  return found;
}

TEST(Tools, LeaveNothingInTheTemporaryDirectory) {
  // A directory of the test's own makes the check exact: whatever is in it at the end was left by
  // one of the runs below. The same path also marks their processes.
  const std::string tmpdir = harness::TempPath("tmpdir");
  fs::create_directories(tmpdir);
  // The requested images go elsewhere, so that they are not mistaken for leftovers.
  const std::string out = harness::TempPath("out");
  fs::create_directories(out);
  const std::vector<std::string> env = {"TMPDIR=" + tmpdir};
  struct Run {
    std::vector<std::string> command;
    int status;
  };
  // Successful and failing runs are mixed, because an early exit has to clean up as well as a
  // normal end.
  const Run runs[] = {
      {{EXPLAIN, "1"}, 0},
      {{EXPLAIN, "8", "--json"}, 0},
      {{EXPLAIN, "-geometry"}, 1},
      {{WORLDVIEW, "5", out + "/world.png", "--window", out + "/view.png"}, 0},
      {{WORLDVIEW, "2", "/nonexistent/world.png"}, 1},
      {{KEY_TEST}, 0},
  };
  for (const Run& run : runs) {
    const harness::RunResult result = harness::Run(run.command, 60, env);
    EXPECT_EQ(result.status, run.status) << run.command[0] << " " << result.err;
  }
  // A tool stopped by a time-out (SIGTERM, then SIGKILL 2 s later) cleans
  // up after itself and its children, at every stage of its run.
  // (A fast machine may finish the later ones first.)
  for (double after : {0.05, 0.2, 0.4}) {
    harness::Process tool({WORLDVIEW, "1", out + "/stopped.png"}, env);
    // The status is -1 when the time ran out before the tool ended.
    const int status = tool.Wait(after).status;
    // Only the shortest limit is sure to interrupt the tool; after 0.2 or 0.4 s it may already
    // have finished, so no status is demanded there.
    if (after == 0.05) {
      EXPECT_EQ(status, -1) << "worldview ended within 0.05 s";
    }
  }
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(tmpdir))
    left.push_back(entry.path().filename().string());
  // The message is built only when the check fails, so front() is not called on an empty vector.
  EXPECT_TRUE(left.empty()) << left.size() << " entries left, the first " << left.front();
  // Child processes inherit the environment, so searching for this TMPDIR entry also finds a
  // helper that outlived the tool that started it.
  EXPECT_EQ(ProcessesWith("TMPDIR=" + tmpdir), std::vector<std::string>{});
}

}  // namespace
