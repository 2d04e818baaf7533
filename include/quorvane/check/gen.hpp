#pragma once
// Generators: a computation of a value from a random state and a size.
//
// Any type G callable as g(SMGen, std::int64_t) const is a generator of its result. The
// combinators below are free function templates that return small concrete structs, so a
// composed generator is one inlined call tree and allocates nothing per draw. Gen<T> erases
// the type for API boundaries.
//
// State discipline (QuickCheck 2.14): a primitive draws from a local copy of the state it is
// given and throws the advanced state away; only splitting hands out fresh states. Mapping
// never splits; sequencing runs the first generator at the left half and the continuation at
// the right half.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorvane/check/splitmix.hpp"

namespace quorvane::check {

/// A type callable as g(SMGen, size) const: a generator of its result.
template <class G>
concept Generator = std::copy_constructible<std::remove_cvref_t<G>> &&
    requires(const std::remove_cvref_t<G>& g, SMGen s, std::int64_t n) {
  g(s, n);
};

/// The value type that a generator produces.
template <class G>
using GenValue =
    std::remove_cvref_t<std::invoke_result_t<const std::remove_cvref_t<G>&, SMGen, std::int64_t>>;

/// Runs a generator at a given state and size.
template <Generator G>
auto unGen(const G& g, SMGen s, std::int64_t size) {
  return g(s, size);
}

/// Runs a generator at mkQCGen(seed) and the given size.
template <Generator G>
auto generateAt(const G& g, std::int64_t seed, std::int64_t size) {
  return g(mkQCGen(seed), size);
}

/// A type-erased, cheap-to-copy generator of T for API boundaries (one indirect call per draw).
template <class T>
class Gen {
 public:
  /// Wraps any generator whose values convert to T.
  template <Generator G>
  requires(!std::same_as<std::remove_cvref_t<G>, Gen> && std::convertible_to<GenValue<G>, T>)
      Gen(G g)  // NOLINT(google-explicit-constructor): generators convert implicitly at boundaries.
      : impl_(std::make_shared<const Holder<std::remove_cvref_t<G>>>(std::move(g))) {}

  /// Draws a value at state s and size n.
  T operator()(SMGen s, std::int64_t n) const { return impl_->draw(s, n); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual T draw(SMGen s, std::int64_t n) const = 0;
  };
  template <class G>
  struct Holder final : Base {
    explicit Holder(G gen) : g(std::move(gen)) {}
    T draw(SMGen s, std::int64_t n) const override { return g(s, n); }
    G g;
  };
  std::shared_ptr<const Base> impl_;
};

// ---------------------------------------------------------------------------------------------
// The choosing steps, in one place. Combinators and hand-written dispatchers both call these.

/// QuickCheck's chooseInt evaluated at state g: split, then a bounded draw from the left half.
inline std::int64_t chooseIntAt(SMGen g, std::int64_t lo, std::int64_t hi) noexcept {
  const std::int64_t a = lo <= hi ? lo : hi;
  const std::int64_t b = lo <= hi ? hi : lo;
  const std::uint64_t range = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
  // A range of one value masks every word to 0: the draw's result is known without it.
  if (range == 0) return a;
  SMGen local = splitLeft(g);
  const std::uint64_t x = bitmaskWithRejection64_(range, local);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + x);
}

/// random's choose at Int evaluated at state g: a bounded draw from g itself, no split.
inline std::int64_t chooseAt(SMGen g, std::int64_t lo, std::int64_t hi) noexcept {
  if (lo == hi) return lo;
  const std::int64_t a = lo < hi ? lo : hi;
  const std::int64_t b = lo < hi ? hi : lo;
  const std::uint64_t range = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
  const std::uint64_t x = bitmaskWithRejection64_(range, g);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + x);
}

/// The index a choice picked and the state at which the picked alternative runs.
struct Pick {
  /// The position of the picked alternative.
  std::size_t index;
  /// The state the picked alternative runs at.
  SMGen forPick;
};

