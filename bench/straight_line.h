#ifndef VIEWER_BENCH_STRAIGHT_LINE_H
#define VIEWER_BENCH_STRAIGHT_LINE_H

// The floor of a frame: the GL calls that a drawing view makes, written out
// one after another with the values as arguments, without the viewer's table,
// frame procedure or scene routines. Projection: orthographic when fovy is 0.

#include <GL/freeglut.h>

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

// The presets of the drawing views, as the viewer's README documents them.
struct StraightLineView {
  int number;  // 0 for the default view
  double fovy;
  double box[6];
  double eye[3];
  double center_y;
};

inline const StraightLineView* StraightLineViews() {
  static const StraightLineView views[] = {
      {0, 0, {-5, 10, 0, 15, 0, 200}, {0, 0, 90}, 0},
      {1, 40, {}, {15, 20, 45}, 5},
      {2, 0, {-5, 10, 0, 15, 0, 200}, {0, 0, 45}, 0},
      {3, 0, {-5, 10, 0, 15, 0, 200}, {0, 0, 90}, 0},
      {4, 0, {-5, 10, 0, 15, 0, 200}, {0, 0, 300}, 0},
      {5, 0, {-10, 10, 0, 5, 0, 200}, {0, 0, 45}, 0},
      {6, 40, {}, {15, 20, 45}, 5},
      {7, 20, {}, {15, 20, 45}, 5},
  };
  return views;
}

inline void DrawStraightLine(const StraightLineView& v) {
  StraightLineFrame(v.fovy, v.box, v.eye[0], v.eye[1], v.eye[2], v.center_y);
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
