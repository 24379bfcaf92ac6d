// treg: one compiler object (pattern, tree, automaton) with its lifecycle.
// Pooled objects keep their pattern and tree storage between uses.
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_tree.h"

treg *init_treg() {
  auto *reg = static_cast<treg *>(kx_alloc0(sizeof(treg)));
  if (reg == nullptr) return nullptr;
  reg->pattern = init_d_string(100);
  reg->tree = init_treg_tree();
  if (reg->pattern == nullptr || reg->tree == nullptr) {
    if (reg->pattern != nullptr) free_d_string(reg->pattern);
    if (reg->tree != nullptr) rm_treg_tree(reg->tree, 0);
    kx_free(reg);
    return nullptr;
  }
  return reg;
}

void release_fso_treg(treg *reg) {
  if (reg == nullptr || reg->fso == nullptr) return;
  reg->fso->rmO(reg->fso, 0);
  reg->fso = nullptr;
}

void rm_treg(treg *reg, int32_t owner) {
  if (reg == nullptr || reg->owner != owner) return;
  if (reg->ref_count > 1) {
    --reg->ref_count;
    return;
  }
  free_d_string(reg->pattern);
  rm_treg_tree(reg->tree, reg->tree->owner);
  release_fso_treg(reg);
  kx_free(reg);
}

void clear_treg(treg *reg) {
  if (reg == nullptr) return;
  reg->pattern_set = 0;
  reg->determinised = 0;
}

void set_pattern_treg(treg *reg, const char *pattern) {
  if (reg == nullptr) return;
  strcpy_d_string(reg->pattern, pattern != nullptr ? pattern : "");
  reg->pattern_set = 1;
}

void compile_nfa_treg() {}
void compile_fpat_treg() {}