/// oneof's index among n alternatives at state g, drawn from L(L(g)); the pick runs at R(g),
/// which a caller whose pick ignores its state need not compute.
inline std::size_t oneofIndex(SMGen g, std::size_t n) {
  if (n == 0) throw std::invalid_argument("QuickCheck.oneof used with empty list");
  const auto last = static_cast<std::int64_t>(n - 1);
  return static_cast<std::size_t>(chooseIntAt(splitLeft(g), 0, last));
}

/// oneof's choice among n alternatives at state g: index from L(L(g)), the pick runs at R(g).
inline Pick oneofPick(SMGen g, std::size_t n) { return {oneofIndex(g, n), splitRight(g)}; }

/// frequency's index for weights given as their running totals, the last being the total:
/// the index is counted without a branch, since which it is cannot be foreseen.
template <std::size_t N>
inline std::size_t frequencyIndexRunning(SMGen g, const std::array<std::int64_t, N>& running) {
  const std::int64_t i = chooseIntAt(splitLeft(g), 1, running[N - 1]);
  std::size_t k = 0;
  for (std::size_t j = 0; j + 1 < N; ++j) k += i > running[j] ? 1 : 0;
  return k;
}

/// frequency's index among weighted alternatives at state g, drawn from L(L(g)); the pick
/// runs at R(g).
inline std::size_t frequencyIndex(SMGen g, std::span<const std::int64_t> weights) {
  if (weights.empty()) throw std::invalid_argument("QuickCheck.frequency used with empty list");
  std::uint64_t total = 0;
  for (const std::int64_t w : weights) {
    if (w < 0) throw std::invalid_argument("QuickCheck.frequency: negative weight");
    total += static_cast<std::uint64_t>(w);
  }
  if (total == 0) throw std::invalid_argument("QuickCheck.frequency: all weights were zero");
  std::int64_t i = chooseIntAt(splitLeft(g), 1, static_cast<std::int64_t>(total));
  for (std::size_t k = 0; k < weights.size(); ++k) {
    if (i <= weights[k]) return k;
    i -= weights[k];
  }
  throw std::logic_error("QuickCheck.pick used with empty list");
}

/// frequency's weighted choice at state g: index from L(L(g)), the pick runs at R(g).
inline Pick frequencyPick(SMGen g, std::span<const std::int64_t> weights) {
  return {frequencyIndex(g, weights), splitRight(g)};
}

/// elements' index among n values at state g: chooseInt(0, n-1), drawing from L(g).
inline std::size_t elementsPick(SMGen g, std::size_t n) {
  if (n == 0) throw std::invalid_argument("QuickCheck.elements used with empty list");
  return static_cast<std::size_t>(chooseIntAt(g, 0, static_cast<std::int64_t>(n - 1)));
}

// ---------------------------------------------------------------------------------------------
// Combinators.

/// A generator that always yields the same value.
template <class T>
struct Pure {
  /// The value yielded.
  T value;
  /// Yields the value, ignoring the state.
  T operator()(SMGen, std::int64_t) const { return value; }
};

/// The generator that always yields x (QuickCheck's return).
template <class T>
Pure<std::decay_t<T>> pure(T&& x) {
  return {std::forward<T>(x)};
}

/// Maps f over a generator; mapping never splits.
template <class F, Generator G>
auto fmap(F f, G g) {
  return [f = std::move(f), g = std::move(g)](SMGen s, std::int64_t n) { return f(g(s, n)); };
}

/// Sequencing: g runs at the left half, k(its value) at the right half.
template <Generator G, class K>
auto bind(G g, K k) {
  return [g = std::move(g), k = std::move(k)](SMGen s, std::int64_t n) {
    const auto [left, right] = splitSMGen(s);
    return k(g(left, n))(right, n);
  };
}

/// A generator built from the current size.
template <class F>
auto sized(F f) {
  return [f = std::move(f)](SMGen s, std::int64_t n) { return f(n)(s, n); };
}

/// The current size.
inline auto getSize() {
  return [](SMGen, std::int64_t n) { return n; };
}

