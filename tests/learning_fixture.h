#ifndef VIEWER_TESTS_LEARNING_FIXTURE_H
#define VIEWER_TESTS_LEARNING_FIXTURE_H

// What the tests of the learners' programs share: the numbers of a printed
// line read back, and the gallery. Where no gallery was made before the test,
// Gallery() runs GALLERY_SH on the tools in BUILD_DIR, both defined for each
// test that includes this (tests/CMakeLists.txt).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

inline std::vector<double> NumbersIn(const std::string& text) {
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
  std::vector<double> numbers;
  for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
    numbers.push_back(std::stod(it->str()));
  return numbers;
}

template <typename V>
V Vec(const std::vector<double>& n) {
  V v(0.0);
  for (int i = 0; i < V::length() && static_cast<size_t>(i) < n.size(); ++i)
    v[i] = n[static_cast<size_t>(i)];
  if (n.size() != static_cast<size_t>(V::length()))
    ADD_FAILURE() << n.size() << " numbers where " << V::length() << " were printed";
  return v;
}

// The gallery, made once with a temporary directory of its own: under CTest
// by the gallery_made test before the tests that read it (GALLERY_DIR names
// it, GALLERY_DIR-tmpdir its temporary directory, as tests/make_gallery.sh
// makes them), or else here, by the first test that reads it.
inline const std::string& GalleryTmpdir() {
  static const std::string dir = [] {
    if (const char* made = std::getenv("GALLERY_DIR")) return std::string(made) + "-tmpdir";
    const std::string tmpdir = harness::TempPath("gallery-tmpdir");
    std::filesystem::create_directories(tmpdir);
    return tmpdir;
  }();
  return dir;
}

inline const std::string& Gallery() {
  static const std::string dir = [] {
    if (const char* made = std::getenv("GALLERY_DIR")) return std::string(made);
    const std::string out = harness::TempPath("gallery");
    const harness::RunResult run =
        harness::Run({"bash", GALLERY_SH, BUILD_DIR, out}, 120, {"TMPDIR=" + GalleryTmpdir()});
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  }();
  return dir;
}

#endif  // VIEWER_TESTS_LEARNING_FIXTURE_H
