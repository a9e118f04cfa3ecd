// The outside view's geometry as viewer-worldview computes it, for settings
// read from standard input, one a line: 1 or 0 (perspective or not), the
// projection's 16 entries row by row, the modelview's likewise, the eye's 3
// coordinates. For each it prints the volume's 24 corner coordinates, the
// cut depth, and the observer's eye, centre and up, every number with all its
// digits: the atlas's test holds the page's own geometry equal to this.
#include <cstdio>
#include <iostream>

#include "outside_view.h"

int main() {
  const std::vector<glm::dvec3> scene = DocumentedScene();
  int perspective = 0;
  while (std::cin >> perspective) {
    glm::dmat4 matrices[2];
    for (glm::dmat4& m : matrices) {
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) std::cin >> m[c][r];
      }
    }
    glm::dvec3 eye;
    std::cin >> eye.x >> eye.y >> eye.z;
    const Volume volume = VolumeOf(matrices[0], matrices[1], perspective != 0, scene);
    std::vector<glm::dvec3> shown = scene;
    shown.push_back(eye);
    shown.insert(shown.end(), volume.corners.begin(), volume.corners.begin() + 4);
    const Observer observer = ObserverFor(matrices[1], shown, scene);
    for (const glm::dvec3& p : volume.corners) std::printf("%.17g %.17g %.17g ", p.x, p.y, p.z);
    std::printf("%.17g", volume.cut_depth);
    for (const glm::dvec3& p : {observer.eye, observer.centre, observer.up})
      std::printf(" %.17g %.17g %.17g", p.x, p.y, p.z);
    std::printf("\n");
  }
  return 0;
}
