#include "program_table.h"

#include <algorithm>
#include <cctype>

namespace rt {

std::string normalize_program_id(std::string_view name) {
  std::string id;
  for (char c : name) {
    if (c == ' ' || c == '\0') break;  // program-ids are padded with spaces
    id.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (id.size() == 8) break;
  }
  return id;
}

ProgramTable::~ProgramTable() { end_run(); }

void ProgramTable::add(std::string_view program_id, ModuleFactory factory) {
  std::string id = normalize_program_id(program_id);
  if (Entry* e = find(id)) {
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

bool ProgramTable::has(std::string_view program_id) const { return find(program_id) != nullptr; }

bool ProgramTable::loaded(std::string_view program_id) const {
  const Entry* e = find(program_id);
  return e != nullptr && e->instance != nullptr;
}

int ProgramTable::call(std::string_view program_id, Params params) {
  Entry* e = find(program_id);
  if (e == nullptr || e->factory == nullptr) return kProgramNotFound;
  if (!e->instance) {
    e->instance = e->factory();
    e->instance->programs_ = this;
    e->load_order = ++loads_;
  }
  return e->instance->entry(params);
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

}  // namespace rt