/// Runs g at a fixed size; a negative size is an error.
template <Generator G>
auto resize(std::int64_t size, G g) {
  if (size < 0) throw std::invalid_argument("Test.QuickCheck.resize: negative size");
  return [size, g = std::move(g)](SMGen s, std::int64_t) { return g(s, size); };
}

/// Runs g at the size f(n).
template <class F, Generator G>
auto scale(F f, G g) {
  return [f = std::move(f), g = std::move(g)](SMGen s, std::int64_t n) {
    const std::int64_t m = f(n);
    if (m < 0) throw std::invalid_argument("Test.QuickCheck.resize: negative size");
    return g(s, m);
  };
}

/// random's choose at Int: uniform in [lo, hi] drawn from the state itself.
inline auto choose(std::int64_t lo, std::int64_t hi) {
  return [lo, hi](SMGen s, std::int64_t) { return chooseAt(s, lo, hi); };
}

/// QuickCheck's chooseInt: uniform in [lo, hi], split first and drawn from the left half.
inline auto chooseInt(std::int64_t lo, std::int64_t hi) {
  return [lo, hi](SMGen s, std::int64_t) { return chooseIntAt(s, lo, hi); };
}

/// One of a list of values, chosen uniformly (the list is owned by the generator).
template <class T>
struct Elements {
  /// The values to choose from.
  std::vector<T> values;
  /// Picks one value.
  T operator()(SMGen s, std::int64_t) const { return values[elementsPick(s, values.size())]; }
};

/// One of the given values, chosen uniformly.
template <class T>
Elements<T> elements(std::vector<T> values) {
  return {std::move(values)};
}

/// One of the given values, chosen uniformly.
template <class T>
Elements<T> elements(std::initializer_list<T> values) {
  return {std::vector<T>(values)};
}

/// One of a runtime list of generators of one type, chosen uniformly (owns the list).
template <Generator G>
struct OneOf {
  /// The alternatives.
  std::vector<G> gens;
  /// Picks a generator and runs it at the right half.
  GenValue<G> operator()(SMGen s, std::int64_t n) const {
    const Pick p = oneofPick(s, gens.size());
    return gens[p.index](p.forPick, n);
  }
};

/// One of a runtime list of generators of one type (the caller keeps the list alive).
template <Generator G>
struct OneOfSpan {
  /// The alternatives, owned by the caller.
  std::span<const G> gens;
  /// Picks a generator and runs it at the right half.
  GenValue<G> operator()(SMGen s, std::int64_t n) const {
    const Pick p = oneofPick(s, gens.size());
    return gens[p.index](p.forPick, n);
  }
};

namespace detail {

/// Runs alternative p.index of a tuple of generators at p.forPick.
template <class T, std::size_t I = 0, class Tuple>
T runPicked(const Tuple& gens, Pick p, std::int64_t n) {
  if constexpr (I + 1 == std::tuple_size_v<Tuple>) {
    return std::get<I>(gens)(p.forPick, n);
  } else {
    if (p.index == I) return std::get<I>(gens)(p.forPick, n);
    return runPicked<T, I + 1>(gens, p, n);
  }
}

}  // namespace detail

/// One of several generators of possibly different types with one value type.
template <Generator... Gs>
struct OneOfTuple {
  /// The alternatives.
  std::tuple<Gs...> gens;
  /// Picks a generator and runs it at the right half.
  std::common_type_t<GenValue<Gs>...> operator()(SMGen s, std::int64_t n) const {
    return detail::runPicked<std::common_type_t<GenValue<Gs>...>>(gens, oneofPick(s, sizeof...(Gs)),
                                                                  n);
  }
};

/// oneof over a runtime list of generators of one type.
template <Generator G>
OneOf<G> oneof(std::vector<G> gens) {
  return {std::move(gens)};
}

/// oneof over a span of generators of one type; the span must outlive the generator.
template <Generator G>
OneOfSpan<G> oneof(std::span<const G> gens) {
  return {gens};
}

/// oneof over a fixed list of generators of possibly different types.
template <Generator G0, Generator... Gs>
OneOfTuple<G0, Gs...> oneof(G0 g0, Gs... gs) {
  return {std::tuple<G0, Gs...>{std::move(g0), std::move(gs)...}};
}

