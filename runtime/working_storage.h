// A module's working storage: the items that have no stated initial value
// hold zero bytes on the first entry after load or CANCEL, or spaces in the
// modules that ask for spaces (IMSAAE, DRAVINST).
//
// A module declares such items in a plain struct (character arrays, bytes,
// binary numbers; no default member initialisers) and keeps it in a
// WorkingStorage member. The table makes the module object anew at the first
// entry after load or CANCEL, so the fill happens exactly then; the module's
// constructor then sets the items that do have initial values.
//
//   struct Data { char title_line[80]; char prompt_answer; uint8_t count; };
//   rt::WorkingStorage<Data, rt::InitialData::spaces> ws;  // ws->title_line ...
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace rt {

enum class InitialData : uint8_t { zero_bytes = 0x00, spaces = 0x20 };

// Fills an area with the initial value of items that have none.
inline void rt_init_working_storage(std::span<uint8_t> area, InitialData fill) {
  std::memset(area.data(), static_cast<int>(fill), area.size());
}

template <class T, InitialData Fill = InitialData::zero_bytes>
class WorkingStorage {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>,
                "working storage is plain data: initial values are set by the module's constructor");

 public:
  WorkingStorage() { rt_init_working_storage(std::span<uint8_t>(reinterpret_cast<uint8_t*>(&data_), sizeof(T)), Fill); }

  T& operator*() { return data_; }
  const T& operator*() const { return data_; }
  T* operator->() { return &data_; }
  const T* operator->() const { return &data_; }

 private:
  T data_;
};

}  // namespace rt
