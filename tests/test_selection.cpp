// Which display routine the real viewer registers for a command line. A
// preloaded spy logs every GLUT callback registration; nm names the routine.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "harness.h"
#include "spy.h"

namespace {

// Symbol offsets of the viewer binary, mapped to their plain names.
const std::map<unsigned long, std::string>& Symbols() {
  static const std::map<unsigned long, std::string> symbols = [] {
    std::map<unsigned long, std::string> table;
    const harness::RunResult nm =
        harness::Run({"nm", "-C", "--defined-only", harness::ViewerPath()});
    std::istringstream lines(nm.out);
    std::string address, kind, name;
    while (lines >> address >> kind && std::getline(lines >> std::ws, name)) {
      table[std::stoul(address, nullptr, 16)] = name.substr(0, name.find('('));
    }
    return table;
  }();
  return symbols;
}

std::string NameOf(unsigned long offset, unsigned long address) {
  for (unsigned long key : {offset, address}) {
    const auto found = Symbols().find(key);
    if (found != Symbols().end()) return found->second;
  }
  return "?";
}

// Runs the viewer with the spy and returns its log, one "call routine" line
// each, up to the moment it would enter the event loop.
std::string Registrations(const std::vector<std::string>& args) {
  const std::string log = harness::TempPath("spy.log");
  std::vector<std::string> argv = {harness::ViewerPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  const harness::RunResult run = harness::Run(argv, 30, SpyEnvironment(log, true));
  EXPECT_EQ(run.status, 0) << run.err;
  std::ifstream in(log);
  std::string call, text;
  std::string offset, address;
  while (in >> call >> offset >> address) {
    text += call;
    if (call != "glutMainLoop") {
      text += " " + NameOf(std::stoul(offset, nullptr, 16), std::stoul(address, nullptr, 16));
    }
    text += "\n";
  }
  return text;
}

struct Selection {
  std::vector<std::string> args;
  std::string routine;
};

void PrintTo(const Selection& selection, std::ostream* out) {
  *out << "viewer";
  for (const std::string& arg : selection.args) *out << " '" << arg << "'";
}

class ViewSelection : public ::testing::TestWithParam<Selection> {};

TEST_P(ViewSelection, RegistersKeyboardThenTheViewThenRuns) {
  const Selection& selection = GetParam();
  EXPECT_EQ(Registrations(selection.args),
            "glutKeyboardFunc Keyboard\nglutDisplayFunc " + selection.routine + "\nglutMainLoop\n");
}

// Numbers whose low 32 bits read as a view number: a wrapping parse would
// pick that view instead of the default.
const std::string kThirtyDigits = "123456789012345678901234567891";

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ViewSelection,
    ::testing::Values(
        Selection{{"1"}, "Display1"}, Selection{{"2"}, "Display2"}, Selection{{"3"}, "Display3"},
        Selection{{"4"}, "Display4"}, Selection{{"5"}, "Display5"}, Selection{{"6"}, "Display6"},
        Selection{{"7"}, "Display7"}, Selection{{"8"}, "Display8"}, Selection{{"9"}, "Display9"},
        Selection{{"10"}, "Display10"}, Selection{{"11"}, "Display11"},
        Selection{{"12"}, "Display12"}, Selection{{"13"}, "Display13"}, Selection{{"0"}, "Display"},
        Selection{{"14"}, "Display"}, Selection{{"-3"}, "Display"}, Selection{{"3abc"}, "Display3"},
        Selection{{"3.9"}, "Display3"}, Selection{{" 7"}, "Display7"},
        Selection{{" \t\n\v\f\r12"}, "Display12"}, Selection{{"+5"}, "Display5"},
        Selection{{"007"}, "Display7"}, Selection{{"0x5"}, "Display"},
        Selection{{"abc"}, "Display"}, Selection{{""}, "Display"}, Selection{{"- 3"}, "Display"},
        Selection{{"+-3"}, "Display"}, Selection{{"4294967297"}, "Display"},  // 2^32 + 1
        Selection{{"4294967309"}, "Display"},                                 // 2^32 + 13
        Selection{{"-4294967295"}, "Display"},                                // -(2^32 - 1)
        Selection{{"2147483648"}, "Display"}, Selection{{"-2147483649"}, "Display"},
        Selection{{kThirtyDigits}, "Display"}, Selection{{"2", "9"}, "Display2"},
        Selection{{"-geometry", "640x480+5+5", "3"}, "Display3"},
        Selection{{"-sync", "8"}, "Display8"}, Selection{{"-iconic", "-direct", "11"}, "Display11"},
        Selection{{"9", "-sync"}, "Display9"}, Selection{{"-sync"}, "Display"},
        Selection{{}, "Display"}));

// Hostile arguments: each still selects a view, and the viewer runs on.
INSTANTIATE_TEST_SUITE_P(
    HostileArguments, ViewSelection,
    ::testing::Values(
        Selection{{std::string(100 * 1024, '9')}, "Display"},         // 100 kB of digits
        Selection{{"3" + std::string(100 * 1024, 'x')}, "Display3"},  // 100 kB after a 3
        Selection{{std::string(100 * 1024, ' ') + "4"}, "Display4"},  // 100 kB of spaces
        Selection{{"\xff\xfe"
                   "5"},
                  "Display"},
        Selection{{"6\xc3\xa9"}, "Display6"},
        Selection{{"\xef\xbc\x93"}, "Display"},  // a full-width 3
        Selection{{"\x01\x02"
                   "7"},
                  "Display"},
        Selection{{"\x1b"
                   "8"},
                  "Display"},
        Selection{{"8\x1b\x7f"}, "Display8"},
        Selection{{"\x7f"
                   "9"},
                  "Display"},
        Selection{{"-iconic", "-sync", "-direct"}, "Display"}));

// Names that a shared object defines, from nm's dynamic symbol table.
std::set<std::string> DefinedNames(const std::string& object) {
  const harness::RunResult nm = harness::Run({"nm", "-D", "--defined-only", object});
  EXPECT_EQ(nm.status, 0) << nm.err;
  std::set<std::string> names;
  std::istringstream lines(nm.out);
  std::string line;
  while (std::getline(lines, line)) names.insert(line.substr(line.rfind(' ') + 1));
  return names;
}

// What the log above shows holds only if the spy sees every way to register a
// callback or ask for a redisplay: every such entry point of the freeglut
// that the viewer really loads.
TEST(Spy, SeesEveryCallbackEntryPointOfFreeglut) {
  const harness::RunResult ldd = harness::Run({"ldd", harness::ViewerPath()});
  std::smatch found;
  ASSERT_TRUE(std::regex_search(ldd.out, found, std::regex("libglut\\.so\\S* => (\\S+)")))
      << ldd.out;
  const std::string glut = found[1];
  const std::regex registration(
      "glut\\w+Func(Ucall)?|glutCreateMenu(Ucall)?|glutPost\\w*Redisplay");
  const std::set<std::string> spied = DefinedNames(GLUT_SPY);
  int entry_points = 0;
  for (const std::string& name : DefinedNames(glut)) {
    // glutForceJoystickFunc registers nothing: it polls the joystick now.
    if (!std::regex_match(name, registration) || name == "glutForceJoystickFunc") continue;
    ++entry_points;
    EXPECT_EQ(spied.count(name), 1U) << name << " is not spied on";
  }
  EXPECT_GT(entry_points, 70);
}

// The display option takes its value out of the argument list as well.
TEST(ViewSelection, DisplayOptionBeforeTheNumber) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(Registrations({"-display", display, "10"}),
            "glutKeyboardFunc Keyboard\nglutDisplayFunc Display10\nglutMainLoop\n");
}

}  // namespace
