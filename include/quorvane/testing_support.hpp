#pragma once
// Testing support shared by the generators and properties of both calculi: the text-or-pass
// result (Either String ()), oneofMaybe and the time-limited property wrapper.

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/check/gen.hpp"
#include "quorvane/check/property.hpp"
#include "quorvane/check/show.hpp"
#include "quorvane/platform/deadline.hpp"

namespace quorvane {

/// Either a failure carrying a text (computed only when written) or a pass.
class TextOrPass {
 public:
  /// A failure with the given text.
  static TextOrPass Left(std::string text) {
    return TextOrPass(true, [t = std::move(text)] { return t; });
  }
  /// A failure whose text is computed when it is written (an empty callable means "").
  static TextOrPass LeftLazy(std::function<std::string()> text) {
    return TextOrPass(true, std::move(text));
  }
  /// A pass.
  static TextOrPass Right() { return TextOrPass(false, nullptr); }

  /// Whether this is a failure.
  bool isLeft() const noexcept { return left_; }
  /// Whether this is a pass.
  bool isRight() const noexcept { return !left_; }
  /// The failure's text (computed now); empty for a pass.
  std::string text() const { return left_ && text_ ? text_() : std::string(); }

 private:
  TextOrPass(bool left, std::function<std::string()> text) : left_(left), text_(std::move(text)) {}
  bool left_;
  std::function<std::string()> text_;
};

/// A pass when flag holds; otherwise a failure whose text is the printed form of value,
/// made only when it is written.
template <class T>
TextOrPass bToE(const T& value, bool flag) {
  if (flag) return TextOrPass::Right();
  return TextOrPass::LeftLazy([value] {
    using check::show;
    return show(value);
  });
}

/// The generator that gives nothing for an empty list, and otherwise oneof over the list.
template <class T>
check::Gen<std::optional<T>> oneofMaybe(std::vector<check::Gen<std::optional<T>>> gs) {
  if (gs.empty()) return check::pure(std::optional<T>());
  return check::oneof(std::move(gs));
}

/// Discards a case without a value; otherwise builds the property f(value) under a limit of t
/// microseconds and discards the case when the limit runs out. A limit of 0 discards at once
/// without calling f; a negative limit calls f with no limit. The property f returns is
/// checked afterwards, outside the limit.
template <class V, class F>
check::Property propTimeout(std::int64_t t, const F& f, const std::optional<V>& x) {
  if (!x) return check::discard();
  std::optional<check::Property> built =
      platform::timeout(t, [&] { return check::Property(f(*x)); });
  if (!built) return check::discard();
  return std::move(*built);
}

}  // namespace quorvane

/// A failure fails as a false boolean does and writes its text on the final failure; a pass
/// passes as the unit value does.
template <>
struct quorvane::check::Testable<quorvane::TextOrPass> {
  static quorvane::check::Property property(const quorvane::TextOrPass& x) {
    if (x.isRight()) return quorvane::check::Unit{};
    return quorvane::check::whenFail([x] { std::cout << x.text() << '\n' << std::flush; }, false);
  }
};
