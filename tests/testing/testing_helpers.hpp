#pragma once
// Small helpers shared by the tests of the shrinkers, selectors and text-or-pass result.

#include <string>
#include <utility>
#include <vector>

#include "quorvane/check/property.hpp"
#include "quorvane/check/splitmix.hpp"
#include "quorvane/platform/lazy.hpp"

namespace quorvane::tests {

// Reads a whole candidate sequence.
template <class T>
std::vector<T> collect(Lazy<T> xs) {
  std::vector<T> out;
  for (const T& x : xs) out.push_back(x);
  return out;
}

// The printed forms of a list of types or terms, one string per element, for readable diffs.
template <class T>
std::vector<std::string> printed(const std::vector<T>& xs) {
  std::vector<std::string> out;
  for (const T& x : xs) out.push_back(show(x));
  return out;
}

// What one evaluation of a property came to: its outcome and its labels.
struct Seen {
  check::Outcome outcome;
  std::vector<std::string> labels;
  bool operator==(const Seen&) const = default;
};

inline Seen seen(const check::Property& p) {
  const check::CaseResult r = p.run(check::mkSMGen(0), 0);
  return {r.outcome, r.labels};
}

inline void PrintTo(const Seen& s, std::ostream* os) {
  static const char* const names[] = {"Pass", "Fail", "Discard"};
  *os << names[static_cast<int>(s.outcome)] << " [";
  for (const std::string& l : s.labels) *os << '"' << l << "\" ";
  *os << ']';
}

inline const Seen pass{check::Outcome::Pass, {}};
inline const Seen fail{check::Outcome::Fail, {}};
inline const Seen discarded{check::Outcome::Discard, {}};
inline Seen passLabelled(std::string label) { return {check::Outcome::Pass, {std::move(label)}}; }

}  // namespace quorvane::tests
