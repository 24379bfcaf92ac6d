// Line-by-line application of transducers to files.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/slp.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/apply_trans_fso.h"
#include "fst/epsilon.h"
#include "fst/fso_from_model.h"
#include "fst/fso_io.h"
#include "fst/fso_layouts.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/inter_match_fso.h"
#include "fst/labels.h"
#include "fst/layouts/str_fso.h"
#include "fst/layouts/tr_l143_apply.h"
#include "fst/npath_fso.h"
#include "fst/props.h"
#include "fst/prune_fso.h"
#include "fst/read_line.h"
#include "fst/transduce_fso.h"
#include "fst/union_fso.h"

namespace {

int32_t kind_of(FSOBJECT *q, uint32_t band) {
  ALPH_O *alph = q->getAlph(q, band);
  return alph != nullptr ? alph->kind : 0;
}

uint32_t other_band(uint32_t band) { return band == 0 ? 1 : 0; }

void sequential_lines(FILE *out, FILE *in, FSOBJECT *q, uint32_t band, int32_t echo) {
  if (kind_of(q, band) != ALPH_KIND_CHAR) return;
  d_string *output = init_d_string(100), *label = init_d_string(100);
  std::string line;
  while (read_whole_line_fso(line, in)) {
    if (line.empty()) continue;
    bool found =
        sequ_transduce_ascii_fso(output, line.c_str(), q, band, other_band(band), label) != FSO_ABSENT;
    const char *text = output->buffer != nullptr ? output->buffer : "";
    if (echo != 0)
      std::fprintf(out, found ? "%s,%s\n" : "%s,OUT\n", line.c_str(), text);
    else if (found)
      std::fprintf(out, "%s\n", text);
    else
      std::fputs("OUT\n", out);
  }
  free_d_string(output);
  free_d_string(label);
}

// The output band of a two-band path of the maxpath engine.
dl_tab *path_output(transducer_maxpath_engine *eng, uint32_t j) {
  return static_cast<dl_tab *>(eng->outputs->cells[j]);
}

}  // namespace

void apply_sequ_trans_file_fso(FILE *out, FILE *in, FSOBJECT *q, uint32_t band, int32_t unused,
                               int32_t echo) {
  (void)unused;
  sequential_lines(out, in, q, band, echo);
}

void apply_trans_n_to_string_file_fso(FILE *out, FILE *in, FSOBJECT *q, uint32_t number_band,
                                      uint32_t char_band, int32_t unused, int32_t echo) {
  d_string *word = init_d_string(2000);
  std::string line;
  while (read_whole_line_fso(line, in)) {
    auto n = static_cast<uint32_t>(std::atol(line.c_str()));
    const char *w = nb_to_dstring_fso(word, n, q, number_band, char_band, unused);
    if (echo != 0)
      std::fprintf(out, w != nullptr ? "%d,%s\n" : "%d,OUT\n", static_cast<int32_t>(n),
                   w != nullptr ? w : "");
    else if (w != nullptr)
      std::fprintf(out, "%s\n", w);
    else
      std::fputs("OUT\n", out);
  }
  free_d_string(word);
}

int64_t apply_trans_file_fso_buff(FILE *out, FILE *in, FSOBJECT *q, uint32_t band, char separator,
                                  FSOBJECT *string, FSOBJECT *result, slp *pairs, d_string *line,
                                  ALPH_O **alphs, const uint32_t *bands, npath_fso *path,
                                  dl_tab *map, int32_t echo) {
  (void)alphs;
  (void)line;  // lines are read whole into a string of their own
  d_string *text = init_d_string(100), *work = init_d_string(100);
  const char closer[2] = {separator, 0};
  ALPH_O *alph = q->getAlph(q, band);
  std::string current;
  int64_t lines = 0;
  while (read_whole_line_fso(current, in)) {
    ++lines;
    bool any = false;
    if (string_to_linear_fso(string, current.c_str(), separator, alph) != 0 &&
        inter_match_1_fso(result, q, string, band, 0, bands, pairs, nullptr) != FSO_ABSENT) {
      reduc_coacc_fso_buff(nullptr, result, map, 1);
      auto put = [&](const char *path_line) {
        any = true;
        if (echo != 0) std::fprintf(out, "%s:", current.c_str());
        std::fprintf(out, "%s\n", path_line);
      };
      if (result->nb_states != 0 && result->stateType(result, 0) != 0) put("");
      for (uint32_t t = first_npath_fso(path, result, 0); t != FSO_ABSENT;
           t = next_npath_fso(path, result)) {
        dsprint_npath_fso(text, work, path, result, ":", closer);
        put(text->buffer != nullptr ? text->buffer : "");
      }
    }
    if (!any && echo != 0) std::fprintf(out, "%s,OUT\n", current.c_str());
  }
  free_d_string(text);
  free_d_string(work);
  return lines;
}

