/*
 * Pins the behaviour of the Mutant enumeration: names, order, ranges, formatted printing and
 * generic description. A value's tag, counted from 0, ties these together: it selects the name in
 * kNames, decides comparisons and sets the step of a range, while the generic constructor index is
 * the tag plus one. Ranges are lazy, so finite ones are read with all and endless ones with take.
 * Failures are checked by exception type and, in many cases, by exact text and attached data as
 * well.
 */
#include "quorvane/mutant.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "enumeration_support.hpp"

namespace quorvane::SystemFMutants {
namespace {

using enum Mutant;
using tests::all;
using tests::locatedErrorOf;
using tests::take;

// Position equals tag, so the order here must follow the enumeration. For example, LiftTApp sits
// at position 5 and has constructor index 6.
const std::vector<std::string> kNames = {
    "NoMutant",        "LiftVar",           "LiftLam",           "LiftTLamA",
    "LiftTLamB",       "LiftTApp",          "SubstVar",          "SubstLT",
    "SubstApp",        "SubstInTypeNoLift", "SubstInTypeNoDecr", "SubstInTypeLT",
    "LiftTypeTVar",    "LiftTypeForAll",    "TSubstNoLift",      "TSubstNoIncr",
    "AppForgetSubst",  "TAppForgetSubst",   "SubstSwapped",      "SubstNoIncr",
    "SubstNoLift",     "SubstInTypeNoIncr", "SubstNoLiftT",      "LiftTNoIncr",
    "CondFalseToTrue",
};

// what() appends this to the message. The 125:28 in it has to agree with the CallSite expected in
// the range error test.
const std::string kRecord =
    "\nCallStack (from HasCallStack):\n  error, called at src/SystemFMutants:125:28 in "
    "quorvane:SystemFMutants";

TEST(Mutant, NamesIndicesAndConstructorsAgree) {
  // Fatal on purpose: the loop below indexes kNames up to 24 and must not run on a shorter list.
  ASSERT_EQ(kNames.size(), 25u);
  for (std::int64_t i = 0; i < 25; ++i) {
    const Mutant m = toEnum<Mutant>(i);
    EXPECT_EQ(fromEnum(m), i);
    EXPECT_EQ(show(m), kNames[static_cast<std::size_t>(i)]);
    EXPECT_EQ(toConstr(m).name(), kNames[static_cast<std::size_t>(i)]);
    EXPECT_EQ(toConstr(m).index(), i + 1);
    EXPECT_TRUE(toConstr(m).fields().empty());
    EXPECT_EQ(toConstr(m).fixity(), generic::Fixity::Prefix);
    EXPECT_EQ(toConstr(m).dataType(), dataTypeOf(m));
  }
}

TEST(Mutant, Printing) {
  EXPECT_EQ(showList(std::vector{LiftTLamA, LiftTNoIncr}), "[LiftTLamA,LiftTNoIncr]");
  EXPECT_EQ(showList(std::vector<Mutant>{}), "[]");
  // The second argument is text placed after the closing bracket, not another element.
  EXPECT_EQ(showList(std::vector{NoMutant}, " tail"), "[NoMutant] tail");
  // Precedence 11 is where a constructor with arguments would gain parentheses; a bare name never
  // needs them.
  EXPECT_EQ(showsPrec(11, SubstSwapped), "SubstSwapped");
  EXPECT_EQ("Just " + showsPrec(11, LiftVar, ""), "Just LiftVar");
  EXPECT_EQ(showsPrec(0, LiftVar, "!"), "LiftVar!");
}

TEST(Mutant, EqualityAndOrdering) {
  EXPECT_EQ(compare(NoMutant, CondFalseToTrue), std::strong_ordering::less);
  EXPECT_EQ(compare(SubstVar, SubstVar), std::strong_ordering::equal);
  EXPECT_EQ(compare(LiftTNoIncr, LiftVar), std::strong_ordering::greater);
  EXPECT_EQ(max(LiftVar, NoMutant), LiftVar);
  EXPECT_EQ(min(LiftVar, NoMutant), NoMutant);
  EXPECT_TRUE(SubstVar == SubstVar);
  EXPECT_TRUE(SubstVar != SubstLT);
  EXPECT_TRUE(SubstVar < SubstLT && SubstLT > SubstVar && SubstVar <= SubstVar);
}

TEST(Mutant, SuccessorPredecessorAndBounds) {
  EXPECT_EQ(minBound<Mutant>(), NoMutant);
  EXPECT_EQ(maxBound<Mutant>(), CondFalseToTrue);
  EXPECT_EQ(toEnum<Mutant>(24), CondFalseToTrue);
  EXPECT_EQ(toEnum<Mutant>(0), NoMutant);
  EXPECT_EQ(fromEnum(SubstInTypeNoLift), 9);
  EXPECT_EQ(fromEnum(LiftTNoIncr), 23);
  EXPECT_EQ(succ(LiftTNoIncr), CondFalseToTrue);
  EXPECT_EQ(pred(LiftVar), NoMutant);
}

// Covers both ends of the tag range. Each action only has to throw, so its result is dropped;
// message() must give the bare text and what() the same text followed by kRecord.
TEST(Mutant, RangeErrorsCarryTheirMessageThenTheCallSite) {
  struct Row {
    std::function<void()> action;
    std::string message;
  };
  const std::vector<Row> rows = {
      {[] { toEnum<Mutant>(25); },
       "toEnum{Mutant}: tag (25) is outside of enumeration's range (0,24)"},
      {[] { toEnum<Mutant>(-1); },
       "toEnum{Mutant}: tag (-1) is outside of enumeration's range (0,24)"},
      {[] { toEnum<Mutant>(INT64_MIN); },
       "toEnum{Mutant}: tag (-9223372036854775808) is outside of enumeration's range (0,24)"},
      {[] { succ(CondFalseToTrue); },
       "succ{Mutant}: tried to take `succ' of last tag in enumeration"},
      {[] { pred(NoMutant); }, "pred{Mutant}: tried to take `pred' of first tag in enumeration"},
  };
  for (const Row& row : rows) {
    const LocatedError e = locatedErrorOf(row.action);
    EXPECT_EQ(e.message(), row.message);
    EXPECT_EQ(std::string(e.what()), row.message + kRecord);
    EXPECT_EQ(e.callSite(),
              (CallSite{"error", "src/SystemFMutants", 125, 28, 32, "quorvane", "SystemFMutants"}));
  }
}

TEST(Mutant, Ranges) {
  struct Row {
    const char* name;
    // A function rather than a sequence, so each range is built only when its row is checked.
    std::function<Lazy<Mutant>()> range;
    std::vector<Mutant> expected;
  };
  // The second argument fixes the step, and a value past the limit is left out. With tags,
  // NoMutant then SubstApp is 0, 8, 16, 24; CondFalseToTrue then SubstNoLiftT down to SubstNoIncr
  // is 24, 22, 20, since 18 lies below 19. A start already beyond the limit in the step's
  // direction gives an empty range.
  const std::vector<Row> rows = {
      {"enumFrom",
       [] { return enumFrom(SubstNoLiftT); },
       {SubstNoLiftT, LiftTNoIncr, CondFalseToTrue}},
      {"enumFrom last", [] { return enumFrom(CondFalseToTrue); }, {CondFalseToTrue}},
      {"enumFromThen down",
       [] { return enumFromThen(LiftLam, LiftVar); },
       {LiftLam, LiftVar, NoMutant}},
      {"enumFromThen up",
       [] { return enumFromThen(NoMutant, SubstApp); },
       {NoMutant, SubstApp, AppForgetSubst, CondFalseToTrue}},
      {"enumFromThen overshoot",
       [] { return enumFromThen(NoMutant, CondFalseToTrue); },
       {NoMutant, CondFalseToTrue}},
      {"enumFromTo empty", [] { return enumFromTo(LiftVar, NoMutant); }, {}},
      {"enumFromTo", [] { return enumFromTo(LiftVar, LiftTLamA); }, {LiftVar, LiftLam, LiftTLamA}},
      {"enumFromThenTo one",
       [] { return enumFromThenTo(NoMutant, LiftTApp, LiftTLamB); },
       {NoMutant}},
      {"enumFromThenTo down",
       [] { return enumFromThenTo(CondFalseToTrue, SubstNoLiftT, SubstNoIncr); },
       {CondFalseToTrue, SubstNoLiftT, SubstNoLift}},
      {"enumFromThenTo empty", [] { return enumFromThenTo(LiftLam, LiftTLamA, LiftVar); }, {}},
      {"enumFromThenTo empty down", [] { return enumFromThenTo(LiftVar, NoMutant, LiftLam); }, {}},
  };
  // Reads each range to its end, so a row with two equal starting values would never finish; those
  // cases have their own test.
  for (const Row& row : rows) EXPECT_EQ(all(row.range()), row.expected) << row.name;
}

TEST(Mutant, EqualStepsRepeatWithoutEnd) {
  // A step of zero never reaches a bound, so only the count given to take ends the loop.
  EXPECT_EQ(take(enumFromThen(SubstApp, SubstApp), 1000), std::vector<Mutant>(1000, SubstApp));
  EXPECT_EQ(take(enumFromThenTo(LiftVar, LiftVar, SubstVar), 50), std::vector<Mutant>(50, LiftVar));
  // A zero step is treated as upward: the start, tag 6, is already above the limit, tag 1, so the
  // range is empty and all can return.
  EXPECT_EQ(all(enumFromThenTo(SubstVar, SubstVar, LiftVar)), std::vector<Mutant>{});
}

TEST(Mutant, AllMutants) {
  // In tag order, leaving out NoMutant, SubstInTypeNoLift, TSubstNoLift and CondFalseToTrue, which
  // takes the 25 values down to 21.
  const std::vector<Mutant> expected = {
      LiftVar,      LiftLam,        LiftTLamA,    LiftTLamB,         LiftTApp,
      SubstVar,     SubstLT,        SubstApp,     SubstInTypeNoDecr, SubstInTypeLT,
      LiftTypeTVar, LiftTypeForAll, TSubstNoIncr, AppForgetSubst,    TAppForgetSubst,
      SubstSwapped, SubstNoIncr,    SubstNoLift,  SubstInTypeNoIncr, SubstNoLiftT,
      LiftTNoIncr};
  EXPECT_EQ(all_mutants(), expected);
  EXPECT_EQ(all_mutants().size(), 21u);
  // Equal addresses show that calls return a reference to one list rather than building a new one.
  EXPECT_EQ(&all_mutants(), &all_mutants());
}

TEST(Mutant, FormattedPrint) {
  // Each row is one field "%" spec conversion; "v" must print exactly what "s" prints.
  struct Row {
    std::string spec;
    std::string expected;
  };
  // Precision never cuts the name, even at .0, and a width below its 7 characters has no effect.
  // Width 10 adds three characters of padding: zeros for 010, but spaces on the right for -010,
  // because left alignment overrides zero filling.
  const std::vector<Row> rows = {
      {"", "LiftLam"},          {".3", "LiftLam"},      {".0", "LiftLam"},
      {"10", "   LiftLam"},     {"-10", "LiftLam   "},  {"010", "000LiftLam"},
      {"+#10.2", "   LiftLam"}, {"-010", "LiftLam   "}, {"3", "LiftLam"},
  };
  for (const Row& row : rows) {
    for (const char* conversion : {"s", "v"}) {
      const std::string format = "[%" + row.spec + conversion + "]";
      EXPECT_EQ(format::printf(format, LiftLam), "[" + row.expected + "]") << format;
    }
  }
  // Without a precision the name is laid out as any 7-character string.
  for (const char* spec : {"%10s", "%-10s", "%010s", "%+ #10s", "%2s"}) {
    EXPECT_EQ(format::printf(spec, LiftLam), format::printf(spec, "LiftLam")) << spec;
  }
  EXPECT_EQ(format::printf("[%*s]", 10, LiftLam), "[   LiftLam]");
  // The star takes the width from the argument before the value; a negative width means left
  // alignment in 10 columns.
  EXPECT_EQ(format::printf("[%*s]", -10, LiftLam), "[LiftLam   ]");
  EXPECT_EQ(format::printf("%s and %v", NoMutant, CondFalseToTrue), "NoMutant and CondFalseToTrue");
}

TEST(Mutant, FormattedPrintFailures) {
  // Caught by hand instead of with EXPECT_THROW, because the text and the offending character are
  // checked too. ADD_FAILURE covers the case where nothing is thrown.
  try {
    format::printf("%d", LiftLam);
    ADD_FAILURE() << "no error";
  } catch (const format::BadFormatError& e) {
    EXPECT_STREQ(e.what(), "printf: bad formatting char 'd'");
    EXPECT_EQ(e.character(), 'd');
  }
  format::FieldFormat hex;
  hex.fmtChar = 'x';
  EXPECT_THROW(formatArg(LiftLam, hex), format::BadFormatError);
  try {
    parseFormat(LiftLam, "");
    ADD_FAILURE() << "no error";
  } catch (const format::ShortFormatError& e) {
    EXPECT_STREQ(e.what(), "printf: formatting string ended prematurely");
  }
  // Parsing consumes just the conversion character and hands back the remainder, including its
  // leading space, for the caller to continue with.
  const format::FormatParse parse = parseFormat(LiftLam, "s rest");
  EXPECT_EQ(parse.fpChar, 's');
  EXPECT_EQ(parse.fpModifiers, "");
  EXPECT_EQ(parse.fpRest, " rest");
  EXPECT_THROW(format::printf("%", LiftLam), format::ShortFormatError);
}

TEST(Mutant, GenericDescription) {
  const generic::DataType& type = dataTypeOf(LiftVar);
  EXPECT_EQ(type.name(), "Mutant");
  EXPECT_EQ(type.kind(), generic::DataRepKind::AlgRep);
  ASSERT_EQ(type.constrs().size(), 25u);
  // constrs() is a plain list counted from 0, whereas indexConstr counts from 1, so position 5
  // here is constructor 6 and indexConstr(25) is the last one.
  EXPECT_EQ(type.constrs()[5], toConstr(LiftTApp));
  EXPECT_EQ(toConstr(LiftTApp).index(), 6);
  EXPECT_EQ(toConstr(LiftTApp).name(), "LiftTApp");
  EXPECT_EQ(type.indexConstr(25), toConstr(CondFalseToTrue));
}

TEST(Mutant, Gunfold) {
  const generic::DataType& type = dataTypeOf(NoMutant);
  // z wraps the finished value, and k would be applied once per field. Mutant constructors have no
  // fields, so k can simply return its argument.
  auto z = [](Mutant m) { return std::optional<Mutant>(m); };
  auto k = [](auto c) { return c; };
  struct Row {
    generic::ConIndex g;
    Mutant expected;
  };
  for (const Row& row : std::vector<Row>{{1, NoMutant}, {24, LiftTNoIncr}, {25, CondFalseToTrue}}) {
    EXPECT_EQ(gunfold<Mutant>(k, z, type.indexConstr(row.g)), row.expected) << row.g;
  }
  // Indices outside 1..25 come from descriptions of other types; each builds the last value.
  for (generic::ConIndex g : {26, 99}) {
    // The foreign type gets exactly g constructors, which makes g a valid index there although it
    // is too large for Mutant.
    std::vector<generic::ConstrSpec> specs;
    for (generic::ConIndex i = 1; i <= g; ++i)
      specs.push_back({"C" + std::to_string(i), {}, generic::Fixity::Prefix});
    const generic::DataType other = generic::mkDataType("Other", specs);
    EXPECT_EQ(gunfold<Mutant>(k, z, other.indexConstr(g)), CondFalseToTrue) << g;
  }
  // A constructor made from an integer literal belongs to no algebraic type and has no index to
  // select by, so it throws instead of falling back to the last value.
  const generic::Constr literal = generic::mkIntegralConstr(generic::mkIntType("Int"), 3);
  EXPECT_THROW(gunfold<Mutant>(k, z, literal), generic::NotAlgebraicError);
}

TEST(Mutant, TrivialTraversals) {
  // Passed wherever a traversal expects a function for fields. The int result only satisfies the
  // templates; any call fails the test.
  auto never = [](auto) -> int {
    ADD_FAILURE() << "a field-less value has no field to visit";
    return 0;
  };
  EXPECT_EQ(gfoldl(
                never, [](Mutant m) { return std::vector<Mutant>{m}; }, SubstApp),
            std::vector<Mutant>{SubstApp});
  EXPECT_TRUE(gmapQ<int>(never, LiftVar).empty());
  // With no fields to fold over, the starting value comes back unchanged, 7 here and 8 below.
  EXPECT_EQ(gmapQr(std::plus<>{}, 7, never, LiftVar), 7);
  EXPECT_EQ(gmapQl(std::plus<>{}, 8, never, LiftVar), 8);
  EXPECT_EQ(gmapT(never, LiftLam), LiftLam);
  auto wrap = [](Mutant m) { return std::optional<Mutant>(m); };
  EXPECT_EQ(gmapM(never, wrap, LiftLam), std::optional<Mutant>(LiftLam));
  // These two variants need at least one field to be transformed successfully. With none, they
  // return the empty alternative passed in, unlike gmapM, which returns the wrapped value.
  EXPECT_EQ(gmapMp(never, wrap, std::optional<Mutant>(), LiftLam), std::nullopt);
  EXPECT_EQ(gmapMo(never, wrap, std::optional<Mutant>(), LiftLam), std::nullopt);
  // Mutant takes no type parameters, so neither cast applies. The extra parentheses stop the macro
  // from splitting its argument at the template's comma.
  EXPECT_FALSE((dataCast1<Mutant, int>(never)));
  EXPECT_FALSE((dataCast2<Mutant, int>(never)));
  // Even index 0 is out of range for a value without fields.
  for (std::int64_t i : {0, 1, -1}) {
    EXPECT_THROW(gmapQi<int>(i, never, LiftVar), generic::MissingFieldError) << i;
  }
}

TEST(Mutant, TypeIdentity) {
  const generic::TypeRep& rep = typeRepOf(NoMutant);
  EXPECT_EQ(rep.name(), "Mutant");
  EXPECT_EQ(rep.module(), "SystemFMutants");
  EXPECT_EQ(rep.package(), "quorvane");
  // The representation belongs to the type, so two different values share it. Its fingerprint
  // follows from the package, module and type names alone.
  EXPECT_EQ(rep, typeRepOf(CondFalseToTrue));
  EXPECT_EQ(rep.fingerprint(), generic::fingerprintOf("quorvane", "SystemFMutants", "Mutant"));
}

}  // namespace
}  // namespace quorvane::SystemFMutants
