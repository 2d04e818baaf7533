// Each fault of the mutant calculus, against the reference behaviour of NoMutant.

#include <functional>

#include "calculus/calculi.hpp"

namespace quorvane::tests {
namespace {

using namespace quorvane::SystemFMutants;
using M = Mutant;

// One probe of the calculus: a single substitution, its sound result, and the wrong result shared
// by the mutants listed. Several mutants sit in one row when the same input exposes them with the
// same wrong term.
struct FaultRow {
  std::vector<Mutant> mutants;
  // Takes the mutant as a parameter so that the identical input can be run under NoMutant, under
  // the listed faults and under the unrelated reduction faults.
  std::function<Expr(Mutant)> call;
  Expr reference;
  Expr faulty;
};

// Variables are numbered by counting binders outwards from zero, so substituting at index i
// replaces Var(i), lowers larger indices by one and leaves smaller ones alone. Under a binder the
// index goes up by one and the replacement is shifted to match. The rows break these rules one at
// a time.
TEST(MutantFaults, EachFaultBendsItsRuleOnly) {
  // In the first row the target index 0 becomes 1 under the Lam, where Var(1) matches. The
  // replacement Lam(Base(), Var(0)) is shifted on the way in, but its Var(0) is bound by its own
  // Lam and must stay 0. A lift that does not raise its cutoff under Lam turns it into Var(1),
  // which is the faulty column.
  const std::vector<FaultRow> rows = {
      {{M::LiftVar, M::LiftLam},
       [](M m) { return subst(m, 0, Lam(Base(), Var(0)), Lam(Base(), Var(1))); },
       Lam(Base(), Lam(Base(), Var(0))),
       Lam(Base(), Lam(Base(), Var(1)))},
      {{M::LiftTLamA, M::LiftTLamB},
       [](M m) { return subst(m, 0, TLam(Var(0)), Lam(Base(), Var(1))); },
       Lam(Base(), TLam(Var(1))),
       Lam(Base(), TLam(Var(0)))},
      {{M::LiftTApp},
       [](M m) { return subst(m, 0, TApp(Var(0), Base()), Lam(Base(), Var(1))); },
       Lam(Base(), TApp(Var(1), Base())),
       Lam(Base(), TApp(Var(0), Base()))},
      {{M::SubstVar}, [](M m) { return subst(m, 0, Con(), Var(1)); }, Var(0), Var(1)},
      {{M::SubstLT}, [](M m) { return subst(m, 1, Con(), Var(0)); }, Var(0), Var(-1)},
      {{M::SubstApp},
       [](M m) { return subst(m, 0, BTrue(), Apply(Con(), Var(0))); },
       Apply(Con(), BTrue()),
       Apply(BTrue(), BTrue())},
      // The target is the replacement as it arrives under the Lam (shifted, index raised),
      // the function part goes in unsubstituted.
      {{M::SubstApp},
       [](M m) { return subst(m, 0, Var(0), Lam(Base(), Apply(Var(7), Con()))); },
       Lam(Base(), Apply(Var(6), Con())),
       Lam(Base(), Apply(Var(7), Con()))},
      // The function part is shifted under the binders of the replacement.
      {{M::SubstApp},
       [](M m) { return subst(m, 0, Lam(Base(), Var(1)), Apply(Var(3), Con())); },
       Apply(Var(2), Con()),
       Apply(Lam(Base(), Var(4)), Con())},
      {{M::SubstInTypeNoLift},
       [](M m) { return tSubst(m, 0, TVar(0), Lam(ForAll(TVar(1)), Var(0))); },
       Lam(ForAll(TVar(1)), Var(0)),
       Lam(ForAll(TVar(0)), Var(0))},
      {{M::SubstInTypeNoDecr},
       [](M m) { return tSubst(m, 0, Base(), Lam(TVar(1), Var(0))); },
       Lam(TVar(0), Var(0)),
       Lam(TVar(1), Var(0))},
      {{M::SubstInTypeLT},
       [](M m) { return tSubst(m, 1, Base(), Lam(TVar(0), Var(0))); },
       Lam(TVar(0), Var(0)),
       Lam(TVar(-1), Var(0))},
      {{M::LiftTypeTVar},
       [](M m) { return Lam(liftType(m, 1, TVar(0)), Con()); },
       Lam(TVar(0), Con()),
       Lam(TVar(1), Con())},
      {{M::LiftTypeForAll},
       [](M m) { return Lam(liftType(m, 0, ForAll(TVar(0))), Con()); },
       Lam(ForAll(TVar(0)), Con()),
       Lam(ForAll(TVar(1)), Con())},
      {{M::TSubstNoLift},
       [](M m) { return tSubst(m, 0, TVar(0), TLam(Lam(TVar(1), Var(0)))); },
       TLam(Lam(TVar(1), Var(0))),
       TLam(Lam(TVar(0), Var(0)))},
      {{M::TSubstNoIncr},
       [](M m) { return tSubst(m, 0, Base(), TLam(Lam(TVar(1), Var(0)))); },
       TLam(Lam(Base(), Var(0))),
       TLam(Lam(TVar(0), Var(0)))},
      {{M::SubstNoIncr},
       [](M m) { return subst(m, 0, Con(), Lam(Base(), Var(1))); },
       Lam(Base(), Con()),
       Lam(Base(), Var(0))},
      {{M::SubstNoLift},
       [](M m) { return subst(m, 0, Var(0), Lam(Base(), Var(1))); },
       Lam(Base(), Var(1)),
       Lam(Base(), Var(0))},
      {{M::SubstInTypeNoIncr},
       [](M m) { return tSubst(m, 0, Base(), Lam(ForAll(TVar(1)), Var(0))); },
       Lam(ForAll(Base()), Var(0)),
       Lam(ForAll(TVar(0)), Var(0))},
      {{M::SubstNoLiftT},
       [](M m) { return subst(m, 0, Lam(TVar(0), Var(0)), TLam(Var(0))); },
       TLam(Lam(TVar(1), Var(0))),
       TLam(Lam(TVar(0), Var(0)))},
      {{M::LiftTNoIncr, M::LiftTypeTVar},
       [](M m) { return subst(m, 0, TLam(Lam(TVar(0), Var(0))), TLam(Var(0))); },
       TLam(TLam(Lam(TVar(0), Var(0)))),
       TLam(TLam(Lam(TVar(1), Var(0))))},
  };
  // The row index is streamed into the expectations because the terms alone do not tell which
  // fault was being probed.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const FaultRow& r = rows[i];
    // The reference is checked first: a faulty result says something about a mutant when the same
    // call is known to be right without it.
    EXPECT_EQ(r.call(M::NoMutant), r.reference) << "row " << i;
    for (Mutant m : r.mutants)
      EXPECT_EQ(r.call(m), r.faulty) << "row " << i << " mutant " << int(m);
    // The four reduction faults leave every substitution alone.
    for (Mutant m : {M::AppForgetSubst, M::TAppForgetSubst, M::SubstSwapped, M::CondFalseToTrue})
      EXPECT_EQ(r.call(m), r.reference) << "row " << i;
  }
  // Replacing the very variable that is targeted gives the replacement under all mutant values
  // from 0 to 24, so no fault may disturb the equal-index case.
  for (int i = 0; i <= 24; ++i) EXPECT_EQ(subst(Mutant(i), 0, Con(), Var(0)), Con());
  // SubstLT turns the comparison round in both directions. At index 0 the larger Var(1) stays as
  // it is, where the reference lowers it to Var(0), while its row in the table shows the smaller
  // Var(0) at index 1 dropping to Var(-1).
  EXPECT_EQ(subst(M::SubstLT, 0, Con(), Var(1)), Var(1));
}

// These faults sit in the contraction of a redex and not in substitution, so they are observed
// through step, pstep and eval. The same redex is often run through more than one of these, since
// a fault has to show in single steps, parallel steps and traces alike.
TEST(MutantFaults, ReductionFaults) {
  const Expr id = Apply(Lam(Base(), Var(0)), Con());
  // The body Var(0) comes out as it stands, with the argument dropped, and is now a free variable.
  EXPECT_EQ(step(M::AppForgetSubst, id), std::optional(Var(0)));
  // A trace starts with the term itself. The limit of 5 exceeds the expected length, so the
  // comparison also proves that evaluation stops at the stuck Var(0).
  EXPECT_EQ(prefix(eval(M::AppForgetSubst, id), 5), (std::vector<Expr>{id, Var(0)}));
  // The body ignores its argument, which makes the two roles distinguishable: the proper
  // contraction keeps BTrue, while substituting the body into the argument leaves Con.
  const Expr k = Apply(Lam(Base(), BTrue()), Con());
  EXPECT_EQ(step(M::SubstSwapped, k), std::optional(Con()));
  EXPECT_EQ(step(M::NoMutant, k), std::optional(BTrue()));
  EXPECT_EQ(pstep(M::SubstSwapped, k), Con());
  // The type annotation TVar(0) refers to the TLam, so a type application that forgets its
  // substitution leaves it behind, where the reference yields Base.
  const Expr poly = TApp(TLam(Lam(TVar(0), Var(0))), Base());
  EXPECT_EQ(step(M::TAppForgetSubst, poly), std::optional(Lam(TVar(0), Var(0))));
  EXPECT_EQ(step(M::NoMutant, poly), std::optional(Lam(Base(), Var(0))));
  // The branches differ, so the result tells which one was taken: Con for the first, BTrue for the
  // second.
  const Expr c = Cond(BFalse(), Con(), BTrue());
  EXPECT_EQ(step(M::CondFalseToTrue, c), std::optional(Con()));
  EXPECT_EQ(prefix(eval(M::CondFalseToTrue, c), 5), (std::vector<Expr>{c, Con()}));
  EXPECT_EQ(pstep(M::CondFalseToTrue, c), Con());
  EXPECT_EQ(step(M::NoMutant, c), std::optional(BTrue()));
  EXPECT_EQ(pstep(M::NoMutant, c), BTrue());
  EXPECT_EQ(prefix(eval(M::NoMutant, c), 5), (std::vector<Expr>{c, BTrue()}));
  // With the substitution forgotten, the parallel step cannot depend on the argument. A constant,
  // a term that is itself a redex and a free variable must all give the bare body.
  for (const Expr& x : {Con(), Apply(Lam(Base(), Var(0)), Con()), Var(3)})
    EXPECT_EQ(pstep(M::AppForgetSubst, Apply(Lam(Base(), Var(0)), x)), Var(0));
  // The application fault leaves conditionals alone, so a true condition still selects the first
  // branch.
  EXPECT_EQ(step(M::AppForgetSubst, Cond(BTrue(), Con(), BFalse())), std::optional(Con()));
}

// A lift fault is not limited to direct calls of subst: it also reaches a parallel step, because
// contracting the redex substitutes its argument.
TEST(MutantFaults, ParallelStepCarriesALiftFault) {
  // The argument enters the inner Lam inside a TLam, which LiftTLamA does not shift.
  const Expr e = Lam(Base(), Apply(Lam(ForAll(Base()), Lam(TBool(), Var(1))), TLam(Var(0))));
  // The result is a function from Base, then from TBool, to a polymorphic Base. The last part
  // comes from TLam(Var(0)), whose variable is the outer Base parameter.
  const Type t = Arrow(Base(), Arrow(TBool(), ForAll(Base())));
  EXPECT_EQ(typeOf(e), std::optional(t));
  // Passing the inner Lam adds one binder between the argument and the parameter it mentions, so
  // Var(0) has to become Var(1) to keep its meaning.
  const Expr ref = pstep(M::NoMutant, e);
  EXPECT_EQ(ref, Lam(Base(), Lam(TBool(), TLam(Var(1)))));
  EXPECT_EQ(typeOf(ref), std::optional(t));
  // Left at Var(0), the variable is captured by the TBool binder.
  const Expr bent = pstep(M::LiftTLamA, e);
  EXPECT_EQ(bent, Lam(Base(), Lam(TBool(), TLam(Var(0)))));
  // The captured term is still well typed, but at ForAll(TBool()) instead of ForAll(Base()). The
  // fault therefore shows when the two types are compared, not when one merely asks whether a type
  // exists.
  EXPECT_EQ(typeOf(bent), std::optional(Arrow(Base(), Arrow(TBool(), ForAll(TBool())))));
}

TEST(MutantFaults, TracesOfNestedHeads) {
  // A reduction fault met below an enclosing head: the wrapped part ends with the redex,
  // the faulty contraction continues in the enclosing node.
  const Expr k = Apply(Apply(Lam(Base(), Lam(Base(), Var(1))), Con()), BTrue());
  // The inner application steps to Lam(Base(), Var(1)) with Con lost. The outer one then drops
  // BTrue in the same way, leaving Var(1) with nothing to bind it.
  EXPECT_EQ(prefix(eval(M::AppForgetSubst, k), 10),
            (std::vector<Expr>{k, Apply(Lam(Base(), Var(1)), BTrue()), Var(1)}));
  // Swapped substitution turns the inner application into Con, and Con applied to BTrue is stuck,
  // so the trace ends after two terms.
  EXPECT_EQ(prefix(eval(M::SubstSwapped, k), 10), (std::vector<Expr>{k, Apply(Con(), BTrue())}));
  // Two nested conditionals below a type application give three contractions in a row, each in a
  // different enclosing node.
  const Expr c = TApp(Cond(Cond(BFalse(), BFalse(), BTrue()), TLam(Con()), TLam(BTrue())), Base());
  // The fault acts twice: the inner condition yields BFalse instead of BTrue, and the outer
  // conditional then takes its first branch on that BFalse.
  EXPECT_EQ(prefix(eval(M::CondFalseToTrue, c), 10),
            (std::vector<Expr>{c, TApp(Cond(BFalse(), TLam(Con()), TLam(BTrue())), Base()),
                               TApp(TLam(Con()), Base()), Con()}));
  // The reference arrives at the same final Con through a true condition. The two traces differ in
  // their second term alone, so comparing end results would miss the fault.
  EXPECT_EQ(prefix(eval(M::NoMutant, c), 10),
            (std::vector<Expr>{c, TApp(Cond(BTrue(), TLam(Con()), TLam(BTrue())), Base()),
                               TApp(TLam(Con()), Base()), Con()}));
  // Under every mutant the structured trace holds the terms of repeated steps.
  const Expr w = Lam(Base(), Apply(Var(0), Var(0)));
  // Apply(w, w) reduces to itself without end, so comparisons over this corpus must cut the traces
  // at a fixed length.
  const std::vector<Expr> corpus = {
      k,
      c,
      Apply(w, w),
      TApp(
          Apply(Cond(BTrue(), Lam(Base(), TLam(Var(0))), Con()), Apply(Lam(Base(), Var(0)), Con())),
          Base()),
      Apply(Apply(Lam(Base(), Lam(Base(), Apply(Var(0), Var(1)))), TLam(Lam(TVar(0), Var(0)))),
            Lam(TBool(), Cond(Var(0), Con(), Var(1)))),
      Cond(Apply(Lam(TBool(), Cond(Var(0), BFalse(), BTrue())), BFalse()), Apply(w, Con()),
           TApp(TLam(Con()), TBool())),
      TApp(TApp(TLam(TLam(Lam(TVar(1), Apply(Lam(TVar(0), Var(1)), Var(0))))), Base()), TBool()),
  };
  // The two evaluators have to agree on the first 50 terms, covering NoMutant and the faults
  // alike, even where a fault leads into a stuck or ill-typed term.
  for (const Expr& e : corpus)
    for (int i = 0; i <= 24; ++i)
      EXPECT_EQ(prefix(eval(Mutant(i), e), 50), prefix(eval_(Mutant(i), e), 50))
          << show(e) << " mutant " << i;
}

// A fault may change what a step produces but not whether there is one.
TEST(MutantFaults, CanStepAgreesUnderEveryMutant) {
  const Expr w = Lam(Base(), Apply(Var(0), Var(0)));
  // The corpus mixes values, free variables, conditions that are not booleans, a type application
  // of a constant, and redexes at the top, in head position and under a TLam.
  const std::vector<Expr> corpus = {
      Con(),
      Var(0),
      Apply(w, w),
      Apply(Var(0), Apply(w, w)),
      Cond(BFalse(), Con(), BTrue()),
      Cond(Cond(BTrue(), BFalse(), BTrue()), Con(), Con()),
      Cond(Con(), Con(), Con()),
      TApp(TLam(Lam(TVar(0), Var(0))), Base()),
      TApp(Con(), Base()),
      TLam(Apply(w, w)),
      Apply(TApp(TLam(w), Base()), Con()),
      Apply(Apply(Lam(Base(), Lam(Base(), Var(1))), Con()), Con()),
  };
  for (const Expr& e : corpus) {
    // The answer without a mutant is computed and not written down, so the test fixes agreement
    // between mutants and does not state which terms can step.
    const bool ref = canStep(M::NoMutant, e);
    for (int i = 0; i <= 24; ++i) {
      EXPECT_EQ(canStep(Mutant(i), e), ref) << show(e);
      // canStep is a separate predicate, so it is also held against whether step really returns a
      // term.
      EXPECT_EQ(step(Mutant(i), e).has_value(), ref) << show(e);
    }
  }
}

// typeOf takes no mutant, and its own type substitution and shifting must follow the sound rules.
TEST(MutantFaults, TypeCheckerIgnoresTheExperimentsMutant) {
  // Under the inner TLam, TVar(1) names the outer one, which the type application removes. It
  // becomes Base on both sides of the arrow, and one ForAll remains.
  EXPECT_EQ(typeOf(TApp(TLam(TLam(Lam(TVar(1), Var(0)))), Base())),
            std::optional(ForAll(Arrow(Base(), Base()))));
  // Entering the TLam shifts the types already in the environment, so a variable of type TVar(0)
  // is seen as TVar(1) inside.
  EXPECT_EQ(typeOf_(0, std::vector<Type>{TVar(0)}, TLam(Var(0))), std::optional(ForAll(TVar(1))));
}

}  // namespace
}  // namespace quorvane::tests
