// Start-up cost of the viewer against a bare GLUT program that opens the same
// window and draws view 1's frame with straight-line code: the time from exec
// to the first frame on screen, and the peak resident memory (VmHWM) then.
// The two programs take turns, ROUNDS times each (default 15), on a private
// Xvfb; medians, spreads and ratios are printed.
//
// Usage: startup_bench VIEWER BARE_GLUT [ROUNDS]

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

namespace {

double Now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

int IgnoreXErrors(::Display*, XErrorEvent*) { return 0; }

// The top-level window titled "test", once it is viewable.
Window FindViewable(::Display* display) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && found == 0; ++i) {
      char* name = nullptr;
      XWindowAttributes attributes{};
      if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
        if (std::strcmp(name, "test") == 0 &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
          found = children[i];
        }
        XFree(name);
      }
    }
    XFree(children);
  }
  return found;
}

bool TopLeftIsWhite(::Display* display, Window window) {
  XImage* image = XGetImage(display, window, 0, 0, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const bool white = (XGetPixel(image, 0, 0) & 0xFFFFFF) == 0xFFFFFF;
  XDestroyImage(image);
  return white;
}

struct Sample {
  double seconds;
  long peak_kb;
};

// Starts the program, polls the screen every 0.2 ms until its window shows
// the first frame, reads its peak memory, then ends it.
Sample Measure(::Display* display, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(args[0], args.data());
    _exit(127);
  }
  Sample sample{-1, -1};
  while (Now() - start < 30) {
    const Window window = FindViewable(display);
    if (window != 0 && TopLeftIsWhite(display, window)) {
      sample.seconds = Now() - start;
      sample.peak_kb = harness::StatusKb(pid, "VmHWM");
      break;
    }
    usleep(200);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  // Wait for the window to be gone before the next run looks for one.
  while (FindViewable(display) != 0 && Now() - start < 40) usleep(1000);
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Report(const char* what, const char* unit, const std::vector<double>& viewer,
            const std::vector<double>& bare) {
  const double mv = Median(viewer), mb = Median(bare);
  std::printf(
      "%-22s viewer %9.2f %s (%.2f ... %.2f)   bare GLUT %9.2f %s (%.2f ... %.2f)   ratio %.3f\n",
      what, mv, unit, *std::min_element(viewer.begin(), viewer.end()),
      *std::max_element(viewer.begin(), viewer.end()), mb, unit,
      *std::min_element(bare.begin(), bare.end()), *std::max_element(bare.begin(), bare.end()),
      mv / mb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench VIEWER BARE_GLUT [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
  harness::XServer server;
  XSetErrorHandler(IgnoreXErrors);
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  std::vector<double> viewer_ms, bare_ms, viewer_kb, bare_kb;
  for (int round = 0; round < rounds; ++round) {
    // Alternate which one goes first, so neither always runs on a warm cache.
    for (int turn = 0; turn < 2; ++turn) {
      const bool viewer_turn = (round + turn) % 2 == 0;
      const Sample s = viewer_turn ? Measure(display, {argv[1], "1"}) : Measure(display, {argv[2]});
      if (s.seconds < 0) {
        std::fprintf(stderr, "%s never showed its first frame\n", viewer_turn ? argv[1] : argv[2]);
        return 1;
      }
      (viewer_turn ? viewer_ms : bare_ms).push_back(s.seconds * 1e3);
      (viewer_turn ? viewer_kb : bare_kb).push_back(static_cast<double>(s.peak_kb));
    }
  }
  XCloseDisplay(display);
  std::printf("%d rounds\n", rounds);
  Report("exec to first frame", "ms", viewer_ms, bare_ms);
  Report("peak resident memory", "kB", viewer_kb, bare_kb);
  return 0;
}
