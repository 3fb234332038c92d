// Integers of fixed width, and views of records and tables as the bytes that a transfer moves.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>
#include <type_traits>

namespace karvelon {

static_assert(std::endian::native == std::endian::little,
              "records are stored as they lie in memory");

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;
using std::size_t;

using Bytes = std::span<u8>;
using Const_Bytes = std::span<const u8>;

// A type without padding, whose bytes in memory are its bytes in a file.
template <class T>
concept Storable = std::has_unique_object_representations_v<T>;

template <class T>
concept Contiguous = requires(T& table) {
  std::span(table);
};

// The bytes of one record; writable unless the record is const.
template <Storable T>
requires(!Contiguous<T>) auto Bytes_Of(T& record) {
  using Byte = std::conditional_t<std::is_const_v<T>, const u8, u8>;
  return std::span<Byte>(reinterpret_cast<Byte*>(&record), sizeof record);
}

// The bytes of all elements of an array, vector, span or string.
template <Contiguous T>
auto Bytes_Of(T&& table) {
  const std::span elements(table);
  using Element = typename decltype(elements)::element_type;
  using Byte = std::conditional_t<std::is_const_v<Element>, const u8, u8>;
  static_assert(Storable<Element>);
  return std::span<Byte>(reinterpret_cast<Byte*>(elements.data()), elements.size_bytes());
}

// The bytes of the first `count` elements.
template <Contiguous T>
auto Bytes_Of(T&& table, size_t count) {
  assert(count <= std::size(table));
  return Bytes_Of(std::span(table).first(count));
}

inline std::string_view Text_Of(Const_Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Copies a record out of, or into, a buffer in which it may lie at any alignment.
template <Storable T>
T Load(Const_Bytes bytes, size_t offset = 0) {
  assert(offset + sizeof(T) <= bytes.size());
  T record;
  std::memcpy(&record, bytes.data() + offset, sizeof record);
  return record;
}

template <Storable T>
void Store(Bytes bytes, size_t offset, const T& record) {
  assert(offset + sizeof(T) <= bytes.size());
  std::memcpy(bytes.data() + offset, &record, sizeof record);
}

}  // namespace karvelon
