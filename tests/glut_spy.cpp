// Preloaded into the viewer by the tests: records every GLUT callback
// registration and redisplay request in the file GLUT_SPY_LOG, each callback
// as the offset of the routine inside the executable (the test names it with
// nm). Every entry point of freeglut that takes a callback is here (a test
// compares this list with the library's), and each call is passed on, so the
// viewer behaves as without the spy. With GLUT_SPY_STOP_AT_LOOP set it ends
// the process where the event loop would start; otherwise the loop runs and
// every call of the display and keyboard callbacks is logged too ("display",
// "key CODE").

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

FILE* Log() {
  static FILE* log = [] {
    const char* path = std::getenv("GLUT_SPY_LOG");
    FILE* file = path != nullptr ? std::fopen(path, "w") : nullptr;
    return file != nullptr ? file : stderr;
  }();
  return log;
}

void Record(const char* what, const void* routine) {
  Dl_info info{};
  const auto address = reinterpret_cast<unsigned long>(routine);
  unsigned long offset = address;
  if (routine != nullptr && dladdr(routine, &info) != 0) {
    offset = address - reinterpret_cast<unsigned long>(info.dli_fbase);
  }
  std::fprintf(Log(), "%s %lx %lx\n", what, offset, address);
  std::fflush(Log());
}

// freeglut's registration functions call one another (glutKeyboardFunc calls
// glutKeyboardFuncUcall): only the outermost call is the program's own.
int depth = 0;
struct Outermost {
  Outermost() { ++depth; }
  ~Outermost() { --depth; }
  Outermost(const Outermost&) = delete;
  Outermost& operator=(const Outermost&) = delete;
  bool is() const { return depth == 1; }
};

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void (*display_callback)() = nullptr;
void (*keyboard_callback)(unsigned char, int, int) = nullptr;

void LoggedDisplay() {
  std::fprintf(Log(), "display\n");
  std::fflush(Log());
  display_callback();
}

void LoggedKeyboard(unsigned char key, int x, int y) {
  std::fprintf(Log(), "key %d\n", key);
  std::fflush(Log());
  keyboard_callback(key, x, y);
}

}  // namespace

