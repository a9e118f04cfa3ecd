// Draws the scene as an outside observer sees it, together with the chosen
// view's eye and its view volume: the box of an orthographic view or the
// frustum of a perspective one, found by taking the corners of the
// normalised-device cube back through the inverse of the projection x
// modelview matrix that the real viewer loaded (recorded with apitrace).
// The near face is tinted green, the far face red; a long frustum is cut
// at one and a half times the depth of the scene's farthest vertex, and its
// cut face is tinted orange instead.
//
// The observer is chosen for each view, so that the scene fills much of the
// picture (see Frame); 45 degree field of view, 800 x 600 pixels.
//
// Usage: worldview VIEW OUT.png [--window WINDOW.png] [--caption CAPTION.txt]
// (installed as viewer-worldview)
// --window saves the viewer's own window as recorded, --caption its caption.
// On success it prints where the observer stood.

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "recorded_frame.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr double kObserverFovy = 45;

struct Observer {
  glm::dvec3 eye, centre;
};

void Vertex(const glm::dvec3& p) { glVertex3d(p.x, p.y, p.z); }

// The scene the viewer drew, from its own recorded vertices; an empty view
// recorded none, so the scene is the documented one instead.
std::vector<RecordedVertex> SceneOf(const RecordedFrame& frame) {
  if (!frame.vertices.empty()) return frame.vertices;
  const glm::dvec3 red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), o(0);
  std::vector<RecordedVertex> vertices = {{"line", red, o},   {"line", red, {20, 0, 0}},
                                          {"line", green, o}, {"line", green, {0, 20, 0}},
                                          {"line", blue, o},  {"line", blue, {0, 0, 20}}};
  const glm::dvec3 colors[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) {
    const double z = 10 - 10 * i;
    for (const glm::dvec3& p : {glm::dvec3(-10, 0, z), glm::dvec3(10, 0, z), glm::dvec3(0, 15, z)})
      vertices.push_back({"triangle", colors[i], p});
  }
  return vertices;
}

// The eight corners of the view volume in world coordinates, near face
// first (counter-clockwise from bottom left), then the far (or cut) face.
// A frustum that reaches further than 1.5 times the scene's farthest depth
// is cut there, so that the scene stays large; *cut_depth says where.
std::vector<glm::dvec3> VolumeCorners(const RecordedFrame& frame, double* cut_depth) {
  const glm::dmat4 to_world = glm::inverse(frame.projection.matrix * frame.modelview.matrix);
  auto corner = [&](double x, double y, double z) {
    const glm::dvec4 p = to_world * glm::dvec4(x, y, z, 1);
    return glm::dvec3(p) / p.w;
  };
  const double xs[4] = {-1, 1, 1, -1}, ys[4] = {-1, -1, 1, 1};
  std::vector<glm::dvec3> corners;
  for (int i = 0; i < 4; ++i) corners.push_back(corner(xs[i], ys[i], -1));
  for (int i = 0; i < 4; ++i) corners.push_back(corner(xs[i], ys[i], 1));
  *cut_depth = 0;
  if (frame.perspective) {
    // Distances along the view direction.
    const glm::dmat4& v = frame.modelview.matrix;
    auto depth = [&](const glm::dvec3& p) { return -(v * glm::dvec4(p, 1)).z; };
    double scene_depth = 0;
    for (const RecordedVertex& vertex : frame.vertices)
      scene_depth = std::max(scene_depth, depth(vertex.world));
    const double near_depth = depth(corners[0]), far_depth = depth(corners[4]);
    const double shown = std::max(1.5 * scene_depth, 2 * near_depth);
    if (far_depth > shown) {
      const double s = (shown - near_depth) / (far_depth - near_depth);
      for (size_t i = 0; i < 4; ++i)
        corners[4 + i] = corners[i] + (corners[4 + i] - corners[i]) * s;
      *cut_depth = shown;
    }
  }
  return corners;
}

