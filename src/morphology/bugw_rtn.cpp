#include "morphology/bugw_rtn.h"

#include <utility>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/edit_fso.h"
#include "fst/fso_display.h"
#include "fst/fso_from_model.h"
#include "fst/fso_io.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "morphology/morph_io.h"

namespace {

constexpr uint32_t kStep = 100;

void hold(FSOBJECT *fso) {
  if (fso != nullptr && fso->owner_tag == 0) ++fso->ref_count;
}

bool grow(BUP_RTN *net, uint32_t room) {
  if (room <= net->capacity) return true;
  const uint32_t capacity = (room + kStep - 1) / kStep * kStep;
  auto *subs = static_cast<FSOBJECT **>(kx_realloc(net->subs, sizeof(FSOBJECT *) * capacity));
  if (subs == nullptr) return false;
  for (uint32_t i = net->capacity; i < capacity; ++i) subs[i] = nullptr;
  net->subs = subs;
  net->capacity = capacity;
  return true;
}

// Every sub-automaton cleared onto the free list; no sub-automata.
void clear_subs_bup_rtn(BUP_RTN *net) {
  for (uint32_t i = 0; i < net->nb_sub; ++i) {
    FSOBJECT *sub = net->subs[i];
    net->subs[i] = nullptr;
    if (sub == nullptr) continue;
    clear_fsobject(sub);
    set_at_dp_tab(net->free_list, net->nb_free++, sub);
  }
  net->nb_sub = 0;
}

}  // namespace

BUP_RTN *init_bup_rtn() {
  auto *net = static_cast<BUP_RTN *>(kx_alloc0(sizeof(BUP_RTN)));
  if (net == nullptr) return nullptr;
  net->free_list = init_dp_tab(100);
  if (net->free_list == nullptr || !grow(net, kStep)) {
    rm_bup_rtn(net, 0);
    return nullptr;
  }
  return net;
}

BUP_RTN *init_bup_rtn_from_fso(FSOBJECT *main) {
  BUP_RTN *net = init_bup_rtn();
  if (net == nullptr) return nullptr;
  net->main = main;
  hold(main);
  return net;
}

void clear_bup_rtn(BUP_RTN *net) {
  if (net->main != nullptr) clear_fsobject(net->main);
  clear_subs_bup_rtn(net);
}

uint32_t add_sub_fso_rfso(BUP_RTN *net, FSOBJECT *fso) {
  if (!grow(net, net->nb_sub + 1)) return 100000000;
  FSOBJECT *copy = nullptr;
  // The latest freed first: it is the one most likely still warm and of
  // the right shape.
  if (net->nb_free > 0) {
    copy = static_cast<FSOBJECT *>(get_at_dp_tab(net->free_list, --net->nb_free));
    set_at_dp_tab(net->free_list, net->nb_free, nullptr);
  } else {
    copy = init_fso_from_fso_model(fso, 1);
    if (copy == nullptr) return 100000000;
    hold(copy);
  }
  cp_fso(copy, fso);
  net->subs[net->nb_sub] = copy;
  return net->nb_sub++;
}

void rm_bup_rtn(BUP_RTN *net, int32_t tag) {
  if (net == nullptr) return;
  if (net->ref_count > 1) {
    if (tag == net->owner_tag) --net->ref_count;
    return;
  }
  if (net->main != nullptr) rm_fsobject(net->main);
  for (uint32_t i = 0; i < net->nb_sub; ++i)
    if (net->subs[i] != nullptr) rm_fsobject(net->subs[i]);
  for (uint32_t i = 0; i < net->nb_free; ++i)
    rm_fsobject(static_cast<FSOBJECT *>(get_at_dp_tab(net->free_list, i)));
  if (net->free_list != nullptr) free_dp_tab(net->free_list);
  kx_free(net->subs);
  kx_free(net);
}

int32_t write_bup_rtn(FILE *stream, BUP_RTN *net) {
  kx_write_int32_t(stream, BUP_RTN_TYPE);
  kx_write_int32_t(stream, 1);
  int32_t ok = net->main != nullptr && net->main->write(net->main, stream) != 0 ? 1 : 0;
  kx_write_int32_t(stream, static_cast<int32_t>(net->nb_sub));
  kx_write_int32_t(stream, static_cast<int32_t>(net->capacity));
  for (uint32_t i = 0; i < net->nb_sub; ++i)
    ok &= net->subs[i] != nullptr && net->subs[i]->write(net->subs[i], stream) != 0 ? 1 : 0;
  return ok;
}

