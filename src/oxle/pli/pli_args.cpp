#include "oxle/pli/pli_args.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

pli_args *init_pli_args() {
  auto *args = static_cast<pli_args *>(kx_alloc0(sizeof(pli_args)));
  if (args == nullptr) return nullptr;
  args->offsets = init_dl_tab(100);
  args->lengths = init_dl_tab(100);
  args->data = init_d_string(100);
  return args;
}

void rm_pli_args(pli_args *args, uint32_t owner) {
  if (args == nullptr || owner != args->owner) return;
  if (args->ref_count >= 2) {
    --args->ref_count;
    return;
  }
  free_dl_tab(args->offsets);
  free_dl_tab(args->lengths);
  free_d_string(args->data);
  kx_free(args);
}

void clear_pli_args(pli_args *args) {
  args->nb_args = 0;
  args->used = 0;
}

int32_t add_arg_pli_args(pli_args *args, uint32_t n, const void *bytes) {
  if (!d_string_adjust_size(args->data, static_cast<uint64_t>(args->used) + n + 1)) return 0;
  if (n) std::memcpy(args->data->buffer + args->used, bytes, n);
  set_at_dl_tab(args->offsets, args->nb_args, static_cast<int32_t>(args->used));
  set_at_dl_tab(args->lengths, args->nb_args, static_cast<int32_t>(n));
  args->used += n;
  args->nb_args += 1;
  return 1;
}

const char *get_arg_pli_args(const pli_args *args, uint32_t *length, uint32_t i) {
  if (i >= args->nb_args) return nullptr;
  if (length) *length = static_cast<uint32_t>(get_at_dl_tab(args->lengths, i));
  return args->data->buffer + get_at_dl_tab(args->offsets, i);
}

int32_t get_int_pli_args(const pli_args *args, uint32_t i) {
  uint32_t length = 0;
  const char *bytes = get_arg_pli_args(args, &length, i);
  if (bytes == nullptr || length < 4) return 0;
  int32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

void *get_class_pli_args(const pli_args *args, uint32_t i) {
  uint32_t length = 0;
  const char *bytes = get_arg_pli_args(args, &length, i);
  if (bytes == nullptr || length < sizeof(void *)) return nullptr;
  void *value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

pli_function_result *init_pli_function_result() {
  auto *r = static_cast<pli_function_result *>(kx_alloc0(sizeof(pli_function_result)));
  if (r != nullptr) r->value = init_d_string(100);
  return r;
}

void free_pli_function_result(pli_function_result *result) {
  if (result == nullptr) return;
  free_d_string(result->value);
  kx_free(result);
}

void set_value_pli_function_result(pli_function_result *result, uint32_t n, const void *bytes) {
  if (!d_string_adjust_size(result->value, static_cast<uint64_t>(n) + 1)) return;
  if (n) std::memcpy(result->value->buffer, bytes, n);
  result->length = n;
}

const char *get_value_pli_function_result(uint32_t *length, const pli_function_result *result) {
  if (length) *length = result->length;
  return result->value->buffer;
}

pli_prog_env *init_pli_prog_env() {
  auto *env = static_cast<pli_prog_env *>(kx_alloc0(sizeof(pli_prog_env)));
  if (env == nullptr) return nullptr;
  env->mem_stack = init_dl_tab(PLI_PROG_ENV_ROOM);
  env->arg_words = init_dl_tab(PLI_PROG_ENV_ROOM);
  return env;
}

void free_pli_prog_env(pli_prog_env *env) {
  if (env == nullptr) return;
  free_dl_tab(env->mem_stack);
  free_dl_tab(env->arg_words);
  kx_free(env);
}

void clear_pli_prog_env(pli_prog_env *env) {
  env->nb_arg_words = 0;
  env->cursor = 0;
}

