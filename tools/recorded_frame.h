#ifndef VIEWER_TOOLS_RECORDED_FRAME_H
#define VIEWER_TOOLS_RECORDED_FRAME_H

// The first frame of the real viewer, recorded with apitrace on a private
// Xvfb and read back from the trace: the calls that built its matrices, the
// matrices themselves, the viewport and every vertex. Everything here comes
// from what the binary really did, not from a copy of its view table.

#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "output.h"

struct RecordedVertex {
  std::string primitive;  // "line" or "triangle"
  glm::dvec3 color;
  glm::dvec3 world;
};

// A matrix as the frame loaded it, the GL calls (as recorded) that did, and
// the values of the call it came from, read back from the recording:
// fovy, aspect, near, far for gluPerspective; left ... far for glOrtho.
struct RecordedMatrix {
  glm::dmat4 matrix{1.0};
  std::vector<std::string> calls;
  std::string glu;  // the GLU call those GL calls came from, with its values, if any
  std::vector<std::pair<std::string, double>> values;
};

// The camera, read back from the modelview: gluLookAt's eye, the direction of
// view and the screen's up (its centre is not in the matrix, only the
// direction to it).
struct RecordedCamera {
  glm::dvec3 eye{0.0}, direction{0.0, 0.0, -1.0}, up{0.0, 1.0, 0.0};
};

struct RecordedFrame {
  std::string view;    // the argument the viewer was started with
  bool draws = false;  // false when the viewer made no frame at all
  bool perspective = false;
  // The call that set the projection: "gluPerspective", "glFrustum",
  // "glOrtho", or empty when none did.
  std::string projection_call;
  RecordedMatrix projection, modelview;
  RecordedCamera camera;
  int viewport[4] = {0, 0, 0, 0};
  std::vector<RecordedVertex> vertices;
  harness::Image picture;  // the window after the first frame
};

// Runs `viewer VIEW` under apitrace on a private Xvfb and reads its first
// frame. Throws a harness::Failure, with one line naming the cause, unless
// the viewer started, showed its window, quit on q with status 0 and left a
// trace.
RecordedFrame RecordFirstFrame(const std::string& view);

// Reads the first frame out of a call stream (as harness::ReadTrace gives it).
RecordedFrame ReadFirstFrame(const std::vector<harness::GlCall>& calls);

// Where a vertex ends up, stage by stage, and which clip planes it is outside.
struct VertexPath {
  glm::dvec4 eye, clip;
  glm::dvec3 ndc, window;            // window: x, y in pixels from the bottom left, depth 0 ... 1
  std::vector<std::string> outside;  // "left", "right", "bottom", "top", "near", "far"
  bool inside = false;               // -w <= x, y, z <= w
  bool behind = false;               // clip w < 0: behind a perspective eye
};
VertexPath Follow(const RecordedFrame& frame, const glm::dvec3& world);

// The ideal rounding of a window depth from 0 to 1 to a 24-bit depth
// buffer's fixed-point fraction, round(depth x (2^24 - 1)).
constexpr int kDepthBits = 24;
long StoredDepth(double window_depth);

// What GL rasterizes of one line or triangle after clipping it against the
// six planes of clip space, -w <= x, y, z <= w, taken in the order left,
// right, bottom, top, near, far (each plane cuts what the ones before left).
struct ClippedVertex {
  int vertex = 0;       // the recorded vertex's number (from 1), or 0 for a new one
  std::string made_by;  // for a new vertex, the plane that made it
  glm::dvec4 clip;
  glm::dvec3 ndc, window;
};
struct ClippedPrimitive {
  std::string primitive;              // "line" or "triangle"
  std::string name;                   // "x axis" ... "blue triangle", by its colour
  std::vector<int> vertices;          // its recorded vertices' numbers (from 1)
  bool whole = false;                 // wholly inside: result is its own vertices
  std::vector<ClippedVertex> result;  // what is rasterized; empty when dropped
  std::string dropped_by;             // the plane that left nothing of it
};
// Every primitive of the frame in the order drawn, with what clipping keeps.
std::vector<ClippedPrimitive> ClipEveryPrimitive(const RecordedFrame& frame);
// Of those, the ones that cross the view volume or lie wholly outside it.
std::vector<ClippedPrimitive> ClipPrimitives(const RecordedFrame& frame);

// Which primitive the recorded window shows where an inside vertex is.
// The sample pixel is the vertex's window position moved 1.5 px towards the
// centroid of what clipping keeps of its own primitive (a corner's own pixel
// often lies just outside its triangle), floored and clamped into the
// viewport, y from the bottom. hidden_by is empty when the vertex's own
// primitive (or nothing, the background) is shown there, else the name of
// the primitive shown.
struct VertexVisibility {
  int pixel[2] = {0, 0};
  std::string hidden_by;
};
std::vector<VertexVisibility> VisibilityOf(const RecordedFrame& frame);

// One line about the view: its projection call and camera, for captions.
std::string Caption(const RecordedFrame& frame);

#endif  // VIEWER_TOOLS_RECORDED_FRAME_H
