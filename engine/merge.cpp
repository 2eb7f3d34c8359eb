// Run targets, work files and the merge of work files.
// (Not built yet.)
#include "engine.h"

namespace engine {

bool Engine::choose_run_target() { return fail(); }
bool Engine::next_work_file_name() { return fail(); }
bool Engine::merge_work_files() { return fail(); }
bool Engine::merge_work_files_partial() { return fail(); }
bool Engine::next_merged_record() { return fail(); }
bool Engine::open_merge_files() { return fail(); }
bool Engine::fill_stream_buffer(uint16_t) { return fail(); }
void Engine::order_streams(uint16_t) {}
uint16_t Engine::front_stream() const { return 0; }
bool Engine::advance_stream(uint16_t) { return fail(); }
void Engine::reinsert_stream() {}
void Engine::reinsert_stream_by_swaps() {}
void Engine::remove_front_stream() {}
bool Engine::close_merge_files() { return fail(); }
RecordDescriptor Engine::stream_descriptor(uint16_t) const { return {}; }

}  // namespace engine
