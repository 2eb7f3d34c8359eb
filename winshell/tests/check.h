// A small harness for the test programs that run under Wine: every check
// counts as passed or failed, a failure is printed with its place and
// values, and the program ends with the closing line "N passed, M failed",
// by which its test is judged.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

namespace check {

inline int passed = 0;
inline int failed = 0;
inline std::string current_section;

// Names the group of checks that follows, for the failure messages.
inline void section(const std::string& name) { current_section = name; }

inline bool report(bool ok, const std::string& what, const char* file, int line) {
  if (ok) {
    ++passed;
    return true;
  }
  ++failed;
  std::printf("FAILED %s:%d [%s] %s\n", file, line, current_section.c_str(), what.c_str());
  std::fflush(stdout);
  return false;
}

template <class A, class B>
bool equal(const A& a, const B& b, const char* text, const char* file, int line) {
  if (a == b) return report(true, text, file, line);
  std::ostringstream what;
  what << text << ": " << a << " vs " << b;
  return report(false, what.str(), file, line);
}

// The closing line; the exit code is 0 when something passed and nothing failed.
inline int finish() {
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace check

#define CHECK(condition) check::report((condition), #condition, __FILE__, __LINE__)
#define CHECK_EQ(a, b) check::equal((a), (b), #a " == " #b, __FILE__, __LINE__)
