// The free-variable bound that every type node records: the least cut-off from which lifting
// leaves the type unchanged, 0 exactly for closed types, unknown for very large indices.

#include <gtest/gtest.h>

#include "quorvane/system_f.hpp"
#include "quorvane/system_f_gen.hpp"

namespace quorvane::tests {
namespace {

using namespace quorvane::SystemF;
using calculus::detail::boundUnknown;

TEST(TypeBound, LeastCutOffThatLiftingKeeps) {
  std::vector<Type> types = {Base(),
                             TBool(),
                             TVar(-5),
                             TVar(0),
                             TVar(3),
                             ForAll(TVar(0)),
                             ForAll(TVar(2)),
                             Arrow(TVar(1), ForAll(TVar(0))),
                             ForAll(ForAll(Arrow(TVar(1), TVar(4)))),
                             TVar(70000),
                             ForAll(TVar(65535)),
                             TVar(65533),
                             ForAll(TVar(65534))};
  // Random types over up to four type variables in scope.
  check::SMGen g = check::mkSMGen(5);
  for (int i = 0; i < 2000; ++i) {
    const auto [l, r] = check::splitSMGen(g);
    g = r;
    types.push_back(SystemFGen::arb(i % 5, i % 30)(l, 0));
  }
  for (const Type& t : types) {
    const std::uint16_t bound = t.node()->bound;
    SCOPED_TRACE(show(t));
    EXPECT_EQ(bound == 0, SystemFGen::isClosed_(0, t) && bound != boundUnknown);
    if (bound == boundUnknown) continue;  // no claim is made
    EXPECT_EQ(liftType(bound, t), t);
    EXPECT_EQ(liftType(bound + 1, t), t);
    if (bound > 0) {
      EXPECT_NE(liftType(bound - 1, t), t);
    }
  }
}

}  // namespace
}  // namespace quorvane::tests
