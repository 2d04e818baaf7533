#include "quorvane/check/show.hpp"

namespace quorvane::check {

namespace {

const char* const asciiNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",
                                  "b",   "t",   "n",   "v",   "f",   "r",   "SO",  "SI",
                                  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                  "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Appends one character as showLitChar writes it. `next` is the following character (or -1),
// which decides whether an escape needs the empty separator \& after it.
void appendChar(std::string& out, unsigned char c, int next) {
  auto isDigit = [](int ch) { return ch >= '0' && ch <= '9'; };
  if (c == '\\') {
    out += "\\\\";
  } else if (c == 127) {
    out += "\\DEL";
  } else if (c >= 128) {
    out += '\\' + std::to_string(c);
    if (isDigit(next)) out += "\\&";
  } else if (c < 32) {
    out += '\\';
    out += asciiNames[c];
    if (c == 14 && next == 'H') out += "\\&";  // \SO followed by H would read as \SOH
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

std::string show(char c) {
  if (c == '\'') return "'\\''";
  std::string out = "'";
  appendChar(out, static_cast<unsigned char>(c), -1);
  return out + "'";
}

std::string show(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const int next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : -1;
    if (s[i] == '"') {
      out += "\\\"";
    } else {
      appendChar(out, static_cast<unsigned char>(s[i]), next);
    }
  }
  return out + "\"";
}

}  // namespace quorvane::check
