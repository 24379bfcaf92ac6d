// Transduction of strings through any two-band FSOBJECT.
#include "fst/transduce_fso.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/llist.h"
#include "foundation/plmr.h"
#include "foundation/slp.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/epsilon.h"
#include "fst/fso_from_model.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/inter_match_fso.h"
#include "fst/labels.h"
#include "fst/layouts/str_fso.h"
#include "fst/npath_fso.h"
#include "fst/props.h"
#include "fst/prune_fso.h"

namespace {

transducer_string_fso_engine *spare_engine = nullptr;  // one user at a time
id_list_reader_fso id_list_reader = nullptr;

int32_t kind_of(ALPH_O *alph) { return alph != nullptr ? alph->kind : 0; }

uint32_t band_epsilon(FSOBJECT *q, uint32_t band) {
  props *p = q->props(q);
  return p != nullptr && band < p->dim && p->epsilon != nullptr ? p->epsilon[band] : FSO_ABSENT;
}

uint32_t final_answer(FSOBJECT *q, uint32_t s) {
  int32_t t = q->stateType(q, s);
  return t != 0 ? static_cast<uint32_t>(t) : FSO_ABSENT;
}

// The input labels of the text for band in: its bytes for a CHAR alphabet,
// else the labels of the pieces cut at the separator. False when a piece
// has no label.
bool input_labels(ALPH_O *alph, const char *text, char separator, std::string &piece,
                  std::basic_string<uint32_t> &labels) {
  labels.clear();
  if (kind_of(alph) == ALPH_KIND_CHAR) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p)
      labels.push_back(*p);
    return true;
  }
  if (alph == nullptr || alph->inString == nullptr) return false;
  piece.clear();
  for (const char *p = text;; ++p) {
    if (*p != 0 && *p != separator) {
      piece.push_back(*p);
      continue;
    }
    uint32_t label = alph->inString(alph, piece.c_str(), nullptr);
    if (label == FSO_ABSENT) return false;
    labels.push_back(label);
    piece.clear();
    if (*p == 0) break;
  }
  return true;
}

// The cursor of the first transition of s bearing the label on the band.
void *step(FSOBJECT *q, void *cursor, uint32_t s, uint32_t label, uint32_t band) {
  return fso_first_with_label(q, cursor, s, label, band);
}

// Loads the labels into the linear one-band object: states 0 .. n, the
// last final (type 5).
void load_linear(FSOBJECT *fso, const std::basic_string<uint32_t> &labels) {
  fso->clear(fso);
  fso->addState(fso);
  for (size_t i = 0; i < labels.size(); ++i) {
    uint32_t l = labels[i];
    fso->addTrans(fso, static_cast<uint32_t>(i), &l, static_cast<uint32_t>(i + 1));
    fso->addState(fso);
  }
  fso->setStateType(fso, static_cast<uint32_t>(labels.size()), 5);
}

bool engine_serves(const transducer_string_fso_engine *eng, ALPH_O *in, ALPH_O *out) {
  auto same = [](ALPH_O *a, ALPH_O *b) {
    if (kind_of(a) != kind_of(b)) return false;
    if (kind_of(a) == ALPH_KIND_CHAR || kind_of(a) == ALPH_KIND_INT) return true;
    return a == b;
  };
  return same(eng->in_alph, in) && same(eng->out_alph, out);
}

void hold(ALPH_O *alph) {
  if (alph != nullptr) add_count_alph_o(alph);
}

}  // namespace

int32_t string_to_linear_fso(FSOBJECT *linear, const char *text, char separator, ALPH_O *alph) {
  std::string piece;
  std::basic_string<uint32_t> labels;
  if (!input_labels(alph, text, separator, piece, labels)) return 0;
  if (linear->type == FSO_TYPE_STR_FSO)
    return set_labels_str_fso(linear, labels.data(), static_cast<uint32_t>(labels.size()));
  load_linear(linear, labels);
  return 1;
}

