// One band of a TR_L143 intersected with an AT_L13 acceptor.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "foundation/slp.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_inter.h"
#include "fst/props.h"

namespace {

uint32_t label_on(const cell_tr_l143 *c, uint32_t band) {
  return band == 0 ? cel_g1_l143(c) : (c->output & 0xFF);
}

// The product of T's band with A from the pair (0, 0). With defaults, T's
// cells bearing its default label on band (d_in) are not matched directly:
// they take every letter of A's state that no other cell of T's state bears
// (nor A's epsilon), the output being the letter itself when the cell's
// output is the default d_out and d_in = d_out, d_in when it is d_out and
// they differ, else the cell's own output.
uint32_t product(AT_L13 *R, const TR_L143 *T, const AT_L13 *A, uint32_t band, uint32_t other,
                 slp *pairs, bool with_defaults) {
  clear_at_l13(R);
  clear_slp(pairs);
  const uint32_t e_in = T->prop->epsilon[band];
  const uint32_t e_out = T->prop->epsilon[other];
  const uint32_t d_in = with_defaults ? T->prop->defaults[band] : FSO_ABSENT;
  const uint32_t d_out = with_defaults ? T->prop->defaults[other] : FSO_ABSENT;
  R->prop->epsilon[0] = e_out;
  uint32_t answer = FSO_ABSENT;
  if (T->nb_states == 0 || A->nb_states == 0) return answer;
  in_add_slp(pairs, 0, 0);
  bool marked[256];
  bool letters[256] = {};
  thread_local std::vector<uint32_t> a_cells, wanted_letters;  // kept from line to line
  // Each state of T met in the product gets its cells sorted by letter
  // (list order kept within a letter), from one walk of its list: a pair
  // then reads the few cells bearing its letters rather than the whole list.
  thread_local std::vector<uint32_t> met, at;  // by state: call stamp, index
  thread_local std::vector<uint32_t> bucket;    // per index: 257 starts
  thread_local std::vector<cell_tr_l143> listed, sorted;
  thread_local uint32_t call = 0;
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  bucket.clear();
  sorted.clear();
  if (met.size() < T->nb_states) {
    met.resize(T->nb_states, 0);
    at.resize(T->nb_states);
  }
  if (++call == 0) {
    std::fill(met.begin(), met.end(), 0);
    call = 1;
  }
  auto index_of = [&](uint32_t t) -> uint32_t {
    if (with_defaults) return kNone;
    if (met[t] == call) return at[t];
    met[t] = call;
    const uint32_t base = static_cast<uint32_t>(bucket.size());
    const uint32_t first = static_cast<uint32_t>(sorted.size());
    bucket.resize(base + 257, 0);
    listed.clear();
    for (const cell_tr_l143 *c = T->state[t].first; c != nullptr; c = c->next) {
      listed.push_back(cell_tr_l143{c->value, c->output, nullptr});
      ++bucket[base + 1 + label_on(c, band)];
    }
    bucket[base] = first;
    for (uint32_t l = 1; l <= 256; ++l) bucket[base + l] += bucket[base + l - 1];
    sorted.resize(first + listed.size());
    // Filling moves each start to its letter's end; the shift after restores them.
    for (const cell_tr_l143 &c : listed) sorted[bucket[base + label_on(&c, band)]++] = c;
    for (uint32_t l = 256; l > 0; --l) bucket[base + l] = bucket[base + l - 1];
    bucket[base] = first;
    return at[t] = base;
  };
  std::vector<uint32_t> &wanted = wanted_letters;
  for (uint32_t i = 0; i < pairs->nb_pairs; ++i) {
    if (add_state_atl13(R) == 0) break;
    uint32_t t = 0, s = 0;
    get_pair_slp(&t, &s, i, pairs);
    if (T->state[t].type != 0 && A->state[s].type != 0) {
      R->state[i].type = A->state[s].type;
      answer = static_cast<uint32_t>(A->state[s].type);
    }
    auto link = [&](uint32_t t2, uint32_t s2, uint32_t letter) {
      uint32_t id = in_add_slp(pairs, t2, s2);
      if (id != FSO_ABSENT) add_tr_atl13_ordered(R, i, letter & 0xFF, id);
    };
    if (with_defaults) std::fill(std::begin(marked), std::end(marked), false);
    // A's cells read once; T's cells whose letter A's state lacks are
    // passed over with one look at the table.
    a_cells.clear();
    for (uint32_t k = A->state[s].first; k != 0; k = cell_at_l13_of(A, k)->next) {
      uint32_t v = cell_at_l13_of(A, k)->value;
      a_cells.push_back(v);
      letters[cel_g_13(v) & 0xFF] = true;
    }
    auto take = [&](const cell_tr_l143 *c) {
      uint32_t l = label_on(c, band);
      if (l == e_in) {
        link(cel_d_l143(c), s, label_on(c, other));
        return;
      }
      if (with_defaults && l == (d_in & 0xFF)) return;
      if (with_defaults) marked[l & 0xFF] = true;
      if (!letters[l & 0xFF]) return;
      uint32_t o = label_on(c, other), d = cel_d_l143(c);
      for (uint32_t v : a_cells)
        if (cel_g_13(v) == l) link(d, cel_d_13(v), o);
    };
    // With the index, the cells wanted lie in one letter's run when at most
    // one of the letters sought has cells; else the list is walked, which
    // keeps the order of cells of different letters.
    bool done = false;
    if (uint32_t base = index_of(t); base != kNone) {
      wanted.clear();
      if (e_in < 256) wanted.push_back(e_in);
      for (uint32_t v : a_cells) wanted.push_back(cel_g_13(v));
      uint32_t run = kNone;
      done = true;
      for (uint32_t l : wanted) {
        if (l >= 256 || bucket[base + l] == bucket[base + l + 1] || l == run) continue;
        if (run != kNone) done = false;
        run = l;
      }
      if (done && run != kNone)
        for (uint32_t k = bucket[base + run]; k < bucket[base + run + 1]; ++k) take(&sorted[k]);
    }
    if (!done)
      for (const cell_tr_l143 *c = T->state[t].first; c != nullptr; c = c->next) take(c);
    for (uint32_t v : a_cells) letters[cel_g_13(v) & 0xFF] = false;
    if (with_defaults)
      for (const cell_tr_l143 *c = T->state[t].first; c != nullptr; c = c->next) {
        if (label_on(c, band) != (d_in & 0xFF) || label_on(c, band) == e_in) continue;
        const uint32_t o = label_on(c, other);
        for (uint32_t k = A->state[s].first; k != 0; k = cell_at_l13_of(A, k)->next) {
          uint32_t v = cell_at_l13_of(A, k)->value, x = cel_g_13(v);
          if (x == e_in || marked[x & 0xFF]) continue;
          uint32_t out = o != (d_out & 0xFF) ? o : (d_in == d_out ? x : d_in);
          link(cel_d_l143(c), cel_d_13(v), out);
        }
      }
    // A's own epsilon moves: each once for the pair.
    if (e_in != FSO_ABSENT && e_out != FSO_ABSENT)
      for (uint32_t k = A->state[s].first; k != 0; k = cell_at_l13_of(A, k)->next) {
        uint32_t v = cell_at_l13_of(A, k)->value;
        if (cel_g_13(v) == e_in) link(t, cel_d_13(v), e_out);
      }
  }
  clear_slp(pairs);
  return answer;
}

}  // namespace

