// valgrind's memcheck over the real viewer and over every view's routine:
// no error, and no leak, whose stack points into the program's own sources.
// The driver and libraries have errors of their own (ld.so's rpath reads,
// Mesa's leaks at exit); those are not ours and are not counted.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "harness.h"

namespace {

std::vector<std::string> Memcheck(const std::string& log) {
  return {
      "valgrind",         "--tool=memcheck",   "--leak-check=full", "--show-leak-kinds=definite",
      "--num-callers=30", "--fullpath-after=", "--log-file=" + log};
}

bool InOurSources(const std::string& frame) {
  return frame.find("/src/main.cpp:") != std::string::npos ||
         frame.find("/src/display.cpp:") != std::string::npos;
}

// The reports in a memcheck log that name our sources within the first three
// frames of any of their stacks (where the error happened, or where the
// memory came from): the places our code itself did something wrong.
std::vector<std::string> OurReports(const std::string& log_path) {
  std::ifstream in(log_path);
  std::vector<std::string> reports;
  std::string line, report;
  int frame_in_stack = 0;
  bool ours = false;
  auto finish = [&] {
    if (ours) reports.push_back(report);
    report.clear();
    ours = false;
  };
  while (std::getline(in, line)) {
    const size_t body = line.find("== ");
    const std::string text = body == std::string::npos ? line : line.substr(body + 3);
    if (text.empty()) {
      finish();
      continue;
    }
    report += text + "\n";
    const bool frame =
        text.find("at 0x") != std::string::npos || text.find("by 0x") != std::string::npos;
    if (!frame) {
      frame_in_stack = 0;  // a new stack begins after each heading line
    } else if (frame_in_stack++ < 3 && InOurSources(text)) {
      ours = true;
    }
  }
  finish();
  return reports;
}

bool Completed(const std::string& log_path) {
  std::ifstream in(log_path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str().find("ERROR SUMMARY") != std::string::npos;
}

std::string Join(const std::vector<std::string>& reports) {
  std::string all;
  for (const std::string& report : reports) all += report + "\n";
  return all;
}

// The real binary: start-up, Init, a frame, the quit key. (The empty views'
// routines run in EveryView below; a real run of each would cost valgrind's
// ten-second start-up every time.)
TEST(RealViewer, HasNoMemoryErrorInOurCode) {
  const std::string log = harness::TempPath("memcheck-view1.log");
  harness::ViewerRun run({"1"}, "", {}, Memcheck(log));
  run.startup_timeout_s = 120;  // valgrind takes about ten seconds to start
  run.WaitForFrame(60);
  const harness::RunResult result = run.Quit();
  EXPECT_EQ(result.status, 0) << result.err;
  ASSERT_TRUE(Completed(log));
  const std::vector<std::string> reports = OurReports(log);
  EXPECT_TRUE(reports.empty()) << Join(reports);
}

// Every view routine, the lit mode and the matrix tools, in one process.
TEST(EveryView, HasNoMemoryErrorInOurCode) {
  const std::string log = harness::TempPath("memcheck-views.log");
  std::vector<std::string> command = Memcheck(log);
  command.push_back(MEMCHECK_VIEWS);
  // valgrind shares the cores with the other tests: a bound well inside
  // CTest's 300 s, rather than one a loaded 2-core machine can reach.
  const harness::RunResult result = harness::Run(command, 280);
  EXPECT_EQ(result.status, 0) << result.err;
  ASSERT_TRUE(Completed(log));
  const std::vector<std::string> reports = OurReports(log);
  EXPECT_TRUE(reports.empty()) << Join(reports);
}

}  // namespace
