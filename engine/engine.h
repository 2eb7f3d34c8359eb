// The sort engine: one state object and the steps of a job.
//
// A job (sort_files, C_S_2MAINS) or a record-level sort (S_1RAAT) runs on one
// Engine: the entries fill its state, every step is a member function that
// reads and writes that state and reports success (true) or failure (false,
// with `status` set and `step_failed` = 1). Callers stop at the first failure,
// so the status a job reports is its first error. Nothing throws.
//
// The engine comes in variants (EngineVariant): the later level, which
// libsortengine and ZEMBAK carry, and the earlier level carried by the sort
// utility, each in a DOS or a Windows build. The variant is fixed when the
// Engine is made.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "earlier/quick_sort.h"
#include "sort_engine.h"
#include "system_services.h"
#include "word_tables.h"

namespace engine {

enum class EngineLevel : uint8_t { later, earlier };
enum class EngineBuild : uint8_t { dos, windows };

struct EngineVariant {
  EngineLevel level = EngineLevel::later;
  EngineBuild build = EngineBuild::dos;
  bool os2 = false;  // the OS/2 build of the earlier level (PVELTRIX)

  constexpr bool earlier() const { return level == EngineLevel::earlier; }
  constexpr bool windows() const { return build == EngineBuild::windows; }
  // F: the block size used when CORE is 0 (or, at the earlier level, not given).
  constexpr uint32_t fixed_block_size() const {
    return (level == EngineLevel::later && build == EngineBuild::dos) ? 61152 : 60000;
  }
  // Bytes a RecordDescriptor takes in the descriptor area (decides its capacity).
  constexpr uint32_t descriptor_size() const { return build == EngineBuild::windows ? 11 : 12; }
  // Whether inputs open with the OPEN statement's share mode and the ALTS file
  // shared with every other open; the earlier level and the Windows build
  // open them in compatibility mode.
  constexpr bool opens_with_share_modes() const {
    return level == EngineLevel::later && build == EngineBuild::dos;
  }
  const WordTables& tables() const { return earlier() ? kEarlierWordTables : kLaterWordTables; }
};

inline constexpr EngineVariant kLaterDos{EngineLevel::later, EngineBuild::dos, false};
inline constexpr EngineVariant kLaterWindows{EngineLevel::later, EngineBuild::windows, false};
inline constexpr EngineVariant kEarlierDos{EngineLevel::earlier, EngineBuild::dos, false};
inline constexpr EngineVariant kEarlierOs2{EngineLevel::earlier, EngineBuild::dos, true};

// Fixed sizes of the engine's tables.
inline constexpr int kMaxSortKeys = 20;
inline constexpr int kMaxOutrecItems = 20;
inline constexpr int kMaxDupFields = 20;
inline constexpr int kMaxSumFields = 20;
inline constexpr int kMaxConditions = 40;
inline constexpr int kConditionStackSize = 100;
inline constexpr int kMaxBlocks = 30;
inline constexpr int kMaxHandles = 30;
inline constexpr int kConflictFlagCount = 20;
inline constexpr int kFileNameSize = 264;       // one name buffer, NUL included
inline constexpr int kWorkDirectorySize = 50;   // 49 characters and a NUL
inline constexpr uint32_t kWorkRecordHeaderSize = 6;

// A name of the texts as a C string in a name buffer; false for no name or
// one too long for the buffer, which is refused rather than cut short (a
// shorter name would open another file).
inline bool copy_file_name(const uint8_t* text, uint32_t length, char (&out)[kFileNameSize]) {
  if (text == nullptr || length >= kFileNameSize) return false;
  std::copy(text, text + length, out);
  out[length] = 0;
  return true;
}

// DOS share modes of a read-only open (SystemServices::open_read).
inline constexpr uint16_t kShareCompatibility = 0x00;
inline constexpr uint16_t kShareDenyNone = 0x40;
// The file handles the Windows build asks for at every job and record-level open.
inline constexpr uint32_t kWindowsHandleRequest = 40;

// Delimiter sets of the tokenizer (a NUL byte in the text always delimits).
// The statement set is copied into the state by reset_engine_state; the
// earlier engine level's copy has no CR.
inline constexpr char kStatementDelimiters[] = "[], )(+\t\r\n";
inline constexpr char kEarlierStatementDelimiters[] = "[], )(+\t\n";
// File names: the output name and the names of the input list.
inline constexpr char kNameDelimiters[] = "[], +\t\n";

// Length codes of key, duplicate and condition fields.
inline constexpr uint16_t kLengthDelimited = 0;      // "#n": the n-th delimited field
inline constexpr uint16_t kLengthToNul = 0xFFFF;     // Z: up to the first NUL or the record end
inline constexpr uint16_t kLengthToEnd = 0x4545;     // E: from the position to the record end

// The in-memory handle of one record of a run.
struct RecordDescriptor {
  uint8_t* record = nullptr;  // first byte, inside a memory block or a buffer
  uint16_t length = 0;
  uint32_t sequence = 0;  // input records numbered from 1 across all inputs
  uint8_t keep = 0;       // 1 when the record passes INCL/OMIT
};

// CompareResult of every type compare.
enum CompareResult : uint8_t { COMPARE_EQUAL = 0, COMPARE_FIRST_GREATER = 1, COMPARE_FIRST_LESS = 2 };

// The operands of one type compare, set by its caller. A compare reads at
// most first_length bytes at first and second_length bytes at second; the
// types that compare a work length of bytes read work_length bytes when both
// fields have them.
struct CompareOperands {
  const uint8_t* first = nullptr;
  uint16_t first_length = 0;
  const uint8_t* second = nullptr;
  uint16_t second_length = 0;
  uint16_t work_length = 0;
};

// The prepared record comparison of the run sort and the merge (the same
// order as compare_records, found with less work).
//
// A sort key that compares as plain unsigned bytes when both records hold it
// whole: CHA, SU and the types that compare their bytes unsigned (BIN, SP, DP).
struct PlainKey {
  uint32_t offset = 0;  // from the record's first byte
  uint16_t length = 0;
  uint8_t descending = 0;
};

// How the first key's field becomes a key prefix: its first 8 bytes (or the 8
// most significant ones) as an unsigned integer in the key's order.
enum class PrefixRule : uint8_t {
  none,                    // the key type has no prefix
  bytes,                   // CHA, SU, BIN, SP, DP
  upper_bytes,             // ALP: letters upper-cased
  signed_big_endian,       // FI: the sign bit turned over
  unsigned_little_endian,  // W: the bytes from the last one back
  signed_little_endian,    // INT: the same, with the sign bit turned over
};

struct ComparePlan {
  uint8_t plain = 0;  // every key is a PlainKey
  std::array<PlainKey, kMaxSortKeys> plain_keys{};
  uint32_t whole_length = 0;  // a record at least this long holds every plain key whole
  PrefixRule prefix_rule = PrefixRule::none;
  uint16_t prefix_length = 0;      // the first key's fixed length; 0 for "#n" and Z keys
  uint32_t prefix_offset = 0;      // and its offset from the record's first byte
  uint8_t prefix_cut_allowed = 0;  // a field cut short still gives a prefix (the character types)
  uint8_t prefix_descending = 0;
  uint8_t prefix_exact = 0;  // the only key, at most 8 bytes: equal prefixes of whole fields are equal keys
  // Every key orders consistently (orders_consistently); otherwise the run
  // sort must make the very compares it always made.
  uint8_t consistent_order = 0;
};

// Flags of a key prefix.
inline constexpr uint32_t kPrefixUsable = 1;  // the prefix orders its record against other usable ones
inline constexpr uint32_t kPrefixExact = 2;   // equal exact prefixes mean equal keys

// One element of the run sort: the first key's prefix and the descriptor it
// stands for. The entries, and as many again for the sort to work in, live
// behind the descriptor array, two per descriptor.
struct SortEntry {
  uint64_t prefix = 0;
  uint32_t index = 0;
  uint32_t flags = 0;
};

// Bytes the descriptor array takes per descriptor it can hold.
inline constexpr std::size_t kDescriptorEntryBytes = sizeof(RecordDescriptor) + 2 * sizeof(SortEntry);

// A field found in a record by locate_field.
struct FieldRef {
  const uint8_t* start = nullptr;
  uint16_t length = 0;
};

struct SortKey {
  uint16_t position = 0;
  uint16_t length = 0;  // kLengthDelimited, kLengthToNul or a byte count
  uint8_t key_type = 0;
  uint8_t order = 0;  // 0 ascending, 1 descending
};

// Whether compare_records orders records consistently by this key whatever
// the records hold: a before b exactly when b is not before a, and a before c
// when a is before b and b before c, so that any correct sort gives the one
// order there is and the order does not depend on which compares a sort
// makes or where runs end. Every key type of the table does but these:
// - ZD and STI: a field of neither sign class compares inverted whatever
//   the other field's class, while a positive field is greater than it and
//   a negative one less.
// - NUM: the later level reads both fields as EBCDIC when the first one's
//   first byte is an EBCDIC number character, so that each of two fields
//   can be the greater.
// - E and FL: whole fields of 4 and 8 bytes compare as numbers in an order
//   (a NaN after every number and equal to any other NaN, -0 equal to +0),
//   but fields of any other length are always first greater: keys of other
//   lengths, and the equal pieces that two records ending inside a key of 4
//   or 8 bytes leave of it. Any record may end there, so whatever the key's
//   length these never order consistently.
bool orders_consistently(const SortKey& key);

enum ConditionKind : uint8_t { CONDITION_OPERAND = 0, CONDITION_AND = 1, CONDITION_OR = 2 };

struct Condition {
  uint8_t kind = CONDITION_OPERAND;
  uint16_t position = 0;
  uint16_t length = 0;
  uint8_t key_type = 0;
  uint8_t op = 0;
  uint8_t value[51] = {};
  uint16_t value_length = 0;
  uint16_t second_position = 0;  // 0: compare with the value
  uint16_t second_length = 0;
};

enum OutrecKind : uint8_t {
  OUTREC_FIELD = 0,
  OUTREC_RECL = 1,
  OUTREC_RRN = 2,
  OUTREC_RBA = 3,
  OUTREC_BT_R = 5,
  OUTREC_HL_R = 6,
  OUTREC_DUPC = 7,
  OUTREC_ARRN = 8,
  OUTREC_TO_END = 0x45,   // 'E'
  OUTREC_LITERAL = 0x4C,  // 'L'
};

struct OutrecItem {
  uint8_t kind = OUTREC_FIELD;
  uint16_t position = 0;
  uint16_t length = 0;
  uint8_t literal[21] = {};
};

struct DupField {
  uint16_t position = 0;
  uint16_t length = 0;  // kLengthDelimited, kLengthToEnd or a byte count
};

struct SumField {
  uint16_t position = 0;
  uint16_t length = 0;
  uint8_t sum_type = 0;
};

template <class T, int N>
struct EntryTable {
  static constexpr uint16_t capacity = N;
  uint16_t count = 0;
  std::array<T, N> entries{};
  void clear() { count = 0; entries = {}; }
};

// ConflictFlag indexes; a format's flag is 10 + its format number.
enum ConflictIndex : uint8_t {
  FLAG_ADDR = 0, FLAG_BYPA = 1, FLAG_INCL = 2, FLAG_KEYO = 3, FLAG_LIMI = 4,
  FLAG_OMIT = 5, FLAG_OUTR = 6, FLAG_RECORD_LEVEL = 7, FLAG_RECO = 8, FLAG_SORT = 9,
  FLAG_FIX = 10, FLAG_FE = 11, FLAG_TXT = 12, FLAG_VS = 13, FLAG_BT = 14,
  FLAG_RV = 15, FLAG_CVS = 16, FLAG_PRE = 17, FLAG_GP = 18, FLAG_DB3 = 19,
};

// Keywords whose only trace is a "given" flag (or that also need one).
enum GivenIndex : uint8_t {
  GIVEN_CORE, GIVEN_DELI, GIVEN_PAUS, GIVEN_WORK, GIVEN_ALTS, GIVEN_EQUA, GIVEN_DUPO,
  GIVEN_DUPI, GIVEN_DUPE, GIVEN_ORIG, GIVEN_APOS, GIVEN_SUM, GIVEN_APPE, GIVEN_OVER,
  GIVEN_OPEN, GIVEN_NOYI, GIVEN_VERB, GIVEN_COUNT,
};

// What a format's record reader found at the read position.
enum class RecordScan : uint8_t { whole, end_marker, incomplete };

// Filter verdicts (filter_result).
enum FilterResult : uint8_t { FILTER_DELIVER = 0, FILTER_NOTHING = 1, FILTER_DELIVERED_HELD = 2 };

// One merge stream: a work file read through its own memory block.
struct MergeStream {
  FileHandle handle = kNoHandle;
  uint8_t* record = nullptr;  // WorkRecordHeader of the current record; null = none left
  uint32_t bytes = 0;         // bytes read into the buffer by the last read
  uint8_t read_to_end = 0;    // the last read returned less than a block
  uint32_t prefix_flags = 0;  // the current record's key prefix (kPrefixUsable, kPrefixExact)
  uint64_t key_prefix = 0;
};

// The whole state of a job or record-level sort. reset_engine_state clears
// everything but the caller's texts and references.
struct EngineState {
  // --- caller texts and references ---
  const uint8_t* input_list = nullptr;
  uint32_t input_list_length = 0;
  const uint8_t* output_name = nullptr;
  uint32_t output_name_length = 0;
  const uint8_t* output_text = nullptr;  // the whole EngineOutputName text
  uint32_t output_text_length = 0;
  const uint8_t* control_text = nullptr;
  uint32_t control_length = 0;
  uint8_t* record_area = nullptr;
  uint16_t* record_length_ref = nullptr;
  // The window that owns the PAUS message box of the Windows build, as its
  // counted entry was last given it; 0 until then, and kept by the reset.
  std::uintptr_t owner_window = 0;

