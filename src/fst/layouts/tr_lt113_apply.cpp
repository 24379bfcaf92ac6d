// TR_LT113 applied to strings breadth-first, to the lines of a file, and
// intersected on its input band with an AT_L13 acceptor.
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/hooks.h"
#include "foundation/slp.h"
#include "foundation/binio.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_lt113.h"
#include "fst/props.h"

apply_tr_lt113_work *alloc_apply_tr_lt113(uint32_t paths, uint32_t length) {
  if (paths == 0 || length < 2) return nullptr;
  auto *w = static_cast<apply_tr_lt113_work *>(kx_alloc0(sizeof(apply_tr_lt113_work)));
  if (w == nullptr) return nullptr;
  w->nb_paths = paths;
  w->length = length;
  w->path = static_cast<apply_path_tr_lt113 *>(kx_alloc0(sizeof(apply_path_tr_lt113) * paths));
  w->current = static_cast<uint32_t *>(kx_alloc0(sizeof(uint32_t) * paths));
  w->next = static_cast<uint32_t *>(kx_alloc0(sizeof(uint32_t) * paths));
  bool ok = w->path != nullptr && w->current != nullptr && w->next != nullptr;
  for (uint32_t k = 0; ok && k < paths; ++k) {
    w->path[k].out = static_cast<char *>(kx_alloc0(length));
    ok = w->path[k].out != nullptr;
  }
  if (!ok) {
    free_apply_tr_lt113(w);
    return nullptr;
  }
  return w;
}

void free_apply_tr_lt113(apply_tr_lt113_work *work) {
  if (work == nullptr) return;
  if (work->path != nullptr)
    for (uint32_t k = 0; k < work->nb_paths; ++k) kx_free(work->path[k].out);
  kx_free(work->path);
  kx_free(work->current);
  kx_free(work->next);
  kx_free(work);
}

namespace {

struct walk {
  const TR_LT113 *tr;
  apply_tr_lt113_work *w;
  const char *text;
  uint32_t e;          // epsilon label, 100000000 when none
  int read_band;       // 0 in mode 1, 1 in mode 2
  bool sorted = false;  // mode 1 over inputs in non-decreasing order
  uint32_t nb_next = 0;
  uint32_t max_eps = 0;  // epsilon steps in a row before a path stops

  bool is_end(unsigned char c) const { return c == 0 || c == '\n' || c == '\r'; }
  uint32_t free_slot() const {
    for (uint32_t k = 0; k < w->nb_paths; ++k)
      if (!w->path[k].active && !w->path[k].accepted) return k;
    return w->nb_paths;
  }
  // Moves slot q from the parent's configuration along the transition at
  // `at`; the path joins the next generation unless one of its bounds stops it.
  void step(uint32_t q, const apply_path_tr_lt113 &from, uint32_t at) {
    apply_path_tr_lt113 &p = w->path[q];
    const uint8_t *a = tr->array;
    uint32_t read = a[at + read_band], written = a[at + 1 - read_band];
    p.state = cel_d_tr_lt113(a, at);
    p.pos = from.pos;
    p.out_len = from.out_len;
    p.eps_run = from.eps_run;
    p.active = 0;
    if (written != e) {
      if (p.out_len + 1 >= w->length) return;  // the output buffer is full
      p.out[p.out_len++] = static_cast<char>(written);
    }
    if (read != e) {
      if (p.pos > w->length - 2) return;
      ++p.pos;
      p.eps_run = 0;
    } else if (++p.eps_run > max_eps) {
      return;  // an epsilon cycle
    }
    p.active = 1;
    w->next[nb_next++] = q;
  }
  // A branch from the parent's configuration into a free slot.
  void branch(const apply_path_tr_lt113 &from, const char *from_out, uint32_t at) {
    uint32_t q = free_slot();
    if (q == w->nb_paths) return;  // no slot: the branch is dropped
    memmove(w->path[q].out, from_out, from.out_len);
    step(q, from, at);
  }
  void advance(uint32_t k) {
    apply_path_tr_lt113 &p = w->path[k];
    const uint8_t *a = tr->array;
    while (e < 256 && static_cast<unsigned char>(text[p.pos]) == e && p.pos <= w->length - 2) ++p.pos;
    unsigned char c = static_cast<unsigned char>(text[p.pos]);
    const apply_path_tr_lt113 from = p;
    uint32_t at = first_tr_lt113(tr, p.state);
    if (is_end(c)) {
      p.active = 0;
      if (a[p.state] == IS_TERMINAL_TR_LT113) {
        p.out[p.out_len] = 0;
        p.accepted = 1;
      }
      // Epsilon reads may still lead to a terminal state.
      if (e < 256)
        for (; a[at] != END_TRANSI_TR_LT113 && !(sorted && a[at] > e); at += 5)
          if (a[at + read_band] == e) branch(from, p.out, at);
      return;
    }
    // Reading sorted input bytes, nothing past the larger of c and e matches.
    const uint32_t last = e < 256 && e > c ? e : c;
    bool taken = false;
    p.active = 0;
    for (; a[at] != END_TRANSI_TR_LT113; at += 5) {
      uint32_t read = a[at + read_band];
      if (sorted && read > last) break;
      if (read != c && read != e) continue;
      if (!taken) {
        taken = true;
        step(k, from, at);
      } else {
        branch(from, p.out, at);
      }
    }
  }
};

}  // namespace