void apply_trans_file_fso(FILE *out, FILE *in, FSOBJECT *q, uint32_t band, char separator,
                          int32_t echo) {
  props *p = q->props(q);
  if (p != nullptr && band < p->dim && p->subsequential[band] == 1) {
    sequential_lines(out, in, q, band, echo);
    return;
  }
  if (kind_of(q, band) == ALPH_KIND_INT) {
    apply_trans_n_to_string_file_fso(out, in, q, band, other_band(band), 0, echo);
    return;
  }
  if (q->type == FSO_TYPE_TR_L143) {
    apply_trans_file_tr_l143(out, in, static_cast<TR_L143 *>(q->fso_object), band, separator,
                             echo);
    return;
  }
  if (q->type == FSO_TYPE_TR_D143) {
    d_string *output = init_d_string(100), *label = init_d_string(100);
    std::string line;
    while (read_whole_line_fso(line, in))
      if (sequ_transduce_ascii_fso(output, line.c_str(), q, 0, 1, label) != FSO_ABSENT)
        std::fprintf(out, "%s\n", output->buffer != nullptr ? output->buffer : "");
    free_d_string(output);
    free_d_string(label);
    return;
  }
  // Composition with each line: the result keeps Q's other bands in order.
  const uint32_t dim = q->spaceDim(q);
  std::vector<ALPH_O *> alphs(dim), result_alphs;
  std::vector<uint32_t> bands;
  for (uint32_t k = 0; k < dim; ++k) {
    alphs[k] = q->getAlph(q, k);
    if (k == band) continue;
    result_alphs.push_back(alphs[k]);
    bands.push_back(0);
    bands.push_back(k);
  }
  bands.push_back(FSO_END);
  ALPH_O *in_band[1] = {alphs.empty() ? nullptr : alphs[band]};
  FSOBJECT *string = init_linear_str_fso(1, in_band);
  FSOBJECT *result = result_alphs.empty()
                         ? nullptr
                         : init_fso_from_model(static_cast<uint32_t>(result_alphs.size()),
                                               result_alphs.data(), 1);
  slp *pairs = init_slp(q->nb_states + 10);
  dl_tab *map = init_dl_tab(q->nb_states + 10);
  npath_fso *path = result != nullptr ? init_npath_fso(1000, result) : nullptr;
  if (string != nullptr && result != nullptr && pairs != nullptr && map != nullptr &&
      path != nullptr) {
    uint32_t r = 0;
    for (uint32_t k = 0; k < dim; ++k)
      if (k != band) epsicpy_fso(result, r++, q, k);
    apply_trans_file_fso_buff(out, in, q, band, separator, string, result, pairs, nullptr,
                              alphs.data(), bands.data(), path, map, echo);
  }
  if (path != nullptr) rm_npath_fso(path, 0);
  if (string != nullptr) rm_fsobject(string);
  if (result != nullptr) rm_fsobject(result);
  if (pairs != nullptr) free_slp(pairs);
  if (map != nullptr) free_dl_tab(map);
}

// ---------------------------------------------------------------------------
// Bounded multi-path transduction

transducer_maxpath_engine *init_transducer_maxpath_engine(uint32_t capacity) {
  auto *eng = new transducer_maxpath_engine{};
  eng->capacity = capacity;
  eng->states = init_dl_tab(capacity + 1);
  eng->flags = init_d_string(capacity + 1);
  eng->lengths = init_dl_tab(capacity + 1);
  eng->outputs = init_dp_tab(capacity + 1);
  eng->label = init_d_string(100);
  if (!eng->states || !eng->flags || !eng->lengths || !eng->outputs || !eng->label) {
    free_transducer_maxpath_engine(eng);
    return nullptr;
  }
  for (uint32_t j = 0; j < eng->outputs->size; ++j) eng->outputs->cells[j] = nullptr;
  return eng;
}

void free_transducer_maxpath_engine(transducer_maxpath_engine *eng) {
  if (eng == nullptr) return;
  if (eng->outputs != nullptr) {
    for (uint32_t j = 0; j < eng->outputs->size; ++j)
      if (eng->outputs->cells[j] != nullptr) free_dl_tab(static_cast<dl_tab *>(eng->outputs->cells[j]));
    free_dp_tab(eng->outputs);
  }
  if (eng->states != nullptr) free_dl_tab(eng->states);
  if (eng->lengths != nullptr) free_dl_tab(eng->lengths);
  free_d_string(eng->flags);
  free_d_string(eng->label);
  delete eng;
}