  // --- step result and job results ---
  uint16_t step_failed = 0;
  uint16_t status = 0;
  uint32_t output_record_count = 0;

  // --- tokenizer ---
  const uint8_t* cursor = nullptr;
  const uint8_t* end = nullptr;
  const uint8_t* token = nullptr;
  uint16_t token_length = 0;
  uint8_t token_quoted = 0;
  const char* delimiter_set = nullptr;
  uint8_t skipped = 0;
  uint8_t quote_character = '"';
  const WordTable* table = nullptr;
  uint16_t entry_index = 0;
  uint8_t alt_key_used = 0;
  char statement_delimiters[16] = {};  // the copy made by reset_engine_state

  // --- options and flags (control statements) ---
  uint16_t core_kilobytes = 0;
  uint8_t field_delimiter = ',';
  char work_directory[kWorkDirectorySize] = {};
  uint8_t alt_weights[256] = {};
  uint16_t fixed_record_length = 0;  // RECO, FILE(FIX,n), FILE(PRE,n), DB3 header
  uint16_t format_index = FORMAT_TXT;
  uint8_t end_byte = 0x1A;
  uint8_t record_end_bytes[16] = {};
  uint16_t record_end_count = 0;
  uint8_t file_end_bytes[15] = {};
  uint16_t file_end_count = 0;
  uint32_t skip_count = 0;    // BYPA byte count, or the format's header size
  uint8_t keep_skipped = 0;   // BYPA mode R, or a format header kept into the output
  uint8_t plain_bypa = 0;
  uint32_t limit_count = 0;   // LIMI, LAST
  uint32_t origin_number = 0; // ORIG
  uint16_t share_mode = 0;    // OPEN
  uint32_t group_minimum = 1; // DUPC minimum group size
  uint32_t held_buffer_size = 0;
  uint8_t duplicate_filter_active = 0;
  std::array<uint8_t, GIVEN_COUNT> given{};
  std::array<uint8_t, kConflictFlagCount> conflict{};

