// What the host hands a function module: the entry's answers to its two
// requests, and the call record of one function call.
#pragma once

#include <cstdint>

#include "host/host_table.h"

// Requests of a function module's entry function.
enum : int32_t {
  QUV_FN_REQUEST_NAMES = 1,  // answers a quv_fn_names record
  QUV_FN_REQUEST_IMPL = 2,   // answers a quv_fn_impl record
};

using quv_fn_entry = void *(*)(int32_t request);

struct quv_fn_names {
  int32_t count;
  const char *const *names;  // `count` NUL-terminated names
};

struct quv_fn_impl {
  quv_function_impl impl;
};

// Kinds of a call argument.
enum : int32_t {
  QUV_ARG_NUMERIC = 1,
  QUV_ARG_CHARACTER = 2,
  QUV_ARG_ARRAY = 3,  // an array element: consecutive doubles from `value`
};

// One argument as written at the call site. A character argument's length
// is 32 bits: a whole document fits.
struct quv_call_arg {
  int32_t kind;
  int32_t length;     // character: bytes at text (blank-padded by the host)
  char *text;         // character; writable, not terminated
  double *value;      // numeric: its value; array: the element passed
  int32_t elements;   // array: elements from `value` to the array's end
};

struct quv_call_record {
  void *host;           // the host handle through which anchors are reached
  void *context;        // the function's own slot: empty on the step's first call
  int32_t argc;
  quv_call_arg *args;
};
