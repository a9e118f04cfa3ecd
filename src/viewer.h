#ifndef VIEWER_VIEWER_H
#define VIEWER_VIEWER_H

// Routines and globals shared by main.cpp and display.cpp.

// The window size requested at start-up; never changed afterwards.
extern int window_width;
extern int window_height;
// window_width / window_height in floating point (1.3333334 for 800 x 600).
// It keeps that value when the window is resized.
extern float window_aspect;

// Application shell (main.cpp).
void Init();
void Keyboard(unsigned char key, int x, int y);
// Reads a view number like atoi does, but holds values beyond the 32-bit
// range at INT_MAX / INT_MIN instead of wrapping them.
int ParseViewNumber(const char* text);
// The display routine for a view number: Display1 ... Display13, or Display
// for every other number.
using ViewRoutine = void (*)();
ViewRoutine SelectView(int view_number);

// Scene (main.cpp: lighting modes and axes; display.cpp: triangles).
void DisableLighting();
void EnableLighting();
void DrawAxis();
void DrawTriangles();

// One triangle of the scene: its colour and its three vertices in the order
// in which they are issued.
struct SceneTriangle {
  float color[3];
  float vertices[3][3];
};
extern const SceneTriangle scene_triangles[3];

// Matrix tools for views (main.cpp). LoadMatrix and MultMatrix take a matrix
// written row by row, transpose the caller's 16 floats in place into GL's
// column-major order, and load it as / multiply it onto the current matrix.
// PrintMatrix writes the modelview matrix to std::cout, row by row.
void LoadMatrix(float* matrix);
void MultMatrix(float* matrix);
void PrintMatrix();

// Projection and camera of a drawing view.
enum class Projection { kOrthographic, kPerspective, kFrustum };
struct ViewPreset {
  Projection projection;
  // Orthographic: left, right, bottom, top, near, far, as glOrtho takes them.
  // Frustum (general perspective, asymmetric allowed): the same six, as
  // glFrustum takes them; no preset uses it, a pasted row may.
  // Perspective: field of view (degrees), near, far, and three unused zeros;
  // the aspect ratio, which gluPerspective takes between the field of view
  // and near, is window_aspect, read at every frame.
  double params[6];
  double eye[3];
  double center[3];
  double up[3];
};
// Indexed by view number; row 0 is the default view.
extern const ViewPreset view_presets[8];

// Draws one frame of a drawing view with the given routine for the triangles.
void RunFrame(const ViewPreset& view, void (*draw_triangles)());

// Views: Display is the default view (main.cpp), the numbered views are in
// display.cpp. Views 8 to 13 draw nothing.
void Display();
void Display1();
void Display2();
void Display3();
void Display4();
void Display5();
void Display6();
void Display7();
void Display8();
void Display9();
void Display10();
void Display11();
void Display12();
void Display13();

#endif  // VIEWER_VIEWER_H