uint32_t transduce_string_maxpath_fso(d_string *output, FSOBJECT *q, uint32_t in, uint32_t out,
                                      const char *text, char separator, uint32_t capacity,
                                      transducer_maxpath_engine *eng) {
  clear_d_string(output);
  if (q->nb_states == 0 || capacity == 0) return 0;
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  // Room for every path and each path's output.
  if (eng->states->size < capacity) adjust_size_dl_tab(eng->states, capacity);
  if (eng->lengths->size < capacity) adjust_size_dl_tab(eng->lengths, capacity);
  d_string_adjust_size(eng->flags, capacity + 1);
  if (eng->outputs->size < capacity) {
    uint32_t old = eng->outputs->size;
    adjust_size_dp_tab(eng->outputs, capacity);
    for (uint32_t j = old; j < eng->outputs->size; ++j) eng->outputs->cells[j] = nullptr;
  }
  for (uint32_t j = 0; j < capacity; ++j) {
    if (eng->outputs->cells[j] == nullptr) eng->outputs->cells[j] = init_dl_tab(25);
    if (path_output(eng, j)->size < length + 1) adjust_size_dl_tab(path_output(eng, j), length + 1);
  }
  eng->capacity = capacity;
  props *p = q->props(q);
  const uint32_t e = p != nullptr && in < p->dim ? p->epsilon[in] : FSO_ABSENT;
  const uint32_t b = p != nullptr && out < p->dim ? p->epsilon[out] : FSO_ABSENT;
  int32_t *state = eng->states->cells, *len = eng->lengths->cells;
  char *flag = eng->flags->buffer;
  uint32_t count = 1;
  state[0] = 0;
  len[0] = 0;
  flag[0] = 1;
  fso_cursor cursor(q);

  auto append = [&](uint32_t j, uint32_t label) {
    if (label == b) return;
    dl_tab *o = path_output(eng, j);
    if (static_cast<uint32_t>(len[j]) >= o->size) adjust_size_dl_tab(o, len[j] + 1);
    o->cells[len[j]++] = static_cast<int32_t>(label);
  };
  // A new running path at `to` with j's output of `former` labels and the
  // label; false when the capacity is reached.
  auto fork = [&](uint32_t j, int32_t former, uint32_t to, uint32_t label) {
    if (count >= capacity) return false;
    uint32_t k = count++;
    dl_tab *o = path_output(eng, k), *src = path_output(eng, j);
    if (o->size < static_cast<uint32_t>(former) + 2) adjust_size_dl_tab(o, former + 2);
    std::memcpy(o->cells, src->cells, sizeof(int32_t) * static_cast<uint32_t>(former));
    len[k] = former;
    state[k] = static_cast<int32_t>(to);
    flag[k] = 1;
    append(k, label);
    return true;
  };
  // Moves or forks path j along the transitions of `from` bearing the label;
  // true when j moved.
  auto follow = [&](uint32_t j, uint32_t from, uint32_t label, bool may_move, int32_t former) {
    bool moved = false;
    for (void *c = fso_first_with_label(q, cursor.get(), from, label, in); c != nullptr;
         c = q->nextTransX(q, c)) {
      if (q->labelX(q, c, in) != label) continue;
      uint32_t to = q->arrStateX(q, c), o = q->labelX(q, c, out);
      if (may_move && !moved) {
        state[j] = static_cast<int32_t>(to);
        append(j, o);
        moved = true;
      } else {
        fork(j, former, to, o);
      }
    }
    return moved;
  };

  for (const unsigned char *x = reinterpret_cast<const unsigned char *>(text); *x != 0; ++x) {
    if (e != FSO_ABSENT && *x == e) continue;
    // Paths made during this byte's step wait for the next byte.
    const uint32_t existing = count;
    for (uint32_t j = 0; j < existing; ++j) {
      if (flag[j] != 1) continue;
      const uint32_t from = static_cast<uint32_t>(state[j]);
      const int32_t former = len[j];
      bool moved = follow(j, from, *x, true, former);
      if (e != FSO_ABSENT) follow(j, from, e, !moved, former);
    }
  }
  if (e != FSO_ABSENT) {
    for (uint32_t round = 0; round <= q->nb_states; ++round) {
      bool running = false;
      const uint32_t existing = count;
      for (uint32_t j = 0; j < existing; ++j) {
        if (flag[j] != 1) continue;
        const uint32_t from = static_cast<uint32_t>(state[j]);
        const int32_t former = len[j];
        if (q->stateType(q, from) != 0) {
          flag[j] = 2;  // complete: its epsilon moves only fork
          follow(j, from, e, false, former);
          continue;
        }
        if (follow(j, from, e, true, former))
          running = true;
        else
          flag[j] = 0;
      }
      for (uint32_t j = existing; j < count; ++j) running = running || flag[j] == 1;
      if (!running) break;
    }
  }
  uint32_t kept = 0;
  ALPH_O *out_alph = q->getAlph(q, out);
  const bool bytes = out_alph == nullptr || out_alph->kind == ALPH_KIND_CHAR;
  for (uint32_t j = 0; j < count; ++j) {
    if (flag[j] == 0 || q->stateType(q, static_cast<uint32_t>(state[j])) == 0) continue;
    ++kept;
    dl_tab *o = path_output(eng, j);
    for (int32_t i = 0; i < len[j]; ++i) {
      if (bytes) {
        d_string_add_char(output, static_cast<char>(o->cells[i]));
      } else {
        if (out_alph->getDString != nullptr)
          out_alph->getDString(out_alph, eng->label, static_cast<uint32_t>(o->cells[i]));
        strcat_d_string(output, eng->label->buffer != nullptr ? eng->label->buffer : "");
        d_string_add_char(output, separator);
      }
    }
    if (bytes) d_string_add_char(output, separator);
  }
  if (output->length > 0) {
    output->buffer[output->length - 1] = 0;
    output->length--;
  }
  return kept;
}

