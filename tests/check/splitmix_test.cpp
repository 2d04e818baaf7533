/*
 * Pins the generator to fixed expected values, so a change to its arithmetic shows up as a changed
 * word rather than a vaguer statistical shift. A generator is a seed and a gamma: drawing takes it
 * by reference and steps it, while splitting yields two new ones. The later tests build on this,
 * from narrow and bounded draws to the process-wide generator and the seed it starts from.
 */
#include "quorvane/check/splitmix.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::check {
namespace {

// Takes the generator by value, so the caller's copy does not move and can still be compared or
// split afterwards.
std::vector<std::uint64_t> draws(SMGen g, int n) {
  std::vector<std::uint64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(nextWord64(g));
  return out;
}

TEST(SplitMix, MkSMGenVectors) {
  EXPECT_EQ(mkSMGen(42), (SMGen{0x810879608e4259ccULL, 0xbdd732262feb6e95ULL}));
  EXPECT_EQ(mkSMGen(0), (SMGen{0x0000000000000000ULL, 0xe220a8397b1dcdafULL}));
  EXPECT_EQ(mkQCGen(42), mkSMGen(42));
  // The signed argument is sign-extended, so -1 becomes the word with all 64 bits set.
  EXPECT_EQ(mkQCGen(-1), mkSMGen(~0ULL));
  EXPECT_EQ(show(mkSMGen(42)), "SMGen 9297814886316923340 13679457532755275413");
  std::ostringstream out;
  out << mkSMGen(42);
  EXPECT_EQ(out.str(), "SMGen 9297814886316923340 13679457532755275413");
  EXPECT_EQ(mix64(0), 0u);
}

TEST(SplitMix, DrawsAndSplits) {
  SMGen g = mkSMGen(42);
  EXPECT_EQ(nextWord64(g), 0x11b3a82dc43ce230ULL);
  EXPECT_EQ(nextWord64(g), 0x9091b75f0deac297ULL);
  EXPECT_EQ(nextWord64(g), 0x1d51e2d69c70605fULL);
  // Three draws add the gamma three times to the seed, modulo 2^64, and leave the gamma as it was.
  EXPECT_EQ(g, (SMGen{0xba8e0fd31e04a58bULL, 0xbdd732262feb6e95ULL}));

  const auto [left, right] = splitSMGen(g);
  // The left half keeps the gamma, with the seed two steps further on.
  EXPECT_EQ(left, (SMGen{0x363c741f7ddb82b5ULL, 0xbdd732262feb6e95ULL}));
  EXPECT_EQ(draws(left, 2),
            (std::vector<std::uint64_t>{0x99afb52b4ec775d2ULL, 0x8712f355cd285f91ULL}));
  EXPECT_EQ(right, (SMGen{0x25d648075f33fb0fULL, 0x991555eaaee6e4adULL}));
  EXPECT_EQ(draws(right, 2),
            (std::vector<std::uint64_t>{0xf87cdd48a8330bedULL, 0x6ce1e110aa5d8118ULL}));

  const auto [l42, r42] = splitSMGen(mkSMGen(42));
  EXPECT_EQ(l42, (SMGen{0xfcb6ddacee1936f6ULL, 0xbdd732262feb6e95ULL}));
  // This equals the third unsplit draw above, because the split used up two steps. The right
  // half's seed, in turn, is the first unsplit draw.
  EXPECT_EQ(draws(l42, 1)[0], 0x1d51e2d69c70605fULL);
  EXPECT_EQ(r42, (SMGen{0x11b3a82dc43ce230ULL, 0x91eaf22bbaf0ca29ULL}));
  EXPECT_EQ(draws(r42, 1)[0], 0xe48094d2c1e5aed3ULL);
  EXPECT_EQ(splitLeft(mkSMGen(42)), l42);
  EXPECT_EQ(splitRight(mkSMGen(42)), r42);

  EXPECT_EQ(draws(mkSMGen(1337), 3),
            (std::vector<std::uint64_t>{0xb5c19e300e8b07b3ULL, 0xd600e0e216c0ac76ULL,
                                        0xc54efc3b3cc5af29ULL}));
}

TEST(SplitMix, NarrowDrawsReinterpretOneWord) {
  SMGen a = mkSMGen(42);
  SMGen b = mkSMGen(42);
  SMGen c = mkSMGen(42);
  // The low half of the first word, 0x11b3a82dc43ce230. A narrow draw still costs one whole step,
  // which the comparisons with c check.
  EXPECT_EQ(nextWord32(a), 0xc43ce230u);
  EXPECT_EQ(nextInt(b), static_cast<std::int64_t>(0x11b3a82dc43ce230ULL));
  nextWord64(c);
  EXPECT_EQ(a, c);
  EXPECT_EQ(b, c);
}

TEST(SplitMix, SeedSMGenForcesOddGamma) {
  // The low bit of the gamma is forced on: 4 becomes 5.
  EXPECT_EQ(seedSMGen(5, 4), (SMGen{5, 5}));
  EXPECT_EQ(unseedSMGen(SMGen{7, 9}), (std::pair<std::uint64_t, std::uint64_t>{7, 9}));
}

TEST(SplitMix, MixGammaKeepsOnlyGammasWithManyTransitions) {
  // mkSMGen 0's gamma passes the popcount test; the xor branch must also stay odd.
  for (std::uint64_t z = 0; z < 2000; ++z) {
    const std::uint64_t g = mixGamma(z);
    EXPECT_EQ(g & 1, 1u);
    const std::uint64_t raw = mix64variant13(z) | 1;
    // The xor constant ends in binary 1010, so its low bit is 0 and an odd raw value stays odd.
    EXPECT_EQ(g, std::popcount(raw ^ (raw >> 1)) >= 24 ? raw : raw ^ 0xaaaaaaaaaaaaaaaaULL);
  }
}

TEST(SplitMix, BitCountAtRunTimeAndAtCompileTime) {
  static_assert(popCount64(0) == 0 && popCount64(~std::uint64_t{0}) == 64 &&
                popCount64(0x8000000000000001ULL) == 2);
  SMGen g = mkSMGen(99);
  for (int i = 0; i < 5000; ++i) {
    // The growing shift covers short values too: at i = 63 only 0 or 1 is left.
    const std::uint64_t x = nextWord64(g) >> (i % 64);
    ASSERT_EQ(popCount64(x), std::popcount(x)) << x;
  }
}

TEST(SplitMix, BoundedDrawThreadsTheState) {
  SMGen g = mkSMGen(1337);
  std::vector<std::uint64_t> got;
  // The bound is inclusive and the mask for 5 is 7. The first three words from seed 1337 end in
  // the bits 3, 6 and 1, so 6 is thrown away and the results start 3, 1.
  for (int i = 0; i < 20; ++i) got.push_back(bitmaskWithRejection64_(5, g));
  EXPECT_EQ(got, (std::vector<std::uint64_t>{3, 1, 4, 1, 2, 3, 1, 1, 0, 3,
                                             4, 5, 2, 3, 0, 2, 3, 5, 3, 4}));
}

TEST(SplitMix, BoundedDrawEdgeRanges) {
  EXPECT_EQ(maskCovering(0), 0u);
  EXPECT_EQ(maskCovering(1), 1u);
  EXPECT_EQ(maskCovering(5), 7u);
  EXPECT_EQ(maskCovering(~0ULL), ~0ULL);
  SMGen g = mkSMGen(3);
  SMGen h = mkSMGen(3);
  EXPECT_EQ(bitmaskWithRejection64_(0, g), 0u);
  EXPECT_EQ(g, (SMGen{h.seed + h.gamma, h.gamma}));  // one draw, always accepted
  SMGen full = mkSMGen(3);
  // This steps h, so it must come after the check above that reads h's starting seed.
  EXPECT_EQ(bitmaskWithRejection64_(~0ULL, full), nextWord64(h));  // full range: no rejection
  SMGen k = mkSMGen(1337);
  EXPECT_EQ(bitmaskWithRejection64(6, k), 3u);
}

// Holds the bytes in a file for as long as the object lives. The path is fixed, so only one may
// exist at a time; as a temporary it lasts until the call reading it has returned.
struct SeedFile {
  std::string path;
  explicit SeedFile(const std::string& bytes) : path(::testing::TempDir() + "seed_device") {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~SeedFile() { std::remove(path.c_str()); }
};

TEST(SplitMix, InitialSeedAndItsFallbacks) {
  // The explicit length keeps the zero bytes, which would otherwise end the string. The first byte
  // is the lowest, giving 42.
  const std::string fortyTwo("\x2a\0\0\0\0\0\0\0", 8);
  EXPECT_EQ(detail::initialSeedFrom(SeedFile(fortyTwo).path.c_str()), 42u);
  // Three bytes are fewer than the eight of a seed, so the fixed fallback is returned.
  EXPECT_EQ(detail::initialSeedFrom(SeedFile(std::string("\x2a\0\0", 3)).path.c_str()),
            0xfeed1000u);
  // A device that cannot be opened falls back to the clocks and the process id.
  EXPECT_NE(detail::initialSeedFrom("/nonexistent/urandom"), 0xfeed1000u);
}

TEST(SplitMix, SharedGeneratorKeepsLeftAndHandsOutRight) {
  detail::SharedSMGen shared(42);
  EXPECT_EQ(shared.next(), (SMGen{0x11b3a82dc43ce230ULL, 0x91eaf22bbaf0ca29ULL}));
  // The second result is the right half of the left generator kept by the first call, so its seed
  // is l42's first draw.
  EXPECT_EQ(shared.next(), (SMGen{0x1d51e2d69c70605fULL, 0x20a5714b556c7ec5ULL}));
  detail::SharedSMGen shortRead(0xfeed1000);
  EXPECT_EQ(shortRead.next(), (SMGen{0x1b1687cdd648da51ULL, 0x8f4931ba4ca07c13ULL}));
  EXPECT_NE(newSMGen(), newSMGen());
}

}  // namespace
}  // namespace quorvane::check
