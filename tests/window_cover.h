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

// A convex polygon, either winding, as the inward edges and the box around
// it: how far inside it a point lies (negative: outside), computed once for
// every pixel of a picture.
class ConvexPolygon {
 public:
  explicit ConvexPolygon(const std::vector<glm::dvec2>& points) {
    double area = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const glm::dvec2 a = points[i], b = points[(i + 1) % points.size()];
      area += a.x * b.y - a.y * b.x;
      low_ = glm::min(low_, a);
      high_ = glm::max(high_, a);
    }
    for (size_t i = 0; area != 0 && i < points.size(); ++i) {
      const glm::dvec2 a = points[i], b = points[(i + 1) % points.size()];
      const double length = glm::length(b - a);
      if (length == 0) continue;
      const glm::dvec2 inward =
          glm::dvec2(-(b.y - a.y), b.x - a.x) / length * (area > 0 ? 1.0 : -1.0);
      edges_.push_back({a, inward});
    }
  }
  // Whether p lies at least margin inside every edge (a negative margin: at
  // most that far outside).
  bool Holds(glm::dvec2 p, double margin) const {
    if (edges_.empty()) return false;
    if (p.x < low_.x + margin || p.y < low_.y + margin || p.x > high_.x - margin ||
        p.y > high_.y - margin)
      return false;
    for (const auto& [a, inward] : edges_) {
      if (glm::dot(p - a, inward) < margin) return false;
    }
    return true;
  }

 private:
  std::vector<std::pair<glm::dvec2, glm::dvec2>> edges_;
  glm::dvec2 low_{1e300}, high_{-1e300};
};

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
  std::vector<ConvexPolygon> convex(polygons.begin(), polygons.end());
  WindowCover cover;
  for (int row = 0; row < window.height; ++row) {
    for (int x = 0; x < window.width; ++x) {
      const harness::Rgb p = window.At(x, row);
      const bool white = p.r > 250 && p.g > 250 && p.b > 250;
      const glm::dvec2 at(x + 0.5, window.height - row - 0.5);
      bool in = false, deep = false;
      for (const ConvexPolygon& polygon : convex) {
        deep = deep || (white && polygon.Holds(at, 1.5));
        in = in || (!white && polygon.Holds(at, -1.5));
      }
      for (const auto& [a, b] : lines) in = in || white || DistanceToSegment(a, b, at) <= 1.5;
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
