/*
 * Holds the name table for the Mutant enumeration, the list of mutants to run, and the EnumInfo
 * built from that table. Both the list and the EnumInfo are function-local statics, built on the
 * first call and then shared by reference.
 */
#include "quorvane/mutant.hpp"

#include <array>
#include <string_view>

namespace quorvane::SystemFMutants {

namespace {

constexpr std::array<std::string_view, 25> kNames = {
    "NoMutant",        "LiftVar",           "LiftLam",           "LiftTLamA",
    "LiftTLamB",       "LiftTApp",          "SubstVar",          "SubstLT",
    "SubstApp",        "SubstInTypeNoLift", "SubstInTypeNoDecr", "SubstInTypeLT",
    "LiftTypeTVar",    "LiftTypeForAll",    "TSubstNoLift",      "TSubstNoIncr",
    "AppForgetSubst",  "TAppForgetSubst",   "SubstSwapped",      "SubstNoIncr",
    "SubstNoLift",     "SubstInTypeNoIncr", "SubstNoLiftT",      "LiftTNoIncr",
    "CondFalseToTrue",
};

// These checks tie the table's length to the enum but not its order, so a new name must sit at its
// enumerator's position.
static_assert(kNames.size() == enumeration::EnumTraits<Mutant>::count);
static_assert(static_cast<std::size_t>(Mutant::CondFalseToTrue) + 1 == kNames.size());

}  // namespace

const std::vector<Mutant>& all_mutants() {
  static const std::vector<Mutant> mutants = [] {
    std::vector<Mutant> out;
    // The strict bound leaves out CondFalseToTrue, the last enumerator, in addition to the three
    // values filtered below.
    for (std::int64_t i = 0; i < fromEnum(Mutant::CondFalseToTrue); ++i) {
      const auto m = static_cast<Mutant>(i);
      if (m != Mutant::NoMutant && m != Mutant::SubstInTypeNoLift && m != Mutant::TSubstNoLift) {
        out.push_back(m);
      }
    }
    return out;
  }();
  return mutants;
}

}  // namespace quorvane::SystemFMutants

const quorvane::enumeration::EnumInfo&
quorvane::enumeration::EnumTraits<quorvane::SystemFMutants::Mutant>::info() {
  static const EnumInfo info(EnumDescription{
      "Mutant",
      SystemFMutants::kNames,
      "SystemFMutants",
      "quorvane",
      CallSite{"error", "src/SystemFMutants", 125, 28, 32, "quorvane", "SystemFMutants"},
  });
  return info;
}