BUP_RTN *read_bup_rtn(FILE *stream) {
  int32_t type = 0, version = 0;
  bool ok = morph_io::read_i32(stream, &type) && morph_io::read_i32(stream, &version);
  if (ok && version != 1) {
    morph_report(KX_LEVEL_ERROR, "Unknown version.");
    return nullptr;
  }
  BUP_RTN *net = ok ? init_bup_rtn() : nullptr;
  ok = net != nullptr;
  if (ok) {
    net->main = read_fsobject(stream);
    hold(net->main);
    ok = net->main != nullptr;
  }
  uint32_t count = 0, capacity = 0;
  ok = ok && morph_io::read_u32(stream, &count) && morph_io::read_u32(stream, &capacity);
  // Every sub-automaton takes at least its layout code: a count the stream
  // cannot hold is refused before any room is made. The stored capacity is
  // only a hint; more than a step beyond the count is not believed.
  ok = ok && morph_io::fits(stream, count, 4);
  if (ok) {
    const uint32_t room = capacity > count && capacity - count <= kStep ? capacity : count;
    ok = grow(net, room);
  }
  for (uint32_t i = 0; ok && i < count; ++i) {
    FSOBJECT *sub = read_fsobject(stream);
    ok = sub != nullptr;
    if (ok) {
      hold(sub);
      net->subs[net->nb_sub++] = sub;
    }
  }
  if (!ok) {
    morph_report(KX_LEVEL_ERROR, "Bad BUP_RTN in file.");
    rm_bup_rtn(net, 0);
    return nullptr;
  }
  return net;
}

void display_bup_rtn(FILE *stream, BUP_RTN *net) {
  std::fprintf(stream, "BUP_RTN:\n");
  std::fprintf(stream, "MAIN FSOBJECT:\n");
  if (net->main != nullptr) display_fso(stream, net->main, 1);
  std::fprintf(stream, "%d sub fsos:\n", static_cast<int>(net->nb_sub));
  for (uint32_t i = 0; i < net->nb_sub; ++i) {
    std::fprintf(stream, "SUB FSO %d:\n", static_cast<int>(i));
    display_fso(stream, net->subs[i], 1);
  }
}

int32_t assert_struct_bup_rtn() { return 1; }

void add_fso_from_pos_to_pos_fso(FSOBJECT *target, FSOBJECT *sub, uint32_t start, uint32_t end) {
  const uint32_t c = nbStates_fsobject(target);
  const uint32_t states = nbStates_fsobject(sub);
  const uint32_t bands = spaceDim_fsobject(target);
  const uint32_t sub_bands = spaceDim_fsobject(sub);
  // The new states first, so that every arrival exists.
  for (uint32_t j = 1; j < states; ++j)
    if (stateType_fsobject(sub, j) == 0) addState_fsobject(target);
  // Non-final states j > 0 become c - 1 + j; numbers of final states are
  // skipped in the count above, so map them through a table.
  std::vector<uint32_t> place(states, 0);
  uint32_t next = c;
  for (uint32_t j = 0; j < states; ++j) {
    if (stateType_fsobject(sub, j) != 0) place[j] = end;
    else if (j == 0) place[j] = start;
    else place[j] = next++;
  }
  if (states > 0) place[0] = start;
  std::vector<uint32_t> labels(bands > sub_bands ? bands : sub_bands, 0);
  fso_cursor cursor(sub);
  for (uint32_t j = 0; j < states; ++j) {
    if (j > 0 && stateType_fsobject(sub, j) != 0) continue;
    cursor.each(j, [&](void *cur) {
      sub->labelsX(sub, labels.data(), cur);
      addTrans_fsobject(target, place[j], labels.data(), place[sub->arrStateX(sub, cur)]);
      return false;
    });
  }
}

