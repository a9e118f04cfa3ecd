// The learners' tools on the real binary: explain's matrices and verdicts
// against independent math, the gallery's pictures, the world view's box,
// and the Debian package installed into a scratch root.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "expected_views.h"
#include "harness.h"
#include "recorded_frame.h"

namespace {

const ExpectedView& View(int number) {
  for (const ExpectedView& view : ExpectedViews()) {
    if (view.number == number) return view;
  }
  throw std::out_of_range("no such view");
}

void ExpectNear(const glm::dmat4& got, const glm::dmat4& want, const std::string& what) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_NEAR(got[c][r], want[c][r], 1e-5 * std::max(1.0, std::fabs(want[c][r])))
          << what << " row " << r << " column " << c;
    }
  }
}

std::vector<std::string> PlanesOutside(const glm::dvec4& c) {
  std::vector<std::string> planes;
  if (c.x < -c.w) planes.emplace_back("left");
  if (c.x > c.w) planes.emplace_back("right");
  if (c.y < -c.w) planes.emplace_back("bottom");
  if (c.y > c.w) planes.emplace_back("top");
  if (c.z < -c.w) planes.emplace_back("near");
  if (c.z > c.w) planes.emplace_back("far");
  return planes;
}

class Explain : public ::testing::TestWithParam<int> {};