  EntryTable<SortKey, kMaxSortKeys> keys;
  EntryTable<OutrecItem, kMaxOutrecItems> outrec;
  EntryTable<DupField, kMaxDupFields> dup_fields;
  EntryTable<SumField, kMaxSumFields> sum_fields;
  EntryTable<Condition, kMaxConditions> conditions;
  uint8_t condition_stack[kConditionStackSize] = {};
  uint16_t condition_stack_size = kConditionStackSize;
  uint16_t condition_stack_top = kConditionStackSize;  // filled from the top down; size = empty

  // --- record format ---
  uint16_t record_prefix_size = 0;
  uint32_t preset_size = 0;
  uint8_t end_marker_seen = 0;

  // --- handle probe and work-file names ---
  uint16_t handle_count = 0;
  char work_base_name[16] = {};  // "sw" + 6 digits + ".00", a suffix, NUL
  char work_suffixes[31] = {};
  char file_name[kFileNameSize] = {};
  uint8_t probe_file_held = 0;  // the probe file stays as the job's claim on its base name

  // --- memory ---
  uint32_t block_size = 0;
  std::array<uint8_t*, kMaxBlocks> memory_blocks{};
  uint16_t last_block_index = 0;
  uint16_t next_block_index = 0;
  uint8_t* current_block = nullptr;
  uint32_t current_block_used = 0;
  RecordDescriptor* descriptors = nullptr;
  uint32_t descriptor_capacity = 0;
  uint32_t descriptor_count = 0;
  uint8_t descriptors_full = 0;
  uint8_t* output_buffer = nullptr;
  uint32_t output_buffer_size = 0;
  uint32_t output_buffer_used = 0;
  uint8_t* held_buffer = nullptr;
  uint8_t memory_allocated = 0;  // allocate_sort_memory succeeded

