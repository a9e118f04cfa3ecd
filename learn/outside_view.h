#ifndef VIEWER_LEARN_OUTSIDE_VIEW_H
#define VIEWER_LEARN_OUTSIDE_VIEW_H

// The outside view's geometry, by the rule in learn/outside_view.json (the
// atlas page computes the same in learn/atlas/model/outside_geometry.js; a test holds the
// two equal): the corners of a view volume and where a long frustum is cut,
// and where the observer stands to see the scene, the eye and the volume.

#include <glm/glm.hpp>
#include <vector>

// The eight corners of the view volume in world coordinates, near face
// first (counter-clockwise from bottom left), then the far (or cut) face:
// the normalised-device cube taken back through the inverse of
// projection x modelview. A frustum that reaches further than the rule's
// factor times the scene's farthest depth (and its factor times the near
// distance) is cut there; cut_depth says where (0 when it is not cut).
struct Volume {
  std::vector<glm::dvec3> corners;
  double cut_depth = 0;
};
Volume VolumeOf(const glm::dmat4& projection, const glm::dmat4& modelview, bool perspective,
                const std::vector<glm::dvec3>& scene);

// The observer stands on the camera's side, so that left and right agree
// with the window: from straight behind the camera (the modelview's
// rotation gives its screen right, screen up and backward direction), it
// turns by one of the rule's turns about the camera's screen up and rises by
// one of its elevations, and takes the camera's screen up as its own. It
// looks at the centre of the box around shown, as near as it can stand
// with every point of shown inside the rule's fill of the picture, from the
// first direction (elevations, then turns) in which the scene spans the
// rule's share of the picture's width; if none does (an eye far from the
// scene), from the ring's first direction. An empty view's modelview is the identity: the
// camera GL starts with, at the origin looking down -z.
struct Observer {
  glm::dvec3 eye, centre, up;
};
Observer ObserverFor(const glm::dmat4& modelview, const std::vector<glm::dvec3>& shown,
                     const std::vector<glm::dvec3>& scene);

// The scene as documented: each axis from the origin to its end, then each
// triangle's corners.
std::vector<glm::dvec3> DocumentedScene();

#endif  // VIEWER_LEARN_OUTSIDE_VIEW_H
