// The GL call stream of the real viewer, recorded with apitrace, against the
// calls that each view is documented to make, computed here with GLM.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "expected_views.h"
#include "harness.h"
#include "spy.h"

namespace {

std::string Format(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string List(const double* values, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i == 0 ? "" : ", ") + Format(values[i]);
  return text;
}

// "x = 1, y = 2, z = 3" for a call's three named arguments.
std::string Vec3Args(const char* a, const char* b, const char* c, const glm::dvec3& v) {
  return std::string(a) + " = " + Format(v.x) + ", " + b + " = " + Format(v.y) + ", " + c + " = " +
         Format(v.z);
}

std::vector<std::string> InitCalls() {
  return {
      "glEnable(cap = GL_DEPTH_TEST)",
      "glDepthMask(flag = GL_TRUE)",
      "glDepthFunc(func = GL_LEQUAL)",
      "glClear(mask = GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)",
      "glBlendFunc(sfactor = GL_SRC_ALPHA, dfactor = GL_ONE_MINUS_SRC_ALPHA)",
      "glClearColor(red = 1, green = 1, blue = 1, alpha = 1)",
  };
}

// GLUT's default reshape handling when the window gets its size.
std::string ViewportCall(int width, int height) {
  return "glViewport(x = 0, y = 0, width = " + std::to_string(width) +
         ", height = " + std::to_string(height) + ")";
}

std::vector<std::string> FrameCalls(const ExpectedView& view) {
  std::vector<std::string> calls = {
      "glClear(mask = GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)",
      "glMatrixMode(mode = GL_PROJECTION)",
      "glLoadIdentity()",
  };
  if (view.perspective) {
    // gluPerspective reaches GL as one multiplication by its matrix.
    const glm::dmat4 projection = ProjectionOf(view);
    calls.push_back("glMultMatrixd(m = {" + List(&projection[0][0], 16) + "})");
  } else {
    const double* o = view.ortho;
    calls.push_back("glOrtho(left = " + Format(o[0]) + ", right = " + Format(o[1]) +
                    ", bottom = " + Format(o[2]) + ", top = " + Format(o[3]) +
                    ", zNear = " + Format(o[4]) + ", zFar = " + Format(o[5]) + ")");
  }
  calls.push_back("glMatrixMode(mode = GL_MODELVIEW)");
  calls.push_back("glLoadIdentity()");
  // gluLookAt reaches GL as its rotation followed by a translation by -eye.
  const glm::dmat4 rotation = glm::lookAt(glm::dvec3(0), view.center - view.eye, view.up);
  calls.push_back("glMultMatrixf(m = {" + List(&rotation[0][0], 16) + "})");
  calls.push_back("glTranslated(" + Vec3Args("x", "y", "z", -view.eye) + ")");
  // Unlit mode twice: once by the frame itself, once more inside the axes.
  for (int i = 0; i < 2; ++i) {
    calls.push_back("glShadeModel(mode = GL_FLAT)");
    calls.push_back("glDisable(cap = GL_LIGHTING)");
    calls.push_back("glDisable(cap = GL_LIGHT0)");
    calls.push_back("glDisable(cap = GL_COLOR_MATERIAL)");
  }
  calls.push_back("glBegin(mode = GL_LINES)");
  for (const ExpectedAxis& axis : ExpectedAxes()) {
    calls.push_back("glColor3f(" + Vec3Args("red", "green", "blue", axis.color) + ")");
    calls.push_back("glVertex3fv(v = {0, 0, 0})");
    calls.push_back("glVertex3fv(v = {" + List(&axis.end[0], 3) + "})");
  }
  calls.push_back("glEnd()");
  for (const ExpectedTriangle& triangle : ExpectedTriangles()) {
    calls.push_back("glColor3f(" + Vec3Args("red", "green", "blue", triangle.color) + ")");
    calls.push_back("glBegin(mode = GL_TRIANGLES)");
    for (const glm::dvec3& vertex : {triangle.a, triangle.b, triangle.c}) {
      calls.push_back("glVertex3f(" + Vec3Args("x", "y", "z", vertex) + ")");
    }
    calls.push_back("glEnd()");
  }
  calls.push_back("glFlush()");
  calls.push_back("glFlush()");  // freeglut's own, inside glutSwapBuffers
  calls.push_back("glXSwapBuffers()");
  return calls;
}

// A recorded call matches an expected one when the name and every word agree
// and each number agrees to single precision (GLU builds the camera in float).
bool Matches(const harness::GlCall& call, const std::string& expected) {
  const size_t open = expected.find('(');
  const std::string name = expected.substr(0, open);
  const std::string args = expected.substr(open + 1, expected.size() - open - 2);
  const harness::ArgParts got = harness::SplitArgs(call.args);
  const harness::ArgParts want = harness::SplitArgs(args);
  if (call.name != name || got.skeleton != want.skeleton) return false;
  for (size_t i = 0; i < want.numbers.size(); ++i) {
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(want.numbers[i]));
    if (std::fabs(got.numbers[i] - want.numbers[i]) > tolerance) return false;
  }
  return true;
}

