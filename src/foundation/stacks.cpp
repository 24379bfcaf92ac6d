#include "foundation/stacks.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"

namespace {

// A record in a region when one is given, else on the heap; zeroed.
template <typename T>
T *new_record(plmr *region) {
  void *p = region != nullptr ? plmr_alloc(region, sizeof(T)) : kx_alloc(sizeof(T));
  if (p != nullptr) memset(p, 0, sizeof(T));
  return static_cast<T *>(p);
}

// Region stacks go with their region: only heap records are freed.
void free_record(void *record, plmr *region) {
  if (region == nullptr) kx_free(record);
}

constexpr uint32_t kNotPushed = 100000000;

}  // namespace

// ---------------------------------------------------------------- lstack

lstack *init_lstack(uint32_t n) { return init_lstack_with_plmr(n, nullptr); }

lstack *init_lstack_with_plmr(uint32_t n, plmr *region) {
  lstack *s = new_record<lstack>(region);
  if (s == nullptr) return nullptr;
  s->values = region != nullptr ? init_dl_tab_with_plmr(n, region) : init_dl_tab(n);
  if (s->values == nullptr) {
    free_record(s, region);
    return nullptr;
  }
  return s;
}

void free_lstack(lstack *s) {
  if (s == nullptr) return;
  plmr *region = s->values != nullptr ? s->values->region : nullptr;
  free_dl_tab(s->values);
  free_record(s, region);
}

void clear_lstack(lstack *s) {
  if (s != nullptr) s->depth = 0;
}

uint32_t push_lstack(lstack *s, int32_t value) {
  if (s == nullptr) return kNotPushed;
  // Grow in steps of at least 100 cells so a stack made with 0 cells does
  // not reallocate on every push.
  if (s->values->size < s->depth + 1 && !dl_tab_adjust_size(s->values, s->depth + 100))
    return kNotPushed;
  if (set_at_dl_tab(s->values, s->depth, value) == nullptr) return kNotPushed;
  return s->depth++;
}

int32_t pop_lstack(lstack *s) {
  if (s == nullptr || s->depth == 0) return LSTACK_EMPTY;
  --s->depth;
  return get_at_dl_tab(s->values, s->depth);
}

int32_t top_lstack(const lstack *s) {
  if (s == nullptr || s->depth == 0) return LSTACK_EMPTY;
  return get_at_dl_tab(s->values, s->depth - 1);
}

void set_top_lstack(lstack *s, int32_t value) {
  if (s != nullptr && s->depth > 0) set_at_dl_tab(s->values, s->depth - 1, value);
}

int eolstack(const lstack *s) { return s == nullptr || s->depth == 0 ? 1 : 0; }
uint32_t depth_lstack(const lstack *s) { return s != nullptr ? s->depth : 0; }

int32_t n_from_top_lstack(const lstack *s, uint32_t n) {
  if (s == nullptr || n >= s->depth) return LSTACK_EMPTY;
  return get_at_dl_tab(s->values, s->depth - n - 1);
}

// ---------------------------------------------------------------- pstack

pstack *init_pstack(uint32_t n) { return init_pstack_with_plmr(n, nullptr); }

pstack *init_pstack_with_plmr(uint32_t n, plmr *region) {
  pstack *s = new_record<pstack>(region);
  if (s == nullptr) return nullptr;
  s->values = region != nullptr ? init_dp_tab_with_plmr(n, region) : init_dp_tab(n);
  if (s->values == nullptr) {
    free_record(s, region);
    return nullptr;
  }
  return s;
}

void free_pstack(pstack *s) {
  if (s == nullptr) return;
  plmr *region = s->values != nullptr ? s->values->region : nullptr;
  free_dp_tab(s->values);
  free_record(s, region);
}

void clear_pstack(pstack *s) {
  if (s != nullptr) s->depth = 0;
}

uint32_t push_pstack(pstack *s, void *pointer) {
  if (s == nullptr) return kNotPushed;
  if (s->values->size < s->depth + 1 && !dp_tab_adjust_size(s->values, s->depth + 100))
    return kNotPushed;
  if (s->depth >= s->values->size) return kNotPushed;
  s->values->cells[s->depth] = pointer;
  return s->depth++;
}

void *pop_pstack(pstack *s) {
  if (s == nullptr || s->depth == 0) return nullptr;
  --s->depth;
  return get_at_dp_tab(s->values, s->depth);
}

void *top_pstack(const pstack *s) {
  if (s == nullptr || s->depth == 0) return nullptr;
  return get_at_dp_tab(s->values, s->depth - 1);
}

void set_top_pstack(pstack *s, void *pointer) {
  if (s != nullptr && s->depth > 0) set_at_dp_tab(s->values, s->depth - 1, pointer);
}

int eopstack(const pstack *s) { return s == nullptr || s->depth == 0 ? 1 : 0; }
uint32_t depth_pstack(const pstack *s) { return s != nullptr ? s->depth : 0; }

