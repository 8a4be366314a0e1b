#pragma once

namespace glint {

// One callable made of several lambdas, for std::visit with one arm per alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace glint
