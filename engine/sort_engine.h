/* The sort engine's C interface.
 *
 * A job names its input files, its output file and its control statements in
 * three texts; sort_files takes them NUL-terminated, C_S_2MAINS with explicit
 * lengths (and reads no byte beyond them). S_1RAAT runs one operation of a
 * record-level sort, in which the caller hands records in and takes them back
 * sorted. Every entry returns the job's status: 0 for success, otherwise the
 * first error of the job (see the STATUS_ values below).
 *
 * One engine state exists per process: one job or record-level sort runs at a
 * time, and the entries are not re-entrant.
 */
#ifndef KORAX_SORT_ENGINE_H
#define KORAX_SORT_ENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint16_t sort_files(const char *inputs, const char *output, const char *control,
                    uint32_t *count, uint16_t *status);

uint16_t C_S_2MAINS(const char *inputs, uint16_t inputs_length,
                    const char *output, uint16_t output_length,
                    const char *control, uint16_t control_length,
                    uint32_t *count, uint16_t *status);

uint16_t S_1RAAT(uint16_t op, void *record_area, uint16_t *length, uint16_t *status);

/* Record-level operations (the op argument of S_1RAAT). */
enum {
  RECORD_OP_OPEN = 1,    /* record area: control statements, length: their length */
  RECORD_OP_RELEASE = 2, /* record area: one record, length: its length */
  RECORD_OP_RETURN = 3,  /* record area receives the next sorted record, length is set */
  RECORD_OP_CLOSE = 4    /* ends the sort and deletes its work files */
};

/* Engine statuses. */
enum {
  STATUS_OK = 0,
  STATUS_END_OF_DATA = 1,
  STATUS_BAD_KEYWORD = 201,
  STATUS_BAD_POSITION = 202,
  STATUS_BAD_LENGTH = 203,
  STATUS_BAD_TYPE = 204,
  STATUS_BAD_OPERATOR = 205,
  STATUS_TOO_MANY_ENTRIES = 206,
  STATUS_BAD_CONSTANT = 207,
  STATUS_BAD_CONNECTOR = 208,
  STATUS_BAD_ORDER = 209,
  STATUS_OUTPUT_OPEN_FAILED = 210,
  STATUS_OUTPUT_IS_INPUT = 211,
  STATUS_NO_INPUT = 213,
  STATUS_INPUT_OPEN_FAILED = 214,
  STATUS_HEADER_CREATE_FAILED = 215,
  STATUS_INPUT_READ_FAILED = 216,
  STATUS_INPUT_SHORTER_THAN_HEADER = 217,
  STATUS_HEADER_WRITE_FAILED = 218,
  STATUS_HEADER_WRITE_SHORT = 219,
  STATUS_INPUT_CLOSE_FAILED = 220,
  STATUS_HEADER_CLOSE_FAILED = 221,
  STATUS_NO_MEMORY = 225,
  STATUS_INPUT_SEEK_FAILED = 227,
  STATUS_WORK_OPEN_FAILED = 229,
  STATUS_MERGE_OUTPUT_CLOSE_FAILED = 231,
  STATUS_OUTPUT_WRITE_FAILED = 240,
  STATUS_ALT_WITHOUT_ALTSEQ = 242,
  STATUS_RECORD_EXCEEDS_BLOCK = 245,
  STATUS_WORK_RECORD_EXCEEDS_BUFFER = 246,
  STATUS_RECORD_EXCEEDS_HOLD_BUFFER = 256,
  STATUS_SUM_WITHOUT_SORT = 257,
  STATUS_BAD_OPERATION = 260,
  STATUS_NOT_OPEN = 261,
  STATUS_RELEASE_AFTER_RETURN = 262,
  /* 301 to 304: copying the kept header into the output failed at open, read, write, close. */
  STATUS_HEADER_COPY_FAILED = 301,
  STATUS_HEADER_COPY_OPEN_FAILED = 301,
  STATUS_HEADER_COPY_READ_FAILED = 302,
  STATUS_HEADER_COPY_WRITE_FAILED = 303,
  STATUS_HEADER_COPY_CLOSE_FAILED = 304,
  STATUS_OUTPUT_CLOSE_FAILED = 307,
  STATUS_WORK_RENAME_FAILED = 310,
  STATUS_WORK_CLOSE_FAILED = 311,
  STATUS_WORK_DELETE_FAILED = 312,
  STATUS_WORK_READ_FAILED = 313,
  STATUS_WORK_BUFFER_SHORT = 314,
  STATUS_RECORD_EXCEEDS_OUTPUT_BUFFER = 315,
  STATUS_RECORD_COUNT_WRITE_FAILED = 319,
  STATUS_HEADER_DELETE_FAILED = 320,
  STATUS_TRAILER_WRITE_FAILED = 321,
  STATUS_SEEK_BACK_FAILED = 322,
  STATUS_BAD_OUTREC_ITEM = 323,
  STATUS_PROBE_CREATE_FAILED = 329,
  STATUS_TOO_FEW_HANDLES = 330,
  STATUS_PROBE_CLOSE_FAILED = 331,
  STATUS_PROBE_DELETE_FAILED = 332,
  STATUS_PROBE_FIRST_CLOSE_FAILED = 333,
  STATUS_PROBE_REOPEN_FAILED = 334,
  STATUS_NO_MEMORY_BLOCK = 342,
  /* 10000 + n: bad or missing argument of keyword n (10001 ADDR ... 10062 SUM). */
  STATUS_BAD_ARGUMENT = 10000,
  /* 10000 + 100(i+1) + (j+1): conflict flags i < j both set. */
  STATUS_KEYWORD_CONFLICT = 10000,
  STATUS_INCOMPATIBLE_OPTIONS = 15762
};

#ifdef __cplusplus
}
#endif

#endif
