// Field lists of plain records, and the compile-time check that a record's list names every field it has.
//
// A record that is saved, restored, hashed or traced field by field has one list beside its definition:
//
//   template <class V, class R> requires fields::Is<R, Boxer>
//   constexpr void visit_fields(V&& visit, R& b) { visit("side", b.side); visit("hp", b.hp); ... }
//
// naming every field once, in the order it is declared, followed by
//
//   static_assert(fields::lists_every_field<Boxer>(), "a field of Boxer is missing from its list");
//
// The check adds the fields of the list up as the compiler lays them out and compares the sum with the record's size
// and field count, so a field added to the record (even one slipped into padding) stops the build until it is listed.
#pragma once
#include <concepts>
#include <cstddef>
#include <string>
#include <type_traits>

namespace fields {

// R is T, or T const: lets one list serve both reading and writing.
template <class R, class T>
concept Is = std::same_as<std::remove_const_t<R>, T>;

// A record with a field list.
template <class T>
concept Listed = requires(T& record) { visit_fields([](const char*, auto&) {}, record); };

// Stands for any one field when a record is initialised; counts its fields.
struct AnyField {
  template <class T>
  constexpr operator T() const noexcept;
};

// The number of initialisers the record takes: one per field, one per element of an array field.
template <class T, class... Given>
consteval std::size_t initialiser_count() {
  if constexpr (requires { T{Given{}..., AnyField{}}; }) {
    return initialiser_count<T, Given..., AnyField>();
  } else {
    return sizeof...(Given);
  }
}

// The layout the compiler gives the fields a list names, in its order.
struct LaidOut {
  std::size_t end = 0;          // where the last field named ends
  std::size_t initialisers = 0; // fields named, arrays counted by their elements
  std::size_t largest_align = 1;

  template <class F>
  constexpr void operator()(const char*, F&) {
    using Element = std::remove_all_extents_t<F>;
    end = (end + alignof(F) - 1) / alignof(F) * alignof(F) + sizeof(F);
    initialisers += sizeof(F) / sizeof(Element);
    if (alignof(F) > largest_align) largest_align = alignof(F);
  }
};

// True when the record's list names each of its fields once: the same size, alignment and field count.
template <class T>
consteval bool lists_every_field() {
  T record{};
  LaidOut laid;
  visit_fields(laid, record);
  const std::size_t size = (laid.end + alignof(T) - 1) / alignof(T) * alignof(T);
  return size == sizeof(T) && laid.initialisers == initialiser_count<T>() && laid.largest_align == alignof(T);
}

// What the walks below go through: a number, an enumeration, an array of them or a record with a field list.
template <class T>
concept Walkable = Listed<std::remove_all_extents_t<std::remove_cvref_t<T>>> ||
                   std::is_arithmetic_v<std::remove_all_extents_t<std::remove_cvref_t<T>>> ||
                   std::is_enum_v<std::remove_all_extents_t<std::remove_cvref_t<T>>>;

// Calls leaf(value) for every number and enumeration in a field, going into arrays and listed records in order.
template <class Leaf, class F>
constexpr void for_each_leaf(Leaf&& leaf, F& field) {
  if constexpr (std::is_array_v<F>) {
    for (auto& element : field) for_each_leaf(leaf, element);
  } else if constexpr (Listed<std::remove_const_t<F>>) {
    visit_fields([&leaf](const char*, auto& inner) { for_each_leaf(leaf, inner); }, field);
  } else {
    static_assert(std::is_arithmetic_v<std::remove_const_t<F>> || std::is_enum_v<std::remove_const_t<F>>,
                  "a field that is neither a number, an enumeration, an array nor a listed record");
    leaf(field);
  }
}

// The same walk with each leaf's name: "name", "name.field", "name.3" (element 3 of an array).
template <class Leaf, class F>
void for_each_named_leaf(Leaf&& leaf, const std::string& name, F& field) {
  if constexpr (std::is_array_v<F>) {
    for (std::size_t i = 0; i < std::extent_v<F>; i++) for_each_named_leaf(leaf, name + "." + std::to_string(i), field[i]);
  } else if constexpr (Listed<std::remove_const_t<F>>) {
    visit_fields([&](const char* inner_name, auto& inner) { for_each_named_leaf(leaf, name + "." + inner_name, inner); },
                 field);
  } else {
    leaf(name, field);
  }
}

}  // namespace fields