uint32_t inter_tr_l143_at_l13_buff(AT_L13 *R, const TR_L143 *T, const AT_L13 *A, uint32_t band,
                                   uint32_t other, slp *pairs) {
  if (T->prop->defaults[band] != FSO_ABSENT) {
    if (A->prop->defaults[0] == FSO_ABSENT)
      return inter_tr_l143_at_l13_buff_with_default_trans(R, T, A, band, other, pairs);
    clear_at_l13(R);
    clear_slp(pairs);
    return 0;
  }
  return product(R, T, A, band, other, pairs, false);
}

uint32_t inter_tr_l143_at_l13_buff_with_default_trans(AT_L13 *R, const TR_L143 *T, const AT_L13 *A,
                                                      uint32_t band, uint32_t other, slp *pairs) {
  if (A->prop->defaults[0] != FSO_ABSENT) {
    std::string text = "[" + std::string(__FILE__) + "," + std::to_string(__LINE__) +
                       "] warning 0 inter_tr_l143_at_l13_buff_with_default_trans\n"
                       "The automaton should have no default character in this function.\n";
    pup_exeption(KX_LEVEL_WARNING, text.c_str());
  }
  return product(R, T, A, band, other, pairs, true);
}

AT_L13 *inter_tr_l143_at_l13(const TR_L143 *T, AT_L13 *A, uint32_t band, uint32_t other) {
  AT_L13 *R = init_at_l13(100);
  slp *pairs = init_slp(1000);
  if (R == nullptr || pairs == nullptr) {
    if (R) free_at_l13(R);
    if (pairs) free_slp(pairs);
    return nullptr;
  }
  cp_props_band(A->prop, 0, T->prop, other);
  inter_tr_l143_at_l13_buff(R, T, A, band, other, pairs);
  free_slp(pairs);
  return R;
}
