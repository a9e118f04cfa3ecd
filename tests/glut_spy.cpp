// Preloaded into the viewer by the selection tests: records every GLUT
// callback registration and redisplay request, then ends the process when
// the event loop would start. Each callback is logged as the offset of the
// routine inside the executable, which the test turns into a name with nm.

#include <GL/freeglut.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

FILE* Log() {
  static FILE* log = [] {
    const char* path = std::getenv("GLUT_SPY_LOG");
    return path != nullptr ? std::fopen(path, "w") : stderr;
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

}  // namespace

extern "C" {

void glutDisplayFunc(void (*callback)()) {
  Record("glutDisplayFunc", reinterpret_cast<const void*>(callback));
  Next<void (*)(void (*)())>("glutDisplayFunc")(callback);
}

void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
  Record("glutKeyboardFunc", reinterpret_cast<const void*>(callback));
  Next<void (*)(void (*)(unsigned char, int, int))>("glutKeyboardFunc")(callback);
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
  _exit(0);
}

}  // extern "C"
