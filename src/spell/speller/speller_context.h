// The search settings of a speller (`speller_context`): the bound on the
// states a lookup may push, the ordered cost phases, the number of
// suggestions kept and the cost window, and whether user dictionaries and
// the ignore list are in use.
//
// Block: int32 version 1, maxstates, nb_phases, size_phases, the phase
// blocks, max_suggestions, global_threshold (4 raw bytes), one byte
// uses_user_dic, one byte uses_ignore.
#pragma once

#include <cstdint>
#include <cstdio>

struct speller_phase;

constexpr int32_t SPELLER_CONTEXT_VERSION = 1;

struct speller_context {
  uint32_t ref_count;
  int32_t owner_tag;
  uint32_t maxstates;
  uint32_t nb_phases;
  speller_phase **phases;
  uint32_t size_phases;
  uint32_t max_suggestions;
  float global_threshold;
  uint8_t uses_user_dic;
  uint8_t uses_ignore;
};

speller_context *init_speller_context();
// Stores the phase at the index, growing the table to exactly index + 1
// cells when needed; the new nb_phases.
uint32_t set_phase_speller_context(speller_context *context, speller_phase *phase,
                                   uint32_t index);
// The largest maxstates among the phases (0 without phases).
uint32_t maxstates_phase_speller_context(const speller_context *context);
// Null after "Unknown version: %d" or "Bad speller context in file.".
speller_context *read_speller_context(FILE *stream);
// 1 when written; 0, nothing written, after "Phase %d is missing.".
int32_t write_speller_context(FILE *stream, const speller_context *context);
void rm_speller_context(speller_context *context, int32_t owner);
void free_speller_context(speller_context *context);
void display_speller_context(FILE *stream, const speller_context *context);
int32_t assert_struct_speller_context(const speller_context *context);
