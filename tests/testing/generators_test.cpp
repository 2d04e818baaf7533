// The generators of types and terms: their probabilities, their invariants, and that the
// hand-written generators draw exactly what the same generators written with the engine's
// combinators draw.

#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "quorvane/system_f_clock.hpp"
#include "quorvane/system_f_gen.hpp"

namespace quorvane::tests {
namespace {

using namespace quorvane::SystemF;
using check::Gen;
using check::SMGen;
namespace G = quorvane::SystemFGen;

// The i-th of many independent states.
SMGen seed(std::uint64_t i) { return check::mkSMGen(i * 7919u + 17u); }

// Estimates probabilities by drawing from seeds 0 to samples - 1 and adding 1/samples under the
// printed form of each result. The seeds are fixed, so a run is repeatable and a failure is no
// matter of chance.
template <class T>
std::map<std::string, double> distribution(const Gen<T>& gen, std::int64_t size, int samples) {
  std::map<std::string, double> out;
  for (int i = 0; i < samples; ++i) {
    using check::show;
    out[show(gen(seed(static_cast<std::uint64_t>(i)), size))] += 1.0 / samples;
  }
  return out;
}

// Compares in both directions. A wanted result that was not drawn counts as 0.0, and a drawn
// result that is not wanted fails however rare it is. At p = 0.5 and 20000 samples the standard
// deviation is about 0.0035, so the 0.015 tolerance covers roughly four of them.
void expectDistribution(const std::map<std::string, double>& got,
                        const std::map<std::string, double>& want) {
  for (const auto& [k, p] : want) {
    const auto it = got.find(k);
    EXPECT_NEAR(it == got.end() ? 0.0 : it->second, p, 0.015) << k;
  }
  for (const auto& [k, p] : got) EXPECT_TRUE(want.count(k)) << "unexpected " << k << " " << p;
}

TEST(Generators, TypeProbabilities) {
  // With two type variables in scope a size-0 type is the unit type or either variable, each
  // equally likely.
  expectDistribution(distribution(G::genType(2), 0, 20000),
                     {{"()", 1.0 / 3}, {"0", 1.0 / 3}, {"1", 1.0 / 3}});
  expectDistribution(distribution(G::genType(0), 0, 2000), {{"()", 1.0}});
  // Size 1: a size-0 type, an arrow of two size-0 types, or a ForAll over one more variable.
  expectDistribution(
      distribution(G::genType(0), 1, 20000),
      {{"()", 1.0 / 3}, {"()->()", 1.0 / 3}, {"forall ()", 1.0 / 6}, {"forall 0", 1.0 / 6}});
  // The arrow contains a free variable, so it cannot be chosen itself. The draw goes to one of its
  // two sides: the variable gives Nothing and the unit type gives itself.
  expectDistribution(distribution(G::fetchSubType(Arrow(TVar(0), Base())), 5, 20000),
                     {{"Nothing", 0.5}, {"Just ()", 0.5}});
  expectDistribution(distribution(G::fetchSubType(Base()), 5, 2000), {{"Just ()", 1.0}});
  expectDistribution(distribution(G::fetchSubType(TVar(0)), 5, 2000), {{"Nothing", 1.0}});
  // This type is closed, so it is one of two equal choices; the other enters the body, where just
  // the open variable can be found.
  expectDistribution(distribution(G::fetchSubType(ForAll(Arrow(TVar(0), TVar(0)))), 5, 20000),
                     {{"Nothing", 0.5}, {"Just forall 0->0", 0.5}});
  expectDistribution(distribution(G::replaceSubType(0, Base(), Base()), 5, 20000),
                     {{"()", 0.5}, {"0", 0.5}});
  // A ForAll is entered only when its body equals the wanted subtype. Here the body is ()->() and
  // the subtype is (), so the type comes back unchanged.
  expectDistribution(
      distribution(G::replaceSubType(0, Base(), ForAll(Arrow(Base(), Base()))), 5, 2000),
      {{"forall ()->()", 1.0}});
}

// Pairs print as (polymorphic type,type argument).
std::map<std::string, double> pairs(const Type& t, int samples) {
  // Prints the pairs itself and counts a failed draw as "Nothing", using the same seeds and
  // weights as distribution.
  std::map<std::string, double> out;
  const auto gen = G::genT1T2(t);
  for (int i = 0; i < samples; ++i) {
    const auto p = gen(seed(static_cast<std::uint64_t>(i)), 5);
    out[p ? "(" + show(p->first) + "," + show(p->second) + ")" : "Nothing"] += 1.0 / samples;
  }
  return out;
}

TEST(Generators, TypeApplicationPairs) {
  expectDistribution(pairs(Base(), 20000), {{"(forall (),())", 0.5}, {"(forall 0,())", 0.5}});
  expectDistribution(pairs(TVar(0), 2000), {{"Nothing", 1.0}});
  // Choosing the whole arrow (1/3) leaves it unchanged with 2/3 and replaces it with 1/3, giving
  // 2/9 and 1/9. Choosing a unit side (2/3) keeps the arrow with 1/2 or rebuilds it with each side
  // replaced at 1/2. So ()->() gets 2/3 * (1/2 + 1/8) = 5/12 and each other form 2/3 * 1/8 = 1/12.
  expectDistribution(pairs(Arrow(Base(), Base()), 40000), {{"(forall ()->(),()->())", 2.0 / 9},
                                                           {"(forall 0,()->())", 1.0 / 9},
                                                           {"(forall ()->(),())", 5.0 / 12},
                                                           {"(forall 0->(),())", 1.0 / 12},
                                                           {"(forall ()->0,())", 1.0 / 12},
                                                           {"(forall 0->0,())", 1.0 / 12}});
}

TEST(Generators, TermProbabilities) {
  // The lambda puts its argument type into the context, so the body can be the constant or
  // variable 0.
  expectDistribution(distribution(G::arb(0, {}, Arrow(Base(), Base()), 0), 5, 20000),
                     {{"Just lam (). #", 0.5}, {"Just lam (). 0", 0.5}});
  expectDistribution(distribution(G::arb(1, {}, TVar(0), 0), 5, 2000), {{"Nothing", 1.0}});
  // Only positions 0 and 2 of the context have the goal type.
  expectDistribution(distribution(G::arb(1, {TVar(0), Base(), TVar(0)}, TVar(0), 0), 5, 20000),
                     {{"Just 0", 0.5}, {"Just 2", 0.5}});
  // No closed term has the type forall 0, so a larger size must not produce one either.
  for (std::int64_t n : {0, 1, 7, 40})
    expectDistribution(distribution(G::arb(0, {}, ForAll(TVar(0)), n), 5, 500), {{"Nothing", 1.0}});
  // Size 1 at Base: the size-0 choice (6 of 18) gives Con, the type application (4 of 18)
  // gives TApp (TLam Con) Base or nothing, the application (8 of 18) the rest.
  const auto d = distribution(G::arb(0, {}, Base(), 1), 5, 36000);
  EXPECT_NEAR(d.at("Just #"), 6.0 / 18, 0.015);
  EXPECT_NEAR(d.at("Just (Lam. #) [()]"), 2.0 / 18, 0.015);
  double applications = 0;
  for (const auto& [k, p] : d)
    if (k.rfind("Just (lam ", 0) == 0) applications += p;
  EXPECT_GT(applications, 0.15);
  // Failed applications and failed type applications both end up in Nothing, so its share alone is
  // not predicted. Together with the successful applications it must be 8/18 + 2/18.
  EXPECT_NEAR(d.at("Nothing") + applications, 10.0 / 18, 0.015);
  expectDistribution(distribution(G::genExpr(), 0, 2000), {{"Just #", 1.0}});
}

TEST(Generators, GeneratedTermsHaveTheirDrawnType) {
  std::int64_t terms = 0;
  for (std::uint64_t i = 0; i < 300; ++i) {
    for (std::int64_t n = 0; n < 100; ++n) {
      // n stays below 100, so i * 100 + n gives each draw its own seed.
      const SMGen g = seed(i * 100 + static_cast<std::uint64_t>(n));
      // Repeats the type draw inside genExpr: that draw uses the first half of the split state, so
      // t is the type the term was generated for.
      const Type t = G::arb(0, n)(check::splitSMGen(g).first, n);
      EXPECT_EQ(show(t).find('B'), std::string::npos) << show(t);
      const auto e = G::genExpr()(g, n);
      // Nothing is a legal result, since some types have no term; the count after the loops
      // ensures that enough of the 30000 draws were really checked.
      if (!e) continue;
      ++terms;
      ASSERT_EQ(typeOf(*e), std::optional(t)) << show(*e) << " : " << show(t);
      EXPECT_TRUE(G::isClosed(t));
    }
  }
  EXPECT_GT(terms, 5000);
}

TEST(Generators, TypePredicatesAndZandrel) {
  EXPECT_TRUE(G::isClosed(ForAll(TVar(0))));
  EXPECT_FALSE(G::isClosed(TVar(0)));
  EXPECT_FALSE(G::isClosed(ForAll(TVar(1))));
  // The first argument is the number of type variables already in scope, so index 0 is bound here.
  EXPECT_TRUE(G::isClosed_(1, TVar(0)));
  EXPECT_FALSE(G::hasTVars(ForAll(Base())));
  // Bound variables count too, so a closed type can still have type variables.
  EXPECT_TRUE(G::hasTVars(ForAll(TVar(0))));
  EXPECT_TRUE(G::hasTVars(Arrow(Base(), TVar(7))));
  using Ts = std::vector<Type>;
  const Type bb = Arrow(Base(), Base());
  // The result holds the argument of each arrow, along a context type's result side, whose result
  // is the goal. In ()->(()->()) the goal ()->() matches the outer arrow and the goal () the inner
  // one, and both give ().
  EXPECT_EQ(G::zandrel({Arrow(Base(), bb)}, bb), (Ts{Base()}));
  EXPECT_EQ(G::zandrel({Arrow(Base(), bb)}, Base()), (Ts{Base()}));
  EXPECT_EQ(G::zandrel({Arrow(TVar(0), Base()), Base(), bb}, Base()), (Ts{TVar(0), Base()}));
  EXPECT_EQ(G::zandrel({Arrow(bb, Base())}, Base()), (Ts{bb}));
  EXPECT_EQ(G::zandrel({bb}, bb), Ts{});
  EXPECT_EQ(G::zandrel({ForAll(bb)}, Base()), Ts{});
  // Duplicates stay in the result; cArbExpr removes them before it chooses.
  EXPECT_EQ(G::zandrel({bb, bb}, Base()), (Ts{Base(), Base()}));
}

// ----- the same generators written with the engine's combinators --------------------------

template <class F>
auto delay(F f) {
  // Calls f only when the generator is run. Without this, building a recursive generator would
  // build all of its branches down to size 0, although a draw follows only one of them.
  return [f](SMGen g, std::int64_t n) { return f()(g, n); };
}

// Reference form of the type generator, with k type variables in scope and size n.
Gen<Type> cArbType(std::int64_t k, std::int64_t n) {
  if (n <= 0) {
    // Order matters here and in the other candidate lists: the same random index must pick the
    // same entry in both forms.
    std::vector<Type> xs = {Base()};
    for (std::int64_t i = 0; i < k; ++i) xs.push_back(TVar(i));
    return check::elements(xs);
  }
  std::vector<Gen<Type>> alts;
  alts.push_back(delay([=] { return cArbType(k, 0); }));
  // The two sides get n / 6 and n / 4 in integer division, so at n = 3 both are size 0, while at n
  // = 30 they are 5 and 7.
  alts.push_back(check::bind(delay([=] { return cArbType(k, n / 6); }), [=](Type a) {
    return Gen<Type>(check::bind(delay([=] { return cArbType(k, n / 4); }),
                                 [a](Type b) { return check::pure(Arrow(a, b)); }));
  }));
  alts.push_back(
      check::fmap([](Type b) { return ForAll(b); }, delay([=] { return cArbType(k + 1, n - 1); })));
  return check::oneof(alts);
}

using OT = std::optional<Type>;

Gen<OT> cFetch(const Type& t) {
  std::vector<Gen<OT>> children;
  if (t.kind() == TypeKind::Arrow) {
    children.push_back(delay([a = t.argument()] { return cFetch(a); }));
    children.push_back(delay([b = t.result()] { return cFetch(b); }));
  } else if (t.kind() == TypeKind::ForAll) {
    children.push_back(delay([b = t.body()] { return cFetch(b); }));
  }
  if (G::isClosed(t)) {
    // The closed type itself goes in front of its parts, which makes it 1/3 for an arrow and 1/2
    // for a ForAll.
    children.insert(children.begin(), check::pure(OT(t)));
    return check::oneof(children);
  }
  // An open type cannot offer itself. For a lone variable the list is empty and the result is
  // Nothing.
  return oneofMaybe(children);
}

// Draws a copy of t in which some occurrences of tsub have become variable n. Keeping t unchanged
// is a choice at each level, so the result may contain no replacement at all.
Gen<Type> cReplace(std::int64_t n, const Type& tsub, const Type& t) {
  std::vector<Gen<Type>> alts = {check::pure(t)};
  if (tsub == t) alts.push_back(check::pure(TVar(n)));
  if (t.kind() == TypeKind::Arrow) {
    alts.push_back(check::bind(delay([=] { return cReplace(n, tsub, t.argument()); }), [=](Type a) {
      return Gen<Type>(check::bind(delay([=] { return cReplace(n, tsub, t.result()); }),
                                   [a](Type b) { return check::pure(Arrow(a, b)); }));
    }));
  }
  if (t.kind() == TypeKind::ForAll && t.body() == tsub) {
    // Under the ForAll, index 0 names its own variable, so the one being inserted becomes n + 1.
    alts.push_back(check::bind(delay([=] { return cReplace(n + 1, tsub, t.body()); }),
                               [](Type b) { return check::pure(ForAll(b)); }));
  }
  return check::oneof(alts);
}

using Pair = std::optional<std::pair<Type, Type>>;

Gen<Pair> cGenT1T2(const Type& t) {
  // Makes room for the new binder: after the shift, index 0 is free for the variable that
  // ForAll(t1) binds.
  const Type a = liftType(0, t);
  return check::bind(cFetch(a), [a](OT m) -> Gen<Pair> {
    // Without a closed subtype there is no type argument to abstract over, so the pair fails too.
    if (!m) return check::pure(Pair());
    return check::bind(cReplace(0, *m, a), [tsub = *m](Type t1) {
      return check::pure(Pair(std::pair(ForAll(t1), tsub)));
    });
  });
}

using OE = std::optional<Expr>;

// Declared first because bodies of cArbExpr0 call back into cArbExpr with size 0.
Gen<OE> cArbExpr(std::int64_t k, std::vector<Type> ctx, Type t, std::int64_t n);

Gen<OE> cArbExpr0(std::int64_t k, const std::vector<Type>& ctx, const Type& t) {
  std::vector<Gen<OE>> cands;
  if (t == Base()) cands.push_back(check::pure(OE(Con())));
  // Any variable whose context type equals the goal is a candidate; its position is its index.
  for (std::size_t i = 0; i < ctx.size(); ++i)
    if (ctx[i] == t) cands.push_back(check::pure(OE(Var(static_cast<std::int64_t>(i)))));
  if (t.kind() == TypeKind::Arrow) {
    std::vector<Type> c2 = ctx;
    // The newest binder is variable 0, so its type goes to the front and the older ones move up by
    // one.
    c2.insert(c2.begin(), t.argument());
    cands.push_back(check::fmap([a = t.argument()](OE b) { return b ? OE(Lam(a, *b)) : OE(); },
                                delay([=] { return cArbExpr(k, c2, t.result(), 0); })));
  }
  if (t.kind() == TypeKind::ForAll) {
    std::vector<Type> c2;
    // Going under a type abstraction adds a type variable, so the types in the context must be
    // shifted to keep their meaning.
    for (const Type& x : ctx) c2.push_back(liftType(0, x));
    cands.push_back(check::fmap([](OE b) { return b ? OE(TLam(*b)) : OE(); },
                                delay([=] { return cArbExpr(k + 1, c2, t.body(), 0); })));
  }
  // A goal that fits no candidate has an empty list here, and the result is Nothing.
  return oneofMaybe(cands);
}

// Reference form of the term generator for goal t. Nothing from a part is passed upwards without a
// retry, so a failed draw stays visible as Nothing.
Gen<OE> cArbExpr(std::int64_t k, std::vector<Type> ctx, Type t, std::int64_t n) {
  if (n <= 0) return cArbExpr0(k, ctx, t);
  std::vector<std::pair<std::int64_t, Gen<OE>>> entries;
  // The weights are relative to the entries present: a Base goal has 6 + 8 + 4 = 18, an arrow goal
  // 26 and a ForAll goal 22.
  entries.emplace_back(6, delay([=] { return cArbExpr0(k, ctx, t); }));
  if (t.kind() == TypeKind::Arrow) {
    std::vector<Type> c2 = ctx;
    c2.insert(c2.begin(), t.argument());
    entries.emplace_back(8,
                         check::fmap([a = t.argument()](OE b) { return b ? OE(Lam(a, *b)) : OE(); },
                                     delay([=] { return cArbExpr(k, c2, t.result(), n - 1); })));
  }
  if (t.kind() == TypeKind::ForAll) {
    std::vector<Type> c2;
    for (const Type& x : ctx) c2.push_back(liftType(0, x));
    entries.emplace_back(4, check::fmap([](OE b) { return b ? OE(TLam(*b)) : OE(); }, delay([=] {
                                          return cArbExpr(k + 1, c2, t.body(), n - 1);
                                        })));
  }
  entries.emplace_back(
      8, check::bind(cArbType(k, 10), [=](Type fresh) {
        // Prefers argument types that let a context variable be applied to reach the goal; the
        // fresh type keeps the list from being empty.
        std::vector<Type> cands = G::zandrel(ctx, t);
        cands.push_back(fresh);
        std::vector<Type> distinct;
        // Keeps the first of equal types. Repeats would raise a type's chance and change the
        // positions that elements chooses from.
        for (const Type& c : cands)
          if (std::find(distinct.begin(), distinct.end(), c) == distinct.end())
            distinct.push_back(c);
        return Gen<OE>(check::bind(check::elements(distinct), [=](Type targ) {
          // Function and argument each get half the size, so at n = 1 both are drawn at size 0.
          return Gen<OE>(check::bind(cArbExpr(k, ctx, Arrow(targ, t), n / 2), [=](OE f) -> Gen<OE> {
            // Stops before drawing an argument when there is no function to apply it to.
            if (!f) return check::pure(OE());
            return check::bind(cArbExpr(k, ctx, targ, n / 2),
                               [f](OE a) { return check::pure(a ? OE(Apply(*f, *a)) : OE()); });
          }));
        }));
      }));
  entries.emplace_back(4, check::bind(cGenT1T2(t), [=](Pair pr) -> Gen<OE> {
                         if (!pr) return check::pure(OE());
                         // The term is drawn at the polymorphic type; applying it to tsub is meant
                         // to give back the goal t.
                         return check::bind(cArbExpr(k, ctx, pr->first, n - 1),
                                            [tsub = pr->second](OE e) {
                                              return check::pure(e ? OE(TApp(*e, tsub)) : OE());
                                            });
                       }));
  return check::frequency(entries);
}

Gen<OE> cGenExpr() {
  return check::sized([](std::int64_t n) {
    // The same size n limits the type and then the term of that type.
    return check::bind(cArbType(0, n), [n](Type t) { return cArbExpr(0, {}, t, n); });
  });
}

TEST(Generators, DrawExactlyWhatTheCombinatorFormDraws) {
  const Type samples[] = {Base(), Arrow(Base(), Base()), ForAll(Arrow(TVar(0), Base())),
                          Arrow(ForAll(TVar(0)), Arrow(Base(), Base()))};
  for (std::uint64_t i = 0; i < 400; ++i) {
    // Both forms start from the same state value, so they agree only if they split it and consume
    // it in the same order, not merely if their probabilities match.
    const SMGen g = seed(i);
    for (std::int64_t n : {0, 1, 3, 6, 13, 30, 99}) {
      ASSERT_EQ(G::arb(1, n)(g, n), cArbType(1, n)(g, n));
      // Terms are compared by their printed form, which also shows a difference when a test fails.
      ASSERT_EQ(show(G::genExpr()(g, n)), show(cGenExpr()(g, n))) << i << " " << n;
    }
    for (const Type& t : samples) {
      // These three take no size of their own, so the state and the type alone determine the draw.
      ASSERT_EQ(G::fetchSubType(t)(g, 0), cFetch(t)(g, 0));
      ASSERT_EQ(G::replaceSubType(0, Base(), t)(g, 0), cReplace(0, Base(), t)(g, 0));
      ASSERT_EQ(G::genT1T2(t)(g, 0), cGenT1T2(t)(g, 0));
      for (std::int64_t n : {0, 2, 9})
        ASSERT_EQ(show(G::arb(0, {Base(), t}, t, n)(g, n)),
                  show(cArbExpr(0, {Base(), t}, t, n)(g, n)));
    }
  }
}

TEST(Generators, NegativeTypeVariableCountsOfferOnlyBase) {
  // Base followed by TVar 0 .. TVar (k - 1): no type variable at all when k is negative.
  for (std::int64_t k :
       {std::int64_t{-1}, std::int64_t{-2}, std::numeric_limits<std::int64_t>::min()}) {
    // Many seeds are needed, since a wrongly offered variable would appear in just some of the
    // draws.
    for (std::uint64_t i = 0; i < 200; ++i) {
      const SMGen g = seed(i);
      ASSERT_EQ(G::arb(k, 0)(g, 0), Base()) << k;
      for (std::int64_t n : {1, 7, 30}) ASSERT_EQ(G::arb(k, n)(g, n), cArbType(k, n)(g, n)) << k;
    }
  }
}

// ----- the mutant calculus' generators -------------------------------------------------------

TEST(Generators, MutantGeneratorsDrawTheReferenceTermsUnderNoMutantAndHardMutants) {
  using SystemFMutants::Mutant;
  std::vector<Mutant> ms = SystemFClock::hardMutants();
  // NoMutant joins the hard mutants because both must leave the generated terms exactly as the
  // reference draws them.
  ms.push_back(Mutant::NoMutant);
  for (std::uint64_t i = 0; i < 300; ++i) {
    const SMGen g = seed(i);
    for (std::int64_t n : {0, 5, 20, 60, 99}) {
      const std::string ref = show(G::genExpr()(g, n));
      for (Mutant m : ms) ASSERT_EQ(show(SystemFClock::genExpr(m)(g, n)), ref);
    }
  }
}

TEST(Generators, LiftTypeTVarChangesTheContextUnderTypeAbstractions) {
  namespace M = quorvane::SystemFMutants;
  using M::Mutant;
  // After the lambda and two type abstractions the goal is variable 1. The context holds just a
  // forall type, so no term fits at size 0.
  const M::Type goal = M::Arrow(M::ForAll(M::TVar(0)), M::ForAll(M::ForAll(M::TVar(1))));
  std::map<std::string, int> ref, mut;
  for (std::uint64_t i = 0; i < 4000; ++i) {
    // Both variants see the same seeds, so a difference in results comes from the mutant.
    ++ref[show(SystemFClock::arb(Mutant::NoMutant, 0, {}, goal, 0)(seed(i), 0))];
    ++mut[show(SystemFClock::arb(Mutant::LiftTypeTVar, 0, {}, goal, 0)(seed(i), 0))];
  }
  EXPECT_EQ(ref.size(), 1u);
  EXPECT_EQ(ref["Nothing"], 4000);
  // Checked before the subscripts below, because operator[] on a map inserts a missing key.
  ASSERT_EQ(mut.size(), 2u);
  // Under the first type abstraction the mutant turns forall 0 in the context into forall 1, which
  // equals the goal there, so variable 0 fits. The other equal choice goes under the second
  // abstraction, where nothing fits.
  EXPECT_NEAR(mut["Just lam forall 0. Lam. 0"] / 4000.0, 0.5, 0.03);
  EXPECT_NEAR(mut["Nothing"] / 4000.0, 0.5, 0.03);
}

}  // namespace
}  // namespace quorvane::tests

namespace quorvane::tests {
namespace {

TEST(Generators, NegativeSizesDrawAsSizeZero) {
  using namespace quorvane::SystemF;
  namespace G = quorvane::SystemFGen;
  for (std::uint64_t i = 0; i < 200; ++i) {
    const check::SMGen g = check::mkSMGen(i);
    // The minimum value is included because subtracting from it would overflow; the test for n <=
    // 0 must come before any such step.
    for (std::int64_t n : {std::int64_t{-1}, std::int64_t{-7}, std::numeric_limits<std::int64_t>::min()}) {
      ASSERT_EQ(G::arb(2, n)(g, 0), G::arb(2, 0)(g, 0));
      ASSERT_EQ(show(G::arb(0, {}, Arrow(Base(), Base()), n)(g, 0)),
                show(G::arb(0, {}, Arrow(Base(), Base()), 0)(g, 0)));
      // Here the negative size comes from the run itself, not from a parameter as in the two
      // checks above.
      ASSERT_EQ(show(G::genExpr()(g, n)), show(G::genExpr()(g, 0)));
    }
  }
}

}  // namespace
}  // namespace quorvane::tests
