/*
 * Builds the texts and numbers of the report as plain strings, without keeping state or printing.
 * Decimals go through a digit list: the shortest digits of the double are extracted, rounded in
 * base 10 and split at the point, so rounding acts on the digits a reader would see and not on the
 * binary value. Label counts become tables by position, whose percentages take the same path.
 */
#include "report.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace quorvane::check::detail {

std::string number(std::int64_t n, std::string_view word) {
  std::string out = std::to_string(n);
  out += ' ';
  out += word;
  if (n != 1) out += 's';
  return out;
}

std::string showTestCount(std::int64_t passed, std::int64_t discarded) {
  std::string out = number(passed, "test");
  if (discarded > 0) out += "; " + std::to_string(discarded) + " discarded";
  return out;
}

namespace {

// Haskell's roundTo in base 10: rounds a digit list to d digits, half to even when the digits
// cut off are exactly one 5. Returns the carry and the rounded digits.
std::pair<int, std::vector<int>> roundTo(int d, const std::vector<int>& is) {
  std::vector<int> out(static_cast<std::size_t>(d), 0);
  // f n e (i:xs) from the right: walk the kept digits backwards propagating the carry.
  const std::size_t keep = static_cast<std::size_t>(d);
  int carry = 0;
  if (is.size() > keep) {
    const int first = is[keep];
    bool restZero = true;
    for (std::size_t k = keep + 1; k < is.size(); ++k) restZero = restZero && is[k] == 0;
    // A tie goes to the even neighbour; with no kept digit, the one before counts as even. To one
    // digit, {2,5} gives {2}, {3,5} gives {4}, and {2,5,1} is no tie and gives {3}.
    const bool evenBefore = keep == 0 ? true : is[keep - 1] % 2 == 0;
    carry = (first == 5 && evenBefore && restZero) ? 0 : (first >= 5 ? 1 : 0);
  }
  // Positions past the end of the input count as zero. {9,9,6} to two digits carries through both
  // nines and returns {1,0,0} with carry 1, one digit longer than asked.
  for (std::size_t k = keep; k-- > 0;) {
    const int digit = (k < is.size() ? is[k] : 0) + carry;
    carry = digit == 10 ? 1 : 0;
    out[k] = digit == 10 ? 0 : digit;
  }
  if (carry == 1) out.insert(out.begin(), 1);
  return {carry, out};
}

}  // namespace

std::string showFixed(double value, int places) {
  std::string sign;
  if (value < 0) {
    sign = "-";
    value = -value;
  }
  // Haskell's floatToDigits: the shortest digits d1 d2 ... and e with value = 0.d1d2... * 10^e.
  std::vector<int> digits;
  int e = 0;
  if (value == 0) {
    digits = {0};
  } else {
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same value.
    // 12.5 gives 1.25e+01, so the digits are 1, 2, 5 and e is 1 + 1 = 2.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t epos = text.find('e');
    for (std::size_t k = 0; k < epos; ++k) {
      if (text[k] != '.') digits.push_back(text[k] - '0');
    }
    e = std::atoi(std::string(text.substr(epos + 1)).c_str()) + 1;
  }
  std::string intPart;
  std::string fracPart;
  if (e > 0) {
    const auto [carry, rounded] = roundTo(places + e, digits);
    // A carry adds an integer digit: 99.96 at one place rounds to the digits 1000 with carry 1, so
    // the split moves from 2 to 3 and gives 100.0.
    const std::size_t split = static_cast<std::size_t>(e + carry);
    for (std::size_t k = 0; k < rounded.size(); ++k) {
      (k < split ? intPart : fracPart) += static_cast<char>('0' + rounded[k]);
    }
  } else {
    // Zeros right after the point must become real digits, so that places counts from the point:
    // 0.05 has e = -1 and pads to {0,5}.
    std::vector<int> padded(static_cast<std::size_t>(-e), 0);
    padded.insert(padded.end(), digits.begin(), digits.end());
    const auto [carry, rounded] = roundTo(places, padded);
    const std::size_t split = static_cast<std::size_t>(carry);
    for (std::size_t k = 0; k < rounded.size(); ++k) {
      (k < split ? intPart : fracPart) += static_cast<char>('0' + rounded[k]);
    }
  }
  if (intPart.empty()) intPart = "0";
  return sign + intPart + (fracPart.empty() ? "" : "." + fracPart);
}

std::string percentage(std::int64_t count, std::int64_t total, bool pad) {
  const double p = static_cast<double>(count) / static_cast<double>(total);
  // Larger totals earn more decimals: 500 gives ceil(2.70 - 2) = 1, while 100 or fewer gives none.
  const double places = std::ceil(std::log(static_cast<double>(total)) / std::log(10.0) - 2);
  const std::string text = showFixed(100.0 * p, places > 0 ? static_cast<int>(places) : 0) + "%";
  return (pad && p < 0.1 ? " " : "") + text;
}

std::vector<std::string> labelTables(const std::map<std::vector<std::string>, std::int64_t>& labels,
                                     std::int64_t passed) {
  std::map<std::size_t, std::map<std::string, std::int64_t>> positions;
  for (const auto& [list, count] : labels) {
    for (std::size_t i = 0; i < list.size(); ++i) positions[i][list[i]] += count;
  }
  std::vector<std::string> out;
  for (const auto& [position, table] : positions) {
    std::vector<std::pair<std::string, std::int64_t>> rows(table.begin(), table.end());
    // Descending count; equal counts keep the map's ascending key order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (!out.empty()) out.emplace_back();
    for (const auto& [key, count] : rows)
      out.push_back(percentage(count, passed, true) + " " + key);
  }
  return out;
}

std::vector<std::string> haskellLines(std::string_view s) {
  std::vector<std::string> out;
  while (!s.empty()) {
    const std::size_t nl = s.find('\n');
    if (nl == std::string_view::npos) {
      out.emplace_back(s);
      break;
    }
    out.emplace_back(s.substr(0, nl));
    s.remove_prefix(nl + 1);
  }
  return out;
}

std::string oneLine(std::string_view s) {
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::string out;
  std::size_t k = 0;
  while (k < s.size()) {
    while (k < s.size() && isSpace(s[k])) ++k;
    if (k == s.size()) break;
    if (!out.empty()) out += ' ';
    while (k < s.size() && !isSpace(s[k])) out += s[k++];
  }
  return out;
}

std::string shortText(std::size_t n, std::string_view s) {
  const std::size_t k = s.size();
  if (n >= k) return std::string(s);
  // The shortened text has n characters: for 26, the first 21, two dots and the last 3. Below 5 no
  // tail is kept.
  const std::size_t i = n >= 5 ? 3 : 0;
  return std::string(s.substr(0, n - 2 - i)) + ".." + std::string(s.substr(k - i));
}

std::string failureCount(std::int64_t tests, std::int64_t shrinks, std::int64_t tries,
                         bool summary) {
  const bool showTries = summary && tries > 0;
  std::string out = "(after " + number(tests, "test");
  if (shrinks > 0 || showTries) {
    out += " and " + std::to_string(shrinks);
    if (showTries) out += "." + std::to_string(tries);
    out += " shrink";
    // The singular needs exactly one shrink and no tries shown: "1 shrink", but "1.2 shrinks".
    if (!(shrinks == 1 && !showTries)) out += 's';
  }
  return out + ")";
}

}  // namespace quorvane::check::detail
