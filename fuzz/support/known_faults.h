// Checks that find faults already known and being fixed elsewhere. Until a
// fix is on main its check runs only when the environment variable
// KORAX_FUZZ_KNOWN_FAULTS is set (make fuzz FUZZ_KNOWN_FAULTS=1), so that the
// CI pass stays green meanwhile; the reproducers of such faults wait in
// fuzz/pending/. Once the fix is in, its check loses the condition and its
// reproducers move to fuzz/reproducers/.
#pragma once

#include <cstdlib>

namespace fuzz {

enum class KnownFault {
  // The output is an input under another spelling ("./in1", "IN1", a link):
  // the output-is-input check compares only the texts.
  same_file_spellings,
  // A record-level OPEN over an open sort leaves the old sort's work files.
  reopen_leaves_work_files,
};

inline bool check_known_fault(KnownFault) {
  static const bool on = std::getenv("KORAX_FUZZ_KNOWN_FAULTS") != nullptr;
  return on;
}

}  // namespace fuzz
