#ifndef VIEWER_TESTS_GL_TEST_MAIN_H
#define VIEWER_TESTS_GL_TEST_MAIN_H

// The main of the in-process tests: a private Xvfb, a freeglut window like
// the viewer's, its GL context current, then every test.

// window_aspect as main found it, before anything of the program ran.
extern float window_aspect_at_start;

#endif  // VIEWER_TESTS_GL_TEST_MAIN_H
