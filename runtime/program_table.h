// The program table of the run-time stand-in: modules are entered by
// program-id, CALL passes parameters by reference, a module keeps its data
// from one call to the next until it is cancelled.
//
// A module is a class; its data members are its working storage. The table
// makes the module object on the first CALL (so its members take their
// initial values: that is the module's first entry after load) and destroys
// it at CANCEL, so the next CALL starts from initial data again. The value a
// module's entry returns is its RETURN-CODE, which becomes the caller's.
//
// Items without a stated initial value: a module keeps such items in a
// WorkingStorage<T> (working_storage.h), which gives zero bytes or, for the
// modules that ask for it, spaces.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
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

 protected:
  // The run-time services a module uses on its table, named as the run-time
  // system names them.
  int rt_call(std::string_view program_id, Params params);
  int rt_call(std::string_view program_id, std::initializer_list<Item> params) {
    return rt_call(program_id, Params(params.begin(), params.size()));
  }
  void rt_cancel(std::string_view program_id);
  // EXIT PROGRAM: the entry returns the value this gives. In the main program
  // EXIT PROGRAM ends the run, so this does not return there.
  int rt_exit_program(int return_code);
  [[noreturn]] void rt_stop_run(int return_code);
  // The RETURN-CODE the last CALL (or library routine) left.
  uint16_t return_code() const;

 private:
  friend class ProgramTable;
  ProgramTable* programs_ = nullptr;
};

using ModuleFactory = std::unique_ptr<Module> (*)();

// A module's program-id: upper case, at most eight characters.
std::string normalize_program_id(std::string_view name);

// The process exit code for a RETURN-CODE: the 16-bit value, and 255 for
// every value above 255.
int exit_code_for(int return_code);

class ProgramTable {
 public:
  ProgramTable() = default;
  ~ProgramTable();
  ProgramTable(const ProgramTable&) = delete;
  ProgramTable& operator=(const ProgramTable&) = delete;

  // Adds a module under its program-id (the first added is the main program).
  void add(std::string_view program_id, ModuleFactory factory);
  // A module of the table or a library routine of the run time.
  bool has(std::string_view program_id) const;
  bool loaded(std::string_view program_id) const;
  // Loads a module without entering it (as the first CALL would) and gives
  // its object, so that a test can drive the module's own steps; null for a
  // name that is no module of the table.
  Module* load(std::string_view program_id);

  // CALL by name. Loads the module on the first call (or the first after a
  // CANCEL). The callee's result becomes RETURN-CODE (16 bits), which is
  // returned. Names that are no module of the table are looked up among the
  // run time's library routines (CBL_..., PC_...; library_routines.h).
  //
  // A name that is neither is the run-time error 173 (called program not
  // found): the message goes to standard error and the run ends with exit
  // code 173, as a CALL without ON EXCEPTION does.
  int call(std::string_view program_id, Params params);
  int call(std::string_view program_id, std::initializer_list<Item> params) {
    return call(program_id, Params(params.begin(), params.size()));
  }
  // CALL ... ON EXCEPTION: the same, but a name that cannot be found gives no
  // result and leaves RETURN-CODE as it was.
  std::optional<int> try_call(std::string_view program_id, Params params);
  std::optional<int> try_call(std::string_view program_id, std::initializer_list<Item> params) {
    return try_call(program_id, Params(params.begin(), params.size()));
  }

  // CANCEL by name: runs the second entry and drops the module's data; a name
  // not loaded is ignored.
  void cancel(std::string_view program_id);

  // The end of the run: the second entry of every loaded module, in the order
  // they were loaded, then their data is dropped.
  void end_run();

  // The run-time start: enters the main program without parameters; when it
  // returns (EXIT PROGRAM or GOBACK in a main program means STOP RUN) the run
  // ends. The result is the process exit code.
  int run();
  // STOP RUN: ends the run and the process with exit_code_for(return_code).
  [[noreturn]] void stop_run(int return_code);

  // RETURN-CODE, as the last CALL left it.
  uint16_t return_code() const { return return_code_; }
  void set_return_code(int value) { return_code_ = static_cast<uint16_t>(value); }

  // Whether the module is the main program of a run started by run().
  bool is_main_program(const Module* module) const;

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
  uint16_t return_code_ = 0;
  bool main_running_ = false;
};

}  // namespace rt
