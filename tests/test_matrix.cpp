// The matrix tools called in a real GL context: row-major loading and
// multiplying, and the modelview print-out.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <sstream>

#include "viewer.h"

namespace {

using Matrix = std::array<float, 16>;

// GL hands a matrix back column by column, so the entry at row r, column c is at index 4c + r. The
// array has room for 16 floats, so the name passed in must be that of a single matrix.
Matrix Current(GLenum which) {
  Matrix m{};
  glGetFloatv(which, m.data());
  return m;
}

// The row-major array 1 ... 16 and what GL must hold for it.
const Matrix kOneToSixteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// The entry at index 4r + c moves to 4c + r: the 2 (row 0, column 1) goes from index 1 to index 4.
const Matrix kOneToSixteenByColumn = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};

// A row-major matrix as GLM's column-major one.
glm::mat4 FromRows(const Matrix& rows) { return glm::transpose(glm::make_mat4(rows.data())); }

// GLM stores columns one after another, as GL does, so a plain copy keeps the order and the result
// compares directly with Current.
Matrix ToColumns(const glm::mat4& m) {
  Matrix columns{};
  for (int i = 0; i < 16; ++i) columns[static_cast<size_t>(i)] = glm::value_ptr(m)[i];
  return columns;
}

class MatrixTools : public ::testing::Test {
 protected:
  void SetUp() override {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The modelview is selected last, so that a test's bare GL calls act on it unless it switches
    // mode.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // PrintMatrix leaves std::cout at precision 2; 6 is the stream's default, put back for
    // whatever prints next.
    std::cout.precision(6);
  }
};

// MultMatrix on the identity has LoadMatrix's effect.
TEST_F(MatrixTools, LoadMatrixAndMultMatrixOnTheIdentityTransposeTheArrayAndLoadIt) {
  for (void (*tool)(float*) : {LoadMatrix, MultMatrix}) {
    // Without this reset MultMatrix would multiply onto the matrix LoadMatrix left in the first
    // pass.
    glLoadIdentity();
    Matrix m = kOneToSixteen;
    tool(m.data());
    EXPECT_EQ(m, kOneToSixteenByColumn);
    EXPECT_EQ(Current(GL_MODELVIEW_MATRIX), kOneToSixteenByColumn);
  }
}

TEST_F(MatrixTools, SymmetricMatricesAreUnchanged) {
  const Matrix symmetric = {2, 3, 5, 7, 3, 11, 13, 17, 5, 13, 19, 23, 7, 17, 23, 29};
  const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (const Matrix& original : {symmetric, identity}) {
    Matrix m = original;
    LoadMatrix(m.data());
    EXPECT_EQ(m, original);
    EXPECT_EQ(Current(GL_MODELVIEW_MATRIX), original);
  }
}

TEST_F(MatrixTools, RowMajorTranslationMovesTheOrigin) {
  // Row-major, the translation (4, -5, 6) sits at indices 3, 7 and 11; transposed, it belongs at
  // 12, 13 and 14.
  Matrix m = {1, 0, 0, 4, 0, 1, 0, -5, 0, 0, 1, 6, 0, 0, 0, 1};
  LoadMatrix(m.data());
  EXPECT_EQ(m[12], 4);
  EXPECT_EQ(m[13], -5);
  EXPECT_EQ(m[14], 6);
  EXPECT_EQ(m[3], 0);
  EXPECT_EQ(m[7], 0);
  EXPECT_EQ(m[11], 0);
  const glm::vec4 eye = glm::make_mat4(Current(GL_MODELVIEW_MATRIX).data()) * glm::vec4(0, 0, 0, 1);
  EXPECT_EQ(eye, glm::vec4(4, -5, 6, 1));
}

// LoadMatrix transposes the caller's array in place, so reusing an array without refilling it
// loads the other orientation.
TEST_F(MatrixTools, SecondCallLoadsTheTransposeAndRestoresTheArray) {
  Matrix m = kOneToSixteen;
  LoadMatrix(m.data());
  LoadMatrix(m.data());
  EXPECT_EQ(m, kOneToSixteen);
  EXPECT_EQ(Current(GL_MODELVIEW_MATRIX), kOneToSixteen);
}

// -0.0 == 0.0 holds, so EXPECT_EQ could not see a lost sign; signbit can. Index 1 moves to 4,
// while index 10 (row 2, column 2) stays.
TEST_F(MatrixTools, NegativeZeroSurvives) {
  Matrix m = kOneToSixteen;
  m[1] = -0.0F;   // row 0, column 1
  m[10] = -0.0F;  // on the diagonal
  LoadMatrix(m.data());
  EXPECT_TRUE(std::signbit(m[4]));
  EXPECT_TRUE(std::signbit(m[10]));
  EXPECT_TRUE(std::signbit(Current(GL_MODELVIEW_MATRIX)[4]));
}

