#include "foundation/trie.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr uint32_t kAbsent = 100000000;

uint32_t next_state(const trie *t, uint32_t state, unsigned char byte) {
  return static_cast<uint32_t>(get_at_dl_tab(t->transitions, state * 256u + byte));
}

uint32_t value_of(const trie *t, uint32_t state) {
  return static_cast<uint32_t>(get_at_dl_tab(t->values, state));
}

// The transition on byte, creating the state when missing; 0 when the table
// could not grow.
uint32_t step_or_add(trie *t, uint32_t state, unsigned char byte) {
  uint32_t next = next_state(t, state, byte);
  if (next != 0) return next;
  next = t->nb_states + 1;
  // Touch the cell one row past the new state so the table holds its row.
  if (set_at_dl_tab(t->transitions, (next + 1) * 256u, 0) == nullptr) return 0;
  if (set_at_dl_tab(t->transitions, state * 256u + byte, static_cast<int32_t>(next)) == nullptr)
    return 0;
  t->nb_states = next;
  return next;
}

void add_bytes(trie *t, const unsigned char *bytes, uint64_t n) {
  uint32_t state = 0;
  for (uint64_t i = 0; i < n; ++i) {
    state = step_or_add(t, state, bytes[i]);
    if (state == 0) return;
  }
  ++t->nb_paths;
  set_at_dl_tab(t->values, state, static_cast<int32_t>(t->nb_paths));
}

// Walks the 4 bytes of a word from state; 0 when a byte has no transition.
uint32_t walk_word(const trie *t, uint32_t state, uint32_t word) {
  unsigned char bytes[4];
  memcpy(bytes, &word, 4);
  for (unsigned char b : bytes) {
    state = next_state(t, state, b);
    if (state == 0) return 0;
  }
  return state;
}

uint32_t segment(dl_tab *starts, dl_tab *ends, dl_tab *values, const trie *t,
                 const uint32_t *words, uint32_t count) {
  if (t == nullptr || starts == nullptr || ends == nullptr) return 0;
  uint32_t a = 0;
  bool pending = false;
  uint32_t state = 0;
  set_at_dl_tab(starts, 0, 0);
  uint32_t e = 0;
  while (e < count) {
    uint32_t next = walk_word(t, state, words[e]);
    if (next != 0) {
      state = next;
      uint32_t v = value_of(t, state);
      if (v != 0) {
        set_at_dl_tab(ends, a, static_cast<int32_t>(e));
        if (values != nullptr) set_at_dl_tab(values, a, static_cast<int32_t>(v));
        pending = true;
      }
      ++e;
    } else if (pending) {
      // Close the segment and walk word e again from the root.
      ++a;
      set_at_dl_tab(starts, a, static_cast<int32_t>(e));
      pending = false;
      state = 0;
    } else {
      set_at_dl_tab(starts, a, static_cast<int32_t>(e + 1));
      state = 0;
      ++e;
    }
  }
  return pending ? a + 1 : a;
}

}  // namespace

trie *init_trie(uint32_t n) {
  trie *t = static_cast<trie *>(kx_alloc0(sizeof(trie)));
  if (t == nullptr) return nullptr;
  uint64_t cells = (uint64_t{n} + 1) * 256;
  t->transitions = init_dl_tab(cells > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(cells));
  t->values = init_dl_tab(n);
  if (t->transitions == nullptr || t->values == nullptr) {
    rm_trie(t, 0);
    return nullptr;
  }
  return t;
}

void add_path_trie(trie *t, const char *string) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(string != NULL)) return;
  add_bytes(t, reinterpret_cast<const unsigned char *>(string), strlen(string));
}

uint32_t lookup_trie(const trie *t, const char *string) {
  if (t == nullptr || string == nullptr) return kAbsent;
  uint32_t state = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(string); *p; ++p) {
    state = next_state(t, state, *p);
    if (state == 0) return kAbsent;
  }
  return value_of(t, state);
}

uint32_t prefix_lookup_trie(const trie *t, const char *string) {
  if (t == nullptr || string == nullptr) return 0;
  uint32_t state = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(string); *p; ++p) {
    uint32_t v = value_of(t, state);
    if (v != 0) return v;
    state = next_state(t, state, *p);
    if (state == 0) return 0;
  }
  return value_of(t, state);
}

void add_long_path_trie(trie *t, const uint32_t *words, uint32_t count) {
  if (PUP_FAILED(t != NULL) || PUP_FAILED(words != NULL || count == 0)) return;
  add_bytes(t, reinterpret_cast<const unsigned char *>(words), uint64_t{count} * 4);
}

uint32_t lookup_long_trie(const trie *t, const uint32_t *words, uint32_t count) {
  if (t == nullptr || (words == nullptr && count > 0)) return kAbsent;
  uint32_t state = 0;
  for (uint32_t i = 0; i < count; ++i) {
    state = walk_word(t, state, words[i]);
    if (state == 0) return kAbsent;
  }
  return value_of(t, state);
}

uint32_t next_longest_match_long_trie(uint32_t *start, uint32_t *end, const trie *t,
                                      const uint32_t *words, uint32_t count) {
  if (start != nullptr) *start = 0;
  uint32_t result = kAbsent;
  if (t == nullptr || words == nullptr) return result;
  uint32_t state = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t next = walk_word(t, state, words[i]);
    if (next == 0) {
      if (result != kAbsent) return result;
      if (start != nullptr) *start = i + 1;
      state = 0;
      continue;
    }
    state = next;
    uint32_t v = value_of(t, state);
    if (v != 0) {
      result = v;
      if (end != nullptr) *end = i;
    }
  }
  return result;
}

uint32_t longest_match_long_trie(dl_tab *starts, dl_tab *ends, const trie *t,
                                 const uint32_t *words, uint32_t count) {
  return segment(starts, ends, nullptr, t, words, count);
}

uint32_t longest_match_with_type_long_trie(dl_tab *starts, dl_tab *ends, dl_tab *values,
                                           const trie *t, const uint32_t *words,
                                           uint32_t count) {
  return segment(starts, ends, values, t, words, count);
}

void clear_trie(trie *t) {
  if (t == nullptr) return;
  clear_dl_tab(t->transitions);
  clear_dl_tab(t->values);
  t->nb_states = 0;
  t->nb_paths = 0;
}

void rm_trie(trie *t, int32_t) {
  if (t == nullptr) return;
  free_dl_tab(t->transitions);
  free_dl_tab(t->values);
  kx_free(t);
}
