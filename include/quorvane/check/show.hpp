#pragma once
// The printed form of values, as Haskell's show writes them. forAll and forAllShrink print a
// case's value with show(x), found by argument-dependent lookup: a type adds its printed form
// by declaring `std::string show(const T&)` in its own namespace.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::check {

/// Haskell's show of an integer.
inline std::string show(std::int64_t x) { return std::to_string(x); }
/// Haskell's show of an integer.
inline std::string show(int x) { return std::to_string(x); }
/// Haskell's show of a boolean: True or False.
inline std::string show(bool b) { return b ? "True" : "False"; }
/// Haskell's show of a character, quoted and escaped.
std::string show(char c);
/// Haskell's show of a string, quoted and escaped.
std::string show(std::string_view s);
/// Haskell's show of a string, quoted and escaped.
inline std::string show(const std::string& s) { return show(std::string_view(s)); }
/// Haskell's show of a string, quoted and escaped.
inline std::string show(const char* s) { return show(std::string_view(s)); }
/// Haskell's show of a list: [a,b,c].
template <class T>
std::string show(const std::vector<T>& xs);
/// Haskell's show of a pair: (a,b).
template <class A, class B>
std::string show(const std::pair<A, B>& p);
/// Haskell's show of a Maybe: Nothing or Just x (x parenthesised when it starts with '-').
template <class T>
std::string show(const std::optional<T>& x);

template <class T>
std::string show(const std::vector<T>& xs) {
  std::string out = "[";
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) out += ',';
    out += show(xs[i]);
  }
  return out + "]";
}

template <class A, class B>
std::string show(const std::pair<A, B>& p) {
  return "(" + show(p.first) + "," + show(p.second) + ")";
}

template <class T>
std::string show(const std::optional<T>& x) {
  if (!x) return "Nothing";
  std::string inner = show(*x);
  if (!inner.empty() && inner.front() == '-') inner = "(" + inner + ")";
  return "Just " + inner;
}

/// A type whose printed form show(x) is found.
template <class T>
concept Showable = requires(const T& x) {
  { show(x) } -> std::convertible_to<std::string>;
};

/// The default display function of forAll: show(x) by argument-dependent lookup.
struct DefaultShow {
  /// The printed form of x.
  template <Showable T>
  std::string operator()(const T& x) const {
    return show(x);
  }
};

}  // namespace quorvane::check
