// Run under valgrind by memcheck_test: draws every view once in a real GL
// context, through the program's own routines, and uses the matrix tools and
// the lit mode, so that memcheck sees all of the program's drawing code in
// one process.

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "viewer.h"

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(window_width, window_height);
  glutCreateWindow("memcheck");
  Init();
  for (int view = 0; view <= 14; ++view) SelectView(view)();
  EnableLighting();
  DrawAxis();
  float matrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  LoadMatrix(matrix);
  MultMatrix(matrix);
  PrintMatrix();
  glFinish();
  // freeglut can fault in its exit-time teardown on Mesa: leave at once.
  std::cout.flush();
  std::_Exit(0);
}