void de_recusivizes_bup_rtn(BUP_RTN *net) {
  if (net == nullptr) return;
  FSOBJECT *main = net->main;
  ALPH_O *alph = main != nullptr ? getAlph_fsobject(main, 0) : nullptr;
  if (alph != nullptr && nbStates_fsobject(main) > 0) {
    const uint32_t open = inString_alph_o(alph, "#c", nullptr);
    const uint32_t close = inString_alph_o(alph, "c#", nullptr);
    const uint32_t bands = spaceDim_fsobject(main);
    std::vector<uint32_t> labels(bands > 0 ? bands : 1, 0);
    d_string *text = init_d_string(32);
    // The piece an "ID<n>" label names, or none.
    auto piece_of = [&](uint32_t label) -> FSOBJECT * {
      if (text == nullptr) return nullptr;
      getDString_alph_o(alph, text, label);
      const char *t = get_buff_d_string(text);
      if (t == nullptr || t[0] != 'I' || t[1] != 'D' || t[2] < '0' || t[2] > '9') return nullptr;
      uint64_t n = 0;
      for (const char *q = t + 2; *q != '\0'; ++q) {
        if (*q < '0' || *q > '9' || n > net->nb_sub) return nullptr;
        n = n * 10 + static_cast<uint32_t>(*q - '0');
      }
      return n < net->nb_sub ? net->subs[n] : nullptr;
    };
    // The moves of a state: (band-0 label, arrival).
    auto moves = [&](uint32_t state) {
      std::vector<std::pair<uint32_t, uint32_t>> out;
      fso_cursor cursor(main);
      cursor.each(state, [&](void *c) {
        main->labelsX(main, labels.data(), c);
        out.emplace_back(labels[0], main->arrStateX(main, c));
        return false;
      });
      return out;
    };
    struct splice {
      uint32_t from, to;
      FSOBJECT *piece;
    };
    std::vector<splice> spans;
    std::vector<uint32_t> marked;
    const uint32_t states = nbStates_fsobject(main);
    for (uint32_t s = 0; s < states && open != 100000000 && close != 100000000; ++s) {
      bool found = false;
      for (const auto &[l1, t] : moves(s)) {
        if (l1 != open) continue;
        for (const auto &[l2, u] : moves(t)) {
          FSOBJECT *piece = piece_of(l2);
          if (piece == nullptr) continue;
          for (const auto &[l3, v] : moves(u))
            if (l3 == close) {
              spans.push_back({s, v, piece});
              found = true;
            }
        }
      }
      if (found) marked.push_back(s);
    }
    // Spliced after the search, so that the new states are not searched.
    for (const auto &sp : spans) add_fso_from_pos_to_pos_fso(main, sp.piece, sp.from, sp.to);
    for (uint32_t s : marked) remove_transitions_with_let_fsobject(main, s, open, 0);
    if (text != nullptr) free_d_string(text);
  }
  clear_subs_bup_rtn(net);
}

bup_rtn_engine *init_bup_rtn_engine() {
  auto *pool = static_cast<bup_rtn_engine *>(kx_alloc0(sizeof(bup_rtn_engine)));
  if (pool == nullptr) return nullptr;
  pool->rtns = init_dp_tab(20);
  pool->in_use = init_d_string(20);
  return pool;
}

BUP_RTN *get_rfso_bup_rtn_engine(bup_rtn_engine *pool, uint32_t bands, ALPH_O *const *alphs) {
  for (uint32_t i = 0; i < pool->nb_rtn; ++i) {
    auto *net = static_cast<BUP_RTN *>(get_at_dp_tab(pool->rtns, i));
    if (get_at_d_string(pool->in_use, i) == 0 && net->main != nullptr &&
        spaceDim_fsobject(net->main) == bands) {
      set_at_d_string(pool->in_use, i, 1);
      return net;
    }
  }
  FSOBJECT *main = init_fso_from_model(bands, alphs, 1);
  BUP_RTN *net = main != nullptr ? init_bup_rtn_from_fso(main) : nullptr;
  if (net == nullptr) {
    if (main != nullptr) rm_fsobject(main);
    return nullptr;
  }
  ++net->ref_count;
  set_at_dp_tab(pool->rtns, pool->nb_rtn, net);
  d_string_add_char_pos(pool->in_use, 1, pool->nb_rtn);
  ++pool->nb_rtn;
  return net;
}

uint32_t release_rfso_bup_rtn_engine(bup_rtn_engine *pool, BUP_RTN *net) {
  for (uint32_t i = 0; i < pool->nb_rtn; ++i)
    if (get_at_dp_tab(pool->rtns, i) == net) {
      set_at_d_string(pool->in_use, i, 0);
      return i;
    }
  return pool->nb_rtn;
}

void rm_bup_rtn_engine(bup_rtn_engine *pool, int32_t tag) {
  if (pool == nullptr) return;
  if (pool->ref_count > 1) {
    if (tag == pool->owner_tag) --pool->ref_count;
    return;
  }
  for (uint32_t i = 0; i < pool->nb_rtn; ++i)
    rm_bup_rtn(static_cast<BUP_RTN *>(get_at_dp_tab(pool->rtns, i)), 0);
  if (pool->rtns != nullptr) free_dp_tab(pool->rtns);
  if (pool->in_use != nullptr) free_d_string(pool->in_use);
  kx_free(pool);
}
