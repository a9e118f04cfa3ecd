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

#include "command_line.h"
#include "outside_view.h"
#include "outside_view_rule.h"
#include "recorded_frame.h"

namespace {

namespace rule = outside_view_rule;
constexpr int kWidth = rule::kWidth;
constexpr int kHeight = rule::kHeight;

void Vertex(const glm::dvec3& p) { glVertex3d(p.x, p.y, p.z); }
void Colour(const double (&rgb)[3], double alpha = 1) { glColor4d(rgb[0], rgb[1], rgb[2], alpha); }

// The scene the viewer drew, from its own recorded vertices; an empty view
// recorded none, so the scene is the documented one instead: the axes red,
// green and blue, then the red, green and blue triangles.
std::vector<RecordedVertex> SceneOf(const RecordedFrame& frame) {
  if (!frame.vertices.empty()) return frame.vertices;
  const glm::dvec3 colors[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::vector<RecordedVertex> vertices;
  const std::vector<glm::dvec3> points = DocumentedScene();
  for (size_t i = 0; i < points.size(); ++i) {
    const bool line = i < 6;
    vertices.push_back({line ? "line" : "triangle", colors[line ? i / 2 : (i - 6) / 3], points[i]});
  }
  return vertices;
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
    Colour(face == 0 ? rule::kNearFace : cut ? rule::kCutFace : rule::kFarFace, rule::kFaceOpacity);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) Vertex(c[static_cast<size_t>(4 * face + i)]);
    glEnd();
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  Colour(rule::kEdges);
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
  Colour(rule::kEye);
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
  Volume volume;
  if (frame.draws) {
    std::vector<glm::dvec3> recorded;
    for (const RecordedVertex& v : frame.vertices) recorded.push_back(v.world);
    volume = VolumeOf(frame.projection.matrix, frame.modelview.matrix, frame.perspective, recorded);
    shown.push_back(frame.camera.eye);
    shown.insert(shown.end(), volume.corners.begin(), volume.corners.begin() + 4);
  }
  const std::vector<glm::dvec3>& corners = volume.corners;
  const double cut_depth = volume.cut_depth;
  // An empty view loads no matrix: GL's own camera stands at the origin.
  *observer =
      ObserverFor(frame.draws ? frame.modelview.matrix : glm::dmat4(1), shown, scene_points);
  const double distance = glm::distance(observer->eye, observer->centre);

  glViewport(0, 0, kWidth, kHeight);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(glm::value_ptr(glm::perspective(
      glm::radians(rule::kObserverFovy), 1.0 * kWidth / kHeight, distance / 100, distance * 20)));
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(glm::value_ptr(glm::lookAt(observer->eye, observer->centre, observer->up)));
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

}  // namespace

int main(int argc, char** argv) {
  const CommandLine command{
      ProgramName(argv[0]),
      "VIEW OUT.png [--window WINDOW.png] [--caption CAPTION.txt]",
      "Draws the scene seen from outside with the eye and the view volume of the viewer's VIEW, "
      "recorded with apitrace on a private X server, into OUT.png.",
      {{"--window WINDOW.png", "also save the viewer's window as recorded"},
       {"--caption CAPTION.txt", "also save the view's caption"}}};
  if (const int status = HelpOrVersion(command, argc, argv); status >= 0) return status;
  const std::string& name = command.name;
  std::string window_path, caption_path;
  std::vector<const char*> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--window" || arg == "--caption") {
      if (i + 1 == argc) return WrongUsage(command, arg + " needs a file name");
      (arg == "--window" ? window_path : caption_path) = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      return WrongUsage(command, "unknown option '" + arg + "'");
    } else if (positional.size() < 2) {
      positional.push_back(argv[i]);  // anything else, "-geometry" too, is for the viewer
    } else {
      return WrongUsage(command, "extra argument '" + arg + "'");
    }
  }
  if (positional.size() < 2)
    return WrongUsage(command, positional.empty() ? "missing VIEW" : "missing OUT.png");
  const char* const view = positional[0];
  const char* const out_path = positional[1];
  harness::CleanUpOnSignals();
  bool ok = true;
  try {
    const RecordedFrame frame = RecordFirstFrame(view);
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
      ok = Written(name, out_path, WritePng(out_path, kWidth, kHeight, picture));
      if (ok) {
        std::printf(
            "Wrote %s, seen from (%.6g, %.6g, %.6g) looking at (%.6g, %.6g, %.6g), %g degree field "
            "of view\n",
            out_path, observer.eye.x, observer.eye.y, observer.eye.z, observer.centre.x,
            observer.centre.y, observer.centre.z, rule::kObserverFovy);
      }
    }
  } catch (const harness::Failure& failure) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.what());
    ok = false;
  }
  // freeglut can fault in its exit-time teardown on Mesa: leave at once,
  // which runs no exit handler, so the scratch directory goes first.
  harness::RemoveScratch();
  const int status = OutputStatus(name, ok ? 0 : 1);
  std::fflush(nullptr);
  std::_Exit(status);
}
