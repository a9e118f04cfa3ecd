// Keys on the real window: Esc and q end the viewer with status 0; every
// other key is ignored and asks for no new frame.

#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"

namespace {

class QuitKey : public ::testing::TestWithParam<std::string> {};

TEST_P(QuitKey, EndsTheProcessWithStatusZero) {
  harness::ViewerRun run({"2"});
  run.WaitForFrame();
  run.Key(GetParam());
  const harness::RunResult result = run.Wait(10);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(Keys, QuitKey, ::testing::Values("Escape", "q"));

// An empty view quits the same way, though it never draws.
TEST(QuitKeyOnAnEmptyView, EndsTheProcessWithStatusZero) {
  harness::ViewerRun run({"9"});
  ASSERT_FALSE(run.Window().empty());
  harness::SleepSeconds(0.3);
  run.Key("Escape");
  EXPECT_EQ(run.Wait(10).status, 0);
}

TEST(IgnoredKeys, LeaveTheViewerRunningWithItsOneFrame) {
  const std::string trace = harness::TempPath("keys.trace");
  harness::ViewerRun run({"1"}, trace);
  const harness::Image before = run.WaitForFrame();
  // Ctrl+q gives the character 17, not q. (Alt+q still gives q, and quits.)
  const std::vector<std::string> keys = {
      "Q",      "shift+q", "ctrl+q", "a",    "x",     "1",  "space", "Return", "Tab", "BackSpace",
      "Delete", "Up",      "Down",   "Left", "Right", "F1", "F10",   "F12",    "Home"};
  for (const std::string& key : keys) run.Key(key);
  harness::SleepSeconds(0.3);
  EXPECT_TRUE(run.Running());
  EXPECT_TRUE(harness::Screenshot(run.Window()) == before);
  ASSERT_EQ(run.Quit().status, 0);
  const std::vector<harness::GlCall> calls = harness::ReadTrace(trace);
  const auto frames = std::count_if(calls.begin(), calls.end(), [](const harness::GlCall& call) {
    return call.name == "glXSwapBuffers";
  });
  EXPECT_EQ(frames, 1);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  harness::XServer server;
  return RUN_ALL_TESTS();
}
