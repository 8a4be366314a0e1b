/*
 * Wraps any callable of one signature in a heap-allocated, type-erased holder that can be moved
 * but not copied, because the unique_ptr member deletes copying. Each call goes through the
 * virtual call of the stored Impl. A default-constructed holder has no target and tests false.
 */
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace glint::ui {

template <class Signature>
class UniqueFunction;

// A move-only callable holder: closures handed to worker threads may own move-only data.
template <class R, class... Args>
class UniqueFunction<R(Args...)> {
 public:
  UniqueFunction() = default;
  // The constraint keeps another UniqueFunction from being wrapped as a callable, so that passing
  // one moves it with the implicit move constructor instead of nesting it.
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, UniqueFunction>>>
  UniqueFunction(F&& f) : impl_(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f))) {}

  explicit operator bool() const { return impl_ != nullptr; }
  R operator()(Args... args) { return impl_->call(std::forward<Args>(args)...); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual R call(Args... args) = 0;
  };
  template <class F>
  struct Impl final : Base {
    explicit Impl(F f) : f(std::move(f)) {}
    R call(Args... args) override { return f(std::forward<Args>(args)...); }
    F f;
  };
  std::unique_ptr<Base> impl_;
};

}  // namespace glint::ui
