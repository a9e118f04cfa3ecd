// The start-up floor: a bare GLUT program that opens the viewer's window
// (same visual, size, place and title), sets the same one-time state and
// draws view 1's frame with straight-line code. It runs until it is killed.

#include <GL/freeglut.h>

#include "straight_line.h"

namespace {
void DrawViewOne() { DrawStraightLine(DrawingView(1)); }
}  // namespace

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(800, 600);
  glutInitWindowPosition(100, 100);
  glutCreateWindow("test");
  glutDisplayFunc(DrawViewOne);
  StraightLineInit();
  glutMainLoop();
  return 0;
}
