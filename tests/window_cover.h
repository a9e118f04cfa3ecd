#ifndef VIEWER_TESTS_WINDOW_COVER_H
#define VIEWER_TESTS_WINDOW_COVER_H

// Whether polygons and lines given in window coordinates (pixels, y from
// the bottom) account for a picture of the window: every coloured pixel lies
// in a polygon or on a line, a pixel or two of their edges allowed, and no
// pixel well inside a polygon is white.

#include <cmath>
#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

inline bool InsideWindowPolygon(const std::vector<glm::dvec2>& polygon, glm::dvec2 p,
                                double margin) {
  // Convex, either winding (its signed area says which): p lies at least
  // margin inside every edge (a negative margin: at most that far outside).
  double area = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const glm::dvec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    area += a.x * b.y - a.y * b.x;
  }
  if (area == 0) return false;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const glm::dvec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    const double length = glm::length(b - a);
    if (length == 0) continue;
    const double side = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
    if ((area > 0 ? side : -side) < margin) return false;
  }
  return true;
}

inline double DistanceToSegment(glm::dvec2 a, glm::dvec2 b, glm::dvec2 p) {
  const glm::dvec2 ab = b - a;
  const double t = glm::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0, 1.0);
  return glm::length(p - (a + ab * t));
}

struct WindowCover {
  int coloured = 0, strays = 0, holes = 0;
  std::string first_stray;  // where the first stray pixel is, and its colour
};

inline WindowCover CoverOf(const harness::Image& window,
                           const std::vector<std::vector<glm::dvec2>>& polygons,
                           const std::vector<std::pair<glm::dvec2, glm::dvec2>>& lines) {
  WindowCover cover;
  for (int row = 0; row < window.height; ++row) {
    for (int x = 0; x < window.width; ++x) {
      const harness::Rgb p = window.At(x, row);
      const glm::dvec2 at(x + 0.5, window.height - row - 0.5);
      bool in = false, deep = false;
      for (const std::vector<glm::dvec2>& polygon : polygons) {
        in = in || InsideWindowPolygon(polygon, at, -1.5);
        deep = deep || InsideWindowPolygon(polygon, at, 1.5);
      }
      for (const auto& [a, b] : lines) in = in || DistanceToSegment(a, b, at) <= 1.5;
      const bool white = p.r > 250 && p.g > 250 && p.b > 250;
      cover.coloured += !white;
      if (!white && !in && cover.strays++ == 0) {
        cover.first_stray = ", the first at (" + std::to_string(x) + ", " + std::to_string(row) +
                            "): " + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " +
                            std::to_string(p.b);
      }
      cover.holes += white && deep;
    }
  }
  return cover;
}

#endif  // VIEWER_TESTS_WINDOW_COVER_H
