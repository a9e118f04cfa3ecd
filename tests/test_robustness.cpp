// What users and the window system can throw at the real viewer: GLUT
// options without their values, no display or one that is not there, a
// window-manager close request, the X server going away, and storms of keys
// and resizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "harness.h"

namespace {

const std::string& Viewer() {
  static const std::string path = harness::ViewerPath();
  return path;
}

// freeglut reports these failures itself, with one line on stderr and exit
// status 1; the viewer adds nothing of its own.
struct GlutFailure {
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string message;
};

void PrintTo(const GlutFailure& failure, std::ostream* out) {
  for (const std::string& e : failure.env) *out << e << " ";
  *out << "viewer";
  for (const std::string& arg : failure.args) *out << " " << arg;
}

class GlutFailures : public ::testing::TestWithParam<GlutFailure> {};

TEST_P(GlutFailures, FreeglutReportsItAndExitsWithOne) {
  std::vector<std::string> argv = {Viewer()};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  const harness::RunResult run = harness::Run(argv, 30, GetParam().env);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "freeglut (" + Viewer() + "): " + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlutFailures,
    ::testing::Values(
        GlutFailure{{"2"}, {"DISPLAY"}, "failed to open display ''"},
        GlutFailure{{"2"}, {"DISPLAY=:59999"}, "failed to open display ':59999'"},
        GlutFailure{{"-display", ":59998", "2"}, {}, "failed to open display ':59998'"},
        GlutFailure{{"2", "-display"}, {}, "-display parameter must be followed by display name"},
        GlutFailure{{"-geometry"},
                    {},
                    "-geometry parameter must be followed by window geometry settings"}));

// An X server without OpenGL: freeglut's own message, status 1.
TEST(GlutFailures, ServerWithoutGlx) {
  const harness::XServer no_glx({"-extension", "GLX"});
  const harness::RunResult run = harness::Run({Viewer(), "2"}, 30);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "freeglut (" + Viewer() +
                         "): OpenGL GLX extension not supported by display '" + no_glx.display() +
                         "'\n");
}

TEST(WindowSystem, CloseRequestEndsTheViewerWithStatusZero) {
  for (const char* view : {"1", "8"}) {
    harness::ViewerRun run({view});
    ASSERT_FALSE(run.Window().empty());
    harness::SleepSeconds(0.3);
    harness::SendCloseRequest(run.Window());
    const harness::RunResult result = run.Wait(10);
    EXPECT_EQ(result.status, 0) << "view " << view << ": " << result.err;
  }
}

TEST(WindowSystem, ServerGoingAwayEndsTheViewerWithoutAHang) {
  harness::XServer doomed;
  harness::ViewerRun run({"1"});
  run.WaitForFrame();
  doomed.Kill();
  const harness::RunResult result = run.Wait(10);
  EXPECT_NE(result.status, -1) << "still running 10 s after the server went away";
  EXPECT_NE(result.status, 0);
  EXPECT_LT(result.status, 128) << "ended by a signal: " << result.err;
}

// ---- Storms ------------------------------------------------------------------

// Keys that never type Esc (27) or q, whatever the modifiers: no q, no 3
// (Ctrl+3 types Esc), no [ or { (Ctrl+[ types Esc).
std::vector<std::string> RandomKeys(std::mt19937& random, int count) {
  std::vector<std::string> keys;
  for (char c = 'a'; c <= 'z'; ++c) {
    if (c != 'q') keys.emplace_back(1, c);
    keys.emplace_back(1, static_cast<char>(c - 'a' + 'A'));
  }
  for (const char* name : {"0",
                           "1",
                           "2",
                           "4",
                           "5",
                           "6",
                           "7",
                           "8",
                           "9",
                           "comma",
                           "period",
                           "slash",
                           "minus",
                           "equal",
                           "semicolon",
                           "apostrophe",
                           "grave",
                           "backslash",
                           "bracketright",
                           "space",
                           "Return",
                           "Tab",
                           "BackSpace",
                           "Delete",
                           "Up",
                           "Down",
                           "Left",
                           "Right",
                           "F1",
                           "F2",
                           "F5",
                           "F10",
                           "F12",
                           "Home",
                           "End",
                           "Prior",
                           "Next",
                           "Insert",
                           "Shift_L",
                           "Control_L",
                           "Alt_L"}) {
    keys.emplace_back(name);
  }
  const std::vector<std::string> modifiers = {"",          "shift+",     "ctrl+",
                                              "alt+",      "super+",     "ctrl+shift+",
                                              "ctrl+alt+", "shift+alt+", "ctrl+shift+alt+"};
  std::vector<std::string> chosen;
  for (int i = 0; i < count; ++i) {
    chosen.push_back(modifiers[random() % modifiers.size()] + keys[random() % keys.size()]);
  }
  return chosen;
}

