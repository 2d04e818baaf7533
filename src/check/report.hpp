#pragma once
// The texts of the runner's report and progress line, as QuickCheck 2.14 writes them.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::check::detail {

/// "<n> <word>", with an "s" unless n is 1.
std::string number(std::int64_t n, std::string_view word);

/// "<n> test[s]", followed by "; <d> discarded" when d > 0.
std::string showTestCount(std::int64_t passed, std::int64_t discarded);

/// A double as Haskell's printf "%.*f" writes it: the shortest round-trip digits, rounded to
/// `places` decimals, half to even.
std::string showFixed(double value, int places);

/// count/total as a percentage with the decimals that total calls for, padded with one space
/// below 10% when `pad` is set.
std::string percentage(std::int64_t count, std::int64_t total, bool pad);

/// The label part of a report: one table per label position, separated by empty lines.
std::vector<std::string> labelTables(const std::map<std::vector<std::string>, std::int64_t>& labels,
                                     std::int64_t passed);

/// Haskell's lines: splits at newlines; a final newline does not start an empty line.
std::vector<std::string> haskellLines(std::string_view s);

/// Haskell's unwords . words: whitespace runs collapsed to one space, ends trimmed.
std::string oneLine(std::string_view s);

/// QuickCheck's short: a text longer than n keeps its first n-5 and last 3 characters.
std::string shortText(std::size_t n, std::string_view s);

/// The counts part of a failure header: "(after N tests and S shrinks)"; with `tries` the
/// progress form "S.T shrinks" is used when there are failed tries.
std::string failureCount(std::int64_t tests, std::int64_t shrinks, std::int64_t tries,
                         bool summary);

}  // namespace quorvane::check::detail