  // --- input ---
  uint32_t record_sequence = 0;
  FileHandle input_handle = kNoHandle;
  uint8_t input_file_open = 0;
  uint8_t input_file_exhausted = 0;
  uint8_t input_ended = 0;
  uint8_t limit_reached = 0;
  const uint8_t* saved_list_cursor = nullptr;
  const uint8_t* saved_list_end = nullptr;
  FileHandle kept_header_handle = kNoHandle;

  // --- the prepared record comparison (set by prepare_record_compare) ---
  ComparePlan compare_plan;

  // --- the earlier level's run sort ---
  earlier::Exchange exchange;  // the exchange routine and swap_count that quick_sort chose last

  // --- run targets, output and merge ---
  uint16_t work_file_count = 0;
  uint16_t merge_start = 0;
  uint8_t partial_merge_active = 0;
  uint8_t target_open_pending = 0;
  uint8_t close_target_after_run = 0;
  uint8_t writing_work_file = 0;
  FileHandle output_handle = kNoHandle;
  uint8_t target_is_output = 0;  // the target about to be opened is the job's output (APPE applies)
  uint8_t kept_header_pending = 0;
  std::array<MergeStream, kMaxHandles> streams{};
  std::array<uint16_t, kMaxHandles> stream_order{};
  uint16_t active_streams = 0;
  uint8_t merge_started = 0;
  uint16_t last_delivered_stream = 0;
  uint8_t end_of_data = 0;
  RecordDescriptor merged_record;  // next_merged_record's result for the record-level RETURN

