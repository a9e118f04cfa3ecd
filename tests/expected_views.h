#ifndef VIEWER_TESTS_EXPECTED_VIEWS_H
#define VIEWER_TESTS_EXPECTED_VIEWS_H

// What each view number is documented to show, written out here for the tests
// and turned into matrices with GLM, so that the tests never take a value from
// the program's own table.

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <ostream>
#include <string>
#include <vector>

struct ExpectedView {
  int number;  // the view number given on the command line
  bool draws;  // false for the empty views
  bool perspective;
  double ortho[6];  // left, right, bottom, top, near, far
  double fovy, z_near, z_far;
  glm::dvec3 eye, center, up;
};

inline const std::vector<ExpectedView>& ExpectedViews() {
  static const std::vector<ExpectedView> views = [] {
    const glm::dvec3 y_up(0, 1, 0);
    const glm::dvec3 origin(0, 0, 0);
    const glm::dvec3 corner_eye(15, 20, 45);
    const glm::dvec3 look_at(0, 5, 0);
    std::vector<ExpectedView> v;
    auto ortho = [&](int n, double l, double r, double b, double t, double eye_z) {
      v.push_back({n, true, false, {l, r, b, t, 0, 200}, 0, 0, 0, {0, 0, eye_z}, origin, y_up});
    };
    auto persp = [&](int n, double fovy) {
      v.push_back({n, true, true, {}, fovy, 1, 1500, corner_eye, look_at, y_up});
    };
    persp(1, 40);
    ortho(2, -5, 10, 0, 15, 45);
    ortho(3, -5, 10, 0, 15, 90);
    ortho(4, -5, 10, 0, 15, 300);
    ortho(5, -10, 10, 0, 5, 45);
    persp(6, 40);
    persp(7, 20);
    for (int n = 8; n <= 13; ++n) v.push_back({n, false, false, {}, 0, 0, 0, {}, {}, {}});
    ortho(0, -5, 10, 0, 15, 90);  // the default view, here under the number 0
    return v;
  }();
  return views;
}

// The aspect ratio the perspective views use: 800 / 600 in single precision.
inline double WindowAspect() { return static_cast<double>(800.0F / 600.0F); }

inline glm::dmat4 ProjectionOf(const ExpectedView& view) {
  if (view.perspective) {
    return glm::perspective(glm::radians(view.fovy), WindowAspect(), view.z_near, view.z_far);
  }
  const double* o = view.ortho;
  return glm::ortho(o[0], o[1], o[2], o[3], o[4], o[5]);
}

inline glm::dmat4 CameraOf(const ExpectedView& view) {
  return glm::lookAt(view.eye, view.center, view.up);
}

// The camera as GL receives it: gluLookAt works in single precision and
// passes its rotation with glMultMatrixf, then translates by -eye in double.
inline glm::dmat4 CameraAsLoaded(const ExpectedView& view) {
  const glm::dmat4 exact = CameraOf(view);
  glm::dmat4 rotation(1.0);
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r)
      rotation[c][r] = static_cast<double>(static_cast<float>(exact[c][r]));
  }
  return glm::translate(rotation, -view.eye);
}

// The scene as documented: axes (colour, end point) and triangles (colour,
// three vertices), in drawing order.
struct ExpectedAxis {
  glm::dvec3 color, end;
};
struct ExpectedTriangle {
  glm::dvec3 color, a, b, c;
};
inline const std::vector<ExpectedAxis>& ExpectedAxes() {
  static const std::vector<ExpectedAxis> axes = {
      {{1, 0, 0}, {20, 0, 0}}, {{0, 1, 0}, {0, 20, 0}}, {{0, 0, 1}, {0, 0, 20}}};
  return axes;
}
inline const std::vector<ExpectedTriangle>& ExpectedTriangles() {
  static const std::vector<ExpectedTriangle> triangles = [] {
    std::vector<ExpectedTriangle> t;
    const glm::dvec3 colors[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double depths[3] = {10, 0, -10};
    for (int i = 0; i < 3; ++i) {
      const double z = depths[i];
      t.push_back({colors[i], {-10, 0, z}, {10, 0, z}, {0, 15, z}});
    }
    return t;
  }();
  return triangles;
}

inline std::string ViewName(int number) {
  return number == 0 ? "default" : "view" + std::to_string(number);
}

// Names a view in test failure messages.
inline void PrintTo(const ExpectedView& view, std::ostream* out) { *out << ViewName(view.number); }

#endif  // VIEWER_TESTS_EXPECTED_VIEWS_H
