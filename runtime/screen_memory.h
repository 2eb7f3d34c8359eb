// The in-memory screen backend for tests: it keeps the screen image that the
// services showed, counts bells and clears, logs the cell ranges written, and
// plays a scripted keyboard. A test reads the image (now, or as it stood
// when each key was read) instead of a terminal.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

#include "screen.h"

namespace rt {

class MemoryScreen : public ScreenDevice {
 public:
  // The screen as last shown, and as it stood when each key was read.
  const ScreenState& image() const { return image_; }
  const std::vector<ScreenState>& images_at_keys() const { return images_at_keys_; }

  int beeps() const { return beeps_; }
  int clears() const { return clears_; }
  // Cell ranges written, in order (clears included as the whole image).
  const std::vector<ScreenChange>& cell_writes() const { return cell_writes_; }
  void forget_history();

  // The keyboard script. Text is typed as it stands; "{name}" is a key by
  // its name (keyboard.h), "{wait}" makes the next key arrive only after one
  // more poll of key_waiting. False (and nothing queued) for an unknown name.
  bool push_keys(std::string_view script);
  void push_key(KeyStroke key, int polls_before = 0);
  std::size_t keys_left() const { return script_.size(); }
  // A read past the end of the script: the read is answered with Enter, so
  // that the code under test ends, and the test sees this flag.
  bool script_overrun() const { return overrun_; }
  int key_polls() const { return polls_; }

  void set_video_config(const VideoConfig& config) { config_ = config; }

  void show(const ScreenState& state, const ScreenChange& change) override;
  void beep() override { ++beeps_; }
  bool key_waiting(const ScreenState& state) override;
  KeyStroke read_key(const ScreenState& state) override;
  VideoConfig video_config() const override { return config_; }

 private:
  struct ScriptedKey {
    KeyStroke key;
    int polls_before = 0;
  };

  ScreenState image_;
  std::vector<ScreenState> images_at_keys_;
  std::vector<ScreenChange> cell_writes_;
  std::deque<ScriptedKey> script_;
  VideoConfig config_;
  int beeps_ = 0;
  int clears_ = 0;
  int polls_ = 0;
  bool overrun_ = false;
};

// Puts a fresh MemoryScreen behind the process-wide services for the life of
// the object; the services are ended again afterwards.
class MemoryScreenScope {
 public:
  MemoryScreenScope();
  ~MemoryScreenScope();
  MemoryScreenScope(const MemoryScreenScope&) = delete;
  MemoryScreenScope& operator=(const MemoryScreenScope&) = delete;

  MemoryScreen& device() { return *device_; }
  ScreenServices& services() { return *services_; }

 private:
  MemoryScreen* device_;
  ScreenServices* services_;
};

}  // namespace rt