uint32_t sequ_transduce_ascii_fso(d_string *output, const char *text, FSOBJECT *q, uint32_t in,
                                  uint32_t out, d_string *label) {
  const int32_t kind = kind_of(q->getAlph(q, out));
  ALPH_O *out_alph = q->getAlph(q, out);
  const uint32_t epsilon = band_epsilon(q, out);
  const size_t length = std::strlen(text);
  clear_d_string(output);
  d_string_adjust_size(output, length + 10);
  if (q->nb_states == 0) return FSO_ABSENT;
  fso_cursor cursor(q);
  uint32_t s = 0, sum = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    void *c = step(q, cursor.get(), s, *p, in);
    if (c == nullptr) {
      if (kind == ALPH_KIND_INT) clear_d_string(output);
      return FSO_ABSENT;
    }
    uint32_t o = q->labelX(q, c, out);
    if (kind == ALPH_KIND_CHAR) {
      if (o != epsilon) d_string_add_char(output, static_cast<char>(o));
    } else if (kind == ALPH_KIND_INT) {
      sum += o;
    } else if (out_alph != nullptr && out_alph->getDString != nullptr && o != epsilon) {
      out_alph->getDString(out_alph, label, o);
      strcat_d_string(output, label->buffer != nullptr ? label->buffer : "");
    }
    s = q->arrStateX(q, c);
  }
  if (kind == ALPH_KIND_INT) append_ulong_d_string(output, sum);
  return final_answer(q, s);
}

int32_t sequ_transduce_string_to_long_fso_buff(dl_tab *result, FSOBJECT *q, uint32_t in,
                                               uint32_t out, const char *text, char separator,
                                               void *cursor, d_string *scratch) {
  if (q->nb_states == 0) return 0;
  std::string piece;
  std::basic_string<uint32_t> labels;
  (void)scratch;  // the pieces are cut in a local string
  if (!input_labels(q->getAlph(q, in), text, separator, piece, labels)) return 0;
  uint32_t s = 0, sum = 0;
  for (uint32_t l : labels) {
    void *c = step(q, cursor, s, l, in);
    if (c == nullptr) return 0;
    sum += q->labelX(q, c, out);
    s = q->arrStateX(q, c);
  }
  if (q->stateType(q, s) == 0) return 0;
  if (result->size < 1) adjust_size_dl_tab(result, 1);
  result->cells[0] = static_cast<int32_t>(sum);
  return 1;
}

uint32_t transduce_string_to_long_fso(const char *text, char separator, FSOBJECT *q, uint32_t in,
                                      uint32_t out) {
  dl_tab *table = init_dl_tab(10);
  d_string *scratch = init_d_string(100);
  fso_cursor cursor(q);
  uint32_t answer = FSO_ABSENT;
  if (table != nullptr && scratch != nullptr &&
      sequ_transduce_string_to_long_fso_buff(table, q, in, out, text, separator, cursor.get(),
                                             scratch) != 0)
    answer = static_cast<uint32_t>(table->cells[0]);
  if (table != nullptr) free_dl_tab(table);
  free_d_string(scratch);
  return answer;
}

void set_id_list_reader_fso(id_list_reader_fso reader) { id_list_reader = reader; }

uint32_t sequ_transduce_ID_IDstar_fso_buff(dl_tab *output, const uint32_t *ids, FSOBJECT *q,
                                           uint32_t in, uint32_t out, l_fifo *queue, void *cursor,
                                           dl_tab *scratch) {
  props *p = q->props(q);
  const uint32_t h = p != nullptr && in < p->dim ? p->defaults[in] : FSO_ABSENT;
  ALPH_O *out_alph = q->getAlph(q, out);
  uint32_t n = 0;
  auto put = [&](uint32_t v) {
    if (n >= output->size) adjust_size_dl_tab(output, n + 1);
    output->cells[n++] = static_cast<int32_t>(v);
  };
  uint32_t s = 0;
  if (q->nb_states != 0) {
    for (const uint32_t *x = ids; *x != FSO_END; ++x) {
      void *c = step(q, cursor, s, *x, in);
      if (c == nullptr && h != FSO_ABSENT) {
        c = step(q, cursor, s, h, in);
        if (c != nullptr) push_l_fifo(queue, static_cast<int32_t>(*x));
      }
      if (c == nullptr) break;
      uint32_t label = q->labelX(q, c, out);
      if (id_list_reader != nullptr) {
        id_list_reader(scratch, out_alph, label);
      } else {
        if (scratch->size < 2) adjust_size_dl_tab(scratch, 2);
        scratch->cells[0] = static_cast<int32_t>(label);
        scratch->cells[1] = static_cast<int32_t>(FSO_END);
      }
      for (uint32_t i = 0; i < scratch->size && static_cast<uint32_t>(scratch->cells[i]) != FSO_END;
           ++i) {
        auto id = static_cast<uint32_t>(scratch->cells[i]);
        if (id == h && h != FSO_ABSENT)
          id = is_empty_l_fifo(queue) ? FSO_ABSENT : static_cast<uint32_t>(pop_l_fifo(queue));
        put(id);
      }
      s = q->arrStateX(q, c);
    }
  }
  put(FSO_END);
  return q->nb_states == 0 ? FSO_ABSENT : final_answer(q, s);
}