// A callback travels as a pointer; its exact type does not matter to the spy.
#define SPY(name, params, callback, args)    \
  void name params {                         \
    const Outermost call;                    \
    if (call.is()) Record(#name, callback);  \
    return Next<void(*) params>(#name) args; \
  }
#define SPY_CALLBACK(name) SPY(name, (void* callback), callback, (callback))
#define SPY_UCALL(name) SPY(name, (void* callback, void* data), callback, (callback, data))

extern "C" {

void glutDisplayFunc(void (*callback)()) {
  const Outermost call;
  if (call.is()) Record("glutDisplayFunc", reinterpret_cast<const void*>(callback));
  display_callback = callback;
  Next<void (*)(void (*)())>("glutDisplayFunc")(LoggedDisplay);
}

void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
  const Outermost call;
  if (call.is()) Record("glutKeyboardFunc", reinterpret_cast<const void*>(callback));
  keyboard_callback = callback;
  Next<void (*)(void (*)(unsigned char, int, int))>("glutKeyboardFunc")(LoggedKeyboard);
}

SPY_UCALL(glutDisplayFuncUcall)
SPY_UCALL(glutKeyboardFuncUcall)
SPY_CALLBACK(glutAppStatusFunc)
SPY_UCALL(glutAppStatusFuncUcall)
SPY_CALLBACK(glutButtonBoxFunc)
SPY_UCALL(glutButtonBoxFuncUcall)
SPY_CALLBACK(glutCloseFunc)
SPY_UCALL(glutCloseFuncUcall)
SPY_CALLBACK(glutDialsFunc)
SPY_UCALL(glutDialsFuncUcall)
SPY_CALLBACK(glutEntryFunc)
SPY_UCALL(glutEntryFuncUcall)
SPY_CALLBACK(glutIdleFunc)
SPY_UCALL(glutIdleFuncUcall)
SPY_CALLBACK(glutInitContextFunc)
SPY_UCALL(glutInitContextFuncUcall)
SPY_CALLBACK(glutInitErrorFunc)
SPY_UCALL(glutInitErrorFuncUcall)
SPY_CALLBACK(glutInitWarningFunc)
SPY_UCALL(glutInitWarningFuncUcall)
SPY_CALLBACK(glutKeyboardUpFunc)
SPY_UCALL(glutKeyboardUpFuncUcall)
SPY_CALLBACK(glutMenuDestroyFunc)
SPY_UCALL(glutMenuDestroyFuncUcall)
SPY_CALLBACK(glutMenuStateFunc)
SPY_CALLBACK(glutMenuStatusFunc)
SPY_UCALL(glutMenuStatusFuncUcall)
SPY_CALLBACK(glutMotionFunc)
SPY_UCALL(glutMotionFuncUcall)
SPY_CALLBACK(glutMouseFunc)
SPY_UCALL(glutMouseFuncUcall)
SPY_CALLBACK(glutMouseWheelFunc)
SPY_UCALL(glutMouseWheelFuncUcall)
SPY_CALLBACK(glutMultiButtonFunc)
SPY_UCALL(glutMultiButtonFuncUcall)
SPY_CALLBACK(glutMultiEntryFunc)
SPY_UCALL(glutMultiEntryFuncUcall)
SPY_CALLBACK(glutMultiMotionFunc)
SPY_UCALL(glutMultiMotionFuncUcall)
SPY_CALLBACK(glutMultiPassiveFunc)
SPY_UCALL(glutMultiPassiveFuncUcall)
SPY_CALLBACK(glutOverlayDisplayFunc)
SPY_UCALL(glutOverlayDisplayFuncUcall)
SPY_CALLBACK(glutPassiveMotionFunc)
SPY_UCALL(glutPassiveMotionFuncUcall)
SPY_CALLBACK(glutPositionFunc)
SPY_UCALL(glutPositionFuncUcall)
SPY_CALLBACK(glutReshapeFunc)
SPY_UCALL(glutReshapeFuncUcall)
SPY_CALLBACK(glutSpaceballButtonFunc)
SPY_UCALL(glutSpaceballButtonFuncUcall)
SPY_CALLBACK(glutSpaceballMotionFunc)
SPY_UCALL(glutSpaceballMotionFuncUcall)
SPY_CALLBACK(glutSpaceballRotateFunc)
SPY_UCALL(glutSpaceballRotateFuncUcall)
SPY_CALLBACK(glutSpecialFunc)
SPY_UCALL(glutSpecialFuncUcall)
SPY_CALLBACK(glutSpecialUpFunc)
SPY_UCALL(glutSpecialUpFuncUcall)
SPY_CALLBACK(glutTabletButtonFunc)
SPY_UCALL(glutTabletButtonFuncUcall)
SPY_CALLBACK(glutTabletMotionFunc)
SPY_UCALL(glutTabletMotionFuncUcall)
SPY_CALLBACK(glutVisibilityFunc)
SPY_UCALL(glutVisibilityFuncUcall)
SPY_CALLBACK(glutWMCloseFunc)
SPY_UCALL(glutWMCloseFuncUcall)
SPY_CALLBACK(glutWindowStatusFunc)
SPY_UCALL(glutWindowStatusFuncUcall)
SPY(glutTimerFunc, (unsigned time, void* callback, int value), callback, (time, callback, value))
SPY(glutTimerFuncUcall, (unsigned time, void* callback, int value, void* data), callback,
    (time, callback, value, data))
SPY(glutJoystickFunc, (void* callback, int interval), callback, (callback, interval))
SPY(glutJoystickFuncUcall, (void* callback, int interval, void* data), callback,
    (callback, interval, data))

// A menu's callback comes with the menu.
int glutCreateMenu(void* callback) {
  const Outermost call;
  if (call.is()) Record("glutCreateMenu", callback);
  return Next<int (*)(void*)>("glutCreateMenu")(callback);
}
int glutCreateMenuUcall(void* callback, void* data) {
  const Outermost call;
  if (call.is()) Record("glutCreateMenuUcall", callback);
  return Next<int (*)(void*, void*)>("glutCreateMenuUcall")(callback, data);
}

// Redisplay requests.
SPY(glutPostRedisplay, (), nullptr, ())
SPY(glutPostWindowRedisplay, (int window), nullptr, (window))
SPY(glutPostOverlayRedisplay, (), nullptr, ())
SPY(glutPostWindowOverlayRedisplay, (int window), nullptr, (window))

void glutMainLoop() {
  Record("glutMainLoop", nullptr);
  if (std::getenv("GLUT_SPY_STOP_AT_LOOP") != nullptr) _exit(0);
  Next<void (*)()>("glutMainLoop")();
}

}  // extern "C"