  // --- duplicate and SUM filter ---
  RecordDescriptor held_descriptor;
  uint8_t record_held = 0;
  uint32_t group_count = 0;
  uint8_t filter_result = FILTER_DELIVER;
  uint8_t end_of_stream_call = 0;
  uint8_t final_flush_done = 0;

  // --- record-level sort ---
  uint8_t input_closed = 0;
  uint8_t deliver_from_memory = 0;
  uint32_t next_memory_record = 0;
  uint8_t holding_file_pass = 0;    // write_run is filling the holding file of a sort without SORT
  uint8_t records_prefiltered = 0;  // the holding file's records have passed the filter already
};

class Engine : public EngineState {
 public:
  Engine(SystemServices& services, EngineVariant variant = kLaterDos)
      : services_(services), variant_(variant) {}
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineVariant& variant() const { return variant_; }
  SystemServices& services() { return services_; }

  // ----- entries (driver) -----
  uint16_t sort_files(const char* inputs, const char* output, const char* control, uint32_t* count,
                      uint16_t* status_out);
  uint16_t c_s_2mains(const char* inputs, uint16_t inputs_length, const char* output,
                      uint16_t output_length, const char* control, uint16_t control_length,
                      uint32_t* count, uint16_t* status_out);
  uint16_t s_1raat(uint16_t op, void* area, uint16_t* length, uint16_t* status_out);

  // ----- job driver, reset, output check, clean-up -----
  bool run_sort();
  void reset_engine_state();
  bool check_output_not_input();
  // Where a plain SORT or MERG (or OVER) lets the output be one of the inputs.
  bool output_may_be_an_input() const;
  // Whether the input being read, or a name of the input list, is that file.
  bool an_input_is(const FileIdentity& file);
  bool finish_sort();
  bool run_job_steps();
  uint16_t run_entry_job(uint32_t* count, uint16_t* status_out);
  // Closes every file the job still holds (after a failure), leaving the status alone.
  void close_job_files();
  // Gives back what a job or an abandoned record-level sort still holds: its
  // files, its run work files on disk, its memory and its probe file.
  void give_back_held_resources();

