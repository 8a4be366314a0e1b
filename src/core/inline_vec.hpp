#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/fatal.hpp"

namespace glint {

// The failure of an index past the end of a list: a broken invariant of the caller.
[[noreturn, gnu::cold, gnu::noinline]] inline void index_out_of_range(std::size_t index,
                                                                      std::size_t length) {
  fatal("index out of bounds: the len is " + std::to_string(length) + " but the index is " +
        std::to_string(index));
}

// A list of at most N elements stored in place: never allocates. Reading past the end and pushing
// past the capacity abort.
template <class T, std::size_t N>
class InlineVec {
  static_assert(N <= 255, "the length is kept in one byte");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  constexpr InlineVec() = default;
  constexpr InlineVec(std::initializer_list<T> items) {
    for (const T& item : items) push_back(item);
  }

  static constexpr std::size_t capacity() { return N; }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }

  constexpr T& operator[](std::size_t i) {
    if (i >= size_) index_out_of_range(i, size_);
    return items_[i];
  }
  constexpr const T& operator[](std::size_t i) const {
    if (i >= size_) index_out_of_range(i, size_);
    return items_[i];
  }

  constexpr void push_back(const T& item) {
    if (size_ == N) fatal("inline list capacity exceeded");
    items_[size_++] = item;
  }
  constexpr void clear() { size_ = 0; }

  constexpr T* begin() { return items_.data(); }
  constexpr T* end() { return items_.data() + size_; }
  constexpr const T* begin() const { return items_.data(); }
  constexpr const T* end() const { return items_.data() + size_; }
  constexpr const T* data() const { return items_.data(); }

  friend constexpr bool operator==(const InlineVec& a, const InlineVec& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
      if (!(a.items_[i] == b.items_[i])) return false;
    }
    return true;
  }

 private:
  std::array<T, N> items_{};
  std::uint8_t size_ = 0;
};

}  // namespace glint
