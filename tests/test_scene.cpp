// The program's own routines called in a real GL context: the vector
// template, the lighting modes, the scene routines and the view parse.

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "gl_test_main.h"
#include "vec.h"
#include "viewer.h"

namespace {

// ---- Vec -------------------------------------------------------------------

template <typename>
struct HasUnsignedShortLength : std::false_type {};
// This specialisation matches only a Vec whose length parameter is itself an unsigned short.
// Deduction fails when the types of the non-type parameters differ, so a length declared as int or
// size_t would fall back to the false primary template.
template <typename T, unsigned short N>
struct HasUnsignedShortLength<Vec<T, N>> : std::true_type {};

// The checks build on one another: the aggregate, standard-layout, size and offset results
// together are what let the cast below read the object as three consecutive floats.
TEST(Vec, IsAPlainAggregateLaidOutLikeThreeFloats) {
  using Vec3 = Vec<float, 3>;
  EXPECT_TRUE(std::is_aggregate_v<Vec3>);
  EXPECT_TRUE(std::is_standard_layout_v<Vec3>);
  EXPECT_TRUE(std::is_trivially_copyable_v<Vec3>);
  EXPECT_TRUE(HasUnsignedShortLength<Vec3>::value);
  EXPECT_EQ(sizeof(Vec3), 3 * sizeof(float));
  EXPECT_EQ(offsetof(Vec3, components), 0U);
  // Brace initialisation without a constructor call works only while Vec stays an aggregate.
  const Vec3 v{1.0F, 2.0F, 3.0F};
  const float* as_array = reinterpret_cast<const float*>(&v);
  EXPECT_EQ(as_array[2], 3.0F);
}

TEST(Vec, PlusAddsComponentWiseAndLeavesItsOperands) {
  const Vec<float, 3> a{1.0F, 2.0F, 3.0F};
  const Vec<float, 3> b{10.0F, 20.0F, 30.0F};
  // Small whole numbers are exact in a float, so these sums can be compared with == rather than
  // with a tolerance.
  const Vec<float, 3> sum = a + b;
  EXPECT_EQ(sum.components[0], 11.0F);
  EXPECT_EQ(sum.components[1], 22.0F);
  EXPECT_EQ(sum.components[2], 33.0F);
  EXPECT_EQ(a.components[0], 1.0F);
  EXPECT_EQ(b.components[2], 30.0F);
  // A zero start point must give back the other operand unchanged, in each component.
  const Vec<float, 3> origin{0.0F, 0.0F, 0.0F};
  const Vec<float, 3> end = origin + Vec<float, 3>{0.0F, 20.0F, 0.0F};
  EXPECT_EQ(end.components[0], 0.0F);
  EXPECT_EQ(end.components[1], 20.0F);
  EXPECT_EQ(end.components[2], 0.0F);
  // Other lengths and types work alike.
  const Vec<int, 2> i = Vec<int, 2>{1, -2} + Vec<int, 2>{3, 4};
  // 1 + 3 = 4 and -2 + 4 = 2; the negative term shows that signs survive.
  EXPECT_EQ(i.components[0], 4);
  EXPECT_EQ(i.components[1], 2);
}

// ---- Lighting modes ----------------------------------------------------------

// Every setting a lighting mode touches, and some it must leave alone.
struct LightingState {
  // polygon_mode takes two values because GL answers that query with one for front faces and one
  // for back faces.
  GLint shade_model, polygon_mode[2], color_material_face, color_material_parameter;
  GLint lighting, light0, color_material;  // GLint, so the struct has no padding
  GLfloat position[4], current_color[4];
  GLint matrix_mode;
  GLfloat modelview[16];

  static LightingState Read() {
    // Value initialisation zeroes the fields, so a query that fails and writes nothing leaves a
    // repeatable 0 instead of stack garbage that would upset the byte comparison.
    LightingState s{};
    glGetIntegerv(GL_SHADE_MODEL, &s.shade_model);
    glGetIntegerv(GL_POLYGON_MODE, s.polygon_mode);
    glGetIntegerv(GL_COLOR_MATERIAL_FACE, &s.color_material_face);
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &s.color_material_parameter);
    // glIsEnabled returns a one-byte GLboolean, widened here to a GLint of 0 or 1.
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.light0 = glIsEnabled(GL_LIGHT0);
    s.color_material = glIsEnabled(GL_COLOR_MATERIAL);
    // The count is 5 for the shading, polygon and colour material values, 3 flags, 8 floats for
    // position and colour, 1 matrix mode and 16 matrix entries: 33 fields of 4 bytes. A new field
    // must raise this number.
    static_assert(sizeof(LightingState) == 33 * 4, "no padding between the fields");
    glGetLightfv(GL_LIGHT0, GL_POSITION, s.position);
    glGetFloatv(GL_CURRENT_COLOR, s.current_color);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrix_mode);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    return s;
  }
};

