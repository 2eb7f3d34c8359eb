// The installer's fixed-width character areas: texts padded with spaces, the
// "up to its first space" reading of a variable, and join_text, the one rule
// by which paths, command lines and start-up values are put together.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace installer {

template <std::size_t N>
using Area = std::array<char, N>;

inline std::string_view view(std::span<const char> area) { return {area.data(), area.size()}; }

// The text into the area: cut at its width, padded with spaces.
inline void put_padded(std::span<char> to, std::string_view text) {
  const std::size_t n = std::min(text.size(), to.size());
  std::copy_n(text.begin(), n, to.begin());
  std::fill(to.begin() + static_cast<std::ptrdiff_t>(n), to.end(), ' ');
}

template <std::size_t N>
Area<N> padded(std::string_view text) {
  Area<N> area;
  put_padded(area, text);
  return area;
}

inline std::string padded_text(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

inline bool is_blank(std::span<const char> area) {
  return std::all_of(area.begin(), area.end(), [](char c) { return c == ' '; });
}

// A variable's value: its characters up to, not including, its first space.
inline std::string_view up_to_space(std::span<const char> area) {
  std::string_view text = view(area);
  return text.substr(0, text.find(' '));
}

// One part of a joined text: a variable contributes its characters up to its
// first space (at most its own width), a literal all of its characters.
struct TextPart {
  std::string_view text;

  static TextPart variable(std::span<const char> area) { return {up_to_space(area)}; }
  static TextPart literal(std::string_view text) { return {text}; }
};

// Fills the target with spaces, then appends the parts left to right. When a
// part does not fit whole it is cut at the target's width and the parts after
// it are dropped.
inline void join_text(std::span<char> target, std::initializer_list<TextPart> parts) {
  std::fill(target.begin(), target.end(), ' ');
  std::size_t at = 0;
  for (const TextPart& part : parts) {
    const std::size_t room = target.size() - at;
    const std::size_t n = std::min(part.text.size(), room);
    std::copy_n(part.text.begin(), n, target.begin() + static_cast<std::ptrdiff_t>(at));
    at += n;
    if (n < part.text.size()) return;
  }
}

}  // namespace installer