// The observer looks at the centre of the scene from the first direction of
// a ring (up and to the right in front first, then further round either way,
// then lower and higher) in which the scene spans 42 % of the picture's width
// when it stands as near as it can with every point to show inside 85 % of
// the picture; if none does, from the direction where the scene is widest.
Observer Frame(const std::vector<glm::dvec3>& shown, const std::vector<glm::dvec3>& scene) {
  glm::dvec3 low(1e300), high(-1e300);
  for (const glm::dvec3& p : scene) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  const glm::dvec3 centre = (low + high) / 2.0;
  const double tan_v = std::tan(glm::radians(kObserverFovy) / 2);
  const double tan_h = tan_v * kWidth / kHeight;
  Observer best{centre + glm::dvec3(0, 0, 100), centre};
  double best_width = -1;
  const double turns[12] = {0, 30, -30, 60, -60, 90, -90, 120, -120, 150, -150, 180};
  for (double elevation : {25.0, 10.0, 50.0}) {
    for (double turn : turns) {
      const double azimuth = glm::radians(60.0 + turn), up = glm::radians(elevation);
      const glm::dvec3 away(std::sin(azimuth) * std::cos(up), std::sin(up),
                            std::cos(azimuth) * std::cos(up));
      const glm::dvec3 forward = -away;
      const glm::dvec3 right = glm::normalize(glm::cross(forward, glm::dvec3(0, 1, 0)));
      const glm::dvec3 screen_up = glm::cross(right, forward);
      double distance = 1;
      for (const glm::dvec3& p : shown) {
        const glm::dvec3 q = p - centre;
        const double in_front = glm::dot(q, forward);
        distance =
            std::max({distance, std::fabs(glm::dot(q, right)) / (0.85 * tan_h) - in_front,
                      std::fabs(glm::dot(q, screen_up)) / (0.85 * tan_v) - in_front, 2 - in_front});
      }
      double left = 1e300, rightmost = -1e300;
      for (const glm::dvec3& p : scene) {
        const glm::dvec3 q = p - centre;
        const double x = glm::dot(q, right) / ((distance + glm::dot(q, forward)) * tan_h);
        left = std::min(left, x);
        rightmost = std::max(rightmost, x);
      }
      const Observer observer{centre + away * distance, centre};
      const double width = (rightmost - left) / 2;
      if (width >= 0.42) return observer;
      if (width > best_width) {
        best_width = width;
        best = observer;
      }
    }
  }
  return best;
}

void DrawScene(const std::vector<RecordedVertex>& vertices) {
  glLineWidth(3);
  const struct {
    GLenum mode;
    const char* primitive;
  } batches[2] = {{GL_LINES, "line"}, {GL_TRIANGLES, "triangle"}};
  for (const auto& batch : batches) {
    glBegin(batch.mode);
    for (const RecordedVertex& v : vertices) {
      if (v.primitive != batch.primitive) continue;
      glColor3d(v.color.r, v.color.g, v.color.b);
      Vertex(v.world);
    }
    glEnd();
  }
}

void DrawVolume(const std::vector<glm::dvec3>& c, bool cut) {
  // Translucent near and far faces, so that what lies inside shows through:
  // the near face green, the far face red, a cut face orange.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (int face = 0; face < 2; ++face) {
    if (face == 0) {
      glColor4d(0.1, 0.7, 0.2, 0.2);
    } else if (cut) {
      glColor4d(1.0, 0.6, 0.0, 0.2);
    } else {
      glColor4d(0.9, 0.1, 0.1, 0.2);
    }
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) Vertex(c[static_cast<size_t>(4 * face + i)]);
    glEnd();
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glColor3d(0.1, 0.1, 0.1);
  glLineWidth(3);
  glBegin(GL_LINES);
  for (size_t i = 0; i < 4; ++i) {
    for (size_t face : {size_t{0}, size_t{4}}) {
      Vertex(c[face + i]);
      Vertex(c[face + (i + 1) % 4]);
    }
    Vertex(c[i]);
    Vertex(c[4 + i]);
  }
  glEnd();
}

// The eye, and a line the way it looks.
void DrawEye(const RecordedCamera& camera, double length) {
  glColor3d(0.8, 0, 0.8);
  glPointSize(12);
  glBegin(GL_POINTS);
  Vertex(camera.eye);
  glEnd();
  glBegin(GL_LINES);
  Vertex(camera.eye);
  Vertex(camera.eye + camera.direction * length);
  glEnd();
}

void DrawLabel(const std::string& text, int line) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, 0, kHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3d(0, 0, 0);
  glRasterPos2i(8, kHeight - 18 - 16 * line);
  glutBitmapString(GLUT_BITMAP_HELVETICA_12, reinterpret_cast<const unsigned char*>(text.c_str()));
}