uint32_t sequ_transduce_ID_IDstar_fso_(dl_tab *output, const uint32_t *ids, FSOBJECT *q,
                                       uint32_t in, uint32_t out) {
  l_fifo *queue = init_l_fifo(nullptr);
  dl_tab *scratch = init_dl_tab(100);
  fso_cursor cursor(q);
  uint32_t answer = FSO_ABSENT;
  if (queue != nullptr && scratch != nullptr)
    answer = sequ_transduce_ID_IDstar_fso_buff(output, ids, q, in, out, queue, cursor.get(),
                                               scratch);
  if (queue != nullptr) free_l_fifo(queue);
  if (scratch != nullptr) free_dl_tab(scratch);
  return answer;
}

char *nb_to_dstring_fso(d_string *output, uint32_t n, FSOBJECT *q, uint32_t number_band,
                        uint32_t char_band, int32_t unused) {
  (void)unused;
  if (kind_of(q->getAlph(q, char_band)) != ALPH_KIND_CHAR) {
    pup_exeption(KX_LEVEL_ERROR, "TODO\n");
    return output->buffer;
  }
  clear_d_string(output);
  if (q->nb_states == 0) return nullptr;
  fso_cursor cursor(q);
  uint32_t s = 0, r = n;
  // Steps that take nothing off the remainder cannot outnumber the states
  // without going round a cycle: such a walk is no rank.
  uint64_t idle = 0;
  while (r != 0) {
    void *c = q->firstTransX(q, cursor.get(), s);
    if (c == nullptr) return nullptr;
    uint32_t m = q->labelX(q, c, number_band), byte = q->labelX(q, c, char_band);
    uint32_t to = q->arrStateX(q, c);
    for (c = q->nextTransX(q, c); c != nullptr; c = q->nextTransX(q, c)) {
      uint32_t v = q->labelX(q, c, number_band);
      if (v > r) break;
      m = v;
      byte = q->labelX(q, c, char_band);
      to = q->arrStateX(q, c);
    }
    if (m > r) return nullptr;
    d_string_add_char(output, static_cast<char>(byte));
    s = to;
    if (m == 0 && ++idle > q->nb_states) return nullptr;
    if (m != 0) idle = 0;
    if (r == m) break;
    r -= m;
  }
  for (uint64_t steps = 0; q->stateType(q, s) == 0; ++steps) {
    void *c = q->firstTransX(q, cursor.get(), s);
    if (c == nullptr || steps > q->nb_states) return nullptr;
    d_string_add_char(output, static_cast<char>(q->labelX(q, c, char_band)));
    s = q->arrStateX(q, c);
  }
  return output->buffer;
}

transducer_string_fso_engine *init_transducer_string_fso_engine(ALPH_O *in, ALPH_O *out) {
  auto *eng = new transducer_string_fso_engine{};
  ALPH_O *in_band[1] = {in}, *out_band[1] = {out};
  eng->string = init_linear_str_fso(1, in_band);
  eng->result = init_fso_from_model(1, out_band, 1);
  eng->pairs = init_slp(1000);
  eng->region = init_plmr(100);
  eng->map = init_dl_tab(1000);
  eng->text = init_d_string(100);
  eng->work = init_d_string(100);
  eng->path = eng->result != nullptr ? init_npath_fso(1000, eng->result) : nullptr;
  if (!eng->string || !eng->result || !eng->pairs || !eng->region || !eng->map || !eng->text ||
      !eng->work || !eng->path) {
    free_transducer_string_fso_engine(eng);
    return nullptr;
  }
  eng->in_alph = in;
  eng->out_alph = out;
  hold(in);
  hold(out);
  return eng;
}

