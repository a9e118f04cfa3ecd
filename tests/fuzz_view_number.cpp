// libFuzzer target: the view-number parse against an independent model on
// every input. The model is the C library's strtoll in base 10 (the same
// white space, sign and digits, saturating at the 64-bit limits) held to the
// 32-bit range.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "viewer.h"

namespace {

int Model(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A command-line argument ends at its first NUL; both sides read up to it.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int parsed = ParseViewNumber(text.c_str());
  const int expected = Model(text.c_str());
  if (parsed != expected) {
    std::fprintf(stderr, "ParseViewNumber gave %d, the model %d\n", parsed, expected);
    std::abort();
  }
  // Every number selects a routine; 1 to 13 their own, all others the default.
  const ViewRoutine routine = SelectView(parsed);
  if (routine == nullptr || ((parsed < 1 || parsed > 13) != (routine == Display))) {
    std::fprintf(stderr, "SelectView(%d) picked the wrong kind of routine\n", parsed);
    std::abort();
  }
  return 0;
}
