// The SUM adders: each adds the field of a new record into the same field of
// the held record, in place, by the rule of its SUM type. They read `length`
// bytes at `added` and rewrite `length` bytes at `held`, nothing else.
#pragma once

#include <cstdint>

namespace engine {

// The longest field each adder handles; a longer field is left unchanged.
inline constexpr uint16_t kLongestZonedField = 16;
inline constexpr uint16_t kLongestBinaryField = 8;
inline constexpr uint16_t kLongestPackedField = 13;
inline constexpr uint16_t kLongestNumberTextField = 19;

// BIN, FIX: unsigned big-endian; the carry out of the first byte is dropped.
void add_binary_big_endian(uint8_t* held, const uint8_t* added, uint16_t length);
// INT, WOR: little-endian, so two's-complement values add correctly.
void add_binary_little_endian(uint8_t* held, const uint8_t* added, uint16_t length);
// EEE, FL: single precision for 4 bytes, double for 8; other lengths unchanged.
void add_float(uint8_t* held, const uint8_t* added, uint16_t length);
// PD: packed decimal, in nine's complement with end-around carry.
void add_packed(uint8_t* held, const uint8_t* added, uint16_t length);
// ZD: zoned decimal, in nine's complement with end-around carry.
void add_zoned(uint8_t* held, const uint8_t* added, uint16_t length);
// NUM: numbers written as text, ASCII or EBCDIC, rewritten right-aligned.
void add_number_text(uint8_t* held, const uint8_t* added, uint16_t length);

// The adder of a SUM type (SumType); an unknown type changes nothing.
void add_sum_field(uint8_t sum_type, uint8_t* held, const uint8_t* added, uint16_t length);

}  // namespace engine
