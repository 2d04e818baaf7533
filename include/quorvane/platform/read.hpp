#pragma once
// Reading values back from their printed text, as tokens.
//
//   token = identifier   a letter or "_", then the longest run of letters, numbers, "_" and "'"
//         | punctuation  one of ( ) [ ] , ; ` { }
//         | other        anything else (numbers, literals, operator symbols), which no reader
//                        here accepts
// The text is UTF-8. Letters are the code points of general category Lu, Ll, Lt, Lm or Lo,
// numbers those of Nd, Nl or No (a table generated from the Unicode Character Database; no
// locale is consulted); a byte that does not begin well-formed UTF-8 is a token of its own.
// White space may stand before any token and is skipped; a reading's rest of text starts right
// after its last token. A reader gives every way of reading a value from the front of the text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::reading {

/// Every way of reading a T from the front of a text: each value with the rest of the text.
template <class T>
using ReadS = std::vector<std::pair<T, std::string_view>>;

/// The kind of a token.
enum class TokenKind : std::uint8_t { Ident, Punc, Other, End };

/// One token read from the front of a text.
struct Token {
  TokenKind kind = TokenKind::End;  ///< What the token is.
  std::string_view text;            ///< Its text; empty at the end of the input.
  std::string_view rest;            ///< The input after it.
};

/// The text with its leading white space removed.
std::string_view skipSpaces(std::string_view text);

/// Whether the text is white space only.
inline bool onlySpaces(std::string_view text) { return skipSpaces(text).empty(); }

/// The first token after the leading white space.
Token lexToken(std::string_view text);

/// The rest after punctuation p at the front of the text (white space skipped), if it is there.
std::optional<std::string_view> expectPunc(std::string_view text, char p);

/// A reader that takes the surrounding precedence, in the composable form larger readers use.
template <class T>
class ReadPrec {
 public:
  /// The reading function: precedence and text to every reading.
  using Function = std::function<ReadS<T>(int, std::string_view)>;

  /// Wraps a reading function.
  explicit ReadPrec(Function run) : run_(std::move(run)) {}

  /// Every reading of the text at the given precedence.
  ReadS<T> operator()(int precedence, std::string_view text) const {
    return run_(precedence, text);
  }

 private:
  Function run_;
};

/// The reader p, also accepting its text inside any number of parentheses; inside them the
/// precedence starts again from 0.
template <class T>
ReadPrec<T> parens(ReadPrec<T> p) {
  return ReadPrec<T>([p = std::move(p)](int precedence, std::string_view text) {
    // Walked as a loop over the depth of opening parentheses, so nesting costs no stack.
    ReadS<T> out;
    std::size_t depth = 0;
    std::string_view at = text;
    for (;;) {
      for (auto& [value, rest] : p(depth == 0 ? precedence : 0, at)) {
        std::optional<std::string_view> closed = rest;
        for (std::size_t i = 0; i < depth && closed; ++i) closed = expectPunc(*closed, ')');
        if (closed) out.emplace_back(std::move(value), *closed);
      }
      const std::optional<std::string_view> inner = expectPunc(at, '(');
      if (!inner) return out;
      at = *inner;
      ++depth;
    }
  });
}

/// The reader of a list of elements: "[" followed by "]" or by elements separated by "," and
/// then "]"; the list may stand in parentheses, and each element is read at precedence 0.
template <class T>
ReadPrec<std::vector<T>> list(ReadPrec<T> element) {
  return parens(
      ReadPrec<std::vector<T>>([element = std::move(element)](int, std::string_view text) {
        ReadS<std::vector<T>> out;
        const std::optional<std::string_view> open = expectPunc(text, '[');
        if (!open) return out;
        if (std::optional<std::string_view> close = expectPunc(*open, ']')) {
          out.emplace_back(std::vector<T>{}, *close);
        }
        // Readings in progress: the elements so far and the text where the next element starts.
        std::vector<std::pair<std::vector<T>, std::string_view>> pending{{{}, *open}};
        while (!pending.empty()) {
          std::vector<std::pair<std::vector<T>, std::string_view>> next;
          for (auto& [items, at] : pending) {
            ReadS<T> readings = element(0, at);
            for (std::size_t r = 0; r < readings.size(); ++r) {
              auto& [value, rest] = readings[r];
              // The last reading of the element takes the elements so far; only an element
              // with several readings copies them, so one reading costs time linear in the
              // length of the text.
              std::vector<T> more = r + 1 == readings.size() ? std::move(items) : items;
              more.push_back(std::move(value));
              const Token t = lexToken(rest);
              if (t.kind == TokenKind::Punc && t.text == "]") {
                out.emplace_back(std::move(more), t.rest);
              } else if (t.kind == TokenKind::Punc && t.text == ",") {
                next.emplace_back(std::move(more), t.rest);
              }
            }
          }
          pending = std::move(next);
        }
        return out;
      }));
}

/// A whole text that has no reading, or more than one.
class NoParseError : public std::runtime_error {
 public:
  /// Builds the error from its message.
  explicit NoParseError(const std::string& message) : std::runtime_error(message) {}
};

/// The one reading of the whole text (white space around it allowed), if there is exactly one.
template <class T>
std::optional<T> readMaybeWith(const ReadPrec<T>& reader, std::string_view text) {
  std::optional<T> found;
  for (auto& [value, rest] : reader(0, text)) {
    if (!onlySpaces(rest)) continue;
    if (found) return std::nullopt;
    found.emplace(std::move(value));
  }
  return found;
}

/// The one reading of the whole text; fails with "read: no parse" or "read: ambiguous parse".
template <class T>
T readWith(const ReadPrec<T>& reader, std::string_view text) {
  std::size_t count = 0;
  std::optional<T> found;
  for (auto& [value, rest] : reader(0, text)) {
    if (!onlySpaces(rest)) continue;
    ++count;
    found.emplace(std::move(value));
  }
  if (count == 0) throw NoParseError("read: no parse");
  if (count > 1) throw NoParseError("read: ambiguous parse");
  return std::move(*found);
}

}  // namespace quorvane::reading