/// A weighted choice among a runtime list of generators of one type.
template <Generator G>
struct Frequency {
  /// The weight of each alternative.
  std::vector<std::int64_t> weights;
  /// The alternatives.
  std::vector<G> gens;
  /// Picks a generator by weight and runs it at the right half.
  GenValue<G> operator()(SMGen s, std::int64_t n) const {
    const Pick p = frequencyPick(s, weights);
    return gens[p.index](p.forPick, n);
  }
};

/// A weighted choice among several generators of possibly different types.
template <Generator... Gs>
struct FrequencyTuple {
  /// The weight of each alternative.
  std::array<std::int64_t, sizeof...(Gs)> weights;
  /// The alternatives.
  std::tuple<Gs...> gens;
  /// Picks a generator by weight and runs it at the right half.
  std::common_type_t<GenValue<Gs>...> operator()(SMGen s, std::int64_t n) const {
    return detail::runPicked<std::common_type_t<GenValue<Gs>...>>(gens, frequencyPick(s, weights),
                                                                  n);
  }
};

/// frequency over a runtime list of (weight, generator) pairs of one generator type.
template <Generator G>
Frequency<G> frequency(std::vector<std::pair<std::int64_t, G>> entries) {
  Frequency<G> f;
  f.weights.reserve(entries.size());
  f.gens.reserve(entries.size());
  for (auto& [w, g] : entries) {
    f.weights.push_back(w);
    f.gens.push_back(std::move(g));
  }
  return f;
}

/// frequency over a fixed list of (weight, generator) pairs of possibly different types.
template <Generator... Gs>
FrequencyTuple<Gs...> frequency(std::pair<std::int64_t, Gs>... entries) {
  return {{entries.first...}, std::tuple<Gs...>{std::move(entries.second)...}};
}

/// k values of g: element i runs at L(T_i), where T_0 = s and T_{i+1} = L(R(T_i)).
template <Generator G>
auto vectorOf(std::int64_t k, G g) {
  return [k, g = std::move(g)](SMGen s, std::int64_t n) {
    std::vector<GenValue<G>> out;
    out.reserve(k > 0 ? static_cast<std::size_t>(k) : 0);
    for (std::int64_t i = 0; i < k; ++i) {
      const auto [left, right] = splitSMGen(s);
      out.push_back(g(left, n));
      s = splitLeft(right);
    }
    return out;
  };
}

/// A list of g's values whose length is chooseInt(0, size) at the left half.
template <Generator G>
auto listOf(G g) {
  return [g = std::move(g)](SMGen s, std::int64_t n) {
    const auto [left, right] = splitSMGen(s);
    return vectorOf(chooseIntAt(left, 0, n), g)(right, n);
  };
}

/// A non-empty list of g's values whose length is chooseInt(1, max 1 size) at the left half.
template <Generator G>
auto listOf1(G g) {
  return [g = std::move(g)](SMGen s, std::int64_t n) {
    const auto [left, right] = splitSMGen(s);
    return vectorOf(chooseIntAt(left, 1, n > 1 ? n : 1), g)(right, n);
  };
}

/// The default generator of a type; specialise for more types.
template <class T>
struct Arbitrary;

/// QuickCheck's arbitrary Int: chooseInt(-size, size) behind suchThat's two binds.
template <>
struct Arbitrary<std::int64_t> {
  /// Draws from L(L(L(s))).
  std::int64_t operator()(SMGen s, std::int64_t n) const {
    const std::uint64_t m = static_cast<std::uint64_t>(n);
    return chooseIntAt(splitLeft(splitLeft(s)), static_cast<std::int64_t>(0 - m), n);
  }
};

/// QuickCheck's arbitrary Bool: chooseInt(0, 1), 0 is false.
template <>
struct Arbitrary<bool> {
  /// Draws from L(s).
  bool operator()(SMGen s, std::int64_t) const { return chooseIntAt(s, 0, 1) != 0; }
};

/// The default generator of T.
template <class T>
Arbitrary<T> arbitrary() {
  return {};
}

}  // namespace quorvane::check