  // ----- handle probe and work-file names -----
  bool probe_handles();
  // Makes up a base name from the clock and creates the probe file under it;
  // a taken name waits for the clock's next value, and 100 taken values fail
  // with 329.
  bool create_probe_file(FileHandle* created);
  void set_work_base_name(uint32_t clock);
  // file_name := work_directory + work_base_name + suffix (0 = no suffix).
  void build_work_file_name(char suffix);
  // The suffix character of run work file number n (from 1).
  char work_suffix(uint16_t n) const { return work_suffixes[n - 1]; }
  // True when the probe name or any work-file name of the current base
  // exists, or is the output's name as written.
  bool base_name_in_use();
  // Whether the probe file or a work file of the current base is that file.
  bool a_work_file_is(const FileIdentity& file);
  // Deletes the probe file kept since probe_handles; false when that fails.
  bool release_probe_file();

  // ----- memory -----
  bool allocate_sort_memory();
  bool next_memory_block();
  void release_sort_memory();
  void start_new_run();  // next_block_index 0, first block, no descriptors

  // ----- run targets, work files and merge -----
  bool choose_run_target();
  bool next_work_file_name();
  bool merge_work_files();
  bool merge_work_files_partial();
  bool next_merged_record();
  bool open_merge_files();
  bool fill_stream_buffer(uint16_t i);
  void order_streams(uint16_t n);
  uint16_t front_stream() const;
  bool advance_stream(uint16_t s);
  void reinsert_stream();
  void reinsert_stream_by_swaps();  // the earlier level's re-insertion
  void remove_front_stream();
  bool close_merge_files();
  RecordDescriptor stream_descriptor(uint16_t s) const;
  void place_front_stream();  // the level's re-insertion of the front stream
  // compare_records of the current records of streams s and t.
  int compare_streams(uint16_t s, uint16_t t) const;
  // Takes the key prefix of stream s's new current record.
  void note_stream_record(uint16_t s);
  void target_next_work_file();
  void target_job_output();

  // ----- record-level sort -----
  void record_open();
  void record_release();
  void record_return();
  void record_close();
  // Deletes the run work files 1 to work_file_count that are still there, as
  // CLOSE does; false at the first that cannot be deleted.
  bool delete_run_work_files();
  bool release_record();
  bool process_run();
  bool return_next_record();
  void end_record_level();
  // Ends a sort that a failure ended: closes its files, deletes its run work
  // files and its "X" and "z" files where it can, keeping the status.
  void end_record_level_after_failure();
  // Deletes the work file with this suffix if it can; a failure changes nothing.
  void remove_work_file(char suffix);
  void record_bad_operation();
  bool write_holding_run();
  void copy_to_caller(const RecordDescriptor& d);

  // ----- tokenizer and parse loop -----
  bool next_token(const char* delimiters);
  bool lookup_keyword();
  bool expect_open_paren();
  bool expect_close_paren();
  bool parse_control_statements();
  bool skip_separators();
  bool skip_bracket_group();
  bool is_delimiter();
  bool scan_quoted_token();
  bool scan_plain_token();
  bool token_is_quoted() const;
  // The decimal value of the current token's leading digits (C atoi/atol style).
  uint16_t token_number16() const;
  uint32_t token_number32() const;
  bool lookup_in(const WordTable& table);  // sets `table`, then lookup_keyword

  // ----- control statements -----
  bool run_keyword_handler(uint16_t keyword);
  bool handle_addr();
  bool handle_bypa();
  bool handle_core();
  bool handle_deli();
  bool handle_file();
  bool handle_incl();
  bool handle_keyo();
  bool handle_limi();
  bool handle_sort();
  bool handle_omit();
  bool handle_outr();
  bool handle_paus();
  bool handle_reco();
  bool handle_work();
  bool handle_alts();
  bool handle_equa();
  bool handle_dup(uint8_t given_index);
  bool handle_orig();
  bool handle_apos();
  bool handle_sum();
  bool handle_appe();
  bool handle_over();
  bool handle_open();
  bool handle_noyi();
  bool handle_verb();

  // ----- conditions -----
  bool parse_conditions();
  bool push_condition_stack(uint8_t byte);
  bool pop_condition_stack(uint8_t* byte);

  // ----- validation -----
  bool check_keyword_conflicts();
  bool validate_statements();

