// Frame cost of every drawing view against two floors, in an 800 x 600
// window on a private Xvfb: (a) straight-line code making the same GL calls,
// (b) a bare clear + flush + swap. Repetitions of all of them are interleaved
// at random, so that the machine's drift hits each alike; the ratios of the
// medians are printed at the end. Each benchmark also counts the heap calls
// made during its frames (malloc and friends, operator new included).
//
// With --callgrind VIEW FRAMES it instead draws FRAMES frames of VIEW (0 for
// the default) and nothing else, for scripts/bench to count the instructions
// spent in the viewer's own functions with callgrind.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "harness.h"
#include "straight_line.h"
#include "viewer.h"

// ---- Heap call counting ------------------------------------------------------

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {
bool counting = false;
long heap_calls = 0;
inline void CountHeapCall() {
  if (counting) ++heap_calls;
}
}  // namespace

extern "C" {
void* malloc(size_t size) {
  CountHeapCall();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  CountHeapCall();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  CountHeapCall();
  return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
  CountHeapCall();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  CountHeapCall();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, size_t alignment, size_t size) {
  CountHeapCall();
  *result = __libc_memalign(alignment, size);
  return *result != nullptr ? 0 : ENOMEM;
}
}

namespace {

// Runs frames and reports time per frame and heap calls per frame.
template <typename Frame>
void MeasureFrames(benchmark::State& state, Frame frame) {
  frame();  // the first frame after a switch may compile the driver's state
  heap_calls = 0;
  counting = true;
  for (auto _ : state) frame();
  counting = false;
  state.counters["heap_calls_per_frame"] =
      benchmark::Counter(static_cast<double>(heap_calls) / static_cast<double>(state.iterations()));
}

void BareFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFlush();
  glutSwapBuffers();
}

std::string ViewLabel(int number) { return number == 0 ? "default" : std::to_string(number); }

// Prints each view's median against its floors once all runs are in.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
        const auto heap = run.counters.find("heap_calls_per_frame");
        if (heap != run.counters.end()) heap_[run.run_name.function_name] = heap->second.value;
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const double bare = medians_["bare_frame"];
    std::printf("\n%-8s %12s %12s %10s %10s %14s\n", "view", "frame (us)", "floor a (us)", "vs a",
                "vs b", "heap calls +/-");
    for (const ExpectedView& v : DrawingViews()) {
      const std::string label = ViewLabel(v.number);
      const double view = medians_["view/" + label];
      const double floor = medians_["straight_line/" + label];
      if (view == 0 || floor == 0) continue;
      std::printf("%-8s %12.1f %12.1f %10.3f %10.3f %14.1f\n", label.c_str(), view / 1e3,
                  floor / 1e3, view / floor, bare > 0 ? view / bare : 0.0,
                  heap_["view/" + label] - heap_["straight_line/" + label]);
    }
    std::printf("bare clear + flush + swap: %.1f us\n", bare / 1e3);
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> heap_;
};

int RunForCallgrind(int view_number, int frames) {
  const ViewRoutine view = SelectView(view_number);
  for (int i = 0; i < frames; ++i) view();
  glFinish();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  // Benchmark's flags first, then GLUT's; the window is the viewer's.
  benchmark::Initialize(&argc, argv);
  const bool callgrind = argc == 4 && std::strcmp(argv[1], "--callgrind") == 0;
  harness::XServer server;
  int glut_argc = 1;
  glutInit(&glut_argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(window_width, window_height);
  glutInitWindowPosition(100, 100);
  glutCreateWindow("test");
  Init();
  if (callgrind) return RunForCallgrind(std::atoi(argv[2]), std::atoi(argv[3]));

  benchmark::RegisterBenchmark("bare_frame",
                               [](benchmark::State& s) { MeasureFrames(s, BareFrame); });
  for (const ExpectedView& v : DrawingViews()) {
    const std::string label = ViewLabel(v.number);
    const ViewRoutine routine = SelectView(v.number);
    benchmark::RegisterBenchmark(("view/" + label).c_str(),
                                 [routine](benchmark::State& s) { MeasureFrames(s, routine); });
    benchmark::RegisterBenchmark(("straight_line/" + label).c_str(), [&v](benchmark::State& s) {
      MeasureFrames(s, [&v] { DrawStraightLine(v); });
    });
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // freeglut can fault in its exit-time teardown on Mesa: leave at once.
  std::fflush(nullptr);
  std::_Exit(0);
}
