// The application shell, the lighting modes, the axes and the default view.

#include <GL/freeglut.h>

#include <climits>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <utility>

#include "vec.h"
#include "viewer.h"

int window_width = 800;
int window_height = 600;
// Both sizes are converted before dividing: an integer division would give 1.
float window_aspect = static_cast<float>(window_width) / static_cast<float>(window_height);

void Init() {
  glEnable(GL_DEPTH_TEST);
  // Depth writes are on from the start in GL; said here anyway, as the one
  // place that states the depth state every frame relies on.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  // Still OpenGL's initial clear colour here: the white one is set below.
  // Nothing shows this clear (the window is not mapped yet, and every frame
  // clears again); it stays, as part of the start-up the tests record.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Blending is never enabled, so this has no effect on any picture; it is
  // kept so that a view that turns GL_BLEND on gets ordinary alpha blending.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(1.0F, 1.0F, 1.0F, 1.0F);
  window_aspect = static_cast<float>(window_width) / static_cast<float>(window_height);
}

void Keyboard(unsigned char key, int /*x*/, int /*y*/) {
  if (key == 27 || key == 'q') {
    std::exit(0);
  }
}

int ParseViewNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') {
    ++p;
  }
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') {
    ++p;
  }
  // The magnitude stops growing at the limit, so any number of digits is safe
  // and an out-of-range value saturates instead of wrapping.
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  long long magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > limit) {
      magnitude = limit;
    }
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

ViewRoutine SelectView(int view_number) {
  static const ViewRoutine numbered_views[] = {
      Display1, Display2, Display3,  Display4,  Display5,  Display6,  Display7,
      Display8, Display9, Display10, Display11, Display12, Display13,
  };
  if (view_number >= 1 && view_number <= 13) {
    return numbered_views[view_number - 1];
  }
  return Display;
}

// Every setting is set, even those that lighting's being off makes moot
// (light 0, colour material), so that the unlit mode is the same whatever
// came before.
void DisableLighting() {
  glShadeModel(GL_FLAT);
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glDisable(GL_COLOR_MATERIAL);
}

void EnableLighting() {
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  // A positional light (w = 1), placed through the modelview matrix current now.
  const GLfloat position[4] = {-150.0F, 150.0F, 300.0F, 1.0F};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
}

void DrawAxis() {
  DisableLighting();
  const Vec<float, 3> origin{0.0F, 0.0F, 0.0F};
  const struct {
    float color[3];
    Vec<float, 3> direction;
  } axes[3] = {
      {{1.0F, 0.0F, 0.0F}, {20.0F, 0.0F, 0.0F}},
      {{0.0F, 1.0F, 0.0F}, {0.0F, 20.0F, 0.0F}},
      {{0.0F, 0.0F, 1.0F}, {0.0F, 0.0F, 20.0F}},
  };
  glBegin(GL_LINES);
  for (const auto& axis : axes) {
    glColor3f(axis.color[0], axis.color[1], axis.color[2]);
    glVertex3fv(origin.components);
    glVertex3fv((origin + axis.direction).components);
  }
  glEnd();
}

// The default view draws view 3's picture, but issues the triangle calls
// itself rather than through DrawTriangles: it is the one view of this file,
// kept whole here, so that a change made to DrawTriangles for the numbered
// views leaves it as it is. GL receives the same calls as from view 3 (the
// call-stream test holds the two equal).
static void DrawDefaultViewTriangles() {
  for (const SceneTriangle& triangle : scene_triangles) {
    glColor3f(triangle.color[0], triangle.color[1], triangle.color[2]);
    glBegin(GL_TRIANGLES);
    glVertex3f(triangle.vertices[0][0], triangle.vertices[0][1], triangle.vertices[0][2]);
    glVertex3f(triangle.vertices[1][0], triangle.vertices[1][1], triangle.vertices[1][2]);
    glVertex3f(triangle.vertices[2][0], triangle.vertices[2][1], triangle.vertices[2][2]);
    glEnd();
  }
}

void Display() { RunFrame(view_presets[0], DrawDefaultViewTriangles); }

// Row-major to column-major in place: the ten exchanges of the upper
// triangle (diagonal included) with the lower. Values are moved, never
// recomputed, so every bit pattern (negative zero too) arrives unchanged.
static void Transpose(float* matrix) {
  for (int i = 0; i < 4; ++i) {
    for (int j = i; j < 4; ++j) {
      std::swap(matrix[4 * i + j], matrix[4 * j + i]);
    }
  }
}

void LoadMatrix(float* matrix) {
  Transpose(matrix);
  glLoadMatrixf(matrix);
}

void MultMatrix(float* matrix) {
  Transpose(matrix);
  glMultMatrixf(matrix);
}

// Two significant digits in columns of six; GL holds the matrix column by
// column, so row r, column c is element 4c + r. The precision stays 2.
void PrintMatrix() {
  GLfloat matrix[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
  std::cout.precision(2);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      std::cout << std::setprecision(2) << std::setw(6) << matrix[4 * column + row] << " ";
    }
    std::cout << std::endl;
  }
  std::cout << std::endl;
}

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(window_width, window_height);
  glutInitWindowPosition(100, 100);
  glutCreateWindow("test");
  glutKeyboardFunc(Keyboard);
  // The first argument that GLUT left is the view number; without one the
  // default view is shown.
  const int view_number = argc > 1 ? ParseViewNumber(argv[1]) : 0;
  glutDisplayFunc(SelectView(view_number));
  Init();
  glutMainLoop();
  return 0;
}