void free_transducer_string_fso_engine(transducer_string_fso_engine *eng) {
  if (eng == nullptr) return;
  if (eng->path != nullptr) rm_npath_fso(eng->path, 0);
  if (eng->string != nullptr) rm_fsobject(eng->string);
  if (eng->result != nullptr) rm_fsobject(eng->result);
  if (eng->pairs != nullptr) free_slp(eng->pairs);
  if (eng->region != nullptr) free_plmr(eng->region);
  if (eng->map != nullptr) free_dl_tab(eng->map);
  free_d_string(eng->text);
  free_d_string(eng->work);
  rm_alph_o(eng->in_alph, 0);
  rm_alph_o(eng->out_alph, 0);
  delete eng;
}

transducer_string_fso_engine *get_transduce_string_fso_engine(ALPH_O *in, ALPH_O *out) {
  if (spare_engine != nullptr && engine_serves(spare_engine, in, out)) {
    transducer_string_fso_engine *eng = spare_engine;
    spare_engine = nullptr;
    return eng;
  }
  free_spare_transduce_string_fso_engine();
  return init_transducer_string_fso_engine(in, out);
}

void release_transduce_string_fso_engine(transducer_string_fso_engine *eng) {
  if (eng == nullptr) return;
  if (spare_engine == nullptr)
    spare_engine = eng;
  else
    free_transducer_string_fso_engine(eng);
}

const transducer_string_fso_engine *spare_transduce_string_fso_engine() { return spare_engine; }

void free_spare_transduce_string_fso_engine() {
  free_transducer_string_fso_engine(spare_engine);
  spare_engine = nullptr;
}

uint32_t transduce_string_fso_buff(d_string *output, FSOBJECT *q, uint32_t in, const char *text,
                                   char separator, transducer_string_fso_engine *eng) {
  clear_d_string(output);
  if (q->nb_states == 0 || !string_to_linear_fso(eng->string, text, separator, q->getAlph(q, in)))
    return 0;
  const uint32_t out = in == 0 ? 1 : 0;
  const uint32_t bands[3] = {0, out, FSO_END};
  if (inter_match_1_fso(eng->result, q, eng->string, in, 0, bands, eng->pairs, eng->region) ==
      FSO_ABSENT)
    return 0;
  reduc_coacc_fso_buff(nullptr, eng->result, eng->map, 1);
  uint32_t n = 0;
  // The empty output (a final start state) is a path the walker never gives.
  if (eng->result->nb_states != 0 && eng->result->stateType(eng->result, 0) != 0) {
    strcat_d_string(output, "\n");
    ++n;
  }
  for (uint32_t t = first_npath_fso(eng->path, eng->result, 0); t != FSO_ABSENT;
       t = next_npath_fso(eng->path, eng->result)) {
    dsprint_npath_fso(eng->text, eng->work, eng->path, eng->result, ":", ".");
    strcat_d_string(output, eng->text->buffer != nullptr ? eng->text->buffer : "");
    strcat_d_string(output, "\n");
    ++n;
  }
  return n;
}

uint32_t transduce_string_fso(d_string *output, FSOBJECT *q, uint32_t in, const char *text,
                              char separator) {
  const uint32_t out = in == 0 ? 1 : 0;
  transducer_string_fso_engine *eng =
      get_transduce_string_fso_engine(q->getAlph(q, in), q->getAlph(q, out));
  if (eng == nullptr) {
    clear_d_string(output);
    return 0;
  }
  epsicpy_fso(eng->result, 0, q, out);
  uint32_t n = transduce_string_fso_buff(output, q, in, text, separator, eng);
  release_transduce_string_fso_engine(eng);
  return n;
}