  // ----- key types and comparison -----
  bool locate_field(const uint8_t* record, uint16_t record_length, uint16_t position,
                    uint16_t length_code, FieldRef* field) const;
  CompareResult compare_key_type(uint8_t key_type, const CompareOperands& operands) const;
  int compare_records(const RecordDescriptor& a, const RecordDescriptor& b) const;
  // The plan of the prepared comparison for the current keys and format;
  // made before a run is sorted and before a merge.
  void prepare_record_compare();
  // compare_records' answer, through the plan: plain keys held whole by both
  // records compare as bytes, all else takes compare_records.
  int compare_prepared(const RecordDescriptor& a, const RecordDescriptor& b) const;
  // The first key's prefix of a record; *flags 0 when it has none.
  uint64_t key_prefix(const RecordDescriptor& d, uint32_t* flags) const;
  // compare_records' answer for two records that carry prefixes.
  int compare_with_prefixes(uint64_t prefix_a, uint32_t flags_a, const RecordDescriptor& a, uint64_t prefix_b,
                            uint32_t flags_b, const RecordDescriptor& b) const;
  // The order of two records whose keys are all equal.
  int sequence_order(uint32_t a, uint32_t b) const;
  // Off: every compare of the run sort and the merge takes compare_records
  // itself (the differential tests hold the fast paths against it).
  void set_fast_compare(bool on) { fast_compare_ = on; }
  bool evaluate_operator(uint8_t op, uint8_t key_type, const CompareOperands& operands) const;
  // The operands with which a condition compares its constant (first) with the
  // record field it located (second).
  static CompareOperands constant_operands(const Condition& c, const FieldRef& field);
  // The work length of a condition's field: the byte count it gives, or the
  // length found for a "#n" field.
  static uint16_t work_length_of(uint16_t length_code, const FieldRef& field);

  // ----- record formats -----
  bool inspect_format_header();
  RecordScan read_record(const uint8_t* p, uint32_t unread, uint32_t* length);
  bool write_format_trailer();
  bool finish_format_output();

  // ----- input and runs -----
  bool first_input_name();
  bool next_input_name();
  bool open_input_file();
  bool save_kept_header();
  bool fill_run();
  bool split_records(uint8_t* p, uint32_t unread);
  bool apply_include_omit();
  bool evaluate_conditions(const RecordDescriptor& d);
  void compact_descriptors();
  bool open_next_input();
  bool close_input();

  // ----- the run sort -----
  // Puts the run's descriptors in the order of the sort keys (compare_records,
  // through the prepared comparison); called only when SORT or MERG is given.
  void sort_run();

  // ----- duplicate and SUM filter -----
  bool filter_duplicates(const RecordDescriptor& d);
  void compare_with_held(const RecordDescriptor& d);
  bool hold_record(const RecordDescriptor& d);
  bool deliver_held_record();
  void add_sum_fields(const RecordDescriptor& d);

  // ----- output -----
  bool emit_record(const RecordDescriptor& d);
  bool write_output_record(const RecordDescriptor& d);
  bool write_run();
  // Opens the target named by file_name into output_handle; 210, or 211
  // when the job's output turns out to be a file it must not write.
  bool open_output_file();
  // The output check on the open output: 211 for an input (where the output
  // may not be one) and for the job's probe and work files.
  bool check_opened_output(FileHandle h);
  // Puts an output opened for APPE at its end (a text file's Ctrl-Z is
  // written over); false when it cannot be.
  bool position_for_append(FileHandle h, bool existed);
  void prompt_before_output();
  bool copy_kept_header();
  bool flush_output();
  // The DUPC and ARRN digits: value with at least seven digits, first seven.
  void format_seven_digits(uint32_t value, uint8_t* out) const;

  // ----- the Windows build's message pump -----
  // Lets the caller's windows handle their messages, unless NOYI is given
  // (the Windows build only).
  void dispatch_waiting_messages();
  uint32_t built_record_length(const RecordDescriptor& d) const;
  void build_record(const RecordDescriptor& d, uint8_t* out, uint32_t total) const;

  // ----- step results -----
  bool fail(uint16_t new_status) {
    status = new_status;
    step_failed = 1;
    return false;
  }
  bool fail() {  // a failure whose status is already set (or that has none)
    step_failed = 1;
    return false;
  }
  bool succeed() {
    step_failed = 0;
    return true;
  }

 private:
  SystemServices& services_;
  EngineVariant variant_;
  bool fast_compare_ = true;
};

// The conflict status of flags i < j.
constexpr uint16_t conflict_status(int i, int j) { return static_cast<uint16_t>(10000 + 100 * (i + 1) + (j + 1)); }
// The argument status of keyword number n (10001 ADDR ... 10062 SUM).
constexpr uint16_t argument_status(int n) { return static_cast<uint16_t>(10000 + n); }

}  // namespace engine
