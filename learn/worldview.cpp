// Draws the scene as a fixed outside observer sees it, together with the
// chosen view's eye and its view volume: the box of an orthographic view or
// the frustum of a perspective one, found by taking the corners of the
// normalised-device cube back through the inverse of the projection x
// modelview matrix that the real viewer loaded (recorded with apitrace).
// A perspective frustum reaches 1500 units; it is drawn to 160 units from
// its eye so that the scene stays visible, and the caption says so.
//
// The observer: eye (400, 170, 230), looking at (0, 0, 100), y up, 45 degree
// field of view, 800 x 600 pixels.
//
// Usage: worldview VIEW OUT.png [--window WINDOW.png] [--caption CAPTION.txt]
// (installed as viewer-worldview)
// --window saves the viewer's own window as recorded, --caption its caption.

#include <GL/freeglut.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "recorded_frame.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr double kShownDepth = 160;  // how far a long frustum is drawn

const glm::dvec3 kObserverEye(400, 170, 230);
const glm::dvec3 kObserverCentre(0, 0, 100);

void Vertex(const glm::dvec3& p) { glVertex3d(p.x, p.y, p.z); }

// The eight corners of the view volume in world coordinates, near face
// first (counter-clockwise from bottom left), then the far (or cut) face.
std::vector<glm::dvec3> VolumeCorners(const RecordedFrame& frame, bool* cut) {
  const glm::dmat4 to_world = glm::inverse(frame.projection.matrix * frame.modelview.matrix);
  auto corner = [&](double x, double y, double z) {
    const glm::dvec4 p = to_world * glm::dvec4(x, y, z, 1);
    return glm::dvec3(p) / p.w;
  };
  const double xs[4] = {-1, 1, 1, -1}, ys[4] = {-1, -1, 1, 1};
  std::vector<glm::dvec3> corners;
  for (int i = 0; i < 4; ++i) corners.push_back(corner(xs[i], ys[i], -1));
  for (int i = 0; i < 4; ++i) corners.push_back(corner(xs[i], ys[i], 1));
  *cut = false;
  if (frame.perspective) {
    // Distances along the view direction of the near and far faces.
    const glm::dmat4& v = frame.modelview.matrix;
    auto depth = [&](const glm::dvec3& p) { return -(v * glm::dvec4(p, 1)).z; };
    const double near_depth = depth(corners[0]), far_depth = depth(corners[4]);
    if (far_depth > kShownDepth) {
      const double s = (kShownDepth - near_depth) / (far_depth - near_depth);
      for (size_t i = 0; i < 4; ++i)
        corners[4 + i] = corners[i] + (corners[4 + i] - corners[i]) * s;
      *cut = true;
    }
  }
  return corners;
}

void DrawScene(const RecordedFrame& frame) {
  // The scene the viewer drew, from its own recorded vertices; an empty view
  // recorded none, so the scene is drawn from the documented one instead.
  std::vector<RecordedVertex> vertices = frame.vertices;
  if (vertices.empty()) {
    const glm::dvec3 red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), o(0);
    vertices = {{"line", red, o},   {"line", red, {20, 0, 0}},
                {"line", green, o}, {"line", green, {0, 20, 0}},
                {"line", blue, o},  {"line", blue, {0, 0, 20}}};
    const glm::dvec3 colors[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
      const double z = 10 - 10 * i;
      for (const glm::dvec3& p :
           {glm::dvec3(-10, 0, z), glm::dvec3(10, 0, z), glm::dvec3(0, 15, z)}) {
        vertices.push_back({"triangle", colors[i], p});
      }
    }
  }
  glLineWidth(2);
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

void DrawVolume(const RecordedFrame& frame, bool* cut) {
  const std::vector<glm::dvec3> c = VolumeCorners(frame, cut);
  // Translucent near and far faces, so that what lies inside shows through.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glColor4d(0.2, 0.4, 0.9, 0.12);
  for (int face = 0; face < 2; ++face) {
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) Vertex(c[static_cast<size_t>(4 * face + i)]);
    glEnd();
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glColor3d(0.1, 0.1, 0.1);
  glLineWidth(2);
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
  // The eye, and where it looks.
  const glm::dmat4& v = frame.modelview.matrix;
  const glm::dvec3 eye = -glm::transpose(glm::dmat3(v)) * glm::dvec3(v[3]);
  const glm::dvec3 forward(-v[0][2], -v[1][2], -v[2][2]);
  glColor3d(0.8, 0, 0.8);
  glPointSize(9);
  glBegin(GL_POINTS);
  Vertex(eye);
  glEnd();
  glBegin(GL_LINES);
  Vertex(eye);
  Vertex(eye + forward * 30.0);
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

std::vector<uint8_t> Render(const RecordedFrame& frame) {
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(glm::value_ptr(glm::perspective(glm::radians(45.0), 4.0 / 3.0, 5.0, 3000.0)));
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(glm::value_ptr(glm::lookAt(kObserverEye, kObserverCentre, glm::dvec3(0, 1, 0))));
  DrawScene(frame);
  bool cut = false;
  if (frame.draws) DrawVolume(frame, &cut);
  glDisable(GL_DEPTH_TEST);
  DrawLabel(Caption(frame), 0);
  if (!frame.draws) {
    DrawLabel("The scene from outside; this view sets no projection and draws nothing.", 1);
  } else if (cut) {
    DrawLabel("Frustum drawn to 160 units from the eye (magenta); it reaches to the far plane.", 1);
  } else {
    DrawLabel("Box of the orthographic projection; the eye (magenta) looks along the line.", 1);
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

// Writes a file or says in one line why it could not.
bool Written(const std::string& name, const std::string& path, bool ok) {
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", name.c_str(), path.c_str(),
                 errno != 0 ? std::strerror(errno) : "write failed");
  }
  return ok;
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
      errno = 0;
      ok = Written(
          name, window_path,
          WritePng(window_path, frame.picture.width, frame.picture.height, frame.picture.rgb));
    }
    if (ok && !caption_path.empty()) {
      errno = 0;
      std::ofstream caption(caption_path);
      caption << Caption(frame) << "\n";
      caption.close();
      ok = Written(name, caption_path, static_cast<bool>(caption));
    }
    if (ok) {
      harness::XServer server;
      int glut_argc = 1;
      glutInit(&glut_argc, argv);
      glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
      glutInitWindowSize(kWidth, kHeight);
      glutCreateWindow("worldview");
      const std::vector<uint8_t> picture = Render(frame);
      errno = 0;
      ok = Written(name, argv[2], WritePng(argv[2], kWidth, kHeight, picture));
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
