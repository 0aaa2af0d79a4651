// Small text routines every layer may use: the case of the letters A to Z
// (DOS changes no other byte, so a Shift_JIS name keeps its bytes) and
// decimal digits. Freestanding for 16-bit DOS and wasm32: it includes
// nothing of the project, and its digits come by subtraction, since a
// 64-bit division would need a run-time library.
#pragma once

#include <stdint.h>

namespace util {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The most digits a decimal of 64 bits takes.
constexpr uint8_t kMaxDecimalDigits = 20;

// Powers of ten, the largest first, for digits without 64-bit division.
inline constexpr uint64_t kPowersOfTen[kMaxDecimalDigits] = {10000000000000000000ull,
                                                             1000000000000000000ull,
                                                             100000000000000000ull,
                                                             10000000000000000ull,
                                                             1000000000000000ull,
                                                             100000000000000ull,
                                                             10000000000000ull,
                                                             1000000000000ull,
                                                             100000000000ull,
                                                             10000000000ull,
                                                             1000000000ull,
                                                             100000000ull,
                                                             10000000ull,
                                                             1000000ull,
                                                             100000ull,
                                                             10000ull,
                                                             1000ull,
                                                             100ull,
                                                             10ull,
                                                             1ull};

// Writes `value` in decimal without leading zeros into `text`, which has
// room for kMaxDecimalDigits and a NUL; returns the digits' count. Always
// inlined: BAUDLIFT.EXE has one caller, and a call would cost it bytes.
[[gnu::always_inline]] inline uint16_t FormatDecimal(uint64_t value, char* text) {
  uint16_t count = 0;
  for (uint64_t power : kPowersOfTen) {
    char digit = '0';
    while (value >= power) {
      value -= power;
      ++digit;
    }
    if (digit != '0' || count != 0 || power == 1) text[count++] = digit;
  }
  text[count] = 0;
  return count;
}

}  // namespace util
