/*
 * Generators are run from fixed random states and compared in two ways. The first tests pin
 * literal draws, so a change in how states are seeded, split or consumed shows up as different
 * numbers. The later ones split a state by hand and demand that a combinator gives its parts
 * exactly those halves, mostly through a probe generator that returns the state it received.
 * Running a generator leaves the caller's state untouched, so one state serves many expectations
 * in any order.
 */
#include "quorvane/check/gen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::check {
namespace {

using Ints = std::vector<std::int64_t>;

// Both ends are included, so range(0, 5) has six elements; a low end above the high end gives an
// empty vector.
std::vector<std::int64_t> range(std::int64_t lo, std::int64_t hi) {
  std::vector<std::int64_t> out;
  for (std::int64_t i = lo; i <= hi; ++i) out.push_back(i);
  return out;
}

TEST(Gen, VectorsAtSeed42Size10) {
  const SMGen g = mkQCGen(42);
  // Compare with the chooseInt line below: the same bounds, state and size give another sequence,
  // because chooseInt splits the state before drawing and choose does not.
  EXPECT_EQ(unGen(vectorOf(10, choose(0, 9)), g, 10), (Ints{0, 6, 3, 6, 7, 2, 6, 1, 4, 8}));
  EXPECT_EQ(unGen(vectorOf(10, elements(range(0, 5))), g, 10),
            (Ints{0, 2, 4, 0, 0, 3, 2, 1, 5, 3}));
  EXPECT_EQ(unGen(vectorOf(10, chooseInt(0, 9)), g, 10), (Ints{0, 2, 1, 0, 0, 3, 7, 1, 5, 3}));
  std::vector<Pure<std::int64_t>> pures;
  for (std::int64_t i = 0; i <= 6; ++i) pures.push_back(pure(i));
  // Candidate i yields the value i, so the output is the sequence of chosen indices.
  EXPECT_EQ(unGen(vectorOf(10, oneof(pures)), g, 10), (Ints{1, 2, 6, 3, 3, 1, 0, 2, 6, 1}));
  // The span overload has to consume the state exactly as the vector overload does, hence the
  // repeated literal.
  EXPECT_EQ(unGen(vectorOf(10, oneof(std::span<const Pure<std::int64_t>>(pures))), g, 10),
            (Ints{1, 2, 6, 3, 3, 1, 0, 2, 6, 1}));
  // The weights 1 and 3 add up to 4, so a draw of 1 selects 'a' and draws of 2 to 4 select 'b'.
  const auto ab =
      frequency(std::vector<std::pair<std::int64_t, Pure<char>>>{{1, pure('a')}, {3, pure('b')}});
  const std::vector<char> chars = unGen(vectorOf(10, ab), g, 10);
  EXPECT_EQ(std::string(chars.begin(), chars.end()), "bbbbbbabbb");
  // The identity fmap gives the second candidate another type than the first, which a vector could
  // not hold together. The draws must still equal those of the vector form.
  const auto abTuple =
      frequency(std::pair{std::int64_t{1}, pure('a')},
                std::pair{std::int64_t{3}, fmap([](char c) { return c; }, pure('b'))});
  EXPECT_EQ(unGen(vectorOf(10, abTuple), g, 10), chars);
  EXPECT_EQ(unGen(vectorOf(10, arbitrary<std::int64_t>()), g, 10),
            (Ints{1, 10, 6, 1, 10, -2, 4, 0, 4, -8}));
}

// One draw from each of ten seeds, where the previous test takes many draws from one seed. This
// pins the step from seed to initial state as well.
TEST(Gen, SingleDrawsOverSeeds) {
  Ints viaChoose, viaElements;
  for (std::int64_t i = 0; i < 10; ++i) {
    viaChoose.push_back(generateAt(choose(0, 9), i, 10));
    viaElements.push_back(generateAt(elements({0, 1, 2, 3, 4, 5}), i, 10));
  }
  EXPECT_EQ(viaChoose, (Ints{8, 5, 7, 9, 7, 3, 8, 3, 7, 5}));
  EXPECT_EQ(viaElements, (Ints{0, 2, 0, 5, 5, 0, 3, 2, 3, 3}));
}

// A generator that reports the state and size it was run at.
struct Where {
  // It neither splits nor draws, so whatever state comes back is the one the surrounding
  // combinator handed over.
  std::pair<SMGen, std::int64_t> operator()(SMGen s, std::int64_t n) const { return {s, n}; }
};

// Short names for the two halves of a split, so that an expected state reads as a path: L(R(g)) is
// the left half of the right half of g.
SMGen L(SMGen g) { return splitSMGen(g).first; }
SMGen R(SMGen g) { return splitSMGen(g).second; }

TEST(Gen, StatesHandedToEachPart) {
  const SMGen g = mkQCGen(9);
  // fmap transforms the result alone and passes the state through without splitting.
  EXPECT_EQ(unGen(fmap([](auto p) { return p.first; }, Where{}), g, 3), g);
  // bind: the first at L(g), the continuation at R(g).
  const auto both = bind(Where{}, [](auto first) {
    return fmap([first](auto second) { return std::pair{first.first, second.first}; }, Where{});
  });
  EXPECT_EQ(unGen(both, g, 3), (std::pair{L(g), R(g)}));
  // do a <- p; b <- q; return (a, b): q runs at L(R(g)).
  const auto twoThenReturn = bind(Where{}, [](auto a) {
    return bind(Where{}, [a](auto b) { return pure(std::pair{a.first, b.first}); });
  });
  EXPECT_EQ(unGen(twoThenReturn, g, 3), (std::pair{L(g), L(R(g))}));
  // sized and resize do not split.
  EXPECT_EQ(unGen(sized([](std::int64_t n) { return resize(n * 2, Where{}); }), g, 3),
            (std::pair{g, std::int64_t{6}}));
  // The size 3 is scaled to 4 before getSize reads it.
  EXPECT_EQ(unGen(scale([](std::int64_t n) { return n + 1; }, getSize()), g, 3), 4);
  // vectorOf: element i at L(T_i), T_{i+1} = L(R(T_i)).
  const auto states = unGen(vectorOf(3, Where{}), g, 3);
  // An assertion and not an expectation, because the lines after it index the vector.
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0].first, L(g));
  EXPECT_EQ(states[1].first, L(L(R(g))));
  // With T_0 = g, the tail states are T_1 = L(R(g)) and T_2 = L(R(L(R(g)))), and each element
  // takes the left half of its own.
  EXPECT_EQ(states[2].first, L(L(R(L(R(g))))));
  // listOf: the length from chooseInt(0, n) at L(g), the elements from vectorOf at R(g).
  const auto list = unGen(listOf(Where{}), g, 7);
  ASSERT_EQ(static_cast<std::int64_t>(list.size()), chooseIntAt(L(g), 0, 7));
  // A length of zero is a legal draw, and then there is no first element to inspect.
  if (!list.empty()) {
    EXPECT_EQ(list[0].first, L(R(g)));
  }
  // At size 0 an ordinary list could only be empty; this variant still has to supply one element.
  EXPECT_FALSE(unGen(listOf1(Where{}), g, 0).empty());
}

