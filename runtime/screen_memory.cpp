// The in-memory screen backend and its keyboard script.
#include "screen_memory.h"

#include <algorithm>
#include <string>

namespace rt {

// Plays display and keyboard in memory. show copies changed cells into an image of its own and
// logs the change, while read_key saves that image and then answers from a queued script. Each
// scripted key carries the number of polls that must find no key before it is reported.
// MemoryScreenScope puts such a device behind the process-wide services and ends them when it is
// destroyed.
void MemoryScreen::show(const ScreenState& state, const ScreenChange& change) {
  if (change.kind == ScreenChange::Kind::cells || change.kind == ScreenChange::Kind::cleared) {
    int first = std::clamp(change.first, 0, kScreenCells);
    int end = std::clamp(change.first + change.count, first, kScreenCells);
    std::copy(state.characters.begin() + first, state.characters.begin() + end, image_.characters.begin() + first);
    std::copy(state.attributes.begin() + first, state.attributes.begin() + end, image_.attributes.begin() + first);
    cell_writes_.push_back(change);
    if (change.kind == ScreenChange::Kind::cleared) ++clears_;
  }
  // Copied for every kind of change, so cursor and row changes need no cells.
  image_.rows = state.rows;
  image_.cursor_row = state.cursor_row;
  image_.cursor_column = state.cursor_column;
  image_.cursor_shape = state.cursor_shape;
}

void MemoryScreen::forget_history() {
  // The image, the remaining script and the overrun flag are kept.
  images_at_keys_.clear();
  cell_writes_.clear();
  beeps_ = 0;
  clears_ = 0;
  polls_ = 0;
}

bool MemoryScreen::push_keys(std::string_view script) {
  // Collected apart, so a script with an unknown or unclosed name queues nothing.
  std::vector<ScriptedKey> parsed;
  int polls = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      parsed.push_back(ScriptedKey{keys::typed(static_cast<uint8_t>(script[i])), polls});
      polls = 0;
      continue;
    }
    std::size_t close = script.find('}', i);
    if (close == std::string_view::npos) return false;
    std::string_view name = script.substr(i + 1, close - i - 1);
    i = close;
    if (name == "wait") {
      // Waits add up for the next key: in "a{wait}{wait}b" the b gets two polls, so key_waiting
      // says no twice before it.
      ++polls;
      continue;
    }
    std::optional<KeyStroke> key = key_from_name(name);
    if (!key) return false;
    parsed.push_back(ScriptedKey{*key, polls});
    polls = 0;
  }
  script_.insert(script_.end(), parsed.begin(), parsed.end());
  return true;
}

void MemoryScreen::push_key(KeyStroke key, int polls_before) { script_.push_back(ScriptedKey{key, polls_before}); }

bool MemoryScreen::key_waiting(const ScreenState&) {
  ++polls_;
  if (!script_.empty() && script_.front().polls_before > 0) {
    --script_.front().polls_before;
    return false;
  }
  return true;  // past the end of the script read_key answers Enter
}

KeyStroke MemoryScreen::read_key(const ScreenState&) {
  images_at_keys_.push_back(image_);
  if (script_.empty()) {
    // Answering Enter lets a field being keyed finish instead of waiting forever; the flag records
    // that the script ran out.
    overrun_ = true;
    return keys::enter;
  }
  KeyStroke key = script_.front().key;
  script_.pop_front();
  return key;
}

MemoryScreenScope::MemoryScreenScope() {
  auto device = std::make_unique<MemoryScreen>();
  // Taken before the move, since the services own the device afterwards.
  device_ = device.get();
  services_ = &use_screen_device(std::move(device));
}

MemoryScreenScope::~MemoryScreenScope() { end_screen(); }

}  // namespace rt