// Comparing raw bytes is stricter than comparing floats: 0.0 and -0.0 count as different. It is
// meaningful only because the struct has no padding, whose bytes could differ at random.
bool SameBytes(const LightingState& a, const LightingState& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Holds the four settings that make up the unlit mode, shared by the test of DisableLighting and
// the test of DrawAxis.
void ExpectUnlit(const LightingState& s) {
  EXPECT_EQ(s.shade_model, GL_FLAT);
  EXPECT_FALSE(s.lighting);
  EXPECT_FALSE(s.light0);
  EXPECT_FALSE(s.color_material);
}

// SetUp does not touch the enable flags for lighting, light 0 and colour material, so a test that
// depends on them switches them itself first.
class Lighting : public ::testing::Test {
 protected:
  // A state unlike either mode: smooth, lit, lines, colour material for the
  // front only and for the emission, light 0 somewhere odd.
  void SetUp() override {
    glMatrixMode(GL_MODELVIEW);
    // The identity must be loaded before the light is placed: GL multiplies the position by the
    // current modelview matrix, and only the identity stores 1, 2, 3, 0 as given.
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColorMaterial(GL_FRONT, GL_EMISSION);
    // The last component 0 makes this a directional light, so a switch to a point light, whose
    // last component is 1, shows up.
    const GLfloat odd[4] = {1, 2, 3, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, odd);
    // Quarters are exact in binary, so the tests can compare the colour with ==.
    glColor3f(0.25F, 0.5F, 0.75F);
  }
  // GL keeps an error until it is read, so this one check catches an error raised anywhere in the
  // test body.
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

TEST_F(Lighting, DisableSwitchesToFlatUnlitAndLeavesTheRest) {
  // All three are switched on first; otherwise flags that were already off would pass without
  // DisableLighting doing anything.
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  DisableLighting();
  const LightingState s = LightingState::Read();
  ExpectUnlit(s);
  EXPECT_EQ(s.polygon_mode[0], GL_LINE);
  EXPECT_EQ(s.color_material_face, GL_FRONT);
  EXPECT_EQ(s.color_material_parameter, GL_EMISSION);
  EXPECT_EQ(s.position[0], 1.0F);
  EXPECT_EQ(s.position[3], 0.0F);
  EXPECT_EQ(s.current_color[2], 0.75F);
}

TEST_F(Lighting, EnableSwitchesToSmoothLitWithAPointLight) {
  // SetUp chose smooth shading, so flat is set here to make sure that the smooth result comes from
  // EnableLighting.
  glShadeModel(GL_FLAT);
  EnableLighting();
  const LightingState s = LightingState::Read();
  EXPECT_EQ(s.shade_model, GL_SMOOTH);
  EXPECT_TRUE(s.lighting);
  EXPECT_TRUE(s.light0);
  EXPECT_TRUE(s.color_material);
  EXPECT_EQ(s.polygon_mode[0], GL_FILL);
  EXPECT_EQ(s.polygon_mode[1], GL_FILL);
  EXPECT_EQ(s.color_material_face, GL_FRONT_AND_BACK);
  EXPECT_EQ(s.color_material_parameter, GL_AMBIENT_AND_DIFFUSE);
  // The modelview matrix is still the identity, so the eye coordinates read back equal the ones
  // passed in.
  const GLfloat expected[4] = {-150, 150, 300, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.position[i], expected[i]) << i;
  EXPECT_EQ(s.current_color[0], 0.25F);
}

// GL stores the light position in eye coordinates, through the modelview
// matrix current at the call, whichever matrix mode is current.
TEST_F(Lighting, LightPositionGoesThroughTheModelviewMatrix) {
  // The translation is added to the light's position: -150 + 5 = -145, 150 - 7 = 143 and 300 + 11
  // = 311. The last component stays 1.
  glTranslatef(5, -7, 11);
  glMatrixMode(GL_PROJECTION);
  EnableLighting();
  // Back to the modelview matrix, so that the glLoadIdentity below resets that one and not the
  // projection.
  glMatrixMode(GL_MODELVIEW);
  GLfloat position[4];
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  EXPECT_FLOAT_EQ(position[0], -145);
  EXPECT_FLOAT_EQ(position[1], 143);
  EXPECT_FLOAT_EQ(position[2], 311);
  EXPECT_FLOAT_EQ(position[3], 1);
  // A later matrix change does not move the light; a new call does.
  glLoadIdentity();
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  EXPECT_FLOAT_EQ(position[0], -145);
  EnableLighting();
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  EXPECT_FLOAT_EQ(position[0], -150);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(Lighting, SecondCallChangesNothing) {
  // The state after one call is the reference for the state after two, so anything a mode toggles
  // or accumulates, such as a matrix, would differ.
  for (void (*mode)() : {DisableLighting, EnableLighting}) {
    mode();
    const LightingState once = LightingState::Read();
    mode();
    EXPECT_TRUE(SameBytes(once, LightingState::Read()));
  }
}

// ---- Scene -------------------------------------------------------------------

TEST_F(Lighting, DrawAxisLeavesTheUnlitModeAndBlue) {
  EnableLighting();
  GLfloat projection_before[16], projection_after[16];
  // LightingState does not hold the projection matrix, so it is read separately before and after.
  glGetFloatv(GL_PROJECTION_MATRIX, projection_before);
  const LightingState before = LightingState::Read();
  DrawAxis();
  const LightingState s = LightingState::Read();
  ExpectUnlit(s);
  EXPECT_EQ(s.current_color[0], 0.0F);
  EXPECT_EQ(s.current_color[1], 0.0F);
  EXPECT_EQ(s.current_color[2], 1.0F);
  // Byte equality asks for the matrix to be restored exactly; undoing a transform by its inverse
  // could leave rounding errors.
  EXPECT_EQ(std::memcmp(before.modelview, s.modelview, sizeof s.modelview), 0);
  glGetFloatv(GL_PROJECTION_MATRIX, projection_after);
  EXPECT_EQ(std::memcmp(projection_before, projection_after, sizeof projection_after), 0);
}

TEST_F(Lighting, DrawTrianglesKeepsTheModeItFindsAndLeavesBlue) {
  EnableLighting();
  const LightingState before = LightingState::Read();
  DrawTriangles();
  LightingState after = LightingState::Read();
  EXPECT_EQ(after.current_color[2], 1.0F);
  EXPECT_EQ(after.current_color[0], 0.0F);
  // Red, green and blue are expected to change, so they are copied back before the whole state is
  // compared. Alpha is not copied and must still match.
  after.current_color[0] = before.current_color[0];
  after.current_color[1] = before.current_color[1];
  after.current_color[2] = before.current_color[2];
  EXPECT_TRUE(SameBytes(before, after));
}

// ---- Shell -------------------------------------------------------------------

TEST(WindowAspect, IsTheFloatQuotientBeforeMainAndAfterInit) {
  // The F suffixes matter: 800 / 600 in integers would give 1.
  EXPECT_EQ(window_aspect_at_start, 800.0F / 600.0F);
  EXPECT_EQ(window_width, 800);
  EXPECT_EQ(window_height, 600);
  Init();
  EXPECT_EQ(window_aspect, 800.0F / 600.0F);
  EXPECT_FLOAT_EQ(window_aspect, 1.3333334F);
}

// One row of the table: the argument text and the int it must parse to.
struct Parse {
  const char* text;
  int number;
};

class ParseViewNumberTable : public ::testing::TestWithParam<Parse> {};

// For an out-of-range number atoi has no defined result, so the table pins it to INT_MAX or
// INT_MIN.
TEST_P(ParseViewNumberTable, ReadsLikeAtoiButSaturates) {
  EXPECT_EQ(ParseViewNumber(GetParam().text), GetParam().number) << '"' << GetParam().text << '"';
}

// 4294967297 is 2^32 + 1 and would wrap to 1, a real view number. The long run of zeros before 13
// shows that the size of the value counts, not the number of digits. The text after \x01 is a
// separate literal because a hex escape would otherwise swallow the 5.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseViewNumberTable,
    ::testing::Values(Parse{"7", 7}, Parse{"  -12x", -12}, Parse{"\t\n\v\f\r 5", 5}, Parse{"+0", 0},
                      Parse{"-0", 0}, Parse{"", 0}, Parse{"-", 0}, Parse{"+-1", 0},
                      Parse{"\x01"
                            "5",
                            0},
                      Parse{"5 6", 5}, Parse{"2147483647", INT_MAX}, Parse{"2147483648", INT_MAX},
                      Parse{"-2147483648", INT_MIN}, Parse{"-2147483649", INT_MIN},
                      Parse{"4294967297", INT_MAX}, Parse{"-4294967295", INT_MIN},
                      Parse{"99999999999999999999999999999999999999", INT_MAX},
                      Parse{"-000000000000000000000000000000000000013", -13}));

TEST(SelectView, EveryNumberHasItsRoutine) {
  const ViewRoutine numbered[] = {Display1,  Display2,  Display3, Display4, Display5,
                                  Display6,  Display7,  Display8, Display9, Display10,
                                  Display11, Display12, Display13};
  // View numbers start at 1 and the array at 0, hence n - 1.
  for (int n = 1; n <= 13; ++n) EXPECT_EQ(SelectView(n), numbered[n - 1]) << n;
  // These are the neighbours of the range, two negative numbers and the two values to which the
  // parse saturates; each must fall back to Display.
  for (int n : {0, 14, -1, -13, INT_MAX, INT_MIN}) EXPECT_EQ(SelectView(n), Display) << n;
}

}  // namespace