std::vector<uint8_t> Render(const RecordedFrame& frame, Observer* observer) {
  const std::vector<RecordedVertex> scene = SceneOf(frame);
  std::vector<glm::dvec3> scene_points, shown;
  for (const RecordedVertex& v : scene) scene_points.push_back(v.world);
  shown = scene_points;
  double cut_depth = 0;
  std::vector<glm::dvec3> corners;
  if (frame.draws) {
    corners = VolumeCorners(frame, &cut_depth);
    shown.push_back(frame.camera.eye);
    shown.insert(shown.end(), corners.begin(), corners.begin() + 4);
  }
  *observer = Frame(shown, scene_points);
  const double distance = glm::distance(observer->eye, observer->centre);

  glViewport(0, 0, kWidth, kHeight);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(glm::value_ptr(glm::perspective(glm::radians(kObserverFovy), 1.0 * kWidth / kHeight,
                                                distance / 100, distance * 20)));
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(glm::value_ptr(glm::lookAt(observer->eye, observer->centre, glm::dvec3(0, 1, 0))));
  DrawScene(scene);
  if (frame.draws) {
    DrawVolume(corners, cut_depth > 0);
    DrawEye(frame.camera, distance / 5);
  }
  glDisable(GL_DEPTH_TEST);
  DrawLabel(Caption(frame), 0);
  if (!frame.draws) {
    DrawLabel("The scene from outside; this view sets no projection and draws nothing.", 1);
  } else if (cut_depth > 0) {
    DrawLabel("The frustum: near face green, cut short (orange) at " +
                  Number(std::round(cut_depth)) +
                  " units from the eye (magenta); it goes on to the far plane.",
              1);
  } else {
    DrawLabel("The view volume: near face green, far face red; the eye is magenta.", 1);
  }
  glFinish();
  std::vector<uint8_t> bottom_up(static_cast<size_t>(kWidth * kHeight * 3));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  std::vector<uint8_t> rgb(bottom_up.size());
  const size_t row = kWidth * 3;
  for (size_t y = 0; y < kHeight; ++y) {
    std::memcpy(&rgb[y * row], &bottom_up[(kHeight - 1 - y) * row], row);
  }
  return rgb;
}

void Usage(const std::string& name) {
  std::fprintf(stderr, "usage: %s VIEW OUT.png [--window WINDOW.png] [--caption CAPTION.txt]\n",
               name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = ProgramName(argv[0]);
  if (argc < 3 || (argc - 3) % 2 != 0) {
    Usage(name);
    return 2;
  }
  std::string window_path, caption_path;
  for (int i = 3; i < argc; i += 2) {
    if (std::strcmp(argv[i], "--window") == 0) {
      window_path = argv[i + 1];
    } else if (std::strcmp(argv[i], "--caption") == 0) {
      caption_path = argv[i + 1];
    } else {
      Usage(name);
      return 2;
    }
  }
  harness::CleanUpOnSignals();
  bool ok = true;
  try {
    const RecordedFrame frame = RecordFirstFrame(argv[1]);
    if (!window_path.empty()) {
      ok = Written(
          name, window_path,
          WritePng(window_path, frame.picture.width, frame.picture.height, frame.picture.rgb));
    }
    if (ok && !caption_path.empty()) {
      ok = Written(name, caption_path, WriteText(caption_path, Caption(frame) + "\n"));
    }
    if (ok) {
      harness::XServer server;
      int glut_argc = 1;
      glutInit(&glut_argc, argv);
      glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
      glutInitWindowSize(kWidth, kHeight);
      glutCreateWindow("worldview");
      Observer observer;
      const std::vector<uint8_t> picture = Render(frame, &observer);
      ok = Written(name, argv[2], WritePng(argv[2], kWidth, kHeight, picture));
      if (ok) {
        std::printf(
            "Wrote %s, seen from (%.6g, %.6g, %.6g) looking at (%.6g, %.6g, %.6g), %g degree field "
            "of view\n",
            argv[2], observer.eye.x, observer.eye.y, observer.eye.z, observer.centre.x,
            observer.centre.y, observer.centre.z, kObserverFovy);
      }
    }
  } catch (const harness::Failure& failure) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.what());
    ok = false;
  }
  // freeglut can fault in its exit-time teardown on Mesa: leave at once,
  // which runs no exit handler, so the scratch directory goes first.
  harness::RemoveScratch();
  std::fflush(nullptr);
  std::_Exit(ok ? 0 : 1);
}
