// Keys on the real window: Esc and q end the viewer with status 0; every
// other key is ignored and asks for no new frame.

#include <gtest/gtest.h>

#include <fstream>

#include "harness.h"
#include "spy.h"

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

// The spy logs every call of the display and keyboard callbacks: each key
// below reaches the viewer's keyboard routine (or, for keys without a
// character, no routine at all) and none of them leads to a redraw.
struct IgnoredKey {
  std::string keysym;
  int code;  // the character the keyboard routine receives; -1 for none
};

TEST(IgnoredKeys, ReachTheViewerAndChangeNothing) {
  const std::vector<IgnoredKey> keys = {
      {"Q", 81},       {"shift+q", 81}, {"ctrl+q", 17}, {"a", 97},    {"x", 120},
      {"1", 49},       {"space", 32},   {"Return", 13}, {"Tab", 9},   {"BackSpace", 8},
      {"Delete", 127}, {"Up", -1},      {"Down", -1},   {"Left", -1}, {"Right", -1},
      {"F1", -1},      {"F10", -1},     {"F12", -1},    {"Home", -1}, {"Escape_L", -1}};
  const std::string log = harness::TempPath("keys.log");
  harness::ViewerRun run({"1"}, "", SpyEnvironment(log, false));
  const harness::Image before = run.WaitForFrame();
  for (const IgnoredKey& key : keys) run.Key(key.keysym);
  harness::SleepSeconds(0.3);
  EXPECT_TRUE(run.Running());
  EXPECT_TRUE(harness::Screenshot(run.Window()) == before);
  const harness::RunResult result = run.Quit();
  ASSERT_EQ(result.status, 0) << result.err;

  // From the first key on, the log holds only the keys, the quit key last:
  // no "display", so no key asked for a redraw.
  std::ifstream in(log);
  std::string line, from_first_key;
  int frames_before_keys = 0;
  while (std::getline(in, line)) {
    if (from_first_key.empty() && line.rfind("key ", 0) != 0) {
      frames_before_keys += line == "display";
    } else {
      from_first_key += line + "\n";
    }
  }
  EXPECT_GE(frames_before_keys, 1);
  std::string expected;
  for (const IgnoredKey& key : keys) {
    if (key.code >= 0) expected += "key " + std::to_string(key.code) + "\n";
  }
  expected += "key 113\n";
  EXPECT_EQ(from_first_key, expected);
}

}  // namespace