TEST_P(Explain, MatricesAndVerdictsMatchIndependentMath) {
  const ExpectedView& view = View(GetParam());
  const RecordedFrame frame = RecordFirstFrame(std::to_string(view.number));
  ASSERT_TRUE(frame.draws);
  ExpectNear(frame.projection.matrix, ProjectionOf(view), "projection");
  ExpectNear(frame.modelview.matrix, CameraOf(view), "modelview");
  EXPECT_EQ(frame.viewport[2], 800);
  EXPECT_EQ(frame.viewport[3], 600);
  ASSERT_EQ(frame.vertices.size(), 15U);
  const glm::dmat4 clip_from_world = ProjectionOf(view) * CameraOf(view);
  for (const RecordedVertex& vertex : frame.vertices) {
    const VertexPath path = Follow(frame, vertex.world);
    EXPECT_EQ(path.outside, PlanesOutside(clip_from_world * glm::dvec4(vertex.world, 1)))
        << "vertex (" << vertex.world.x << ", " << vertex.world.y << ", " << vertex.world.z << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Views, Explain, ::testing::Values(1, 2, 4, 7));

harness::RunResult RunExplain(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {EXPLAIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return harness::Run(argv, 60);
}

TEST(ExplainCommand, ShowsPlainlyThatViewFourLiesBeyondTheFarPlane) {
  const harness::RunResult text = RunExplain({"4"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(
      text.out.find("glOrtho(left = -5, right = 10, bottom = 0, top = 15, zNear = 0, zFar = 200)"),
      std::string::npos);
  EXPECT_NE(text.out.find("      0.133333           0           0   -0.333333"), std::string::npos);
  EXPECT_NE(text.out.find("Every one of the 15 vertices lies beyond the far plane"),
            std::string::npos)
      << text.out;
  const harness::RunResult json = RunExplain({"4", "--json"});
  ASSERT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"visible\": false, \"clipped_by\": [\"far\"]"), std::string::npos);
  EXPECT_EQ(json.out.find("\"visible\": true"), std::string::npos);
  const harness::RunResult empty = RunExplain({"8"});
  EXPECT_NE(empty.out.find("draws nothing"), std::string::npos);
  EXPECT_EQ(RunExplain({}).status, 2);
}

// ---- Gallery and world view --------------------------------------------------

// The gallery, made once, with a temporary directory of its own.
const std::string& GalleryTmpdir() {
  static const std::string dir = [] {
    const std::string tmpdir = harness::TempPath("gallery-tmpdir");
    std::filesystem::create_directories(tmpdir);
    return tmpdir;
  }();
  return dir;
}

const std::string& Gallery() {
  static const std::string dir = [] {
    const std::string out = harness::TempPath("gallery");
    const harness::RunResult run =
        harness::Run({"bash", GALLERY_SH, BUILD_DIR, out}, 120, {"TMPDIR=" + GalleryTmpdir()});
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  }();
  return dir;
}

TEST(Gallery, LeavesNothingInTheTemporaryDirectory) {
  ASSERT_FALSE(Gallery().empty());
  EXPECT_TRUE(std::filesystem::is_empty(GalleryTmpdir()));
}

TEST(Gallery, HasEveryViewsWindowAndAContactSheet) {
  for (int view = 0; view <= 13; ++view) {
    for (const char* kind : {"view", "world"}) {
      const harness::Image image =
          ReadPng(Gallery() + "/" + kind + "-" + std::to_string(view) + ".png");
      EXPECT_EQ(image.width, 800) << kind << " " << view;
      EXPECT_EQ(image.height, 600) << kind << " " << view;
    }
  }
  const harness::Image sheet = ReadPng(Gallery() + "/gallery.png");
  EXPECT_GT(sheet.width, 7 * 320);
  EXPECT_GT(sheet.height, 4 * 240);
  const harness::Image four = ReadPng(Gallery() + "/view-4.png");
  ASSERT_FALSE(four.rgb.empty());
  EXPECT_TRUE(std::all_of(four.rgb.begin(), four.rgb.end(), [](uint8_t v) { return v == 255; }));
}

// The observer the world view documents.
glm::dvec2 Observed(const glm::dvec3& world) {
  const glm::dmat4 observer =
      glm::perspective(glm::radians(45.0), 4.0 / 3.0, 5.0, 3000.0) *
      glm::lookAt(glm::dvec3(400, 170, 230), glm::dvec3(0, 0, 100), glm::dvec3(0, 1, 0));
  const glm::dvec4 clip = observer * glm::dvec4(world, 1);
  return {(clip.x / clip.w + 1) / 2 * 800, (1 - clip.y / clip.w) / 2 * 600};  // from the top
}

TEST(WorldView, DrawsViewTwosBoxWhereIndependentMathPutsIt) {
  const harness::Image world = ReadPng(Gallery() + "/world-2.png");
  ASSERT_EQ(world.width, 800);
  // View 2's box: x -5 ... 10, y 0 ... 15, from the eye at z = 45 back to z = -155.
  std::vector<glm::dvec3> corners;
  for (double z : {45.0, -155.0}) {
    for (const glm::dvec2& xy :
         {glm::dvec2(-5, 0), glm::dvec2(10, 0), glm::dvec2(10, 15), glm::dvec2(-5, 15)}) {
      corners.emplace_back(xy.x, xy.y, z);
    }
  }
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  const glm::dvec2 scene = Observed({0, 5, 0});
  int checked = 0;
  for (const auto& edge : edges) {
    for (double t : {0.25, 0.5, 0.75}) {
      const glm::dvec3 point =
          glm::mix(corners[static_cast<size_t>(edge[0])], corners[static_cast<size_t>(edge[1])], t);
      const glm::dvec2 at = Observed(point);
      if (glm::distance(at, scene) < 40) continue;  // the scene's own colours cover it there
      bool dark = false;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          const harness::Rgb p = world.At(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
          dark = dark || (p.r < 100 && p.g < 100 && p.b < 100);
        }
      }
      ++checked;
      EXPECT_TRUE(dark) << "no outline near (" << at.x << ", " << at.y << ") for edge " << edge[0]
                        << "-" << edge[1];
    }
  }
  EXPECT_GT(checked, 20);
  // Away from the box, the scene and the captions the picture is white.
  const harness::Rgb corner = world.At(790, 590);
  EXPECT_EQ(corner.r + corner.g + corner.b, 3 * 255);
}

// ---- Package -----------------------------------------------------------------

std::string Field(const std::string& deb, const std::string& name) {
  return harness::Run({"dpkg-deb", "-f", deb, name}).out;
}

TEST(Package, IsStrippedCompleteAndRunsFromWhereItIsInstalled) {
  const std::string out = harness::TempPath("package");
  std::filesystem::create_directories(out);
  const harness::RunResult cpack = harness::Run(
      {"cpack", "-G", "DEB", "--config", std::string(BUILD_DIR) + "/CPackConfig.cmake", "-B", out},
      120);
  ASSERT_EQ(cpack.status, 0) << cpack.out << cpack.err;
  std::string deb;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  }
  ASSERT_FALSE(deb.empty());
  EXPECT_EQ(Field(deb, "Package"), "viewer\n");
  EXPECT_NE(Field(deb, "Depends").find("libglut3.12"), std::string::npos);
  const std::string recommends = Field(deb, "Recommends");
  for (const char* needed :
       {"apitrace", "xvfb", "xdotool", "x11-apps", "libgl1-mesa-dri", "libglx-mesa0"}) {
    EXPECT_NE(recommends.find(needed), std::string::npos) << needed << " in " << recommends;
  }
  const std::string root = out + "/root";
  ASSERT_EQ(harness::Run({"dpkg", "-x", deb, root}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(root + "/usr/share/doc/viewer/copyright"));

  // Every program: stripped, with its own man page; every page it refers
  // to is in the package, or belongs to a program from a recommended
  // package (asked of dpkg, as a machine may install no man pages).
  std::vector<std::string> programs;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/usr/bin"))
    programs.push_back(entry.path().filename().string());
  std::sort(programs.begin(), programs.end());
  EXPECT_EQ(programs, (std::vector<std::string>{"viewer", "viewer-explain", "viewer-worldview"}));
  const std::regex reference("\\.BR ([A-Za-z-]+) \\(1\\)");
  for (const std::string& program : programs) {
    const harness::RunResult file = harness::Run({"file", root + "/usr/bin/" + program});
    EXPECT_NE(file.out.find(", stripped"), std::string::npos) << file.out;
    const std::string page = root + "/usr/share/man/man1/" + program + ".1";
    ASSERT_TRUE(std::filesystem::exists(page)) << page;
    std::ifstream in(page);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
      const std::string name = (*it)[1];
      if (std::filesystem::exists(root + "/usr/share/man/man1/" + name + ".1")) continue;
      const std::string owner =
          harness::Run({"dpkg-query", "-S", "/usr/bin/" + name}).out;  // "xvfb: /usr/bin/Xvfb"
      const std::string package = owner.substr(0, owner.find(':'));
      EXPECT_TRUE(!package.empty() &&
                  std::regex_search(recommends, std::regex("\\b" + package + "\\b")))
          << program << "(1) refers to " << name << "(1), from no recommended package: " << owner;
    }
  }
  // No path of the build machine in any installed file (a sanitizer build
  // keeps source paths for its reports, and is no release).
  for (const std::string& path : {std::string(BUILD_DIR), std::string(SOURCE_DIR)}) {
    if (harness::kSanitized) break;
    const harness::RunResult grep = harness::Run({"grep", "-rlF", path, root});
    EXPECT_EQ(grep.out, "") << "files naming " << path;
  }

  // The installed tools run the viewer beside them, with nothing set.
  const std::string bin = root + "/usr/bin/";
  const harness::RunResult rejected =
      harness::Run({bin + "viewer-explain", "-geometry"}, 30, {"VIEWER_BINARY"});
  EXPECT_NE(rejected.err.find("freeglut (" + bin + "viewer)"), std::string::npos) << rejected.err;
  const harness::RunResult explained =
      harness::Run({bin + "viewer-explain", "4"}, 30, {"VIEWER_BINARY"});
  EXPECT_EQ(explained.status, 0) << explained.err;
  EXPECT_NE(explained.out.find("Every one of the 15 vertices lies beyond the far plane"),
            std::string::npos);
}

}  // namespace
