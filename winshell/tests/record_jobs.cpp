/*
 * Builds a fixed list of jobs as plain data and plays any one of them, step by step, against the
 * ZEMBAK callable it is handed. The small step makers and the record generator feed all_jobs,
 * whose jobs hold every control text and record before the first call is made. run_job keeps one
 * record area for a whole job and appends what each call gives back to a byte string. It lists the
 * work files before and after the steps, so the current directory must stay the same throughout,
 * and other programs' "sw" files appearing there meanwhile would be counted too.
 */
#include "record_jobs.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "byte_order.h"

namespace record_jobs {

namespace {

// One more than the largest 16-bit length, so whatever length a call reports lies inside the area.
constexpr std::size_t kAreaSize = 0x10000;

Step open(std::string control) { return {kOpen, std::move(control)}; }
Step release(std::string record) { return {kRelease, std::move(record)}; }
Step give_back() { return {kReturn, ""}; }
Step give_back_all() { return {kReturn, "", true}; }
Step close() { return {kClose, ""}; }

// Records of letters and digits from a fixed sequence, so that both builds
// sort the same ones.
class Records {
 public:
  explicit Records(uint32_t seed) : state_(seed) {}
  char next(const char* alphabet, uint32_t size) {
    // The state wraps at 32 bits, and the letter comes from its upper half. Seed 1 gives
    // 1103527590, whose upper half is 16838; modulo 36 that is 26, the character '0' of kLetters.
    state_ = state_ * 1103515245u + 12345u;
    return alphabet[(state_ >> 16) % size];
  }
  std::string record(std::size_t length, const char* alphabet, uint32_t size) {
    std::string r;
    for (std::size_t i = 0; i < length; ++i) r.push_back(next(alphabet, size));
    return r;
  }

 private:
  uint32_t state_;
};

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr char kFewKeys[] = "ABC";
constexpr char kDigits[] = "0123456789";

// n releases of records made by make.
template <class Make>
std::vector<Step> releases(int n, Make make) {
  std::vector<Step> steps;
  for (int i = 0; i < n; ++i) steps.push_back(release(make(i)));
  return steps;
}

RecordJob job(std::string name, std::initializer_list<std::vector<Step>> parts) {
  RecordJob j{std::move(name), {}};
  for (const std::vector<Step>& part : parts) j.steps.insert(j.steps.end(), part.begin(), part.end());
  return j;
}

// Low byte first, and only the low 16 bits: 300 becomes 2C 01, and a return code of -1 becomes FF
// FF.
void put_u16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// The work files (names beginning with "sw") in the current directory, sorted.
std::vector<std::string> work_files() {
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (name.size() >= 2 && (name[0] == 's' || name[0] == 'S') && (name[1] == 'w' || name[1] == 'W')) {
      names.push_back(name);
    }
  }
  // Directory order is unspecified, and the set_difference in run_job needs both lists sorted.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<RecordJob> all_jobs() {
  Records random(1);
  // The length is captured by value because the inner lambda outlives the call that made it.
  auto text = [&](std::size_t length) { return [&random, length](int) { return random.record(length, kLetters, 36); }; };
  // A two-byte binary number behind a four-letter key.
  auto keyed_binary = [&](int i) {
    // Record 300 ends in the bytes 6 and 49. The pair repeats every 7 * 251 = 1757 records, so
    // 8000 records contain ties for the second key to settle.
    return random.record(4, kLetters, 36) + std::string{static_cast<char>(i % 7), static_cast<char>(i % 251)};
  };
  auto summed = [&](int) { return random.record(2, kFewKeys, 3) + random.record(6, kDigits, 10); };
  // Three neighbours share a doubled letter: records 0 to 2 begin with AA, 3 to 5 with BB, and
  // record 108 starts again at AA.
  auto repeated = [&](int i) { return std::string(2, kLetters[(i / 3) % 36]) + random.record(3, kLetters, 36); };