void ExpectStream(const std::vector<harness::GlCall>& calls,
                  const std::vector<std::string>& expected) {
  std::string got_text;
  for (const harness::GlCall& call : calls) got_text += call.Text() + "\n";
  std::string want_text;
  for (const std::string& call : expected) want_text += call + "\n";
  bool same = calls.size() == expected.size();
  for (size_t i = 0; same && i < calls.size(); ++i) same = Matches(calls[i], expected[i]);
  EXPECT_TRUE(same) << "recorded:\n" << got_text << "\nexpected:\n" << want_text;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Waits long enough for freeglut to have handled the window's first expose,
// for views that leave no picture to wait for.
void WaitForExpose(harness::ViewerRun& run) {
  ASSERT_FALSE(run.Window().empty());
  harness::SleepSeconds(0.5);
}

class CallStream : public ::testing::TestWithParam<ExpectedView> {};

// GLUT draws whenever the window is exposed, which a busy machine can make
// happen more than once at start-up: every frame must then be the same.
size_t SwapCount(const std::vector<harness::GlCall>& calls) {
  return static_cast<size_t>(
      std::count_if(calls.begin(), calls.end(),
                    [](const harness::GlCall& c) { return c.name == "glXSwapBuffers"; }));
}

std::vector<std::string> Repeat(const std::vector<std::string>& frame, size_t times) {
  std::vector<std::string> all;
  for (size_t i = 0; i < times; ++i) all.insert(all.end(), frame.begin(), frame.end());
  return all;
}

TEST_P(CallStream, InitThenFramesWithTheViewsValues) {
  const ExpectedView& view = GetParam();
  const std::string trace = harness::TempPath(ViewName(view.number) + ".trace");
  harness::ViewerRun run({std::to_string(view.number)}, trace);
  if (view.draws) {
    run.WaitForFrame();
  } else {
    WaitForExpose(run);
  }
  ASSERT_EQ(run.Quit().status, 0);
  const std::vector<harness::GlCall> calls = harness::ReadTrace(trace);
  const size_t frames = SwapCount(calls);
  if (view.draws) {
    EXPECT_GE(frames, 1U);
  } else {
    EXPECT_EQ(frames, 0U);
  }
  const std::vector<std::string> frame = view.draws ? FrameCalls(view) : std::vector<std::string>{};
  ExpectStream(calls, Concat({InitCalls(), {ViewportCall(800, 600)}, Repeat(frame, frames)}));
}

INSTANTIATE_TEST_SUITE_P(EveryView, CallStream, ::testing::ValuesIn(ExpectedViews()),
                         [](const auto& p) { return ViewName(p.param.number); });

// After a resize GLUT sets the new viewport and the view draws again: the
// same calls, the perspective aspect still 800 / 600, the boxes unchanged.
class ResizedCallStream : public ::testing::TestWithParam<int> {};

// How many times the display callback has run, from the spy's log.
int DisplayCalls(const std::string& log) {
  std::ifstream in(log);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) count += line == "display";
  return count;
}

TEST_P(ResizedCallStream, FramesAfterAResizeAreTheFirstFrame) {
  const ExpectedView& view = ExpectedViews().at(static_cast<size_t>(GetParam() - 1));
  const std::string trace = harness::TempPath(ViewName(view.number) + "-resized.trace");
  // The spy tells when the view has drawn after the resize: the quit key must
  // not overtake that frame.
  const std::string log = harness::TempPath("resize-spy.log");
  harness::ViewerRun run({std::to_string(view.number)}, trace, SpyEnvironment(log, false));
  if (view.draws) {
    run.WaitForFrame();
  } else {
    WaitForExpose(run);
  }
  const int drawn_before = DisplayCalls(log);
  run.Resize(640, 300);
  if (view.draws) {
    for (int i = 0; i < 1000 && DisplayCalls(log) == drawn_before; ++i) harness::SleepSeconds(0.01);
    const harness::Image resized = run.WaitForFrame();
    EXPECT_EQ(resized.width, 640);
    EXPECT_EQ(resized.height, 300);
  } else {
    WaitForExpose(run);
  }
  ASSERT_EQ(run.Quit().status, 0);

  const std::vector<harness::GlCall> calls = harness::ReadTrace(trace);
  const std::vector<std::string> frame = view.draws ? FrameCalls(view) : std::vector<std::string>{};
  // Where the new viewport stands tells how many frames came before it.
  size_t before = 0;
  for (const harness::GlCall& call : calls) {
    if (call.Text() == ViewportCall(640, 300)) break;
    before += call.name == "glXSwapBuffers";
  }
  const size_t after = SwapCount(calls) - before;
  if (view.draws) {
    EXPECT_GE(before, 1U);
    EXPECT_GE(after, 1U);
  }
  const std::vector<std::string> expected = Concat({InitCalls(),
                                                    {ViewportCall(800, 600)},
                                                    Repeat(frame, before),
                                                    {ViewportCall(640, 300)},
                                                    Repeat(frame, after)});
  ExpectStream(calls, expected);
}

INSTANTIATE_TEST_SUITE_P(SomeViews, ResizedCallStream, ::testing::Values(1, 5, 7, 8),
                         [](const auto& p) { return ViewName(p.param); });

}  // namespace
