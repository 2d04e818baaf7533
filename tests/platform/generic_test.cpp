/*
 * Checks run-time descriptions of data types: their constructors, literal values and type
 * identities. A DataType is built from constructor specs or as a literal type, hands out Constr
 * values by one-based index or by name, and each Constr leads back to its type. Literal types have
 * no constructor list, so index requests on them must throw. Type identity is tested apart from
 * this, through fingerprints over package, module and name.
 */
#include "quorvane/platform/generic.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvane::generic {
namespace {

// Builds a new description on each call. The tests rely on the order here: Red is index 1, Pair 2
// and :+ 3.
DataType colours() {
  return mkDataType("Colour", {{"Red", {}, Fixity::Prefix},
                               {"Pair", {"left", "right"}, Fixity::Prefix},
                               {":+", {}, Fixity::Infix}});
}

TEST(Generic, AlgebraicTypeDescribesItsConstructors) {
  const DataType type = colours();
  EXPECT_EQ(type.name(), "Colour");
  EXPECT_EQ(type.kind(), DataRepKind::AlgRep);
  EXPECT_TRUE(type.isAlgType());
  EXPECT_EQ(type.maxConstrIndex(), 3);
  const std::vector<Constr> constrs = type.constrs();
  ASSERT_EQ(constrs.size(), 3u);
  for (ConIndex i = 1; i <= 3; ++i) {
    const Constr c = type.indexConstr(i);
    EXPECT_EQ(c.index(), i);
    // Indexes start at 1 but the vector at 0, so index 2 must equal constrs[1].
    EXPECT_EQ(c, constrs[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(c.kind(), ConstrRepKind::AlgConstr);
    EXPECT_EQ(c.dataType(), type);
  }
  EXPECT_EQ(constrs[1].name(), "Pair");
  EXPECT_EQ(constrs[1].fields(), (std::vector<std::string>{"left", "right"}));
  EXPECT_EQ(constrs[2].fixity(), Fixity::Infix);
  EXPECT_NE(constrs[0], constrs[1]);
  EXPECT_EQ(type.readConstr("Pair"), constrs[1]);
  EXPECT_EQ(type.readConstr("Blue"), std::nullopt);
  // The valid range is 1 to 3, so these calls test the values just outside both ends.
  EXPECT_THROW(type.indexConstr(0), GenericError);
  EXPECT_THROW(type.indexConstr(4), GenericError);
}

TEST(Generic, ConstructorIndexIsTheFirstPositionOfItsName) {
  const DataType type = mkDataType("T", {{"A", {}, Fixity::Prefix}, {"A", {}, Fixity::Prefix}});
  // Fetching by position 2 gives a constructor named A, whose index is then found by name, and the
  // first A is at 1.
  EXPECT_EQ(type.indexConstr(2).index(), 1);
}

TEST(Generic, DescriptionsOutliveTheirTypeHandle) {
  // The DataType returned by colours() is destroyed inside the lambda, so the Constr must keep the
  // shared description alive by itself.
  Constr pair = [] { return colours().indexConstr(2); }();
  EXPECT_EQ(pair.name(), "Pair");
  EXPECT_EQ(pair.dataType().name(), "Colour");
}

TEST(Generic, LiteralTypesHaveNoConstructorIndex) {
  struct Row {
    DataType type;
    Constr constr;
    DataRepKind kind;
    std::string name;
  };
  const DataType intType = mkIntType("Int");
  const DataType floatType = mkFloatType("Double");
  const DataType charType = mkCharType("Char");
  const std::vector<Row> rows = {
      {intType, mkIntegralConstr(intType, -3), DataRepKind::IntRep, "-3"},
      {floatType, mkRealConstr(floatType, 0.5), DataRepKind::FloatRep, "0.5"},
      {charType, mkCharConstr(charType, U'x'), DataRepKind::CharRep, "'x'"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.type.kind(), row.kind);
    EXPECT_FALSE(row.type.isAlgType());
    EXPECT_TRUE(row.type.constrs().empty());
    EXPECT_EQ(row.constr.name(), row.name);
    try {
      (void)row.constr.index();
      ADD_FAILURE() << "no error for " << row.name;
    } catch (const NotAlgebraicError& e) {
      EXPECT_EQ(std::string(e.what()), "constrIndex is not supported for " + row.type.name() +
                                           ", as it is not an algebraic data type");
    }
    EXPECT_THROW(row.type.indexConstr(1), NotAlgebraicError);
  }
  EXPECT_EQ(rows[0].constr.intValue(), -3);
  EXPECT_EQ(rows[1].constr.floatValue(), 0.5);
  EXPECT_EQ(rows[2].constr.charValue(), U'x');
  // Asking a literal for a value of another kind yields nullopt, whereas building a literal on the
  // wrong kind of type throws.
  EXPECT_EQ(rows[0].constr.charValue(), std::nullopt);
  EXPECT_EQ(mkNoRepType("IO").kind(), DataRepKind::NoRep);
  EXPECT_THROW(mkIntegralConstr(charType, 1), GenericError);
}

TEST(Generic, MissingFieldMessage) {
  EXPECT_EQ(std::string(MissingFieldError(2, "Red").what()),
            "gmapQi: constructor Red has no field at index 2");
}

TEST(Generic, TypeIdentity) {
  const TypeRep a("T", "M", "p");
  const TypeRep same("T", "M", "p");
  const TypeRep otherModule("T", "N", "p");
  const TypeRep otherPackage("T", "M", "q");
  EXPECT_EQ(a, same);
  EXPECT_NE(a, otherModule);
  EXPECT_NE(a, otherPackage);
  EXPECT_NE(a.fingerprint(), TypeRep("U", "M", "p").fingerprint());
  EXPECT_EQ(a.name(), "T");
  EXPECT_EQ(a.module(), "M");
  EXPECT_EQ(a.package(), "p");
  const std::string hex = showFingerprint(a.fingerprint());
  // Two hexadecimal digits per byte make 32 digits for 128 bits, so leading zeros must be kept.
  EXPECT_EQ(hex.size(), 32u);
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
  static_assert(fingerprintOf("p", "M", "T") == fingerprintOf("p", "M", "T"));
  // Both sides join to the same letters, "pMT", so the boundaries between the parts must affect
  // the fingerprint.
  static_assert(fingerprintOf("p", "M", "T") != fingerprintOf("p", "MT", ""));
}

}  // namespace
}  // namespace quorvane::generic
