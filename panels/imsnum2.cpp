// IMSNUM2: right-justifies a numeric entry field, fills it with zeros on the
// left (a blank field becomes all zeros) and flags it when it is not all
// digits, leaving a flagged field as it was.
#include "imsnum2.h"

#include <algorithm>
#include <array>

#include "parameter_bytes.h"

namespace panels {
namespace {

constexpr std::size_t kWorkWidth = 15;

// Spaces and control characters count as blanks.
bool blank(uint8_t c) { return c <= 0x20; }

class Imsnum2 : public rt::Module {
 public:
  int entry(rt::Params params) override {
    if (params.empty() || params[0].empty()) return 0;  // no flag to answer in
    uint8_t& error_flag = params[0][0];
    error_flag = ' ';
    // A length outside 1..15, or past the caller's field, cannot be
    // normalised: the entry is flagged and the field left as it was.
    if (params.size() < 3 || params[2].size() < 2) {
      error_flag = '1';
      return 0;
    }
    rt::Item field = params[1];
    const std::size_t length = load_u16_machine(params[2].data());
    if (length < 1 || length > kWorkWidth || length > field.size()) {
      error_flag = '1';
      return 0;
    }
    if (!normalise(field.first(length))) error_flag = '1';
    return 0;
  }

 private:
  // Positions are 1-based as in the field's description; work[0] is unused.
  static bool normalise(std::span<uint8_t> field) {
    const std::size_t n = field.size();
    std::array<uint8_t, kWorkWidth + 1> work;
    work.fill(' ');
    std::copy(field.begin(), field.end(), work.begin() + 1);

    std::size_t last = n;
    while (last > 0 && blank(work[last])) --last;
    if (last == 0) {
      std::fill_n(field.begin(), n, uint8_t{'0'});
      return true;
    }
    if (last < n) {
      // Only the last run of non-blanks moves, from its right end.
      const std::size_t shift = n - last;
      for (std::size_t k = last; k >= 1 && !blank(work[k]); --k) {
        work[k + shift] = work[k];
        work[k] = ' ';
      }
    }
    for (std::size_t k = 1; k <= n && blank(work[k]); ++k) work[k] = '0';
    if (!std::all_of(work.begin() + 1, work.begin() + 1 + n, [](uint8_t c) { return c >= '0' && c <= '9'; }))
      return false;
    std::copy_n(work.begin() + 1, n, field.begin());
    return true;
  }
};

}  // namespace

std::unique_ptr<rt::Module> make_imsnum2() { return std::make_unique<Imsnum2>(); }

}  // namespace panels