void *n_from_top_pstack(const pstack *s, uint32_t n) {
  if (s == nullptr || n >= s->depth) return nullptr;
  return get_at_dp_tab(s->values, s->depth - n - 1);
}

// ---------------------------------------------------------------- stack

stack *init_stack(uint32_t elt_size, uint32_t n) { return init_stack_with_plmr(elt_size, n, nullptr); }

stack *init_stack_with_plmr(uint32_t elt_size, uint32_t n, plmr *region) {
  stack *s = new_record<stack>(region);
  if (s == nullptr) return nullptr;
  s->elements = region != nullptr ? init_d_tab_with_plmr(elt_size, n, region) : init_d_tab(elt_size, n);
  if (s->elements == nullptr) {
    free_record(s, region);
    return nullptr;
  }
  s->elt_size = elt_size;
  return s;
}

void free_stack(stack *s) {
  if (s == nullptr) return;
  plmr *region = s->elements != nullptr ? s->elements->region : nullptr;
  free_d_tab(s->elements);
  free_record(s, region);
}

void clear_stack(stack *s) {
  if (s != nullptr) s->depth = 0;
}

uint32_t push_stack(stack *s, const void *element) {
  if (s == nullptr) return kNotPushed;
  if (set_at_d_tab(s->elements, s->depth, element) == nullptr) return kNotPushed;
  return s->depth++;
}

void *pop_stack(stack *s) {
  if (s == nullptr || s->depth == 0) return nullptr;
  --s->depth;
  return get_at_d_tab(s->elements, s->depth);
}

void *top_stack(const stack *s) {
  if (s == nullptr || s->depth == 0) return nullptr;
  return get_at_d_tab(s->elements, s->depth - 1);
}

int eostack(const stack *s) { return s == nullptr || s->depth == 0 ? 1 : 0; }
uint32_t depth_stack(const stack *s) { return s != nullptr ? s->depth : 0; }

void *n_from_top_stack(const stack *s, uint32_t n) {
  if (s == nullptr || n >= s->depth) return nullptr;
  return get_at_d_tab(s->elements, s->depth - n - 1);
}

// ---------------------------------------------------------------- pcstack

pcstack *init_pcstack(uint32_t initial_bytes, uint32_t elt_size) {
  return init_pcstack_with_plmr(initial_bytes, elt_size, nullptr);
}

pcstack *init_pcstack_with_plmr(uint32_t initial_bytes, uint32_t elt_size, plmr *region) {
  pcstack *s = new_record<pcstack>(region);
  if (s == nullptr) return nullptr;
  s->bytes = init_d_string_with_plmr(initial_bytes == 0 ? 1 : initial_bytes, region);
  if (s->bytes == nullptr) {
    free_record(s, region);
    return nullptr;
  }
  s->elt_size = elt_size;
  return s;
}

void free_pcstack(pcstack *s) {
  if (s == nullptr) return;
  plmr *region = s->bytes != nullptr ? s->bytes->region : nullptr;
  free_d_string(s->bytes);
  free_record(s, region);
}

void clear_pcstack(pcstack *s) {
  if (s == nullptr) return;
  s->depth = 0;
  s->used = 0;
}

uint32_t push_pcstack(pcstack *s, const void *element) {
  if (s == nullptr) return 0;
  uint64_t needed = static_cast<uint64_t>(s->used) + s->elt_size;
  if (needed > UINT32_MAX || !d_string_adjust_size(s->bytes, needed) ||
      s->bytes->capacity < needed)
    return 0;
  memcpy(s->bytes->buffer + s->used, element, s->elt_size);
  s->used += s->elt_size;
  ++s->depth;
  return s->used;
}

namespace {

// Address of the element n places below the top, or null.
const char *pc_element(const pcstack *s, uint32_t n) {
  if (s == nullptr || n >= s->depth) return nullptr;
  return s->bytes->buffer + s->used - static_cast<uint64_t>(s->elt_size) * (n + 1);
}

}  // namespace

void *pop_pcstack(void *out, pcstack *s) {
  const char *at = pc_element(s, 0);
  if (at == nullptr) return nullptr;
  --s->depth;
  s->used -= s->elt_size;
  memcpy(out, at, s->elt_size);
  return out;
}

void *top_pcstack(void *out, const pcstack *s) { return n_from_top_pcstack(out, s, 0); }

void *n_from_top_pcstack(void *out, const pcstack *s, uint32_t n) {
  const char *at = pc_element(s, n);
  if (at == nullptr) return nullptr;
  memcpy(out, at, s->elt_size);
  return out;
}

void set_top_pcstack(pcstack *s, const void *element) {
  const char *at = pc_element(s, 0);
  if (at != nullptr) memmove(const_cast<char *>(at), element, s->elt_size);
}

int eopcstack(const pcstack *s) { return s == nullptr || s->depth == 0 ? 1 : 0; }
uint32_t depth_pcstack(const pcstack *s) { return s != nullptr ? s->depth : 0; }
