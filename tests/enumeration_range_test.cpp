// Values outside an enumeration, which C++ lets a caller make with a cast, are refused by every
// operation on Mutant and on both PropTypes with std::out_of_range, before anything is read.

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "enumeration_support.hpp"
#include "quorvane/mutant.hpp"
#include "quorvane/prop_type.hpp"
#include "quorvane/system_f_clock.hpp"
#include "quorvane/system_f_gen.hpp"
#include "quorvane/system_f_mutants.hpp"

namespace quorvane::tests {
namespace {

// The message of the std::out_of_range that the action raises, or nothing if it raises none.
std::optional<std::string> outOfRangeOf(const std::function<void()>& action) {
  // Only std::out_of_range is turned into a value. Any other exception passes through to the
  // caller, which is why the accepting check below has to deal with those itself.
  try {
    action();
  } catch (const std::out_of_range& e) {
    // The text is copied because the exception, and the buffer behind what(), end with the
    // handler.
    return std::string(e.what());
  }
  return std::nullopt;
}

// Every operation of the enumeration E, applied to the value x and, where it takes two, to x
// and a good value in either order.
template <class E>
std::vector<std::pair<std::string, std::function<void()>>> operationsOn(E x) {
  using namespace enumeration;
  // A valid partner for the two-argument operations, so that x alone can be the cause of a
  // refusal.
  const E good = minBound<E>();
  // Takes an argument of whatever type the traversal offers; its 0 merely supplies a result.
  auto never = [](auto) -> int { return 0; };
  auto wrap = [](E m) { return std::optional<E>(m); };
  format::FieldFormat field;
  field.fmtChar = 's';
  // Nothing runs here: each entry is a label and an action for the caller to start. The actions
  // capture by copy because they outlive this function's locals, and a reference to x or field
  // would dangle. Results are dropped unread, so an operation has to refuse x in the call itself,
  // not when somebody later reads the sequence or value it returned.
  return {
      {"show", [=] { show(x); }},
      {"showsPrec", [=] { showsPrec(11, x, "rest"); }},
      {"showList",
       [=] {
         // The bad value comes second, so a valid head must not let the list through.
         showList(std::vector<E>{good, x});
       }},
      {"operator<<",
       [=] {
         std::ostringstream out;
         out << x;
       }},
      {"fromEnum", [=] { fromEnum(x); }},
      {"succ", [=] { succ(x); }},
      {"pred", [=] { pred(x); }},
      {"compare", [=] { compare(x, good); }},
      {"compare, second", [=] { compare(good, x); }},
      {"max", [=] { max(x, good); }},
      {"min", [=] { min(good, x); }},
      {"enumFrom", [=] { enumFrom(x); }},
      {"enumFromThen", [=] { enumFromThen(good, x); }},
      {"enumFromTo", [=] { enumFromTo(good, x); }},
      {"enumFromThenTo", [=] { enumFromThenTo(good, good, x); }},
      {"formatArg", [=] { formatArg(x, field); }},
      {"parseFormat", [=] { parseFormat(x, "s"); }},
      {"printf %v", [=] { format::printf("%v", x); }},
      {"printf %d", [=] { format::printf("%d", x); }},
      {"dataTypeOf", [=] { dataTypeOf(x); }},
      {"toConstr", [=] { toConstr(x); }},
      {"typeRepOf", [=] { typeRepOf(x); }},
      {"gfoldl",
       [=] {
         generic::gfoldl(
             never, [](E) { return 0; }, x);
       }},
      {"gmapT", [=] { generic::gmapT(never, x); }},
      {"gmapQ", [=] { generic::gmapQ<int>(never, x); }},
      {"gmapQr", [=] { generic::gmapQr(std::plus<>{}, 0, never, x); }},
      {"gmapQl", [=] { generic::gmapQl(std::plus<>{}, 0, never, x); }},
      {"gmapQi", [=] { generic::gmapQi<int>(0, never, x); }},
      {"gmapM", [=] { generic::gmapM(never, wrap, x); }},
      {"gmapMp", [=] { generic::gmapMp(never, wrap, std::optional<E>(), x); }},
      {"gmapMo", [=] { generic::gmapMo(never, wrap, std::optional<E>(), x); }},
  };
}

// Requires the identical message from every entry in the table. A mismatch is reported under the
// operation's label and the loop carries on, so one run shows all the operations that differ.
template <class E>
void expectEveryOperationRefuses(E x, const std::string& message) {
  for (const auto& [name, action] : operationsOn(x)) {
    EXPECT_EQ(outOfRangeOf(action), std::optional<std::string>(message)) << name;
  }
}

// The counterpart for valid values: an operation may fail for its own reasons, but not with
// std::out_of_range.
template <class E>
void expectEveryOperationAccepts(E x) {
  for (const auto& [name, action] : operationsOn(x)) {
    // The good values raise only their own errors (succ of the last, %d of a name, gmapQi).
    EXPECT_EQ(outOfRangeOf([&] {
                // The order of the handlers matters. std::out_of_range is itself a std::exception,
                // so the broad handler would swallow it if it came first; rethrowing hands it to
                // outOfRangeOf, which reports it.
                try {
                  action();
                } catch (const std::out_of_range&) {
                  throw;
                } catch (const std::exception&) {
                }
              }),
              std::nullopt)
        << name;
  }
}

TEST(EnumerationRange, MutantOutsideItsValuesIsRefused) {
  using SystemFMutants::Mutant;
  // 25 is the first index past the last valid one, 24; the others lie further out.
  for (int i : {25, 30, 200, 255}) {
    expectEveryOperationRefuses(static_cast<Mutant>(i),
                                "Mutant: " + std::to_string(i) +
                                    " is not a value of the enumeration (its indices are 0 to 24)");
  }
  for (Mutant m : {Mutant::NoMutant, Mutant::SubstApp, Mutant::CondFalseToTrue}) {
    expectEveryOperationAccepts(m);
  }
}

TEST(EnumerationRange, PropTypesOutsideTheirValuesAreRefused) {
  // The two PropTypes are distinct types but share the same name and index range in their
  // messages, so one tail serves both.
  const std::string tail = " is not a value of the enumeration (its indices are 0 to 16)";
  // 17 is the first index past the last valid one, 16.
  for (int i : {17, 40, 255}) {
    expectEveryOperationRefuses(static_cast<SystemFGen::PropType>(i),
                                "PropType: " + std::to_string(i) + tail);
    expectEveryOperationRefuses(static_cast<SystemFClock::PropType>(i),
                                "PropType: " + std::to_string(i) + tail);
  }
  expectEveryOperationAccepts(SystemFGen::PropType::PropTest);
  expectEveryOperationAccepts(SystemFClock::PropType::PropStrongNormalization);
}

TEST(EnumerationRange, TheSelectorsRefuseAPropTypeOutsideItsValues) {
  const std::string message =
      "PropType: 40 is not a value of the enumeration (its indices are 0 to 16)";
  // The expression passed is an ordinary one, so the cast value is the sole reason to refuse.
  EXPECT_EQ(outOfRangeOf([] {
              SystemFGen::propOfPropType(static_cast<SystemFGen::PropType>(40),
                                         SystemF::Expr::Con());
            }),
            std::optional<std::string>(message));
  // This selector takes a mutant as well; a valid one is given so that the message must be about
  // the PropType.
  EXPECT_EQ(outOfRangeOf([] {
              SystemFClock::propOfPropType(SystemFMutants::Mutant::NoMutant,
                                           static_cast<SystemFClock::PropType>(40),
                                           SystemFMutants::Expr::Con());
            }),
            std::optional<std::string>(message));
}

TEST(EnumerationRange, TheMutantCalculusRefusesAMutantOutsideItsValues) {
  using namespace SystemFMutants;
  const Mutant bad = static_cast<Mutant>(200);
  // A lambda applied to Con, so the evaluators are given a term with an application to work on,
  // not a bare constant.
  const Expr e = Apply(Lam(Base(), Var(0)), Con());
  // Capturing by reference is fine here, unlike in operationsOn, because bad and e live in the
  // same scope as the table and its loop. The generator and the properties are only called, never
  // run, so they too must refuse the mutant at the call.
  const std::vector<std::pair<std::string, std::function<void()>>> operations = {
      {"step", [&] { step(bad, e); }},
      {"pstep", [&] { pstep(bad, e); }},
      {"peval", [&] { peval(bad, e); }},
      {"eval", [&] { eval(bad, e); }},
      {"lift", [&] { lift(bad, 0, e); }},
      {"substInType", [&] { substInType(bad, 0, Base(), TVar(0)); }},
      {"genExpr", [&] { SystemFClock::genExpr(bad); }},
      {"prop_PSame", [&] { SystemFClock::prop_PSame(bad, e); }},
      {"prop_ppreservation", [&] { SystemFClock::prop_ppreservation(bad, e); }},
  };
  const std::string message =
      "Mutant: 200 is not a value of the enumeration (its indices are 0 to 24)";
  for (const auto& [name, action] : operations)
    EXPECT_EQ(outOfRangeOf(action), std::optional<std::string>(message)) << name;
}

}  // namespace
}  // namespace quorvane::tests
