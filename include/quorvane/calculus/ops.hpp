#pragma once
// The operations of System F that no fault touches: printing, measures, typing, ordering.
// They are written once over the calculus tag and offered by both calculi.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/calculus/term.hpp"

namespace quorvane::calculus {

/// The printed form of a type at a context level.
template <class Tag>
std::string showType_(typename Tag::Precedence level, const BasicType<Tag>& t);
/// The printed form of a term at a context level.
template <class Tag>
std::string show_(typename Tag::Precedence level, const BasicExpr<Tag>& e);
/// The printed form of a type at the outer level.
template <class Tag>
std::string show(const BasicType<Tag>& t);
/// The printed form of a term at the outer level.
template <class Tag>
std::string show(const BasicExpr<Tag>& e);
/// "Nothing", or "Just " followed by the printed type.
template <class Tag>
std::string show(const std::optional<BasicType<Tag>>& t);
/// "Nothing", or "Just " followed by the printed term.
template <class Tag>
std::string show(const std::optional<BasicExpr<Tag>>& e);
/// The printed form followed by rest; the precedence is ignored.
template <class Tag>
std::string showsPrec(int precedence, const BasicType<Tag>& t, std::string_view rest);
/// The printed form followed by rest; the precedence is ignored.
template <class Tag>
std::string showsPrec(int precedence, const BasicExpr<Tag>& e, std::string_view rest);
/// "[", the printed elements separated by ",", "]", then rest.
template <class Tag>
std::string showList(const std::vector<BasicType<Tag>>& ts, std::string_view rest);
/// "[", the printed elements separated by ",", "]", then rest.
template <class Tag>
std::string showList(const std::vector<BasicExpr<Tag>>& es, std::string_view rest);
/// The printed name of a context level.
template <class Precedence>
requires std::is_same_v<Precedence, ReferenceTag::Precedence> ||
    std::is_same_v<Precedence, MutantTag::Precedence>
        std::string show(Precedence level) {
  switch (level) {
    case Precedence::Outer: return "Outer";
    case Precedence::App: return "App";
    case Precedence::Inner: return "Inner";
  }
  return "";
}

/// Visits every node, annotation and index of a type.
template <class Tag>
void rnf(const BasicType<Tag>& t);
/// Visits every node, annotation and index of a term.
template <class Tag>
void rnf(const BasicExpr<Tag>& e);

/// Structural ordering: alternative first, then fields left to right.
template <class Tag>
std::strong_ordering compare(const BasicType<Tag>& x, const BasicType<Tag>& y) {
  return x <=> y;
}
/// Structural ordering: alternative first, then fields left to right.
template <class Tag>
std::strong_ordering compare(const BasicExpr<Tag>& x, const BasicExpr<Tag>& y) {
  return x <=> y;
}

/// The element at index i of the list, or nothing when i is negative or too large.
template <class T>
std::optional<T> nth(std::int64_t i, const std::vector<T>& list) {
  if (i < 0 || static_cast<std::uint64_t>(i) >= list.size()) return std::nullopt;
  return list[static_cast<std::size_t>(i)];
}

/// Whether every TVar of t is bound within depth n (counting its own ForAlls).
template <class Tag>
bool wellFormedType(std::int64_t n, const BasicType<Tag>& t);
/// The type of e with n type variables in scope and ctx (type of Var 0 first), or nothing.
template <class Tag>
std::optional<BasicType<Tag>> typeOf_(std::int64_t n, const std::vector<BasicType<Tag>>& ctx,
                                      const BasicExpr<Tag>& e);
/// The type of a closed term, or nothing when it is ill-typed.
template <class Tag>
std::optional<BasicType<Tag>> typeOf(const BasicExpr<Tag>& e);
/// Whether the closed term has a type.
template <class Tag>
bool wellTyped(const BasicExpr<Tag>& e);

/// False exactly for applications, conditionals and type applications.
template <class Tag>
bool isHnf(const BasicExpr<Tag>& e);
/// The Var indices as stored, left to right.
template <class Tag>
std::vector<std::int64_t> vars(const BasicExpr<Tag>& e);
/// The number of Lam nodes.
template <class Tag>
std::int64_t lambdas(const BasicExpr<Tag>& e);
/// The number of term nodes.
template <class Tag>
std::int64_t size(const BasicExpr<Tag>& e);

}  // namespace quorvane::calculus
