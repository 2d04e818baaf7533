#include "quorvane/platform/read.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "unicode_classes.hpp"

namespace quorvane::reading {

namespace {

// A code point that is neither white space nor a letter: what a broken UTF-8 byte reads as.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the code point at the front of the text and its length in bytes. A byte that does not
// begin a well-formed UTF-8 sequence (a stray continuation byte, a truncated sequence, an
// overlong form, a surrogate, or a value beyond U+10FFFF) reads as kInvalid, one byte long.
std::pair<char32_t, std::size_t> decode(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = 0;
  char32_t c = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    c = b0 & 0x07;
  } else {
    return {kInvalid, 1};
  }
  if (text.size() < length) return {kInvalid, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return {kInvalid, 1};
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {kInvalid, 1};
  return {c, length};
}

// Space, the five ASCII controls from tab to carriage return, no-break space, and the other
// space separators of Unicode (line and paragraph separators are not white space here).
bool isSpace(char32_t c) {
  if (c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0xA0) return true;
  return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Beyond ASCII, letters and numbers are told by their Unicode general category, from the
// generated table: letters are Lu, Ll, Lt, Lm and Lo, numbers Nd, Nl and No.
std::uint32_t unicodeClass(char32_t c) {
  using namespace unicode;
  if (c > 0x10FFFF) return kClassOther;
  const std::uint32_t key = (static_cast<std::uint32_t>(c) << 2) | 3;
  const std::uint32_t* run = std::upper_bound(std::begin(kClassRuns), std::end(kClassRuns), key);
  return run[-1] & 3;
}

bool isAlpha(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return unicodeClass(c) == unicode::kClassLetter;
}

bool isAlphaNum(char32_t c) {
  if (c < 0x80) return isAlpha(c) || (c >= U'0' && c <= U'9');
  return unicodeClass(c) != unicode::kClassOther;
}

bool isPunctuation(char c) {
  switch (c) {
    case '(':
    case ')':
    case '[':
    case ']':
    case ',':
    case ';':
    case '`':
    case '{':
    case '}': return true;
    default: return false;
  }
}

}  // namespace

std::string_view skipSpaces(std::string_view text) {
  while (!text.empty()) {
    const auto [c, length] = decode(text);
    if (!isSpace(c)) break;
    text.remove_prefix(length);
  }
  return text;
}

Token lexToken(std::string_view text) {
  const std::string_view start = skipSpaces(text);
  if (start.empty()) return Token{TokenKind::End, start, start};
  const auto [first, firstLength] = decode(start);
  if (isAlpha(first) || first == U'_') {
    std::size_t end = firstLength;
    while (end < start.size()) {
      const auto [c, length] = decode(start.substr(end));
      if (!isAlphaNum(c) && c != U'_' && c != U'\'') break;
      end += length;
    }
    return Token{TokenKind::Ident, start.substr(0, end), start.substr(end)};
  }
  if (isPunctuation(start.front())) {
    return Token{TokenKind::Punc, start.substr(0, 1), start.substr(1)};
  }
  return Token{TokenKind::Other, start.substr(0, firstLength), start.substr(firstLength)};
}

std::optional<std::string_view> expectPunc(std::string_view text, char p) {
  const Token t = lexToken(text);
  if (t.kind != TokenKind::Punc || t.text.front() != p) return std::nullopt;
  return t.rest;
}

}  // namespace quorvane::reading
