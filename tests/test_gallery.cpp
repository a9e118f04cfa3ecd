// The gallery on the real binary: every view's window and outside view, the
// contact sheet, and nothing left in its temporary directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "harness.h"
#include "learning_fixture.h"
#include "output.h"

namespace {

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
  // Three tiles a row, narrow enough to be shown at full size in a README.
  EXPECT_GT(sheet.width, 3 * 280);
  EXPECT_LE(sheet.width, 900);
  EXPECT_GT(sheet.height, 6 * 210);
  const harness::Image four = ReadPng(Gallery() + "/view-4.png");
  ASSERT_FALSE(four.rgb.empty());
  EXPECT_TRUE(std::all_of(four.rgb.begin(), four.rgb.end(), [](uint8_t v) { return v == 255; }));
}

}  // namespace
