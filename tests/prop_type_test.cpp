/*
 * Checks two separate enums of the same 17 property names, SystemFGen::PropType and
 * SystemFClock::PropType, with one typed suite run once for either type. A case struct hands the
 * suite its enum and the facts that differ between the two: module name and error call site. The
 * tests cover printing, reading back, ordering, ranges, range errors and the generic view of a
 * value, with kNames as the reference for names and order. The plain test at the end, like the
 * static assertions at the top, sets the two enums side by side to show they stay distinct types.
 */
#include "quorvane/prop_type.hpp"

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "enumeration_support.hpp"

namespace quorvane {
namespace {

using enumeration::fromEnum;
using enumeration::maxBound;
using enumeration::minBound;
using enumeration::read;
using enumeration::readList;
using enumeration::readMaybe;
using enumeration::readsPrec;
using enumeration::toEnum;
using tests::all;
using tests::locatedErrorOf;
using tests::take;

// Equal enumerator names must not make the enums interchangeable. Convertibility is directional,
// so both directions are asserted, and a violation stops compilation rather than failing a test.
static_assert(!std::is_same_v<SystemFGen::PropType, SystemFClock::PropType>);
static_assert(!std::is_convertible_v<SystemFGen::PropType, SystemFClock::PropType>);
static_assert(!std::is_convertible_v<SystemFClock::PropType, SystemFGen::PropType>);

struct GenCase {
  using P = SystemFGen::PropType;
  // The call site that range errors for this enum must carry. It prints as "error, called at
  // src/SystemFGen:210:34 in quorvane:SystemFGen"; the 38 does not appear in that text but still
  // counts, because the error's site is also compared with this value.
  static CallSite site() {
    return {"error", "src/SystemFGen", 210, 34, 38, "quorvane", "SystemFGen"};
  }
  static constexpr const char* module = "SystemFGen";
};

struct ClockCase {
  using P = SystemFClock::PropType;
  static CallSite site() {
    return {"error", "src/SystemFClock", 212, 34, 38, "quorvane", "SystemFClock"};
  }
  static constexpr const char* module = "SystemFClock";
};

template <class Case>
class PropTypeTest : public ::testing::Test {};

using Cases = ::testing::Types<GenCase, ClockCase>;
TYPED_TEST_SUITE(PropTypeTest, Cases);

// Position is the contract here: the name at offset i belongs to the value with index i, so
// PropEvalShort is 4 and PropTest is 16. Inserting or reordering a name shifts the literal
// indices, range bounds and error texts used further down.
const std::vector<std::string> kNames = {
    "PropStrongNormalization",
    "PropStrongNormalizationStep",
    "PropEvalMakesProgress",
    "PropStepMakesProgress",
    "PropEvalShort",
    "PropBigSmallStep",
    "PropHnfNoStep",
    "PropEvalNoMoreSteps",
    "PropGenWellTyped",
    "PropPreservation",
    "PropParallelPreservation",
    "PropPreservationMulti",
    "PropProgress",
    "PropEvalSame",
    "PropPSame",
    "PropEvalStepSame",
    "PropTest",
};

TYPED_TEST(PropTypeTest, NamesIndicesAndReadingBack) {
  using P = typename TypeParam::P;
  // An ASSERT, so that a shorter table ends the test before the loop indexes past its end.
  ASSERT_EQ(kNames.size(), 17u);
  for (std::int64_t i = 0; i < 17; ++i) {
    const P x = toEnum<P>(i);
    const std::string& name = kNames[static_cast<std::size_t>(i)];
    EXPECT_EQ(fromEnum(x), i);
    EXPECT_EQ(show(x), name);
    // Reading has to match the whole identifier: PropStrongNormalization is a prefix of
    // PropStrongNormalizationStep, and both must come back as themselves.
    EXPECT_EQ(readMaybe<P>(name), std::optional<P>(x));
    EXPECT_EQ(toConstr(x).name(), name);
    // Constructor indices count from 1 while enumeration indices count from 0, so PropTest is 16
    // in one and 17 in the other.
    EXPECT_EQ(toConstr(x).index(), i + 1);
  }
  EXPECT_EQ(minBound<P>(), P::PropStrongNormalization);
  EXPECT_EQ(maxBound<P>(), P::PropTest);
}

TYPED_TEST(PropTypeTest, Printing) {
  using P = typename TypeParam::P;
  const std::vector<P> xs = {P::PropTest, P::PropPSame};
  EXPECT_EQ(showList(xs), "[PropTest,PropPSame]");
  using Reading = std::vector<std::pair<std::vector<P>, std::string_view>>;
  EXPECT_EQ(readList<P>(showList(xs)), (Reading{{xs, ""}}));
  EXPECT_EQ(showList(std::vector<P>{}), "[]");
  // Precedence 11 is the level for a constructor's argument, where a value with fields of its own
  // would get parentheses; a bare name needs none.
  EXPECT_EQ(showsPrec(11, P::PropEvalShort), "PropEvalShort");
  EXPECT_EQ("Just " + showsPrec(11, P::PropTest), "Just PropTest");
}

TYPED_TEST(PropTypeTest, ReadingValues) {
  using P = typename TypeParam::P;
  struct Row {
    std::string text;
    // Empty means no reading at all. Otherwise there is exactly one, with its value and the unread
    // text, which keeps its leading white space.
    std::optional<std::pair<P, std::string>> reading;
  };
  const std::vector<Row> rows = {
      {" ( (PropTest) ) ", {{P::PropTest, " "}}},
      {"PropTest rest", {{P::PropTest, " rest"}}},
      {"PropTest)", {{P::PropTest, ")"}}},
      {"\t\n\r\f\v PropPSame", {{P::PropPSame, ""}}},
      {"\u00a0\u3000PropPSame\u2003x", {{P::PropPSame, "\u2003x"}}},
      {"((((((((((PropEvalShort))))))))))", {{P::PropEvalShort, ""}}},
      {"PropTest->", {{P::PropTest, "->"}}},
      {"PropTest2", std::nullopt},
      {"PropTest'", std::nullopt},
      {"PropTest_", std::nullopt},
      {"PropTest\u00e9", std::nullopt},
      {"propTest", std::nullopt},
      {"(PropTest", std::nullopt},
      {"((PropTest)", std::nullopt},
      {"()", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\"PropTest\"", std::nullopt},
      {"1", std::nullopt},
      {"[PropTest]", std::nullopt},
      // Beyond ASCII an identifier continues with letters and numbers of any script, by
      // general category: "²" and "½" are numbers (No), so the name goes on and is unknown.
      {"PropTest\u00b2", std::nullopt},
      {"PropTest\u00bd", std::nullopt},
      {"PropTest\u0663", std::nullopt},
      // Combining marks (Mn, Mc) and symbols (So) end it.
      {"PropTest\u0345", {{P::PropTest, "\u0345"}}},
      {"PropTest\u0903x", {{P::PropTest, "\u0903x"}}},
      {"PropTest\u24b6", {{P::PropTest, "\u24b6"}}},
      {"PropTest\U0001F600", {{P::PropTest, "\U0001F600"}}},
      // Bytes that are not well-formed UTF-8 end it too.
      {"PropTest\xc1\x81", {{P::PropTest, "\xc1\x81"}}},
      {"PropTest\xff", {{P::PropTest, "\xff"}}},
  };
  for (const Row& row : rows) {
    // A name without arguments reads the same at the lowest and the highest precedence, so both
    // must give identical results.
    for (int precedence : {0, 11}) {
      const auto readings = readsPrec<P>(precedence, row.text);
      if (!row.reading) {
        EXPECT_TRUE(readings.empty()) << row.text;
        continue;
      }
      ASSERT_EQ(readings.size(), 1u) << row.text;
      EXPECT_EQ(readings[0].first, row.reading->first) << row.text;
      EXPECT_EQ(readings[0].second, row.reading->second) << row.text;
    }
  }
}

TYPED_TEST(PropTypeTest, DeepParenthesesCostNoStack) {
  using P = typename TypeParam::P;
  // Deep enough that a reader spending a stack frame on each parenthesis would risk overflowing.
  const std::size_t depth = 100000;
  const std::string text = std::string(depth, '(') + "PropTest" + std::string(depth, ')');
  EXPECT_EQ(readMaybe<P>(text), std::optional<P>(P::PropTest));
  // Dropping the first "(" leaves 99,999 opening against 100,000 closing ones, so one ")" stays
  // unread and the whole-text read fails.
  EXPECT_EQ(readMaybe<P>(text.substr(1)), std::nullopt);
}

TYPED_TEST(PropTypeTest, ReadingLists) {
  using P = typename TypeParam::P;
  struct Row {
    std::string text;
    // An empty list is a successful reading and differs from an empty optional: "[]" yields a list
    // with no elements, "[PropTest,]" yields no reading.
    std::optional<std::pair<std::vector<P>, std::string>> reading;
  };
  const std::vector<Row> rows = {
      {"[ PropTest , (PropEvalShort) ]", {{{P::PropTest, P::PropEvalShort}, ""}}},
      {"[]", {{{}, ""}}},
      {" [ ] x", {{{}, " x"}}},
      {"([PropTest])", {{{P::PropTest}, ""}}},
      {"(( [PropTest,PropPSame] )) ", {{{P::PropTest, P::PropPSame}, " "}}},
      {"[PropTest,]", std::nullopt},
      {"[,PropTest]", std::nullopt},
      {"[PropTest PropPSame]", std::nullopt},
      {"[PropTest", std::nullopt},
      {"([PropTest]", std::nullopt},
      {"PropTest", std::nullopt},
  };
  for (const Row& row : rows) {
    const auto readings = readList<P>(row.text);
    if (!row.reading) {
      EXPECT_TRUE(readings.empty()) << row.text;
      continue;
    }
    ASSERT_EQ(readings.size(), 1u) << row.text;
    EXPECT_EQ(readings[0].first, row.reading->first) << row.text;
    EXPECT_EQ(readings[0].second, row.reading->second) << row.text;
  }
}

TYPED_TEST(PropTypeTest, WholeTextReading) {
  using P = typename TypeParam::P;
  EXPECT_EQ(readMaybe<P>(" PropPSame "), std::optional<P>(P::PropPSame));
  EXPECT_EQ(read<P>("(PropTest)\n"), P::PropTest);
  // A prefix reading is not enough here: readsPrec would return PropPSame with " x" left over, but
  // a whole-text read accepts only white space after the value.
  EXPECT_EQ(readMaybe<P>("PropPSame x"), std::nullopt);
  try {
    read<P>("PropTest2");
    ADD_FAILURE() << "no error";
  } catch (const reading::NoParseError& e) {
    EXPECT_STREQ(e.what(), "read: no parse");
  }
  // The composable readers are the ones readsPrec and readList run.
  EXPECT_EQ(enumeration::readPrec<P>()(0, "PropTest").size(), 1u);
  EXPECT_EQ(enumeration::readListPrec<P>()(0, "[PropTest]").size(), 1u);
}

TYPED_TEST(PropTypeTest, EnumerationAndOrdering) {
  using P = typename TypeParam::P;
  EXPECT_EQ(toEnum<P>(16), P::PropTest);
  EXPECT_EQ(fromEnum(P::PropPreservationMulti), 11);
  EXPECT_EQ(succ(P::PropEvalStepSame), P::PropTest);
  EXPECT_EQ(pred(P::PropStrongNormalizationStep), P::PropStrongNormalization);
  EXPECT_EQ(compare(P::PropTest, P::PropStrongNormalization), std::strong_ordering::greater);
  EXPECT_EQ(max(P::PropPSame, P::PropEvalSame), P::PropPSame);
  EXPECT_EQ(min(P::PropPSame, P::PropEvalSame), P::PropEvalSame);
}

TYPED_TEST(PropTypeTest, RangeErrorsNameTheirModulesCallSite) {
  using P = typename TypeParam::P;
  struct Row {
    // Stored as a callable so that the throw happens inside locatedErrorOf and not while the table
    // is built.
    std::function<void()> action;
    std::string message;
  };
  const std::vector<Row> rows = {
      {[] { toEnum<P>(17); },
       "toEnum{PropType}: tag (17) is outside of enumeration's range (0,16)"},
      {[] { toEnum<P>(-1); },
       "toEnum{PropType}: tag (-1) is outside of enumeration's range (0,16)"},
      {[] { succ(P::PropTest); },
       "succ{PropType}: tried to take `succ' of last tag in enumeration"},
      {[] { pred(P::PropStrongNormalization); },
       "pred{PropType}: tried to take `pred' of first tag in enumeration"},
  };
  const CallSite site = TypeParam::site();
  // message() holds only the first line; what() appends this call stack record to it.
  const std::string record = "\nCallStack (from HasCallStack):\n  error, called at " + site.file +
                             ":" + std::to_string(site.line) + ":34 in quorvane:" + site.module;
  for (const Row& row : rows) {
    const LocatedError e = locatedErrorOf(row.action);
    EXPECT_EQ(e.message(), row.message);
    EXPECT_EQ(std::string(e.what()), row.message + record);
    EXPECT_EQ(e.callSite(), site);
  }
}

// Reads the range to its end, so it must be given a finite one; ranges that repeat a value forever
// go through take instead.
template <class P>
std::vector<std::int64_t> indices(Lazy<P> range) {
  std::vector<std::int64_t> out;
  for (P x : all(std::move(range))) out.push_back(fromEnum(x));
  return out;
}

TYPED_TEST(PropTypeTest, Ranges) {
  using P = typename TypeParam::P;
  using Indices = std::vector<std::int64_t>;
  EXPECT_EQ(indices(enumFrom(P::PropEvalSame)), (Indices{13, 14, 15, 16}));
  // The step is the difference of the first two indices, 14 - 16 = -2, and with no limit given the
  // range runs on to the end of the enumeration in that direction.
  EXPECT_EQ(indices(enumFromThen(P::PropTest, P::PropPSame)),
            (Indices{16, 14, 12, 10, 8, 6, 4, 2, 0}));
  EXPECT_EQ(indices(enumFromThen(P::PropStrongNormalization, P::PropEvalShort)),
            (Indices{0, 4, 8, 12, 16}));
  EXPECT_EQ(indices(enumFromTo(P::PropTest, P::PropEvalShort)), Indices{});
  // From 5 with step 7 - 5 = 2 and limit 6, the next index 7 is already past the limit, which
  // leaves only 5.
  EXPECT_EQ(indices(enumFromThenTo(P::PropBigSmallStep, P::PropEvalNoMoreSteps, P::PropHnfNoStep)),
            Indices{5});
  // Equal first and second values give step 0 and an endless range, so only 300 elements are
  // taken.
  EXPECT_EQ(take(enumFromThenTo(P::PropEvalShort, P::PropEvalShort, P::PropTest), 300),
            std::vector<P>(300, P::PropEvalShort));
  EXPECT_EQ(take(enumFromThen(P::PropTest, P::PropTest), 300), std::vector<P>(300, P::PropTest));
}

TYPED_TEST(PropTypeTest, GenericDescription) {
  using P = typename TypeParam::P;
  auto z = [](P x) { return x; };
  auto k = [](auto c) { return c; };
  const generic::DataType& type = dataTypeOf(P::PropTest);
  EXPECT_EQ(type.name(), "PropType");
  ASSERT_EQ(type.constrs().size(), 17u);
  EXPECT_EQ(gunfold<P>(k, z, type.indexConstr(17)), P::PropTest);
  EXPECT_EQ(gunfold<P>(k, z, type.indexConstr(1)), P::PropStrongNormalization);
  std::vector<generic::ConstrSpec> specs(99);
  for (std::size_t i = 0; i < specs.size(); ++i) specs[i].name = "C" + std::to_string(i);
  // gunfold goes by the constructor's index, not its type or name: index 99 of an unrelated type
  // still gives the last value.
  EXPECT_EQ(gunfold<P>(k, z, generic::mkDataType("Other", specs).indexConstr(99)), P::PropTest);
  EXPECT_THROW(gunfold<P>(k, z, generic::mkCharConstr(generic::mkCharType("Char"), U'x')),
               generic::NotAlgebraicError);
  EXPECT_EQ(toConstr(P::PropEvalShort).index(), 5);
  EXPECT_EQ(toConstr(P::PropEvalShort).name(), "PropEvalShort");
  // Fails the test if a traversal calls it; returning its argument keeps it usable where a
  // transformation is expected.
  auto never = [](auto x) {
    ADD_FAILURE() << "a field-less value has no field to visit";
    return x;
  };
  EXPECT_TRUE(gmapQ<int>(never, P::PropTest).empty());
  EXPECT_EQ(gmapT(never, P::PropPSame), P::PropPSame);
  // With no fields to fold over, the starting value comes back unchanged.
  EXPECT_EQ(gmapQr(std::plus<>{}, 3, never, P::PropTest), 3);
  EXPECT_EQ(gmapQl(std::plus<>{}, 4, never, P::PropTest), 4);
  EXPECT_THROW(gmapQi<int>(0, never, P::PropTest), generic::MissingFieldError);
  // With no field to transform, the result is the failure value passed third, not the original;
  // the two differ here so that the test can tell them apart.
  EXPECT_EQ(gmapMp(never, z, P::PropStrongNormalization, P::PropTest), P::PropStrongNormalization);
  EXPECT_EQ(gmapMo(never, z, P::PropStrongNormalization, P::PropTest), P::PropStrongNormalization);
}

TYPED_TEST(PropTypeTest, TypeIdentity) {
  using P = typename TypeParam::P;
  const generic::TypeRep& rep = typeRepOf(P::PropTest);
  EXPECT_EQ(rep.name(), "PropType");
  EXPECT_EQ(rep.module(), TypeParam::module);
  EXPECT_EQ(rep.package(), "quorvane");
}

TEST(PropType, TheTwoTypesHaveDistinctIdentities) {
  const generic::TypeRep& gen = typeRepOf(SystemFGen::PropType::PropTest);
  const generic::TypeRep& clock = typeRepOf(SystemFClock::PropType::PropTest);
  EXPECT_NE(gen, clock);
  EXPECT_NE(gen.fingerprint(), clock.fingerprint());
  // The fingerprint depends on package, module and type name, so a type from another module must
  // not collide with these either.
  EXPECT_NE(gen.fingerprint(), generic::fingerprintOf("quorvane", "SystemFMutants", "Mutant"));
  // The type name and the shown text agree, so neither can tell the enums apart; only the type's
  // identity can.
  EXPECT_EQ(dataTypeOf(SystemFGen::PropType::PropTest).name(),
            dataTypeOf(SystemFClock::PropType::PropTest).name());
  EXPECT_EQ(show(SystemFGen::PropType::PropPSame), show(SystemFClock::PropType::PropPSame));
}

}  // namespace
}  // namespace quorvane
