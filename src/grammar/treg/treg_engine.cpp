// treg_engine: the pool of compiler objects, the regex grammar slot and the
// LR parse engine of pattern and text compilations.
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_engine.h"
#include "grammar/treg/treg_parser.h"

treg_engine *init_treg_engine() {
  init_regex_compiler_treg();
  auto *engine = static_cast<treg_engine *>(kx_alloc0(sizeof(treg_engine)));
  if (engine == nullptr) return nullptr;
  engine->regs = init_dp_tab(20);
  engine->in_use = init_d_string(20);
  engine->parser = new_parser_treg_engine();
  if (engine->regs == nullptr || engine->in_use == nullptr) {
    rm_treg_engine(engine, 0);
    return nullptr;
  }
  return engine;
}

void rm_treg_engine(treg_engine *engine, int32_t owner) {
  if (engine == nullptr || engine->owner != owner) return;
  if (engine->ref_count > 1) {
    --engine->ref_count;
    return;
  }
  for (int32_t i = 0; i < engine->nb_regs; ++i)
    rm_treg(static_cast<treg *>(get_at_dp_tab(engine->regs, static_cast<uint32_t>(i))), 0);
  if (engine->regs != nullptr) free_dp_tab(engine->regs);
  if (engine->in_use != nullptr) free_d_string(engine->in_use);
  release_grammar_treg_engine(engine->grammar);
  release_parser_treg_engine(engine->parser);
  kx_free(engine);
}

treg *get_reg_treg_engine(treg_engine *engine) {
  for (int32_t i = 0; i < engine->nb_regs; ++i) {
    const uint32_t k = static_cast<uint32_t>(i);
    if (get_at_d_string(engine->in_use, k) != 0) continue;
    set_at_d_string(engine->in_use, k, 1);
    auto *reg = static_cast<treg *>(get_at_dp_tab(engine->regs, k));
    clear_treg(reg);
    return reg;
  }
  treg *reg = init_treg();
  if (reg == nullptr) return nullptr;
  const uint32_t k = static_cast<uint32_t>(engine->nb_regs);
  if (set_at_dp_tab(engine->regs, k, reg) == nullptr ||
      set_at_d_string(engine->in_use, k, 1) == nullptr) {
    rm_treg(reg, 0);
    return nullptr;
  }
  ++engine->nb_regs;
  return reg;
}

void release_reg_treg_engine(treg_engine *engine, treg *reg) {
  if (engine == nullptr || reg == nullptr) return;
  for (int32_t i = 0; i < engine->nb_regs; ++i) {
    const uint32_t k = static_cast<uint32_t>(i);
    if (get_at_dp_tab(engine->regs, k) != reg || get_at_d_string(engine->in_use, k) == 0) continue;
    set_at_d_string(engine->in_use, k, 0);
    release_fso_treg(reg);
    return;
  }
}

ty *get_ty_treg_engine(treg_engine *engine) {
  if (engine->grammar == nullptr) engine->grammar = build_grammar_treg_engine();
  return engine->grammar;
}

void set_ty_treg_engine(treg_engine *engine, ty *grammar) {
  if (engine == nullptr || engine->grammar != nullptr || grammar == nullptr) return;
  engine->grammar = hold_grammar_treg_engine(grammar);
}

ty_engine *get_ty_engine_treg_engine(treg_engine *engine) { return engine->parser; }
