// Preloaded into the viewer by the tests: records every GLUT callback
// registration and redisplay request in the file GLUT_SPY_LOG, each callback
// as the offset of the routine inside the executable (the test names it with
// nm). With GLUT_SPY_STOP_AT_LOOP set it ends the process where the event
// loop would start; otherwise the loop runs and every call of the display
// and keyboard callbacks is logged too ("display", "key CODE").

#include <GL/freeglut.h>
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

extern "C" {

void glutDisplayFunc(void (*callback)()) {
  Record("glutDisplayFunc", reinterpret_cast<const void*>(callback));
  display_callback = callback;
  Next<void (*)(void (*)())>("glutDisplayFunc")(LoggedDisplay);
}

void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
  Record("glutKeyboardFunc", reinterpret_cast<const void*>(callback));
  keyboard_callback = callback;
  Next<void (*)(void (*)(unsigned char, int, int))>("glutKeyboardFunc")(LoggedKeyboard);
}

// Registrations the viewer must never make: logged, not passed on.
void glutReshapeFunc(void (*callback)(int, int)) {
  Record("glutReshapeFunc", reinterpret_cast<const void*>(callback));
}
void glutIdleFunc(void (*callback)()) {
  Record("glutIdleFunc", reinterpret_cast<const void*>(callback));
}
void glutTimerFunc(unsigned int, void (*callback)(int), int) {
  Record("glutTimerFunc", reinterpret_cast<const void*>(callback));
}
void glutMouseFunc(void (*callback)(int, int, int, int)) {
  Record("glutMouseFunc", reinterpret_cast<const void*>(callback));
}
void glutSpecialFunc(void (*callback)(int, int, int)) {
  Record("glutSpecialFunc", reinterpret_cast<const void*>(callback));
}
void glutMotionFunc(void (*callback)(int, int)) {
  Record("glutMotionFunc", reinterpret_cast<const void*>(callback));
}
void glutPassiveMotionFunc(void (*callback)(int, int)) {
  Record("glutPassiveMotionFunc", reinterpret_cast<const void*>(callback));
}
void glutCloseFunc(void (*callback)()) {
  Record("glutCloseFunc", reinterpret_cast<const void*>(callback));
}
void glutWMCloseFunc(void (*callback)()) {
  Record("glutWMCloseFunc", reinterpret_cast<const void*>(callback));
}
void glutPostRedisplay() { Record("glutPostRedisplay", nullptr); }

void glutMainLoop() {
  Record("glutMainLoop", nullptr);
  if (std::getenv("GLUT_SPY_STOP_AT_LOOP") != nullptr) _exit(0);
  Next<void (*)()>("glutMainLoop")();
}

}  // extern "C"
