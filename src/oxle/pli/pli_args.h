// The argument block and the result value of a call to a predefined
// function, and the program environment: what one recorded rule match
// carries from the trigger-set match results to the rule actions (the action
// to run, its label, the memory stack of matched item numbers and the
// action's argument words).
#pragma once

#include <cstdint>

#include "foundation/tables.h"

struct d_string;
struct dl_tab;

struct pli_args {
  uint32_t ref_count;
  uint32_t owner;
  uint32_t nb_args;
  uint32_t used;      // bytes of `data` in use
  dl_tab *offsets;    // where each argument starts in `data`
  dl_tab *lengths;    // its length in bytes
  d_string *data;     // the argument values back to back, as raw bytes
};

struct pli_function_result {
  uint32_t length;
  d_string *value;
};

struct pli_prog_env {
  uint32_t action;       // the rule action to run
  uint32_t label;        // the action's label
  uint32_t mem_length;   // values of the memory stack
  dl_tab *mem_stack;     // item numbers and markers, in the order they are consumed
  dl_tab *arg_words;     // the action's arguments as (code, value) pairs
  uint32_t nb_arg_words;
  uint32_t cursor;       // next memory-stack value to consume
};

pli_args *init_pli_args();
// For the owner tag: decrements a count of 2 or more, else frees the block.
void rm_pli_args(pli_args *args, uint32_t owner);
// No arguments; the buffers stay for the next call.
void clear_pli_args(pli_args *args);
// Appends one argument of n bytes (copied). 1, or 0 when the memory could
// not be had.
int32_t add_arg_pli_args(pli_args *args, uint32_t n, const void *bytes);
// Argument i's bytes and length, or null when i is at or above the count.
const char *get_arg_pli_args(const pli_args *args, uint32_t *length, uint32_t i);
// The 32-bit integer in argument i's first 4 bytes, the pointer in its first
// 8 bytes (0 / null when the argument is shorter or missing).
int32_t get_int_pli_args(const pli_args *args, uint32_t i);
void *get_class_pli_args(const pli_args *args, uint32_t i);

pli_function_result *init_pli_function_result();
void free_pli_function_result(pli_function_result *result);
void set_value_pli_function_result(pli_function_result *result, uint32_t n, const void *bytes);
const char *get_value_pli_function_result(uint32_t *length, const pli_function_result *result);

// A zeroed environment whose memory stack and argument table start with
// room for PLI_PROG_ENV_ROOM cells each and grow as they are filled: a walk
// may record hundreds of thousands of matches of a few cells each, and an
// environment is kept for reuse once made.
constexpr uint32_t PLI_PROG_ENV_ROOM = 8;
pli_prog_env *init_pli_prog_env();
void free_pli_prog_env(pli_prog_env *env);
// No argument words and the cursor back at the first value; the action,
// label and memory-stack length are the caller's to set.
void clear_pli_prog_env(pli_prog_env *env);
// The value at the cursor, the cursor then one further; 100000000 (cursor
// unchanged) once it reached the memory-stack length. Inline: the rule
// actions read every captured item through it.
inline uint32_t pop_mem_stack_pli_prog_env(pli_prog_env *env) {
  if (env->cursor >= env->mem_length) return 100000000u;
  return static_cast<uint32_t>(get_at_dl_tab(env->mem_stack, env->cursor++));
}
