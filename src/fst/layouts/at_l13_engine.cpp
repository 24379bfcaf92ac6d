#include "fst/layouts/at_l13_engine.h"

#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/layouts/at_l13.h"

at_l13_engine *init_at_l13_engine() {
  auto *pool = static_cast<at_l13_engine *>(kx_alloc0(sizeof(at_l13_engine)));
  if (pool == nullptr) return nullptr;
  pool->automata = init_dp_tab(20);
  pool->in_use = init_d_string(20);
  if (pool->automata == nullptr || pool->in_use == nullptr) {
    rm_at_l13_engine(pool, 0);
    return nullptr;
  }
  return pool;
}

AT_L13 *get_aut_at_l13_engine(at_l13_engine *pool) {
  for (uint32_t i = 0; i < pool->nb_automata; ++i)
    if (pool->in_use->buffer[i] == 0) {
      pool->in_use->buffer[i] = 1;
      return static_cast<AT_L13 *>(get_at_dp_tab(pool->automata, i));
    }
  AT_L13 *aut = init_at_l13(1000);
  if (aut == nullptr) return nullptr;
  if (aut->owner_tag == 0) ++aut->ref_count;
  if (set_at_dp_tab(pool->automata, pool->nb_automata, aut) == nullptr ||
      d_string_add_char_pos(pool->in_use, 1, pool->nb_automata) == 0) {
    free_at_l13(aut);
    return nullptr;
  }
  ++pool->nb_automata;
  return aut;
}

uint32_t release_aut_at_l13_engine(at_l13_engine *pool, AT_L13 *aut) {
  for (uint32_t i = 0; i < pool->nb_automata; ++i)
    if (get_at_dp_tab(pool->automata, i) == aut) {
      clear_at_l13(aut);
      pool->in_use->buffer[i] = 0;
      return i;
    }
  return pool->nb_automata;
}

void rm_at_l13_engine(at_l13_engine *pool, int32_t tag) {
  if (pool == nullptr) return;
  if (pool->ref_count < 2) {
    for (uint32_t i = 0; i < pool->nb_automata; ++i)
      rm_at_l13(static_cast<AT_L13 *>(get_at_dp_tab(pool->automata, i)), 0);
    if (pool->automata != nullptr) free_dp_tab(pool->automata);
    if (pool->in_use != nullptr) free_d_string(pool->in_use);
    kx_free(pool);
  } else if (tag == pool->owner_tag) {
    --pool->ref_count;
  }
}

namespace {

// The process-wide list; its automata are never freed by it.
std::vector<AT_L13 *> &scratch_list() {
  static std::vector<AT_L13 *> list(1, nullptr);
  return list;
}

}  // namespace

void init_list_of_at_l13() { scratch_list().assign(1, nullptr); }

void double_list_of_at_l13() {
  auto &list = scratch_list();
  list.resize(list.empty() ? 1 : 2 * list.size(), nullptr);
}

AT_L13 *get_at_l13() {
  auto &list = scratch_list();
  for (size_t i = 0;; ++i) {
    if (i == list.size()) double_list_of_at_l13();
    if (list[i] == nullptr) list[i] = init_at_l13(10000);
    if (list[i] == nullptr) return nullptr;
    if (list[i]->ref_count == 0) return list[i];
  }
}

void release_at_l13(AT_L13 *aut) {
  clear_at_l13(aut);
  aut->ref_count = 0;
}
