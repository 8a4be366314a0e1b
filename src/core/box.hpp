#pragma once

#include <memory>
#include <utility>

namespace glint {

// A value on the heap with one owner that copies deeply: a large record can travel inside a small,
// copyable message (a copy of the message copies the record; moving it moves only the pointer).
template <class T>
class Box {
 public:
  explicit Box(T value) : value_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;

  // A moved-from box is empty (and copies as empty); every other box holds a value.
  explicit operator bool() const { return value_ != nullptr; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }

  // Takes the value out, leaving the box empty.
  T take() && { return std::move(*std::exchange(value_, nullptr)); }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace glint
