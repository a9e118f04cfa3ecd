// Runs the viewer on a private Xvfb, waits for its first finished frame and
// saves the window as a PNG: what scripts/run does without a display.
// Usage: first_frame OUT.png [VIEWER ARGUMENTS...]
// A viewer that ends before it shows its window has printed its own message
// (freeglut's); its status is passed on. Every wait ends within 15 s.

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "output.h"

int main(int argc, char** argv) {
  const std::string name = ProgramName(argv[0]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.png [VIEWER ARGUMENTS...]\n", name.c_str());
    return 2;
  }
  harness::CleanUpOnSignals();
  try {
    harness::XServer server;
    harness::ViewerRun run(std::vector<std::string>(argv + 2, argv + argc));
    if (run.Window().empty()) {
      if (run.Running()) throw harness::Failure("the viewer showed no window within 15 s");
      const harness::RunResult ended = run.Wait(5);
      std::fputs(ended.err.c_str(), stderr);
      return ended.status;
    }
    // An empty view never draws: its window is taken once it has stayed the
    // same for 3 s.
    const harness::Image picture = run.WaitForFrame(15, 3);
    if (picture.width == 0) throw harness::Failure("the window went away");
    if (run.Quit().status != 0) throw harness::Failure("the viewer did not quit on q within 15 s");
    if (!Written(name, argv[1], WritePng(argv[1], picture.width, picture.height, picture.rgb))) {
      return 1;
    }
  } catch (const harness::Failure& failure) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.what());
    return 1;
  }
  return 0;
}