uint32_t apply_tr_lt113_buff(char **outputs, const char *text, const TR_LT113 *tr,
                             apply_tr_lt113_work *work, int32_t mode) {
  if (PUP_FAILED(tr != NULL) || PUP_FAILED(work != NULL) || PUP_FAILED(text != NULL)) return 0;
  if ((mode != 1 && mode != 2) || tr->size == 0) return 0;
  walk g{tr, work, text, tr->prop->epsilon[0], mode == 1 ? 0 : 1};
  g.max_eps = tr->nb_states;
  g.sorted = mode == 1 && tr->inputs_sorted;
  for (uint32_t k = 0; k < work->nb_paths; ++k) work->path[k].active = work->path[k].accepted = 0;
  apply_path_tr_lt113 &start = work->path[0];
  start.state = start.pos = start.out_len = start.eps_run = 0;
  start.active = 1;
  work->current[0] = 0;
  uint32_t nb_current = 1;
  while (nb_current > 0) {
    g.nb_next = 0;
    for (uint32_t i = 0; i < nb_current; ++i) g.advance(work->current[i]);
    std::swap(work->current, work->next);
    nb_current = g.nb_next;
  }
  uint32_t n = 0;
  for (uint32_t k = 0; k < work->nb_paths; ++k) {
    if (work->path[k].accepted) outputs[n++] = work->path[k].out;
    work->path[k].active = work->path[k].accepted = 0;
  }
  return n;
}

int32_t apply_tr_lt113_to_file(FILE *out, FILE *in, const TR_LT113 *tr, int32_t mode,
                               int32_t echo) {
  constexpr uint32_t kPaths = 100, kLength = 10000;
  apply_tr_lt113_work *work = alloc_apply_tr_lt113(kPaths, kLength);
  if (work == nullptr) return 0;
  std::vector<char *> outputs(kPaths);
  std::vector<char> line(kLength);
  while (fgets(line.data(), static_cast<int>(kLength), in) != nullptr) {
    pup_chop(line.data());
    uint32_t n = apply_tr_lt113_buff(outputs.data(), line.data(), tr, work, mode);
    if (n == 0) fputs("OUT\n", out);
    for (uint32_t k = 0; k < n; ++k) {
      if (echo) fprintf(out, "%s,%s\n", line.data(), outputs[k]);
      else fprintf(out, "%s\n", outputs[k]);
    }
  }
  free_apply_tr_lt113(work);
  return 1;
}

int32_t inter_apply_tr_lt113_at_l13_tr_l143_B(TR_L143 *result, const TR_LT113 *tr,
                                             const AT_L13 *acceptor, slp *pairs) {
  if (PUP_FAILED(result != NULL) || PUP_FAILED(tr != NULL) || PUP_FAILED(acceptor != NULL) ||
      PUP_FAILED(pairs != NULL) || PUP_FAILED(pairs->nb_pairs == 0))
    return 0;
  clear_tr_l143(result);
  if (tr->size == 0 || acceptor->nb_states == 0) return 0;
  // A pair's id is its state in R: new pairs add states in their order.
  bool failed = false;
  auto pair_of = [&](uint32_t s, uint32_t o) -> uint32_t {
    uint32_t before = pairs->nb_pairs;
    uint32_t id = in_add_slp(pairs, s, o);
    if (id == 100000000u || (id == before && add_state_tr_l143(result) == 0)) failed = true;
    return id;
  };
  pair_of(0, 0);
  const uint32_t e = tr->prop->epsilon[0];
  const uint8_t *a = tr->array;
  int32_t answer = 0;
  for (uint32_t j = 0; j < pairs->nb_pairs && !failed; ++j) {
    uint32_t s = 0, o = 0;
    get_pair_slp(&s, &o, j, pairs);
    if (acceptor->state[s].type != 0 && a[o] == IS_TERMINAL_TR_LT113) {
      result->state[j].type = TR_L143_FINAL;
      answer = 1;
    }
    for (uint32_t n = acceptor->state[s].first; n != 0 && !failed; n = cell_at_l13_of(acceptor, n)->next) {
      uint32_t v = cell_at_l13_of(acceptor, n)->value;
      for (uint32_t at = first_tr_lt113(tr, o); a[at] != END_TRANSI_TR_LT113 && !failed; at += 5)
        if (a[at] == cel_g_13(v)) {
          uint32_t d = pair_of(cel_d_13(v), cel_d_tr_lt113(a, at));
          if (!failed) add_tr_trl143_ordered(result, j, a[at], a[at + 1], d);
        }
    }
    if (e < 256)
      for (uint32_t at = first_tr_lt113(tr, o); a[at] != END_TRANSI_TR_LT113 && !failed; at += 5)
        if (a[at] == e) {
          uint32_t d = pair_of(s, cel_d_tr_lt113(a, at));
          if (!failed) add_tr_trl143_ordered(result, j, e, a[at + 1], d);
        }
  }
  return failed ? 0 : answer;
}

int32_t inter_apply_tr_lt113_at_l13_tr_l143(TR_L143 *result, const TR_LT113 *tr,
                                           const AT_L13 *acceptor) {
  slp *pairs = init_slp(tr != nullptr && tr->nb_states > 0 ? tr->nb_states : 1);
  if (pairs == nullptr) return 0;
  int32_t answer = inter_apply_tr_lt113_at_l13_tr_l143_B(result, tr, acceptor, pairs);
  free_slp(pairs);
  return answer;
}
