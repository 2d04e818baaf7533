#pragma once
// The calculus as the generic testing layer sees it: its rules and the names of its values.

#include "calculus/core.hpp"

namespace quorvane::testing {

using calculus::BasicExpr;
using calculus::BasicType;
using calculus::ExprKind;
using calculus::TypeKind;
namespace detail = calculus::detail;

}  // namespace quorvane::testing
