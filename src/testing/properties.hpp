#pragma once
// The properties that build a Property of the engine, the text-or-pass result's conversion,
// the selector and the time-limited runner, written once over the calculus and its policy.

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "quorvane/calculus/ops.hpp"
#include "quorvane/check/property.hpp"
#include "quorvane/check/runner.hpp"
#include "quorvane/platform/deadline.hpp"
#include "quorvane/testing_support.hpp"
#include "testing/bool_properties.hpp"
#include "testing/generators.hpp"

namespace quorvane::testing {

/// The decimal text of a counter.
template <class I>
std::string counterText(const I& i) {
  if constexpr (std::is_integral_v<I>) {
    return std::to_string(i);
  } else {
    return show(i);
  }
}

/// The counter after i: fixed-width signed counters wrap as two's complement.
template <class I>
I counterNext(const I& i, const I& one) {
  if constexpr (std::is_integral_v<I> && std::is_signed_v<I>) {
    using U = std::make_unsigned_t<I>;
    return static_cast<I>(static_cast<U>(i) + static_cast<U>(one));
  } else {
    return static_cast<I>(i + one);
  }
}

template <class Tag>
struct Properties : BoolProperties<Tag> {
  using Base = BoolProperties<Tag>;
  using C = typename Base::C;
  using Expr = BasicExpr<Tag>;
  using Type = BasicType<Tag>;
  using OptType = std::optional<Type>;
  using Base::typeOf;

  // The four lines attached to a step from e to e1, written for the final failing case.
  struct Report {
    Expr e;
    OptType te;
    Expr e1;
    OptType te1;
    void operator()() const {
      std::cout << "Original:  " << calculus::show(e) << '\n'
                << "With Type: " << calculus::show(te) << '\n'
                << "Steps To:  " << calculus::show(e1) << '\n'
                << "With Type: " << calculus::show(te1) << '\n'
                << std::flush;
    }
  };

  // The check of one step: the types of both sides compared, the report on a mismatch.
  static check::CaseResult checkStep(const Expr& e, const Expr& e1, check::SMGen g,
                                     std::int64_t n) {
    // A step that left the term as it was (the very same node) keeps its type.
    if (e1.same(e)) return check::evaluate(true, g, n);
    // The types are compared without being kept; the report types both sides anew.
    if (C::typesAgree(e.node(), e1.node())) return check::evaluate(true, g, n);
    OptType te = typeOf(e);
    OptType te1 = typeOf(e1);
    if (te == te1) return check::evaluate(true, g, n);
    return check::evaluate(check::whenFail(Report{e, std::move(te), e1, std::move(te1)}, false), g,
                           n);
  }

  // Parallel-step preservation: nothing is computed until the case is checked.
  template <class P>
  struct PPreservation {
    P p;
    Expr e;
    check::CaseResult run(check::SMGen g, std::int64_t n) const {
      return checkStep(e, C::pstep(p, e.node()), g, n);
    }
  };

  template <class P>
  static PPreservation<P> prop_ppreservation(const P& p, const Expr& e) {
    return {p, e};
  }

  // Single-step preservation: the step is taken when the property is made.
  struct Preservation {
    Expr e;
    Expr e1;
    check::CaseResult run(check::SMGen g, std::int64_t n) const { return checkStep(e, e1, g, n); }
  };

  template <class P>
  static check::Property prop_preservation(const P& p, const Expr& e) {
    std::optional<Expr> e1 = C::step(p, e.node());
    if (!e1) return check::discard();
    return Preservation{e, std::move(*e1)};
  }

  // One level of repeated single-step preservation, from counter i.
  template <class P, class I>
  static check::Property multiLevel(const P& p, const I& i, const I& bound, const Expr& e,
                                    const std::shared_ptr<const I>& one) {
    if (i == bound) return check::label(counterText(i), check::Unit{});
    std::optional<Expr> e1 = C::step(p, e.node());
    if (!e1) return check::label(counterText(i), check::Unit{});
    return MultiLevel<P, I>{p, i, bound, e, std::move(*e1), one};
  }

  template <class P, class I>
  struct MultiLevel {
    P p;
    I i;
    I bound;
    Expr e;
    Expr e1;
    std::shared_ptr<const I> one;
    check::CaseResult run(check::SMGen g, std::int64_t n) const {
      OptType te = typeOf(e);
      OptType te1 = typeOf(e1);
      Report report{e, te, e1, te1};
      if (te != te1) return check::evaluate(check::whenFail(std::move(report), false), g, n);
      const check::Property next = multiLevel(p, counterNext(i, *one), bound, e1, one);
      return check::evaluate(check::whenFail(std::move(report), next), g, n);
    }
  };

  template <class P, class I>
  static check::Property prop_preservation_multi(const P& p, const I& start, const I& bound,
                                                 const Expr& e) {
    return multiLevel(p, start, bound, e, std::make_shared<const I>(I(1)));
  }
};

/// A property whose boolean is computed on its first run and kept for later runs.
template <class F>
struct LazyBool {
  F f;
  std::shared_ptr<std::optional<bool>> value = std::make_shared<std::optional<bool>>();
  check::CaseResult run(check::SMGen g, std::int64_t n) const {
    if (!*value) *value = f();
    return check::evaluate(**value, g, n);
  }
};
template <class F>
LazyBool<F> lazyBool(F f) {
  return {std::move(f)};
}

/// The runner's arguments of an experiment run.
inline check::Args experimentArgs() {
  check::Args args = check::stdArgs();
  args.replay = std::nullopt;
  args.maxSuccess = 100000;
  args.maxDiscardRatio = 10;
  args.maxSize = 100;
  args.chatty = true;
  args.maxShrinks = std::numeric_limits<std::int64_t>::max();
  return args;
}

/// The term generator of the experiments under policy P.
template <class Tag, class P>
struct GenExpr {
  P p;
  std::optional<BasicExpr<Tag>> operator()(check::SMGen g, std::int64_t n) const {
    return Generators<Tag>::genExpr(p, g, n);
  }
};

/// One experiment run: parallel-step preservation on generated terms, each case's property
/// built under a limit of 10 000 microseconds.
template <class Tag, class P>
check::Result experimentRun(const P& p, const check::Args& args = experimentArgs()) {
  using OptExpr = std::optional<BasicExpr<Tag>>;
  auto body = [p](const OptExpr& x) {
    return propTimeout(
        10000, [&p](const BasicExpr<Tag>& e) { return Properties<Tag>::prop_ppreservation(p, e); },
        x);
  };
  auto showTerm = [](const OptExpr& x) { return calculus::show(x); };
  return check::quickCheckWith(args, check::forAllShow(GenExpr<Tag, P>{p}, showTerm, body));
}

}  // namespace quorvane::testing
