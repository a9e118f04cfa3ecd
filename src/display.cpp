// The triangles of the scene and the numbered views.

#include <GL/freeglut.h>

#include "viewer.h"

// One isosceles triangle at three depths, red in front (z = 10) to blue at
// the back (z = -10). Counter-clockwise seen from +z.
const SceneTriangle scene_triangles[3] = {
    {{1.0F, 0.0F, 0.0F}, {{-10.0F, 0.0F, 10.0F}, {10.0F, 0.0F, 10.0F}, {0.0F, 15.0F, 10.0F}}},
    {{0.0F, 1.0F, 0.0F}, {{-10.0F, 0.0F, 0.0F}, {10.0F, 0.0F, 0.0F}, {0.0F, 15.0F, 0.0F}}},
    {{0.0F, 0.0F, 1.0F}, {{-10.0F, 0.0F, -10.0F}, {10.0F, 0.0F, -10.0F}, {0.0F, 15.0F, -10.0F}}},
};

void DrawTriangles() {
  for (const SceneTriangle& triangle : scene_triangles) {
    glColor3f(triangle.color[0], triangle.color[1], triangle.color[2]);
    glBegin(GL_TRIANGLES);
    for (const float* vertex : triangle.vertices) {
      glVertex3f(vertex[0], vertex[1], vertex[2]);
    }
    glEnd();
  }
}

// Every drawing view, one row each, indexed by view number. Views 8 to 13 are
// empty and have no row.
constexpr Projection kOrtho = Projection::kOrthographic;
constexpr Projection kPersp = Projection::kPerspective;
// No preset is a glFrustum; a row pasted from the atlas may be.
[[maybe_unused]] constexpr Projection kFrust = Projection::kFrustum;
// clang-format off
const ViewPreset view_presets[8] = {
    //      projection parameters               eye           centre     up
    /* - */ {kOrtho, {-5, 10, 0, 15, 0, 200},  {0, 0, 90},   {0, 0, 0}, {0, 1, 0}},  // default view
    /* 1 */ {kPersp, {40, 1, 1500},            {15, 20, 45}, {0, 5, 0}, {0, 1, 0}},
    /* 2 */ {kOrtho, {-5, 10, 0, 15, 0, 200},  {0, 0, 45},   {0, 0, 0}, {0, 1, 0}},
    /* 3 */ {kOrtho, {-5, 10, 0, 15, 0, 200},  {0, 0, 90},   {0, 0, 0}, {0, 1, 0}},
    /* 4 */ {kOrtho, {-5, 10, 0, 15, 0, 200},  {0, 0, 300},  {0, 0, 0}, {0, 1, 0}},  // beyond far
    /* 5 */ {kOrtho, {-10, 10, 0, 5, 0, 200},  {0, 0, 45},   {0, 0, 0}, {0, 1, 0}},
    /* 6 */ {kPersp, {40, 1, 1500},            {15, 20, 45}, {0, 5, 0}, {0, 1, 0}},
    /* 7 */ {kPersp, {20, 1, 1500},            {15, 20, 45}, {0, 5, 0}, {0, 1, 0}},
};
// clang-format on

void RunFrame(const ViewPreset& view, void (*draw_triangles)()) {
  const double* p = view.params;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (view.projection == Projection::kOrthographic) {
    glOrtho(p[0], p[1], p[2], p[3], p[4], p[5]);
  } else if (view.projection == Projection::kFrustum) {
    glFrustum(p[0], p[1], p[2], p[3], p[4], p[5]);
  } else {
    gluPerspective(p[0], window_aspect, p[1], p[2]);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(view.eye[0], view.eye[1], view.eye[2], view.center[0], view.center[1], view.center[2],
            view.up[0], view.up[1], view.up[2]);
  // DrawAxis sets the unlit mode again itself: harmless, since the mode
  // routines set fixed values, and it keeps DrawAxis right for any caller.
  DisableLighting();
  DrawAxis();
  draw_triangles();
  // The swap flushes too; the explicit flush stays for a single-buffered
  // window, where it alone would push the frame out.
  glFlush();
  glutSwapBuffers();
}

void Display1() { RunFrame(view_presets[1], DrawTriangles); }
void Display2() { RunFrame(view_presets[2], DrawTriangles); }
void Display3() { RunFrame(view_presets[3], DrawTriangles); }
void Display4() { RunFrame(view_presets[4], DrawTriangles); }
void Display5() { RunFrame(view_presets[5], DrawTriangles); }
void Display6() { RunFrame(view_presets[6], DrawTriangles); }
void Display7() { RunFrame(view_presets[7], DrawTriangles); }

// The empty views make no call at all: the window is never drawn into.
void Display8() {}
void Display9() {}
void Display10() {}
void Display11() {}
void Display12() {}
void Display13() {}
