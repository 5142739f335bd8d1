// Where the table's randomness comes from. Injected, so that a test can pin every coin of a
// shuffle and a soak run can be replayed from its seed.
#pragma once

#include <cstdint>
#include <random>

namespace tavorn {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniformly drawn real r with 0 <= r < 1.
  virtual double fraction() = 0;
};

// The real source: a Mersenne Twister, seeded from std::random_device unless a seed is given.
class MersenneSource : public RandomSource {
 public:
  MersenneSource() : engine_(std::random_device{}()) {}
  explicit MersenneSource(std::uint64_t seed) : engine_(seed) {}
  // The top 53 bits of a draw, scaled: exactly uniform on [0, 1) and never 1, which
  // std::uniform_real_distribution cannot promise.
  double fraction() override { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace tavorn
