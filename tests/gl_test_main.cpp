/*
 * Runs the tests in one process against a single shared window and GL context, and exits with
 * their result.
 */
#include "gl_test_main.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "harness.h"
#include "viewer.h"

float window_aspect_at_start = 0;

int main(int argc, char** argv) {
  window_aspect_at_start = window_aspect;
  ::testing::InitGoogleTest(&argc, argv);
  // glutInit connects to an X display, so the server comes first.
  harness::XServer server;
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(800, 600);
  glutCreateWindow("in-process test");
  const int failed = RUN_ALL_TESTS();
  // freeglut can fault in its exit-time teardown on Mesa: leave at once.
  std::cout.flush();
  // _Exit may discard buffered stdio output.
  std::fflush(nullptr);
  std::_Exit(failed);
}
