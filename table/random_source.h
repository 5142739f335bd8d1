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

// Where a MersenneSource stands: its seed and how many fractions it has given since. The two
// bring it back exactly, so that a kept table shuffles on as it would have.
struct RandomState {
  std::uint64_t seed = 0;
  std::uint64_t draws = 0;  // always below kReseedDraws
  bool operator==(const RandomState&) const = default;
};

// After this many draws a MersenneSource seeds itself afresh from its next draw, so that bringing
// one back never passes over more draws than this (some milliseconds), however long the game.
inline constexpr std::uint64_t kReseedDraws = std::uint64_t{1} << 24;

// The real source: a Mersenne Twister, seeded from std::random_device unless a seed is given.
class MersenneSource : public RandomSource {
 public:
  MersenneSource() : MersenneSource(device_seed()) {}
  explicit MersenneSource(std::uint64_t seed) : engine_(seed), state_{seed, 0} {}
  // Back where `state` says: seeded, then as many draws passed over as it had given.
  explicit MersenneSource(RandomState state) : engine_(state.seed), state_(state) {
    engine_.discard(state.draws);
  }
  // The top 53 bits of a draw, scaled: exactly uniform on [0, 1) and never 1, which
  // std::uniform_real_distribution cannot promise.
  double fraction() override {
    const double f = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    if (++state_.draws == kReseedDraws) {
      state_ = RandomState{engine_(), 0};
      engine_.seed(state_.seed);
    }
    return f;
  }
  RandomState state() const { return state_; }

 private:
  static std::uint64_t device_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }

  std::mt19937_64 engine_;
  RandomState state_;
};

}  // namespace tavorn
