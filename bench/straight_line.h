#ifndef VIEWER_BENCH_STRAIGHT_LINE_H
#define VIEWER_BENCH_STRAIGHT_LINE_H

// The floor of a frame: the GL calls that a drawing view makes, written out
// one after another with the values as arguments, without the viewer's table,
// frame procedure or scene routines. Projection: orthographic when fovy is 0.

#include <GL/freeglut.h>

#include <vector>

#include "expected_views.h"

inline void StraightLineFrame(double fovy, const double box[6], double eye_x, double eye_y,
                              double eye_z, double center_y) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (fovy == 0) {
    glOrtho(box[0], box[1], box[2], box[3], box[4], box[5]);
  } else {
    gluPerspective(fovy, static_cast<double>(800.0F / 600.0F), 1, 1500);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(eye_x, eye_y, eye_z, 0, center_y, 0, 0, 1, 0);
  for (int i = 0; i < 2; ++i) {
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
  }
  static const GLfloat origin[3] = {0, 0, 0};
  static const GLfloat x_end[3] = {20, 0, 0};
  static const GLfloat y_end[3] = {0, 20, 0};
  static const GLfloat z_end[3] = {0, 0, 20};
  glBegin(GL_LINES);
  glColor3f(1, 0, 0);
  glVertex3fv(origin);
  glVertex3fv(x_end);
  glColor3f(0, 1, 0);
  glVertex3fv(origin);
  glVertex3fv(y_end);
  glColor3f(0, 0, 1);
  glVertex3fv(origin);
  glVertex3fv(z_end);
  glEnd();
  glColor3f(1, 0, 0);
  glBegin(GL_TRIANGLES);
  glVertex3f(-10, 0, 10);
  glVertex3f(10, 0, 10);
  glVertex3f(0, 15, 10);
  glEnd();
  glColor3f(0, 1, 0);
  glBegin(GL_TRIANGLES);
  glVertex3f(-10, 0, 0);
  glVertex3f(10, 0, 0);
  glVertex3f(0, 15, 0);
  glEnd();
  glColor3f(0, 0, 1);
  glBegin(GL_TRIANGLES);
  glVertex3f(-10, 0, -10);
  glVertex3f(10, 0, -10);
  glVertex3f(0, 15, -10);
  glEnd();
  glFlush();
  glutSwapBuffers();
}

// The drawing views as the tests expect them (tests/expected_views.h, the
// documented presets), in the order the tests list them.
inline const std::vector<ExpectedView>& DrawingViews() {
  static const std::vector<ExpectedView> views = [] {
    std::vector<ExpectedView> drawing;
    for (const ExpectedView& v : ExpectedViews()) {
      if (v.draws) drawing.push_back(v);
    }
    return drawing;
  }();
  return views;
}

inline const ExpectedView& DrawingView(int number) {
  for (const ExpectedView& v : DrawingViews()) {
    if (v.number == number) return v;
  }
  return DrawingViews().front();
}

inline void DrawStraightLine(const ExpectedView& v) {
  StraightLineFrame(v.perspective ? v.fovy : 0, v.ortho, v.eye.x, v.eye.y, v.eye.z, v.center.y);
}

// The one-time state the viewer sets before its first frame.
inline void StraightLineInit() {
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(1, 1, 1, 1);
}

#endif  // VIEWER_BENCH_STRAIGHT_LINE_H
