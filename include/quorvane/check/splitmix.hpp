#pragma once
// SplitMix64 as splitmix 0.1 defines it: the random source under every generator.
// All arithmetic is modulo 2^64 and is done on unsigned words.

#include <bit>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

namespace quorvane::check {

/// A SplitMix64 state: a seed and an odd increment (gamma).
struct SMGen {
  std::uint64_t seed;
  std::uint64_t gamma;
  friend constexpr bool operator==(const SMGen&, const SMGen&) = default;
};

/// QuickCheck's name for its random source, which is SplitMix64.
using QCGen = SMGen;

/// The increment of mkSMGen, 2^64 divided by the golden ratio.
inline constexpr std::uint64_t goldenGamma = 0x9e3779b97f4a7c15ULL;

/// MurmurHash3's 64-bit finaliser.
[[gnu::always_inline]] constexpr std::uint64_t mix64(std::uint64_t z) noexcept {
  z = (z ^ (z >> 33)) * 0xff51afd7ed558ccdULL;
  z = (z ^ (z >> 33)) * 0xc4ceb9fe1a85ec53ULL;
  return z ^ (z >> 33);
}

/// Stafford's Mix13 finaliser.
[[gnu::always_inline]] constexpr std::uint64_t mix64variant13(std::uint64_t z) noexcept {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

namespace detail {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__POPCNT__)
/// Whether the CPU has the population-count instruction, read once at start-up.
inline const bool cpuHasPopcnt = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") != 0;
}();
#endif
}  // namespace detail

/// The number of set bits. Every split counts bits once, so this uses the CPU's instruction
/// where there is one: a target that does not assume it gets a run-time test (std::popcount
/// would be a library call there), and the portable count in registers otherwise.
[[gnu::always_inline]] constexpr int popCount64(std::uint64_t x) noexcept {
#if defined(__POPCNT__)
  return __builtin_popcountll(x);
#else
#if defined(__x86_64__) && defined(__GNUC__)
  if (!std::is_constant_evaluated() && detail::cpuHasPopcnt) {
    std::uint64_t n;
    asm("popcnt %1, %0" : "=r"(n) : "r"(x) : "cc");
    return static_cast<int>(n);
  }
#endif
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
#endif
}

/// Derives an odd gamma with enough bit transitions from a word.
[[gnu::always_inline]] constexpr std::uint64_t mixGamma(std::uint64_t z) noexcept {
  const std::uint64_t z1 = mix64variant13(z) | 1;
  // splitmix follows the paper's text (">= 24 keeps it"), not the paper's code.
  const int n = popCount64(z1 ^ (z1 >> 1));
  return n >= 24 ? z1 : z1 ^ 0xaaaaaaaaaaaaaaaaULL;
}

/// The generator that splitmix derives from one word.
constexpr SMGen mkSMGen(std::uint64_t s) noexcept { return {mix64(s), mixGamma(s + goldenGamma)}; }

/// A generator from an explicit seed and gamma; the gamma is forced odd.
constexpr SMGen seedSMGen(std::uint64_t seed, std::uint64_t gamma) noexcept {
  return {seed, gamma | 1};
}

/// The seed and gamma of a generator.
constexpr std::pair<std::uint64_t, std::uint64_t> unseedSMGen(SMGen g) noexcept {
  return {g.seed, g.gamma};
}

/// QuickCheck's generator from an Int, reinterpreted as a word.
constexpr QCGen mkQCGen(std::int64_t n) noexcept { return mkSMGen(static_cast<std::uint64_t>(n)); }

/// Draws one word and advances the state.
constexpr std::uint64_t nextWord64(SMGen& g) noexcept {
  g.seed += g.gamma;
  return mix64(g.seed);
}

/// Draws the low 32 bits of one word and advances the state.
constexpr std::uint32_t nextWord32(SMGen& g) noexcept {
  return static_cast<std::uint32_t>(nextWord64(g));
}

/// Draws one word reinterpreted as a signed integer and advances the state.
constexpr std::int64_t nextInt(SMGen& g) noexcept {
  return static_cast<std::int64_t>(nextWord64(g));
}

/// Splits a state into its left half (keeps the gamma) and its right half (fresh gamma).
[[gnu::always_inline]] constexpr std::pair<SMGen, SMGen> splitSMGen(SMGen g) noexcept {
  const std::uint64_t s1 = g.seed + g.gamma;
  const std::uint64_t s2 = s1 + g.gamma;
  return {SMGen{s2, g.gamma}, SMGen{mix64(s1), mixGamma(s2)}};
}

/// The left half of a split.
constexpr SMGen splitLeft(SMGen g) noexcept { return {g.seed + 2 * g.gamma, g.gamma}; }

/// The right half of a split.
[[gnu::always_inline]] constexpr SMGen splitRight(SMGen g) noexcept { return splitSMGen(g).second; }

/// The all-ones mask covering range: all ones shifted right by clz(range), 0 for range 0.
constexpr std::uint64_t maskCovering(std::uint64_t range) noexcept {
  // A shift by 64 is undefined in C++; Haskell's shift gives 0 there.
  const int zeros = std::countl_zero(range);
  return zeros == 64 ? 0 : ~std::uint64_t{0} >> zeros;
}

/// A uniform word in the closed range [0, range] by bitmask with rejection; advances the state.
constexpr std::uint64_t bitmaskWithRejection64_(std::uint64_t range, SMGen& g) noexcept {
  const std::uint64_t mask = maskCovering(range);
  for (;;) {
    const std::uint64_t x = nextWord64(g) & mask;
    if (x <= range) return x;
  }
}

/// A uniform word in the half-open range [0, n) for n > 0; advances the state.
constexpr std::uint64_t bitmaskWithRejection64(std::uint64_t n, SMGen& g) noexcept {
  return bitmaskWithRejection64_(n - 1, g);
}

/// A fresh generator split off the process-wide one, which is seeded once from /dev/urandom.
SMGen newSMGen();

/// QuickCheck's fresh generator: the same as newSMGen.
inline QCGen newQCGen() { return newSMGen(); }

/// The printed form "SMGen <seed> <gamma>", both in decimal.
std::string show(const SMGen& g);

/// Writes the printed form of a generator.
std::ostream& operator<<(std::ostream& out, const SMGen& g);

namespace detail {

/// The seed splitmix takes from a random device at path, with splitmix's fallbacks.
std::uint64_t initialSeedFrom(const char* path);

/// A process-wide generator: each call of next splits it, keeps the left half, returns the right.
class SharedSMGen {
 public:
  /// Starts from mkSMGen(seed).
  explicit SharedSMGen(std::uint64_t seed) : state_(mkSMGen(seed)) {}
  /// Atomically splits the shared state and returns the right half.
  SMGen next();

 private:
  std::mutex mutex_;
  SMGen state_;
};

}  // namespace detail

}  // namespace quorvane::check