TEST_F(MatrixTools, ActsOnTheCurrentStackAndKeepsTheMode) {
  // A modelview other than the identity, so that a load into the wrong stack would show.
  glTranslatef(1, 2, 3);
  const Matrix modelview = Current(GL_MODELVIEW_MATRIX);
  glMatrixMode(GL_PROJECTION);
  Matrix m = kOneToSixteen;
  LoadMatrix(m.data());
  EXPECT_EQ(Current(GL_PROJECTION_MATRIX), kOneToSixteenByColumn);
  EXPECT_EQ(Current(GL_MODELVIEW_MATRIX), modelview);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
}

// M goes on the right: the current matrix C becomes C x A x B.
TEST_F(MatrixTools, MultMatrixMultipliesOnTheRight) {
  const Matrix a = {0, -1, 0, 2, 1, 0, 0, 0, 0, 0, 1, -3, 0, 0, 0, 1};   // turn and move
  const Matrix b = {2, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0.5F, 0, 0, 0, 0, 1};  // scale and move
  glTranslatef(7, 0, 0);
  glRotatef(30, 0, 0, 1);
  // Read back from GL rather than computed, so that the rounding of the rotation is the same on
  // both sides.
  const glm::mat4 c = glm::make_mat4(Current(GL_MODELVIEW_MATRIX).data());
  // The tools write to their argument; a and b must stay row-major for FromRows below.
  Matrix a_rows = a;
  Matrix b_rows = b;
  MultMatrix(a_rows.data());
  MultMatrix(b_rows.data());
  const Matrix got = Current(GL_MODELVIEW_MATRIX);
  const Matrix want = ToColumns(c * FromRows(a) * FromRows(b));
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << i;
}

// ---- PrintMatrix -------------------------------------------------------------

std::string Printed() {
  std::ostringstream captured;
  // Only the buffer is swapped, so the precision PrintMatrix sets stays on std::cout. The original
  // must go back before captured is destroyed, or std::cout would point at a dead buffer.
  std::streambuf* const original = std::cout.rdbuf(captured.rdbuf());
  PrintMatrix();
  std::cout.rdbuf(original);
  return captured.str();
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct PrintCase {
  const char* name;
  Matrix rows;  // row-major
  const char* text;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class PrintMatrixTable : public MatrixTools, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintMatrixTable, WritesTheModelviewRowByRow) {
  // Loaded with plain GL, so that a fault in LoadMatrix cannot affect these cases.
  const Matrix columns = ToColumns(FromRows(GetParam().rows));
  glLoadMatrixf(columns.data());
  EXPECT_EQ(Printed(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, PrintMatrixTable,
    ::testing::Values(PrintCase{"identity",
                                {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                "     1      0      0      0 \n"
                                "     0      1      0      0 \n"
                                "     0      0      1      0 \n"
                                "     0      0      0      1 \n"
                                "\n"},
                      PrintCase{"one_to_sixteen",
                                {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                                "     1      2      3      4 \n"
                                "     5      6      7      8 \n"
                                "     9     10     11     12 \n"
                                "    13     14     15     16 \n"
                                "\n"},
                      PrintCase{"overflowing_fields",
                                {0.70710678F, -0.70710678F, 0, -150, 0.5F, 1500, -0.0F, 1, 0.0001F,
                                 0.00001F, 99.4F, 100, 99.7F, 0.125F, -0.0001F, 20},
                                "  0.71  -0.71      0 -1.5e+02 \n"
                                "   0.5 1.5e+03     -0      1 \n"
                                "0.0001  1e-05     99  1e+02 \n"
                                " 1e+02   0.12 -0.0001     20 \n"
                                "\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MatrixTools, PrintsTheModelviewWhateverTheMode) {
  glTranslatef(3, 0, 0);
  glMatrixMode(GL_PROJECTION);
  glScalef(9, 9, 9);
  const std::string text = Printed();
  // One row is four fields of 6 + 1 characters and a newline: 29. A print-out of the projection
  // would begin with 9.
  EXPECT_EQ(text.substr(0, 29), "     1      0      0      3 \n");
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
}

TEST_F(MatrixTools, LeavesTheStreamAtPrecisionTwo) {
  // Called only for what it does to std::cout; the text is dropped.
  Printed();
  std::ostringstream captured;
  std::streambuf* const original = std::cout.rdbuf(captured.rdbuf());
  std::cout << 3.14159;
  std::cout.rdbuf(original);
  EXPECT_EQ(captured.str(), "3.1");
  EXPECT_EQ(std::cout.width(), 0);
}

}  // namespace
