// The program table: CALL, CANCEL, RETURN-CODE, the main program and the end
// of the run.
#include "program_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "library_routines.h"

namespace rt {

// Runs modules by name. A CALL folds the name to an id, finds its entry, makes the module object
// if none is loaded, enters it and keeps the result as a 16-bit RETURN-CODE. Modules call back
// through the table pointer that load sets. CANCEL and the end of the run take the object out of
// its entry before running its second entry, so it already counts as unloaded by then. end_run
// holds pointers into entries_ meanwhile, so a second entry must not add modules.
std::string normalize_program_id(std::string_view name) {
  std::string id;
  for (char c : name) {
    if (c == ' ' || c == '\0') break;  // program-ids are padded with spaces
    id.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (id.size() == 8) break;
  }
  return id;
}

// The cut to 16 bits comes before the cap: 300 gives 255, -1 becomes 65535 and gives 255, but
// 65536 becomes 0 and gives 0.
int exit_code_for(int return_code) {
  uint16_t value = static_cast<uint16_t>(return_code);
  return value > 255 ? 255 : value;
}

int Module::rt_call(std::string_view program_id, Params params) { return programs().call(program_id, params); }

void Module::rt_cancel(std::string_view program_id) { programs().cancel(program_id); }

int Module::rt_exit_program(int return_code) {
  if (programs().is_main_program(this)) programs().stop_run(return_code);
  return return_code;
}

void Module::rt_stop_run(int return_code) { programs().stop_run(return_code); }

uint16_t Module::return_code() const { return programs_->return_code(); }

ProgramTable::~ProgramTable() { end_run(); }

void ProgramTable::add(std::string_view program_id, ModuleFactory factory) {
  std::string id = normalize_program_id(program_id);
  if (Entry* e = find(id)) {
    // A known id keeps its place, so the main program stays first; an object already loaded stays
    // in use until it is cancelled.
    e->factory = factory;
    return;
  }
  entries_.push_back(Entry{id, factory, nullptr, 0});
}

ProgramTable::Entry* ProgramTable::find(std::string_view program_id) {
  std::string id = normalize_program_id(program_id);
  for (Entry& e : entries_)
    if (e.id == id) return &e;
  return nullptr;
}

const ProgramTable::Entry* ProgramTable::find(std::string_view program_id) const {
  return const_cast<ProgramTable*>(this)->find(program_id);
}

bool ProgramTable::has(std::string_view program_id) const {
  const Entry* e = find(program_id);
  return (e != nullptr && e->factory != nullptr) || find_library_routine(program_id) != nullptr;
}

bool ProgramTable::loaded(std::string_view program_id) const {
  const Entry* e = find(program_id);
  return e != nullptr && e->instance != nullptr;
}

std::optional<int> ProgramTable::try_call(std::string_view program_id, Params params) {
  Entry* e = find(program_id);
  if (e == nullptr || e->factory == nullptr) {
    // Library routine names are longer than program-ids, so they are looked
    // up by their whole name.
    LibraryRoutine routine = find_library_routine(program_id);
    if (routine == nullptr) return std::nullopt;
    set_return_code(routine(params));
    return return_code_;
  }
  load(program_id);
  // CALLs made inside the entry also set RETURN-CODE; this module's own result replaces theirs
  // once it returns.
  set_return_code(e->instance->entry(params));
  return return_code_;
}

Module* ProgramTable::load(std::string_view program_id) {
  Entry* e = find(program_id);
  if (e == nullptr || e->factory == nullptr) return nullptr;
  if (!e->instance) {
    e->instance = e->factory();
    // Set only after the factory returns, so a module's constructor cannot use the table.
    e->instance->programs_ = this;
    // Counts every load, so a module cancelled and called again moves to the end of the closing
    // order.
    e->load_order = ++loads_;
  }
  return e->instance.get();
}

int ProgramTable::call(std::string_view program_id, Params params) {
  std::optional<int> result = try_call(program_id, params);
  if (!result) {
    std::fprintf(stderr, "run-time error %d: called program not found: %s\n", kProgramNotFound,
                 normalize_program_id(program_id).c_str());
    // Does not return, so the result below holds a value whenever it is read.
    stop_run(kProgramNotFound);
  }
  return *result;
}

void ProgramTable::cancel(std::string_view program_id) {
  Entry* e = find(program_id);
  if (e == nullptr || !e->instance) return;
  std::unique_ptr<Module> gone = std::move(e->instance);
  gone->second_entry();
}

void ProgramTable::end_run() {
  std::vector<Entry*> loaded_entries;
  for (Entry& e : entries_)
    if (e.instance) loaded_entries.push_back(&e);
  std::sort(loaded_entries.begin(), loaded_entries.end(),
            [](const Entry* a, const Entry* b) { return a->load_order < b->load_order; });
  for (Entry* e : loaded_entries) {
    std::unique_ptr<Module> gone = std::move(e->instance);
    gone->second_entry();
  }
}

bool ProgramTable::is_main_program(const Module* module) const {
  // stop_run clears the flag before the second entries run, so EXIT PROGRAM in one of them returns
  // instead of stopping the run again.
  return main_running_ && !entries_.empty() && entries_.front().instance.get() == module;
}

int ProgramTable::run() {
  if (entries_.empty()) return 0;
  main_running_ = true;
  int result = call(entries_.front().id, Params());
  main_running_ = false;
  end_run();
  flush_console();
  return exit_code_for(result);
}

void ProgramTable::stop_run(int return_code) {
  // The module that stops the run may be among those ended here; nothing of
  // it runs after this.
  main_running_ = false;
  // Before the flushes, because second entries may still write output.
  end_run();
  flush_console();
  std::fflush(nullptr);
  std::exit(exit_code_for(return_code));
}

}  // namespace rt
