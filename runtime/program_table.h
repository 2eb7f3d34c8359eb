// The program table of the run-time stand-in: modules are entered by
// program-id, CALL passes parameters by reference, a module keeps its data
// from one call to the next until it is cancelled.
//
// A module is a class; its data members are its working storage. The table
// makes the module object on the first CALL (so its members take their
// initial values) and destroys it at CANCEL, so the next CALL starts from
// initial data again. The value a module's entry returns is its RETURN-CODE,
// which becomes the caller's.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// One parameter passed by reference: the caller's item and its size, so that
// the callee never reads or writes outside it.
using Item = std::span<uint8_t>;
using Params = std::span<const Item>;

template <class T>
Item item(T& object) {
  return Item(reinterpret_cast<uint8_t*>(&object), sizeof(T));
}
inline Item item(uint8_t* data, std::size_t size) { return Item(data, size); }

class ProgramTable;

class Module {
 public:
  virtual ~Module() = default;
  // The module's main entry; the result is its RETURN-CODE.
  virtual int entry(Params params) = 0;
  // The second entry: called when the module is cancelled and at the end of
  // the run (closes what the module holds open).
  virtual void second_entry() {}

  // The table that entered this module (for CALLs the module makes).
  ProgramTable& programs() { return *programs_; }

 private:
  friend class ProgramTable;
  ProgramTable* programs_ = nullptr;
};

using ModuleFactory = std::unique_ptr<Module> (*)();

// A module's program-id: upper case, at most eight characters.
std::string normalize_program_id(std::string_view name);

class ProgramTable {
 public:
  ProgramTable() = default;
  ~ProgramTable();
  ProgramTable(const ProgramTable&) = delete;
  ProgramTable& operator=(const ProgramTable&) = delete;

  // Adds a module under its program-id (the first added is the main program).
  void add(std::string_view program_id, ModuleFactory factory);
  bool has(std::string_view program_id) const;
  bool loaded(std::string_view program_id) const;

  // CALL by name. Loads the module on the first call (or the first after a
  // CANCEL). Returns the callee's RETURN-CODE. A name not in the table is a
  // run-time error: the result is kProgramNotFound and nothing is called.
  int call(std::string_view program_id, Params params);
  int call(std::string_view program_id, std::initializer_list<Item> params) {
    return call(program_id, Params(params.begin(), params.size()));
  }

  // CANCEL by name: runs the second entry and drops the module's data; a name
  // not loaded is ignored.
  void cancel(std::string_view program_id);

  // The end of the run: the second entry of every loaded module, in the order
  // they were loaded, then their data is dropped.
  void end_run();

  static constexpr int kProgramNotFound = 173;

 private:
  struct Entry {
    std::string id;
    ModuleFactory factory;
    std::unique_ptr<Module> instance;
    uint64_t load_order = 0;
  };
  Entry* find(std::string_view program_id);
  const Entry* find(std::string_view program_id) const;

  std::vector<Entry> entries_;
  uint64_t loads_ = 0;
};

}  // namespace rt
