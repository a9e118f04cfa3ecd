#ifndef VIEWER_TESTS_SPY_H
#define VIEWER_TESTS_SPY_H

// The GLUT spy (glut_spy.cpp), preloaded into the viewer by the tests.

#include <cstdlib>
#include <string>
#include <vector>

// Environment entries that preload the spy with its log at log_path, keeping
// whatever LD_PRELOAD already holds (the sanitizer runs preload a library).
inline std::vector<std::string> SpyEnvironment(const std::string& log_path, bool stop_at_loop) {
  const char* preloaded = std::getenv("LD_PRELOAD");
  std::vector<std::string> env = {
      std::string("LD_PRELOAD=") + GLUT_SPY + ":" + (preloaded != nullptr ? preloaded : ""),
      "GLUT_SPY_LOG=" + log_path};
  if (stop_at_loop) env.emplace_back("GLUT_SPY_STOP_AT_LOOP=1");
  return env;
}

#endif  // VIEWER_TESTS_SPY_H