  // The jobs draw from one generator in list order, so adding, moving or resizing one changes the
  // random records of those after it.
  return {
      job("in-memory", {{open("SORT(1,1,CHA,A)"), release("B"), release("A"), release("C"), give_back(), give_back(),
                         give_back(), give_back(), give_back()}}),
      job("spill-and-merge", {{open("CORE(40) SORT(1,8,CHA,A)")}, releases(20000, text(30)), {give_back_all()}}),
      job("two-keys", {{open("CORE(40) SORT(5,2,BIN,D,1,4,CHA,A)")}, releases(8000, keyed_binary), {give_back_all()}}),
      job("duplicates", {{open("CORE(40) SORT(1,2,CHA,A) DUPO(1,2)")}, releases(6000, text(12)), {give_back_all()}}),
      job("sums", {{open("CORE(40) SORT(1,2,CHA,A) SUM(3,6,ZD)")}, releases(6000, summed), {give_back_all()}}),
      job("copy-with-arrn", {{open("CORE(40) OUTR(1,6,ARRN,CRLF)")}, releases(6000, text(20)), {give_back_all()}}),
      job("copy-with-dupc", {{open("DUPO(1,2) OUTR(1,2,DUPC)")}, releases(300, repeated), {give_back_all()}}),
      job("closed-midway", {{open("CORE(40) SORT(1,8,CHA,A)")}, releases(5000, text(16)),
                            {give_back(), give_back(), give_back(), close(), give_back()}}),
      job("failing-calls",
          {{release("x"), give_back(), close(), {5, ""}, open("RECO(80)"), open("SORT(1,1,XXX,A)"), open("CORE(10)"),
            open("CORE(40) SORT(1,1,CHA,A)"), release(std::string(1100, 'L')), give_back(),
            open("SORT(1,1,CHA,A)"), release("a"), give_back(), release("b"), give_back(),
            open("WORK(nosuchdir/) SORT(1,1,CHA,A)")}}),
      // Sorts that have spilled runs to work files when a failure ends them.
      job("spilled-then-too-long",
          {{open("CORE(40) SORT(1,8,CHA,A)")}, releases(3000, text(30)), {release(std::string(1100, 'L'))}}),
      job("spilled-then-past-the-buffer",
          {{open("CORE(40) SORT(1,8,CHA,A)")}, releases(1000, text(200)), {release(std::string(1020, 'M'))},
           releases(300, text(200))}),
      job("spilled-then-released-late",
          {{open("CORE(40) SORT(1,8,CHA,A)")}, releases(3000, text(30)), {give_back(), release("late")}}),
      job("spilled-then-bad-operation", {{open("CORE(40) SORT(1,8,CHA,A)")}, releases(3000, text(30)), {{5, ""}}}),
  };
}

std::string run_job(const RecordJob& job, const ZembakCall& zembak, std::vector<std::string>* left) {
  const std::vector<std::string> before = work_files();
  std::string transcript;
  std::vector<uint8_t> area(kAreaSize);
  for (const Step& step : job.steps) {
    for (;;) {
      uint8_t operation[2];
      common::store_u16_le(operation, step.operation);
      uint8_t length[2];
      common::store_u16_le(length, static_cast<uint16_t>(step.data.size()));
      // A status that the call leaves unset shows as 0x5555 in the transcript instead of passing
      // for success, and it also ends a repeated RETURN.
      uint8_t status[2] = {0x55, 0x55};
      std::copy(step.data.begin(), step.data.end(), area.begin());
      int rc = zembak(operation, area.data(), length, status);
      put_u16(transcript, static_cast<uint32_t>(rc));
      put_u16(transcript, common::load_u16_le(status));
      put_u16(transcript, common::load_u16_le(length));
      const bool returned = step.operation == kReturn && common::load_u16_le(status) == 0;
      if (returned) transcript.append(reinterpret_cast<const char*>(area.data()), common::load_u16_le(length));
      if (!(step.until_end && returned)) break;
    }
  }
  std::vector<std::string> after = work_files();
  std::vector<std::string> new_files;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(new_files));
  // Only the count enters the transcript, so differing work file names do not make two transcripts
  // differ. It is taken before the names are moved out.
  put_u16(transcript, static_cast<uint32_t>(new_files.size()));
  if (left != nullptr) *left = std::move(new_files);
  return transcript;
}

}  // namespace record_jobs
