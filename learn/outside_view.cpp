/*
 * Computes, without any GL call, the eight corners of a recorded view's volume and a standpoint
 * from which that volume, the eye and the scene can be pictured. The functions share no state.
 * Render in worldview.cpp first gets the volume, adds its near corners and the eye to the scene
 * points, and then passes that list on to place the observer. The far corners stay out of the
 * list, so a deep volume does not push the observer away.
 */
#include "outside_view.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "outside_view_rule.h"

namespace rule = outside_view_rule;

Volume VolumeOf(const glm::dmat4& projection, const glm::dmat4& modelview, bool perspective,
                const std::vector<glm::dvec3>& scene) {
  const glm::dmat4 to_world = glm::inverse(projection * modelview);
  auto corner = [&](double x, double y, double z) {
    const glm::dvec4 p = to_world * glm::dvec4(x, y, z, 1);
    return glm::dvec3(p) / p.w;
  };
  const double xs[4] = {-1, 1, 1, -1}, ys[4] = {-1, -1, 1, 1};
  Volume volume;
  for (int i = 0; i < 4; ++i) volume.corners.push_back(corner(xs[i], ys[i], -1));
  for (int i = 0; i < 4; ++i) volume.corners.push_back(corner(xs[i], ys[i], 1));
  if (!perspective) return volume;
  // Distances along the view direction.
  auto depth = [&](const glm::dvec3& p) { return -(modelview * glm::dvec4(p, 1)).z; };
  // Starting from 0 ignores points behind the camera, and with an empty scene the near distance
  // alone sets the cut.
  double scene_depth = 0;
  for (const glm::dvec3& p : scene) scene_depth = std::max(scene_depth, depth(p));
  std::vector<glm::dvec3>& c = volume.corners;
  const double near_depth = depth(c[0]), far_depth = depth(c[4]);
  const double shown =
      std::max(rule::kCutSceneDepthFactor * scene_depth, rule::kCutNearFactor * near_depth);
  if (far_depth > shown) {
    // Each face lies at one constant depth, so a single fraction serves all four edges. With near
    // 1, far 101 and a cut at 26, s is 0.25.
    const double s = (shown - near_depth) / (far_depth - near_depth);
    for (size_t i = 0; i < 4; ++i) c[4 + i] = c[i] + (c[4 + i] - c[i]) * s;
    volume.cut_depth = shown;
  }
  return volume;
}

Observer ObserverFor(const glm::dmat4& modelview, const std::vector<glm::dvec3>& shown,
                     const std::vector<glm::dvec3>& scene) {
  // The camera's screen right, screen up and backward direction in world
  // coordinates: the rows of the modelview's rotation.
  glm::dvec3 camera_right, camera_up, camera_back;
  // GLM indexes column first, so a fixed second index reads a row.
  for (int k = 0; k < 3; ++k) {
    camera_right[k] = modelview[k][0];
    camera_up[k] = modelview[k][1];
    camera_back[k] = modelview[k][2];
  }
  glm::dvec3 low(1e300), high(-1e300);
  for (const glm::dvec3& p : shown) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  const glm::dvec3 centre = (low + high) / 2.0;
  const double tan_v = std::tan(glm::radians(rule::kObserverFovy) / 2);
  const double tan_h = tan_v * rule::kWidth / rule::kHeight;
  Observer first;
  for (double elevation : rule::kElevations) {
    for (double turn : rule::kTurns) {
      const double t = glm::radians(turn), e = glm::radians(elevation);
      const glm::dvec3 away = camera_back * (std::cos(t) * std::cos(e)) +
                              camera_right * (std::sin(t) * std::cos(e)) + camera_up * std::sin(e);
      const glm::dvec3 forward = -away;
      // An elevation of 90 degrees would make forward parallel to camera_up, and the normalised
      // cross product undefined.
      const glm::dvec3 right = glm::normalize(glm::cross(forward, camera_up));
      const glm::dvec3 screen_up = glm::cross(right, forward);
      double distance = rule::kMinDistance;
      for (const glm::dvec3& p : shown) {
        const glm::dvec3 q = p - centre;
        const double in_front = glm::dot(q, forward);
        // Solves |offset| <= fill * tan * (distance + in_front) for distance. With offset 10, fill
        // * tan 0.5 and in_front 4, distance is 16: the point is 20 deep, where the limit is 10.
        distance =
            std::max({distance, std::fabs(glm::dot(q, right)) / (rule::kFill * tan_h) - in_front,
                      std::fabs(glm::dot(q, screen_up)) / (rule::kFill * tan_v) - in_front,
                      rule::kMinInFront - in_front});
      }
      double left = 1e300, rightmost = -1e300;
      for (const glm::dvec3& p : scene) {
        const glm::dvec3 q = p - centre;
        // The picture spans -1 to 1 here, hence the halving below: -0.5 to 0.7 gives a width of
        // 0.6. Scene points must also be in shown, since only those bound the divisor.
        const double x = glm::dot(q, right) / ((distance + glm::dot(q, forward)) * tan_h);
        left = std::min(left, x);
        rightmost = std::max(rightmost, x);
      }
      const Observer observer{centre + away * distance, centre, camera_up};
      const double width = (rightmost - left) / 2;
      if (width >= rule::kSceneWidth) return observer;
      if (elevation == rule::kElevations[0] && turn == rule::kTurns[0]) first = observer;
    }
  }
  return first;
}

std::vector<glm::dvec3> DocumentedScene() {
  std::vector<glm::dvec3> scene;
  // SceneOf in worldview.cpp relies on this order, taking the first six points as lines and each
  // later three as a triangle.
  for (const glm::dvec3& end : {glm::dvec3(20, 0, 0), glm::dvec3(0, 20, 0), glm::dvec3(0, 0, 20)}) {
    scene.push_back(glm::dvec3(0));
    scene.push_back(end);
  }
  for (const double z : {10.0, 0.0, -10.0}) {
    for (const glm::dvec3& p : {glm::dvec3(-10, 0, z), glm::dvec3(10, 0, z), glm::dvec3(0, 15, z)})
      scene.push_back(p);
  }
  return scene;
}
