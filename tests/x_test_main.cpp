// The main of the tests that drive the real viewer: the viewer of this
// build (unless VIEWER_BINARY names another), a private Xvfb for the whole
// binary, and the scratch files kept when a test failed.

#include <gtest/gtest.h>

#include <cstdlib>

#include "harness.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("VIEWER_BINARY", VIEWER_BINARY, 0);
  harness::XServer server;
  const int failed = RUN_ALL_TESTS();
  harness::keep_scratch = failed != 0;
  return failed;
}