TEST(Gen, ChoosingStepsUseQuickChecksStates) {
  const SMGen g = mkQCGen(5);
  // chooseInt splits first; choose draws from g itself.
  SMGen left = L(g);
  EXPECT_EQ(chooseIntAt(g, 0, 1000),
            static_cast<std::int64_t>(bitmaskWithRejection64_(1000, left)));
  SMGen self = g;
  EXPECT_EQ(chooseAt(g, 0, 1000), static_cast<std::int64_t>(bitmaskWithRejection64_(1000, self)));
  // The bounds may come in either order.
  EXPECT_EQ(chooseIntAt(g, 9, 3), chooseIntAt(g, 3, 9));
  EXPECT_EQ(chooseAt(g, 4, 4), 4);
  // Signed ranges wrap through unsigned arithmetic.
  SMGen full = L(g);
  // The offset from the low bound spans all 64 bits, so the raw word is the offset itself. Adding
  // it as unsigned wraps modulo 2^64, where signed addition could overflow.
  EXPECT_EQ(chooseIntAt(g, INT64_MIN, INT64_MAX),
            static_cast<std::int64_t>(static_cast<std::uint64_t>(INT64_MIN) + nextWord64(full)));

  const Pick one = oneofPick(g, 7);
  // Seven candidates give an index from 0 to 6, drawn at the left half; the chosen generator gets
  // the right half.
  EXPECT_EQ(one.index, static_cast<std::size_t>(chooseIntAt(L(g), 0, 6)));
  EXPECT_EQ(one.forPick, R(g));
  const std::vector<std::int64_t> weights{2, 0, 5};
  const Pick freq = frequencyPick(g, weights);
  const std::int64_t i = chooseIntAt(L(g), 1, 7);
  // The weights sum to 7. Draws 1 and 2 fall to index 0, draws 3 to 7 to index 2, and the
  // candidate of weight zero in between is never selected.
  EXPECT_EQ(freq.index, i <= 2 ? 0u : 2u);
  EXPECT_EQ(freq.forPick, R(g));
  // oneof splits even with a single candidate.
  EXPECT_EQ(unGen(oneof(std::vector<Where>{Where{}}), g, 1).first, R(g));
  EXPECT_EQ(unGen(oneof(Where{}, Where{}), g, 1).first, R(g));
  // arbitrary Int draws from L(L(L(g))); arbitrary Bool from L(g).
  EXPECT_EQ(unGen(arbitrary<std::int64_t>(), g, 50), chooseIntAt(L(L(g)), -50, 50));
  EXPECT_EQ(unGen(arbitrary<std::int64_t>(), g, 0), 0);
  EXPECT_EQ(unGen(arbitrary<bool>(), g, 0), chooseIntAt(g, 0, 1) == 1);
}

