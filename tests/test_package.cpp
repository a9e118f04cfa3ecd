// The Debian package, made by cpack from this build and unpacked into a
// scratch root: its control fields, lintian, stripped programs with their
// man pages, no build path, and the installed commands run from there.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "output.h"

namespace {

std::string Field(const std::string& deb, const std::string& name) {
  return harness::Run({"dpkg-deb", "-f", deb, name}).out;
}

TEST(Package, IsStrippedCompleteAndRunsFromWhereItIsInstalled) {
  // The package is the release's: a sanitizer build makes none, and its
  // programs are tested where they are built.
  if (harness::kSanitized) GTEST_SKIP() << "a sanitizer build makes no package";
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
  for (const char* needed : {"apitrace", "xvfb", "xdotool", "libgl1-mesa-dri", "libglx-mesa0"}) {
    EXPECT_NE(recommends.find(needed), std::string::npos) << needed << " in " << recommends;
  }
  const std::string root = out + "/root";
  ASSERT_EQ(harness::Run({"dpkg", "-x", deb, root}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(root + "/usr/share/doc/viewer/copyright"));
  EXPECT_TRUE(std::filesystem::exists(root + "/usr/share/doc/viewer/changelog.gz"));

  // Lintian, pedantic and with its information tags, finds nothing.
  const harness::RunResult lintian =
      harness::Run({"lintian", "--pedantic", "-I", "--color=never", deb}, 120,
                   {"TMPDIR=" + out});  // where it leaves its caches
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  EXPECT_EQ(lintian.out, "");

  // Every program: stripped, with its own man page; every page it refers
  // to is in the package, or belongs to a program from a recommended
  // package (asked of dpkg, as a machine may install no man pages).
  std::vector<std::string> programs;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/usr/bin"))
    programs.push_back(entry.path().filename().string());
  std::sort(programs.begin(), programs.end());
  std::vector<std::string> expected = {"viewer", "viewer-explain", "viewer-worldview"};
  if (VIEWER_ATLAS)
    expected = {"viewer", "viewer-atlas", "viewer-explain", "viewer-gallery", "viewer-worldview"};
  EXPECT_EQ(programs, expected);
  const std::regex reference("\\.BR ([A-Za-z-]+) \\(1\\)");
  for (const std::string& program : programs) {
    const harness::RunResult file = harness::Run({"file", root + "/usr/bin/" + program});
    const bool script = file.out.find("shell script") != std::string::npos;
    EXPECT_TRUE(script || file.out.find(", stripped") != std::string::npos) << file.out;
    const std::string page = root + "/usr/share/man/man1/" + program + ".1.gz";
    ASSERT_TRUE(std::filesystem::exists(page)) << page;
    const std::string text = harness::Run({"gzip", "-dc", page}).out;
    for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
      const std::string name = (*it)[1];
      if (std::filesystem::exists(root + "/usr/share/man/man1/" + name + ".1.gz")) continue;
      const std::string owner =
          harness::Run({"dpkg-query", "-S", "/usr/bin/" + name}).out;  // "xvfb: /usr/bin/Xvfb"
      const std::string package = owner.substr(0, owner.find(':'));
      EXPECT_TRUE(!package.empty() &&
                  std::regex_search(recommends, std::regex("\\b" + package + "\\b")))
          << program << "(1) refers to " << name << "(1), from no recommended package: " << owner;
    }
  }
  // No path of the build machine in any installed file.
  for (const std::string& path : {std::string(BUILD_DIR), std::string(SOURCE_DIR)}) {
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
  EXPECT_NE(explained.out.find("Every one of the 15 vertices lies outside the far plane"),
            std::string::npos);
  if (!VIEWER_ATLAS) return;

  // The atlas and the gallery, made by the installed commands alone (no
  // Node.js: PATH without it): every view's window and record, the page's
  // script as bundled for the package, the contact sheet. Of the unpacked
  // copy's list of views two are kept, one that draws and one that does not:
  // the full list is the build tree's tests' (the same scripts), and this
  // test is about the commands as installed.
  {
    std::ofstream views(root + "/usr/share/viewer/views.txt");
    views << "7 8\n";
  }
  const std::vector<std::string> no_node = {"VIEWER_BINARY", "PATH=" + bin + ":/usr/bin:/bin"};
  const std::string atlas = out + "/atlas";
  const harness::RunResult made = harness::Run({bin + "viewer-atlas", atlas}, 120, no_node);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  std::ifstream page(atlas + "/index.html");
  const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  const std::string open = "<script type=\"application/json\" id=\"atlas-data\">";
  const size_t begin = html.find(open) + open.size();
  const nlohmann::json data =
      nlohmann::json::parse(html.substr(begin, html.find("</script>", begin) - begin));
  ASSERT_EQ(data.at("views").size(), 2U);
  for (const nlohmann::json& view : data.at("views")) {
    EXPECT_TRUE(view.at("error").is_null()) << view.at("error");
    EXPECT_EQ(ReadPng(atlas + "/" + view.at("picture").get<std::string>()).width, 800);
    EXPECT_EQ(view.at("record").at("view"), view.at("view"));
  }
  EXPECT_EQ(
      harness::Run({"cmp", atlas + "/atlas.js", root + "/usr/share/viewer/atlas/atlas.js"}).status,
      0);
  const std::string gallery = out + "/gallery";
  const harness::RunResult sheet = harness::Run({bin + "viewer-gallery", gallery}, 120, no_node);
  ASSERT_EQ(sheet.status, 0) << sheet.out << sheet.err;
  EXPECT_GT(ReadPng(gallery + "/gallery.png").width, 800);
  EXPECT_EQ(ReadPng(gallery + "/world-7.png").width, 800);
  // Their command lines, as the other tools'.
  for (const std::string command : {"viewer-atlas", "viewer-gallery"}) {
    const harness::RunResult help = harness::Run({bin + command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: " + command + " [DIR]\n", 0), 0U) << help.out;
    EXPECT_EQ(harness::Run({bin + command, "--version"}).out, command + " (viewer) 1.0\n");
    const harness::RunResult bogus = harness::Run({bin + command, "--bogus"});
    EXPECT_EQ(bogus.status, 2);
    EXPECT_EQ(bogus.err, command + ": unknown option '--bogus'\nusage: " + command + " [DIR]\n");
  }
}

}  // namespace
