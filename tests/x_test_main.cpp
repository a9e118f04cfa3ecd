// The main of the tests that drive the real viewer: a private Xvfb for the
// whole binary, and the scratch files kept when a test failed.

#include <gtest/gtest.h>

#include "harness.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  harness::XServer server;
  const int failed = RUN_ALL_TESTS();
  harness::keep_scratch = failed != 0;
  return failed;
}
