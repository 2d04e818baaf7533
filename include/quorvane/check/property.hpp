#pragma once
// Properties: deferred checks of one test case at a random state and a size.
//
// A testable outcome is bool, Unit, Property, any of the combinator structs below, or a type
// that specialises Testable<T>. Evaluating one at (state, size) gives a CaseResult. Passing
// cases carry no heap data unless labelled; everything a failure needs (its reason, the
// final-failure callbacks, its shrink candidates) is built only when the case fails, and
// texts are computed only when the report writes them.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "quorvane/check/gen.hpp"
#include "quorvane/check/show.hpp"
#include "quorvane/check/splitmix.hpp"
#include "quorvane/platform/deadline.hpp"
#include "quorvane/platform/inline.hpp"
#include "quorvane/platform/lazy.hpp"

namespace quorvane::check {

/// Haskell's unit value `()`: a testable outcome that passes.
using Unit = std::monostate;

/// What one test case came to.
enum class Outcome : std::uint8_t { Pass, Fail, Discard };

/// An action registered for the final failing case: a counterexample line or a whenFail action.
struct Callback {
  /// Which of the two the callback is.
  enum class Kind : std::uint8_t { Counterexample, WhenFail };
  Kind kind;
  /// For a counterexample: computes the line, only when it is written.
  std::function<std::string()> text;
  /// For whenFail: the action, run only for the final failing case.
  std::function<void()> action;
};

struct CaseResult;

/// The shrink candidates of a failing case, produced on demand.
using ShrinkTree = std::function<Lazy<CaseResult>()>;

/// What a failing case carries; immutable once built and shared between copies.
struct FailureDetail {
  /// The failure reason, "Falsified" for a false boolean.
  std::string reason;
  /// The exception's text when an exception made the case fail.
  std::optional<std::string> exception;
  /// The final-failure callbacks, innermost first (the report runs them in reverse).
  std::vector<Callback> callbacks;
  /// The shrink candidates; empty when there are none.
  ShrinkTree shrinks;
};

/// The result of evaluating a property at one state and size.
struct CaseResult {
  /// Pass, fail or discard.
  Outcome outcome = Outcome::Pass;
  /// Set for a property without a quantifier: the runner stops after this case.
  bool abort = true;
  /// The case's labels, innermost first.
  std::vector<std::string> labels;
  /// Set exactly when the case failed.
  std::shared_ptr<const FailureDetail> failure;
};

/// Thrown from property code to discard the case, like QuickCheck's discard used as a value.
struct Discarded {};

/// Customisation point: specialise with `static auto property(const T&)` returning any testable
/// outcome to make T a testable outcome.
template <class T>
struct Testable;

namespace detail {

template <class P>
concept Runnable = requires(const P& p, SMGen g, std::int64_t n) {
  { p.run(g, n) } -> std::same_as<CaseResult>;
};

template <class P>
concept Convertible = requires(const P& p) {
  Testable<P>::property(p);
};

}  // namespace detail

/// A value the runner can check: bool, Unit, a Property or combinator, or a Testable<T> type.
template <class P>
concept TestableOutcome =
    std::same_as<P, bool> || std::same_as<P, Unit> || detail::Runnable<P> || detail::Convertible<P>;

namespace detail {

/// A passing result.
inline CaseResult passResult() { return {}; }

/// A discarded result.
inline CaseResult discardResult() { return {Outcome::Discard, true, {}, nullptr}; }

/// A failing result with the given reason.
inline CaseResult failResult(std::string reason) {
  auto d = std::make_shared<FailureDetail>();
  d->reason = std::move(reason);
  return {Outcome::Fail, true, {}, std::move(d)};
}

/// QuickCheck's formatException: "<message>: '<text>'" for one line, otherwise the message and
/// a colon followed by the text's lines, each indented by two spaces.
std::string formatException(std::string_view message, std::string_view what);

/// The reason of a case that failed with an exception: formatException("Exception", what).
std::string exceptionReason(std::string_view what);

/// A failing result for an exception with the given text.
CaseResult exceptionResult(std::string_view what);

/// Runs f, turning an exception into a failing (or, for Discarded, discarded) result. The
/// deadline's interruption passes through: it belongs to the timeout that armed it. Inline:
/// every case passes through several of these.
template <class F>
QUORVANE_ALWAYS_INLINE inline CaseResult protect(F&& f) {
  try {
    return f();
  } catch (const platform::Interrupted&) {
    throw;
  } catch (const Discarded&) {
    return discardResult();
  } catch (const std::exception& e) {
    return exceptionResult(e.what());
  } catch (...) {
    return exceptionResult("unknown exception");
  }
}

/// Registers a final-failure callback on a failing result and on all its shrink candidates.
void addCallback(CaseResult& r, Callback cb);

/// A counterexample callback from a string or from a callable producing one.
template <class Text>
Callback textCallback(const Text& text) {
  if constexpr (std::convertible_to<const Text&, std::string_view>) {
    return {Callback::Kind::Counterexample,
            [s = std::string(std::string_view(text))] { return s; },
            {}};
  } else {
    return {Callback::Kind::Counterexample, [f = text] { return std::string(f()); }, {}};
  }
}

}  // namespace detail

/// Evaluates a testable outcome at state g and size n.
template <TestableOutcome P>
CaseResult evaluate(const P& p, SMGen g, std::int64_t n) {
  if constexpr (std::same_as<P, bool>) {
    return p ? detail::passResult() : detail::failResult("Falsified");
  } else if constexpr (std::same_as<P, Unit>) {
    return detail::passResult();
  } else if constexpr (detail::Runnable<P>) {
    return detail::protect([&] { return p.run(g, n); });
  } else {
    return detail::protect([&] {
      const auto converted = Testable<P>::property(p);
      return evaluate(converted, g, n);
    });
  }
}

/// A type-erased testable outcome: a deferred check of one case. Small properties are stored
/// inline (no heap allocation); copying copies the held property.
class Property {
 public:
  /// Wraps any testable outcome.
  template <class P>
  requires(!std::same_as<std::remove_cvref_t<P>, Property> &&
           TestableOutcome<std::remove_cvref_t<P>>)
      Property(P&& p) {  // NOLINT(google-explicit-constructor): outcomes convert like QuickCheck's.
    using T = std::remove_cvref_t<P>;
    if constexpr (fitsInline<T>()) {
      ::new (static_cast<void*>(buf_)) T(std::forward<P>(p));
      ops_ = &inlineOps<T>;
    } else {
      ::new (static_cast<void*>(buf_)) T*(new T(std::forward<P>(p)));
      ops_ = &heapOps<T>;
    }
  }
  /// Copies the held property.
  Property(const Property& other) : ops_(other.ops_) { ops_->copy(other.buf_, buf_); }
  /// Moves the held property.
  Property(Property&& other) noexcept : ops_(other.ops_) { ops_->move(other.buf_, buf_); }
  /// Copies the held property.
  Property& operator=(const Property& other) {
    if (this != &other) {
      Property copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  /// Moves the held property.
  Property& operator=(Property&& other) noexcept {
    if (this != &other) {
      ops_->destroy(buf_);
      ops_ = other.ops_;
      ops_->move(other.buf_, buf_);
    }
    return *this;
  }
  /// Destroys the held property.
  ~Property() { ops_->destroy(buf_); }

  /// Evaluates the held property at state g and size n.
  CaseResult run(SMGen g, std::int64_t n) const { return ops_->run(buf_, g, n); }

 private:
  static constexpr std::size_t inlineSize = 64;

  struct Ops {
    CaseResult (*run)(const unsigned char*, SMGen, std::int64_t);
    void (*copy)(const unsigned char*, unsigned char*);
    void (*move)(unsigned char*, unsigned char*) noexcept;
    void (*destroy)(unsigned char*) noexcept;
  };

  template <class T>
  static constexpr bool fitsInline() {
    return sizeof(T) <= inlineSize && alignof(T) <= alignof(std::max_align_t) &&
           std::is_nothrow_move_constructible_v<T>;
  }

  template <class T>
  static const T* inlineGet(const unsigned char* b) {
    return std::launder(reinterpret_cast<const T*>(b));
  }
  template <class T>
  static T* const& heapGet(const unsigned char* b) {
    return *std::launder(reinterpret_cast<T* const*>(b));
  }

  template <class T>
  static constexpr Ops inlineOps = {
      [](const unsigned char* b, SMGen g, std::int64_t n) {
        return evaluate(*inlineGet<T>(b), g, n);
      },
      [](const unsigned char* from, unsigned char* to) { ::new (to) T(*inlineGet<T>(from)); },
      [](unsigned char* from, unsigned char* to) noexcept {
        ::new (to) T(std::move(*const_cast<T*>(inlineGet<T>(from))));
      },
      [](unsigned char* b) noexcept { const_cast<T*>(inlineGet<T>(b))->~T(); },
  };

  template <class T>
  static constexpr Ops heapOps = {
      [](const unsigned char* b, SMGen g, std::int64_t n) {
        return evaluate(*heapGet<T>(b), g, n);
      },
      [](const unsigned char* from, unsigned char* to) {
        const T* source = heapGet<T>(from);
        ::new (to) T*(source ? new T(*source) : nullptr);
      },
      [](unsigned char* from, unsigned char* to) noexcept {
        T** source = std::launder(reinterpret_cast<T**>(from));
        ::new (to) T*(*source);
        *source = nullptr;
      },
      [](unsigned char* b) noexcept { delete heapGet<T>(b); },
  };

  alignas(std::max_align_t) unsigned char buf_[inlineSize];
  const Ops* ops_;
};

// ---------------------------------------------------------------------------------------------
// Combinators. None of them touches the random state except the quantifiers.

/// The property that discards its case.
struct Discard {
  /// Discards.
  CaseResult run(SMGen, std::int64_t) const { return detail::discardResult(); }
};

/// The property that discards its case.
inline Discard discard() { return {}; }

/// Adds a line to the report of the final failing case; the text is a string or a callable
/// producing one, computed only when it is written.
template <class Text, TestableOutcome P>
struct Counterexample {
  /// The line, or a callable producing it.
  Text text;
  /// The inner property.
  P prop;
  /// Evaluates the inner property and registers the line on failure.
  CaseResult run(SMGen g, std::int64_t n) const {
    CaseResult r = evaluate(prop, g, n);
    if (r.outcome == Outcome::Fail) detail::addCallback(r, detail::textCallback(text));
    return r;
  }
};

/// Attaches a counterexample line (a string, or a callable producing it lazily).
template <class Text, class P>
auto counterexample(Text&& text, P&& p) {
  using T = std::remove_cvref_t<Text>;
  using Q = std::remove_cvref_t<P>;
  if constexpr (std::convertible_to<const T&, std::string_view>) {
    return Counterexample<std::string, Q>{std::string(std::string_view(text)), std::forward<P>(p)};
  } else {
    return Counterexample<T, Q>{std::forward<Text>(text), std::forward<P>(p)};
  }
}

/// Runs an action when the final failing case is reported.
template <class Action, TestableOutcome P>
struct WhenFail {
  /// The action run for the final failing case.
  Action action;
  /// The inner property.
  P prop;
  /// Evaluates the inner property and registers the action on failure.
  CaseResult run(SMGen g, std::int64_t n) const {
    CaseResult r = evaluate(prop, g, n);
    if (r.outcome == Outcome::Fail) {
      detail::addCallback(r, Callback{Callback::Kind::WhenFail, {}, action});
    }
    return r;
  }
};

/// Registers an action run only for the final failing case, after the report header.
template <class Action, class P>
WhenFail<std::remove_cvref_t<Action>, std::remove_cvref_t<P>> whenFail(Action&& action, P&& p) {
  return {std::forward<Action>(action), std::forward<P>(p)};
}

/// Labels a case; the report tallies the labels of passing cases.
template <TestableOutcome P>
struct Label {
  /// The label.
  std::string text;
  /// The inner property.
  P prop;
  /// Evaluates the inner property and adds the label.
  CaseResult run(SMGen g, std::int64_t n) const {
    CaseResult r = evaluate(prop, g, n);
    if (r.outcome != Outcome::Discard) r.labels.push_back(text);
    return r;
  }
};

/// Labels a case; the outermost label is position 0 of the label list.
template <class P>
Label<std::remove_cvref_t<P>> label(std::string text, P&& p) {
  return {std::move(text), std::forward<P>(p)};
}

/// The display function of forAllBlind: the value is not printed at all.
struct NoShow {};

namespace detail {

/// The outcome type of a property function applied to a value.
template <class F, class X>
using BodyType = std::remove_cvref_t<std::invoke_result_t<const F&, const X&>>;

/// Evaluates f(x) at state b: QuickCheck's shrinking wrapper around one value, with the printed
/// value attached as the first counterexample line and the no-quantifier flag cleared.
template <class Show, class F, class X>
CaseResult forAllBody(const Show& show, const F& f, const X& x, SMGen b, std::int64_t n) {
  CaseResult r = protect([&] {
    const BodyType<F, X> body = f(x);
    return evaluate(body, b, n);
  });
  r.abort = false;
  if constexpr (!std::same_as<Show, NoShow>) {
    if (r.outcome == Outcome::Fail) {
      addCallback(
          r,
          Callback{Callback::Kind::Counterexample, [show, x] { return std::string(show(x)); }, {}});
    }
  }
  return r;
}

}  // namespace detail

/// A quantifier without shrinking: x = gen at L(c), the body at L(R(c)).
template <Generator G, class Show, class F>
struct ForAll {
  /// The generator of values.
  G gen;
  /// The display function of values.
  Show show;
  /// The property function.
  F f;
  /// Draws a value and checks the body on it.
  CaseResult run(SMGen c, std::int64_t n) const {
    const auto [left, right] = splitSMGen(c);
    const GenValue<G> x = gen(left, n);
    return detail::forAllBody(show, f, x, splitLeft(right), n);
  }
};

/// A quantifier with a shrinker: as ForAll, and a failing case offers the shrinker's candidates
/// (then the inner quantifiers' candidates); every candidate's body runs at the same L(R(c)).
template <Generator G, class Shrink, class Show, class F>
struct ForAllShrink {
  /// The generator of values.
  G gen;
  /// The shrinker: a value to a range of smaller candidates.
  Shrink shrink;
  /// The display function of values.
  Show show;
  /// The property function.
  F f;
  /// The type of the quantified values.
  using Value = GenValue<G>;

  /// Draws a value and checks the body on it.
  CaseResult run(SMGen c, std::int64_t n) const {
    const auto [left, right] = splitSMGen(c);
    const Value x = gen(left, n);
    const SMGen b = splitLeft(right);
    CaseResult r = detail::forAllBody(show, f, x, b, n);
    if (r.outcome == Outcome::Fail)
      attachShrinks(std::make_shared<const ForAllShrink>(*this), x, b, n, r);
    return r;
  }

 private:
  using Self = std::shared_ptr<const ForAllShrink>;

  static void attachShrinks(Self self, const Value& x, SMGen b, std::int64_t n, CaseResult& r) {
    auto d = std::make_shared<FailureDetail>(*r.failure);
    d->shrinks = [self = std::move(self), x, b, n, inner = std::move(d->shrinks)] {
      return candidates(self, x, b, n, inner);
    };
    r.failure = std::move(d);
  }

  static Lazy<CaseResult> candidates(Self self, Value x, SMGen b, std::int64_t n,
                                     ShrinkTree inner) {
    for (const auto& y : self->shrink(x)) {
      CaseResult r = detail::forAllBody(self->show, self->f, y, b, n);
      if (r.outcome == Outcome::Fail) attachShrinks(self, y, b, n, r);
      co_yield std::move(r);
    }
    if (inner) {
      for (const auto& c : inner()) co_yield c;
    }
  }
};

/// forAll with an explicit display function and no shrinking.
template <Generator G, class Show, class F>
ForAll<G, Show, F> forAllShow(G gen, Show show, F f) {
  return {std::move(gen), std::move(show), std::move(f)};
}

/// forAll: checks f on values of gen, with no shrinking; values print with show(x) (ADL).
template <Generator G, class F>
ForAll<G, DefaultShow, F> forAll(G gen, F f) {
  return {std::move(gen), DefaultShow{}, std::move(f)};
}

/// forAll that does not print the value (QuickCheck's forAllBlind).
template <Generator G, class F>
ForAll<G, NoShow, F> forAllBlind(G gen, F f) {
  return {std::move(gen), NoShow{}, std::move(f)};
}

/// forAllShrink with an explicit display function.
template <Generator G, class Shrink, class Show, class F>
ForAllShrink<G, Shrink, Show, F> forAllShrinkShow(G gen, Shrink shrink, Show show, F f) {
  return {std::move(gen), std::move(shrink), std::move(show), std::move(f)};
}

/// forAllShrink: checks f on values of gen and shrinks a failing value with shrink (a function
/// from a value to a range of candidates); values print with show(x) (ADL).
template <Generator G, class Shrink, class F>
ForAllShrink<G, Shrink, DefaultShow, F> forAllShrink(G gen, Shrink shrink, F f) {
  return {std::move(gen), std::move(shrink), DefaultShow{}, std::move(f)};
}

}  // namespace quorvane::check
