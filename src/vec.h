#ifndef VIEWER_VEC_H
#define VIEWER_VEC_H

// A fixed-length vector of N components of type T. It is a plain aggregate, so
// a Vec<float, 3> is made from a brace list and is laid out exactly like
// float[3]: its components can go straight to glVertex3fv.
template <typename T, unsigned short N>
struct Vec {
  T components[N];

  // Component-wise sum; neither operand changes.
  Vec operator+(const Vec& other) const {
    Vec sum{};
    for (unsigned short i = 0; i < N; ++i) {
      sum.components[i] = components[i] + other.components[i];
    }
    return sum;
  }
};

#endif  // VIEWER_VEC_H
