/*
 * Computes the forward discrete Fourier transform in place with exponent sign −2π/len and no 1/n
 * scaling. It first reorders the input into bit-reversed index order, then merges butterflies of
 * doubling size.
 */
#pragma once

#include <complex>
#include <numbers>
#include <utility>
#include <vector>

namespace glint::music {

// An in-place radix-2 FFT; the size must be a power of two.
inline void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // j is i's bit reversal, carried over from the top bit: for n=8, i=1 gives j=4 and i=3 gives
  // j=6; swapping only when i<j swaps each pair once.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass joins pairs of len/2-point transforms into len-point ones, stepping the twiddle wn
  // by repeated multiplication.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> w(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wn(1.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * wn;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wn *= w;
      }
    }
  }
}

}  // namespace glint::music