TEST(Gen, EmptyListsAndBadArgumentsRaiseQuickChecksErrors) {
  const SMGen g = mkQCGen(1);
  // Returns the text of the exception, or a marker when nothing was thrown, so that a missing
  // error fails as a readable string comparison.
  auto message = [](auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no exception");
  };
  // Building the generator and running it both happen inside the lambda, so it does not matter
  // which of the two raises the error.
  EXPECT_EQ(message([&] { unGen(elements(std::vector<int>{}), g, 1); }),
            "QuickCheck.elements used with empty list");
  EXPECT_EQ(message([&] { unGen(oneof(std::vector<Where>{}), g, 1); }),
            "QuickCheck.oneof used with empty list");
  EXPECT_EQ(message([&] { frequencyPick(g, {}); }), "QuickCheck.frequency used with empty list");
  // The weights 1 and -1 also sum to zero, yet the negative weight must be the error reported, so
  // that check has to come before the one on the total.
  const std::vector<std::int64_t> negative{1, -1}, zeros{0, 0};
  EXPECT_EQ(message([&] { frequencyPick(g, negative); }), "QuickCheck.frequency: negative weight");
  EXPECT_EQ(message([&] { frequencyPick(g, zeros); }),
            "QuickCheck.frequency: all weights were zero");
  // No generator is run here: the negative size is rejected as soon as resize is called.
  EXPECT_EQ(message([&] { resize(-1, Where{}); }), "Test.QuickCheck.resize: negative size");
}

// Storing a generator behind the erased type must change neither its state nor its size.
TEST(Gen, ErasedGenDrawsWhatItWraps) {
  const Gen<std::int64_t> erased = bind(chooseInt(0, 3), [](std::int64_t k) {
    return fmap([k](std::int64_t x) { return k * 100 + x; }, choose(0, 9));
  });
  const Gen<std::int64_t> copy = erased;
  for (std::int64_t seed = 0; seed < 20; ++seed) {
    const SMGen g = mkQCGen(seed);
    // The expected value is rebuilt by hand: k comes from the left half and the digit from the
    // right half, which fmap hands on unsplit. A k of 2 and a digit of 7 give 207.
    const std::int64_t k = chooseIntAt(L(g), 0, 3);
    EXPECT_EQ(copy(g, 10), k * 100 + chooseAt(R(g), 0, 9));
  }
  // Erasure also nests: an erased element generator is used inside a vector generator that is
  // erased in turn.
  const Gen<std::vector<std::int64_t>> list = vectorOf(3, erased);
  EXPECT_EQ(list(mkQCGen(1), 5).size(), 3u);
}

}  // namespace
}  // namespace quorvane::check