namespace {

// The labels of the text for a linear object over the bands, band after
// band; false when a piece has no label or the last vector is incomplete.
bool cycled_labels(const std::vector<ALPH_O *> &alphs, const char *text, char sep1, char sep2,
                   std::basic_string<uint32_t> &out) {
  const size_t n = alphs.size();
  bool all_char = true;
  for (ALPH_O *a : alphs) all_char = all_char && kind_of(a) == ALPH_KIND_CHAR;
  if (all_char) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p)
      out.push_back(*p);
  } else {
    std::string piece;
    for (const char *p = text;; ++p) {
      if (*p != 0 && *p != sep1 && *p != sep2) {
        piece.push_back(*p);
        continue;
      }
      if (!piece.empty() || *p != 0) {
        ALPH_O *a = alphs[out.size() % n];
        uint32_t label = a != nullptr && a->inString != nullptr ? a->inString(a, piece.c_str(), nullptr)
                                                                 : FSO_ABSENT;
        if (label == FSO_ABSENT) return false;
        out.push_back(label);
      }
      piece.clear();
      if (*p == 0) break;
    }
  }
  return n > 0 && out.size() % n == 0;
}

void append_label_text(d_string *output, d_string *work, ALPH_O *alph, uint32_t label) {
  if (alph == nullptr || alph->kind == ALPH_KIND_CHAR || alph->getDString == nullptr) {
    d_string_add_char(output, static_cast<char>(label));
    return;
  }
  alph->getDString(alph, work, label);
  strcat_d_string(output, work->buffer != nullptr ? work->buffer : "");
}

}  // namespace

uint32_t apply_trans_string_fso(d_string *output, const char *text, FSOBJECT *q, uint32_t in,
                                char band_separator, char label_separator, slp *pairs,
                                FSOBJECT *result, dl_tab *labels) {
  (void)labels;
  const uint32_t n = q->spaceDim(q);
  std::vector<ALPH_O *> alphs(n), other;
  std::vector<uint32_t> bands;
  for (uint32_t k = 0; k < n; ++k) {
    alphs[k] = q->getAlph(q, k);
    if (k == in) continue;
    other.push_back(alphs[k]);
    bands.insert(bands.end(), {0, k});
  }
  bands.push_back(FSO_END);
  std::basic_string<uint32_t> cut;
  if (other.empty() || !cycled_labels(alphs, text, band_separator, label_separator, cut)) return 0;
  FSOBJECT *string = init_linear_str_fso(n, alphs.data());
  FSOBJECT *own = result == nullptr
                      ? init_fso_from_model(static_cast<uint32_t>(other.size()), other.data(), 1)
                      : nullptr;
  FSOBJECT *r = result != nullptr ? result : own;
  uint32_t answer = 0;
  if (string != nullptr && r != nullptr) {
    set_labels_str_fso(string, cut.data(), static_cast<uint32_t>(cut.size()));
    answer = inter_match_1_fso(r, q, string, in, 0, bands.data(), pairs, nullptr);
    if (answer != FSO_ABSENT && r->nb_states != 0) {
      npath_fso *path = init_npath_fso(1000, r);
      d_string *work = init_d_string(1000);
      const uint32_t dim = r->spaceDim(r);
      std::vector<uint32_t> vector(dim);
      void *cursor = r->getTransX(r);
      for (uint32_t t = path != nullptr ? first_npath_fso(path, r, 0) : FSO_ABSENT; t != FSO_ABSENT;
           t = next_npath_fso(path, r)) {
        for (uint32_t i = 0; i < path->length; ++i) {
          std::memcpy(cursor, path->cursors + static_cast<size_t>(i) * path->cursor_size, path->cursor_size);
          r->labelsX(r, vector.data(), cursor);
          if (i > 0) d_string_add_char(output, '/');
          for (uint32_t k = 0; k < dim; ++k) {
            if (k > 0) d_string_add_char(output, ':');
            append_label_text(output, work, r->getAlph(r, k), vector[k]);
          }
        }
        d_string_add_char(output, '\n');
      }
      r->freeTransX(r, cursor);
      if (path != nullptr) rm_npath_fso(path, 0);
      free_d_string(work);
    }
  }
  if (string != nullptr) rm_fsobject(string);
  if (own != nullptr) rm_fsobject(own);
  return answer;
}
