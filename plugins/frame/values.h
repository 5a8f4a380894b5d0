// An effect's parameter values as variables it names once: the members of one object
// take the "Par" entries of its descriptor in their order, stored at every ZDL_PARAMS,
// and the pixel code reads them by the names of a structured binding:
//
//   zdl::Values<int32_t, uint32_t> values;  // Par1 a slider, Par2 a colour
//   auto& [radius, tint] = values;
//   const zdl::Effect zdl::kEffect{.descriptor = kDescriptor,
//                                  .params = zdl::Keep<kDescriptor, values>, ...};
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>

#include "frame/descriptor.h"
#include "frame/params.h"

namespace zdl {

// Each element takes the next entries: one for a scalar, double for a float entry ("F")
// and an integer type for every other entry with a value; an array takes one entry per
// element. An aggregate, so that a structured binding names its members directly: the
// names of a binding to a tuple are references, through which the compiler reloads a
// value at every pixel instead of keeping it in a register. Up to eight elements, the
// most entries any effect's descriptor has.
template <class... T>
struct Values;
template <class A>
struct Values<A> {
  A a;
  auto Elements() { return std::tie(a); }
};
template <class A, class B>
struct Values<A, B> {
  A a;
  B b;
  auto Elements() { return std::tie(a, b); }
};
template <class A, class B, class C>
struct Values<A, B, C> {
  A a;
  B b;
  C c;
  auto Elements() { return std::tie(a, b, c); }
};
template <class A, class B, class C, class D>
struct Values<A, B, C, D> {
  A a;
  B b;
  C c;
  D d;
  auto Elements() { return std::tie(a, b, c, d); }
};
template <class A, class B, class C, class D, class E>
struct Values<A, B, C, D, E> {
  A a;
  B b;
  C c;
  D d;
  E e;
  auto Elements() { return std::tie(a, b, c, d, e); }
};
template <class A, class B, class C, class D, class E, class F>
struct Values<A, B, C, D, E, F> {
  A a;
  B b;
  C c;
  D d;
  E e;
  F f;
  auto Elements() { return std::tie(a, b, c, d, e, f); }
};
template <class A, class B, class C, class D, class E, class F, class G>
struct Values<A, B, C, D, E, F, G> {
  A a;
  B b;
  C c;
  D d;
  E e;
  F f;
  G g;
  auto Elements() { return std::tie(a, b, c, d, e, f, g); }
};
template <class A, class B, class C, class D, class E, class F, class G, class H>
struct Values<A, B, C, D, E, F, G, H> {
  A a;
  B b;
  C c;
  D d;
  E e;
  F f;
  G g;
  H h;
  auto Elements() { return std::tie(a, b, c, d, e, f, g, h); }
};

namespace detail {

// How many entries a variable of type T takes: one, or one per array element.
template <class T>
constexpr int kEntries = 1;
template <class T, size_t n>
constexpr int kEntries<T[n]> = static_cast<int>(n) * kEntries<T>;

// Whether a variable of type T can hold the entries from number first on.
template <class T>
constexpr bool Fits(const char* descriptor, int first) {
  if constexpr (std::is_array_v<T>) {
    using Element = std::remove_extent_t<T>;
    for (int k = 0; k < static_cast<int>(std::extent_v<T>); ++k)
      if (!Fits<Element>(descriptor, first + k * kEntries<Element>)) return false;
    return true;
  } else {
    const EntryText entry = FindEntry(descriptor, first);
    if (entry.begin == entry.end) return false;
    const char letter = *entry.begin;
    if (letter == 'F') return std::is_floating_point_v<T>;
    return std::is_integral_v<T> && letter != 'B' && letter != 'T';  // buttons, texts: none
  }
}

// Whether variables of the types T... take the entries Par1, Par2, ... of descriptor, all
// of them.
template <class... T>
constexpr bool Follows(const char* descriptor, const Values<T...>* /*type*/) {
  int next = 1;
  bool fits = true;
  ((fits = fits && Fits<T>(descriptor, next), next += kEntries<T>), ...);
  return fits && FindEntry(descriptor, next).begin == nullptr;
}

template <class T>
void Read(T& out, const Params& p, int first) {
  if constexpr (std::is_array_v<T>) {
    using Element = std::remove_extent_t<T>;
    for (int k = 0; k < static_cast<int>(std::extent_v<T>); ++k)
      Read(out[k], p, first + k * kEntries<Element>);
  } else if constexpr (std::is_floating_point_v<T>) {
    out = static_cast<T>(p.Float(first));
  } else {
    out = static_cast<T>(p.Int(first));
  }
}

template <class... T>
void Store(Values<T...>& values, const Params& p) {
  std::apply(
      [&p](T&... element) {
        int next = 1;
        ((Read(element, p, next), next += kEntries<T>), ...);
      },
      values.Elements());
}

}  // namespace detail

// The ZDL_PARAMS hook that stores the host's values into values, each converted to its
// element's type.
template <const char* descriptor, auto& values>
void Keep(const Params& p) {
  static_assert(detail::Follows(descriptor, static_cast<decltype(&values)>(nullptr)),
                "the elements must take the descriptor's entries in order: double for F, "
                "integers otherwise");
  detail::Store(values, p);
}

}  // namespace zdl
