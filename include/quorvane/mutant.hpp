#pragma once
// The faults that can be switched into the mutant calculus.

#include <cstdint>

namespace quorvane::SystemFMutants {

/// One fault of the mutant calculus, or NoMutant for the reference rules; the index is the position.
enum class Mutant : std::uint8_t {
  NoMutant,
  LiftVar,
  LiftLam,
  LiftTLamA,
  LiftTLamB,
  LiftTApp,
  SubstVar,
  SubstLT,
  SubstApp,
  SubstInTypeNoLift,
  SubstInTypeNoDecr,
  SubstInTypeLT,
  LiftTypeTVar,
  LiftTypeForAll,
  TSubstNoLift,
  TSubstNoIncr,
  AppForgetSubst,
  TAppForgetSubst,
  SubstSwapped,
  SubstNoIncr,
  SubstNoLift,
  SubstInTypeNoIncr,
  SubstNoLiftT,
  LiftTNoIncr,
  CondFalseToTrue,
};

}  // namespace quorvane::SystemFMutants
