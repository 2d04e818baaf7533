#pragma once
// Lazy<T>: a sequence produced element by element as it is read, written as a coroutine.
// Traces, shrink candidates and enumeration ranges all use it: a reader that stops early
// causes no further work, and an endless sequence can be read to any length.

#include <coroutine>
#include <cstddef>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "quorvane/platform/stack.hpp"

namespace quorvane {

/// A lazily produced, single-pass sequence of T; move-only, iterated once with begin()/end().
template <class T>
class Lazy {
 public:
  struct promise_type {
    std::optional<T> current;
    std::exception_ptr error;

    Lazy get_return_object() {
      return Lazy{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    template <class U>
    std::suspend_always yield_value(U&& value) {
      current.emplace(std::forward<U>(value));
      return {};
    }
    void return_void() noexcept {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  using handle_type = std::coroutine_handle<promise_type>;

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using pointer = const T*;

    iterator() = default;
    explicit iterator(handle_type h) : h_(h) {}
    reference operator*() const { return *h_.promise().current; }
    pointer operator->() const { return &*h_.promise().current; }
    iterator& operator++() {
      advance(h_);
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& it, std::default_sentinel_t) {
      return !it.h_ || it.h_.done();
    }

   private:
    handle_type h_{};
  };

  Lazy() = default;
  Lazy(Lazy&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  Lazy& operator=(Lazy&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = std::exchange(other.h_, {});
    }
    return *this;
  }
  Lazy(const Lazy&) = delete;
  Lazy& operator=(const Lazy&) = delete;
  ~Lazy() { reset(); }

  /// Starts the sequence: computes the first element (if any). Call once.
  iterator begin() {
    if (h_ && !started_) {
      started_ = true;
      advance(h_);
    }
    return iterator{h_};
  }
  std::default_sentinel_t end() const noexcept { return {}; }

 private:
  explicit Lazy(handle_type h) : h_(h) {}
  // A sequence that reads another one (a shrinker that recurses, for example) resumes it from
  // inside its own resumption, and destroys it with its own frame: both nest one call per
  // level, so both continue on a fresh stack segment when the stack runs low.
  static void advance(handle_type h) {
    if (platform::stack::low()) return platform::stack::onFresh([&] { advance(h); });
    h.promise().current.reset();
    h.resume();
    if (h.promise().error) std::rethrow_exception(std::exchange(h.promise().error, {}));
  }
  void reset() {
    if (platform::stack::lowNoInterrupt()) return platform::stack::onFresh([&] { reset(); });
    if (h_) h_.destroy();
    h_ = {};
  }

  handle_type h_{};
  bool started_ = false;
};

}  // namespace quorvane