// 2,000 keys in batches, with 100 resizes and an unmap/map (an expose) after
// every tenth, then back to 800 x 600.
void Storm(harness::ViewerRun& run, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> width(200, 1000), height(150, 800);
  for (int batch = 0; batch < 20; ++batch) {
    std::vector<std::string> command = {"xdotool", "key", "--window", run.Window(), "--delay", "0"};
    const std::vector<std::string> keys = RandomKeys(random, 100);
    command.insert(command.end(), keys.begin(), keys.end());
    harness::Run(command, 30);
    for (int i = 0; i < 5; ++i) run.Resize(width(random), height(random));
    if (batch % 2 == 1) {
      harness::Run({"xdotool", "windowunmap", "--sync", run.Window()});
      harness::Run({"xdotool", "windowmap", "--sync", run.Window()});
    }
    if (!run.Running()) break;
  }
  run.Resize(800, 600);
}

// Whether the window comes to show the picture within 30 s (a loaded
// machine can take a while to work through the storm's events).
bool ComesToShow(harness::ViewerRun& run, const harness::Image& picture) {
  for (int i = 0; i < 1500; ++i) {
    if (harness::Screenshot(run.Window()) == picture) return true;
    harness::SleepSeconds(0.02);
  }
  return false;
}

// The first storm grows the process by a few MB (the driver's buffers for
// larger windows); a second one must not add more.
// One malloc arena: Mesa's rendering threads would otherwise each spread
// freed buffers over arenas of their own, and that spread (not a leak) shows
// as resident memory under a loaded machine. A fixed mmap threshold: by
// default glibc raises it to the size of each large block freed, so a window
// buffer freed in one storm is allocated again in the heap in the next,
// where freed memory stays resident (up to 3.5 MB measured, again no leak).
TEST(Storms, KeysAndResizesLeaveTheViewerDrawingWithFlatMemory) {
  harness::ViewerRun run({"1"}, "", {"MALLOC_ARENA_MAX=1", "MALLOC_MMAP_THRESHOLD_=131072"});
  const harness::Image first = run.WaitForFrame();
  Storm(run, 1);
  ASSERT_TRUE(ComesToShow(run, first)) << "the picture at 800 x 600 changed";
  const long before = harness::ResidentKb(run.pid());
  Storm(run, 2);
  ASSERT_TRUE(run.Running()) << run.Wait(0).err;
  EXPECT_TRUE(ComesToShow(run, first)) << "the picture at 800 x 600 changed";
  const long after = harness::ResidentKb(run.pid());
  // AddressSanitizer holds freed memory back on purpose; it checks leaks itself.
  if (!harness::kSanitized) {
    EXPECT_LT(after - before, 1024)
        << "resident memory grew from " << before << " kB to " << after << " kB";
  }
  const harness::RunResult result = run.Quit();
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST(Storms, EveryFrameIssuesTheSameCalls) {
  const std::string trace = harness::TempPath("storm.trace");
  harness::ViewerRun run({"1"}, trace);
  const harness::Image picture = run.WaitForFrame();
  Storm(run, 3);
  ASSERT_TRUE(ComesToShow(run, picture));  // the storm's events are all handled
  ASSERT_TRUE(run.Running());
  const harness::RunResult result = run.Quit();
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::vector<harness::GlCall>> frames =
      harness::Frames(harness::ReadTrace(trace));
  ASSERT_GT(frames.size(), 50U);
  auto text = [](const std::vector<harness::GlCall>& frame) {
    std::string all;
    for (const harness::GlCall& call : frame) all += call.Text() + "\n";
    return all;
  };
  const std::string first = text(frames.front());
  for (size_t i = 1; i < frames.size(); ++i) {
    ASSERT_EQ(text(frames[i]), first) << "frame " << i << " of " << frames.size();
  }
}

}  // namespace