void apply_trans_maxpath_file_fso(FILE *out, FILE *in, FSOBJECT *q, uint32_t in_band,
                                  uint32_t out_band, uint32_t capacity, int32_t echo) {
  transducer_maxpath_engine *eng = init_transducer_maxpath_engine(capacity);
  d_string *output = init_d_string(100);
  if (eng == nullptr || output == nullptr) {
    free_transducer_maxpath_engine(eng);
    free_d_string(output);
    return;
  }
  std::string line;
  while (read_whole_line_fso(line, in)) {
    if (line.empty()) continue;
    uint32_t n =
        transduce_string_maxpath_fso(output, q, in_band, out_band, line.c_str(), ',', capacity, eng);
    const char *text = n == 0 ? "OUT" : (output->buffer != nullptr ? output->buffer : "");
    if (echo != 0)
      std::fprintf(out, "%s: %s\n", line.c_str(), text);
    else
      std::fprintf(out, "%s\n", text);
  }
  free_transducer_maxpath_engine(eng);
  free_d_string(output);
}

// ---------------------------------------------------------------------------
// Composition with the automata of a stream

int64_t apply_trans_to_aut_fso(FILE *out, FILE *in, FSOBJECT *p, uint32_t c) {
  const uint32_t n = p->spaceDim(p);
  FSOBJECT *result = nullptr;
  slp *pairs = init_slp(p->nb_states + 10);
  plmr *region = init_plmr(5000);
  int64_t written = 0;
  for (;;) {
    int32_t family = 0;
    int32_t type = read_file_type(in, &family);
    if (std::feof(in) || (type == 0 && family == 0)) break;
    FSOBJECT *a = nullptr;
    if (type == T_FSOBJECT) {
      a = read_fsobject(in);
    } else if (type == static_cast<int32_t>(FSO_TYPE_AT_L44)) {
      const fso_layout_row *row = find_fso_layout(FSO_TYPE_AT_L44);
      if (row != nullptr && row->load_bare != nullptr) a = row->load_bare(in);
    } else {
      continue;
    }
    if (a == nullptr) break;
    const uint32_t m = a->spaceDim(a);
    unify_alph_o_for_fso(a, p->getAlph(p, c), 0);
    std::vector<uint32_t> bands;
    std::vector<ALPH_O *> alphs;
    for (uint32_t k = 0; k < n; ++k)
      if (k != c) {
        bands.insert(bands.end(), {0, k});
        alphs.push_back(p->getAlph(p, k));
      }
    for (uint32_t k = 1; k < m; ++k) {
      bands.insert(bands.end(), {1, k});
      alphs.push_back(a->getAlph(a, k));
    }
    bands.push_back(FSO_END);
    if (result == nullptr && !alphs.empty()) {
      result = init_fso_from_model(static_cast<uint32_t>(alphs.size()), alphs.data(), 1);
      if (result != nullptr) {
        uint32_t r = 0;
        for (uint32_t k = 0; k < n; ++k)
          if (k != c) epsicpy_fso(result, r++, p, k);
        for (uint32_t k = 1; k < m; ++k) epsicpy_fso(result, r++, a, k);
      }
    }
    if (result != nullptr &&
        inter_match_1_fso(result, p, a, c, 0, bands.data(), pairs, region) != FSO_ABSENT) {
      // The write slot puts the layout code first: the family word before it
      // makes the 8-byte header.
      kx_write_int32_t(out, 106);
      if (result->type != FSO_TYPE_AT_L44) kx_write_int32_t(out, T_FSOBJECT);
      result->write(result, out);
      ++written;
    }
    rm_fsobject(a);
  }
  if (result != nullptr) rm_fsobject(result);
  if (pairs != nullptr) free_slp(pairs);
  if (region != nullptr) free_plmr(region);
  return written;
}
