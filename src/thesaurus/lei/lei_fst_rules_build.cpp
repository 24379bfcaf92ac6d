// Fact rules: expansion of a rule writer's transducer, compilation against
// the predicate database, the rules file, and single-predicate rules.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/det_fsobject.h"
#include "fst/edit_fso.h"
#include "fst/fso_from_model.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/union_fso.h"
#include "concepts/tx/concepts.h"
#include "thesaurus/lei/apply_subst_fso.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/lei_rule_index.h"
#include "thesaurus/lei/ssem_db.h"
#include "tokenize/fpat.h"

namespace {

std::string text_of(ALPH_O *alph, uint32_t label) {
  if (alph == nullptr || label >= LEI_NONE) return "";
  d_string *s = init_d_string(32);
  getDString_alph_o(alph, s, label);
  std::string out(s->buffer == nullptr ? "" : s->buffer, s->length);
  free_d_string(s);
  return out;
}

bool all_digits(const std::string &s, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

uint32_t decimal(const std::string &s, size_t from, size_t to) {
  uint64_t n = 0;
  for (size_t i = from; i < to && n < LEI_NONE; ++i) n = n * 10 + static_cast<uint32_t>(s[i] - '0');
  return n >= LEI_NONE ? LEI_NONE - 1 : static_cast<uint32_t>(n);
}

// Parts of NAME|n|PREDICATE, false when it is not of that form.
bool split_label(const std::string &t, std::string *name, uint32_t *n, std::string *predicate) {
  size_t a = t.find('|');
  if (a == std::string::npos) return false;
  size_t b = t.find('|', a + 1);
  if (b == std::string::npos || !all_digits(t, a + 1, b)) return false;
  *name = t.substr(0, a);
  *n = decimal(t, a + 1, b);
  *predicate = t.substr(b + 1);
  return true;
}

}  // namespace

FSOBJECT *expand_fso_lei_build(FSOBJECT *source, const char *predicate) {
  if (source == nullptr || source->spaceDim(source) < 2) return nullptr;
  ALPH_O *in0 = source->getAlph(source, 0), *in1 = source->getAlph(source, 1);
  ALPH_O *alphs[4] = {in0, init_default_alph_o(1000), init_alph_o_from_type(ALPH_KIND_INT),
                      init_alph_o_from_type(ALPH_KIND_INT)};
  // The new alphabets are the object's from here on.
  FSOBJECT *out = init_fso_from_model(4, alphs, 1);
  if (out == nullptr) return nullptr;
  if (in0 != nullptr && predicate != nullptr) inAddString_alph_o(in0, predicate);
  ALPH_O *out1 = out->getAlph(out, 1);
  const std::string pred = predicate == nullptr ? "" : predicate;
  const uint32_t states = nbStates_fsobject(source);
  for (uint32_t i = 0; i < states; ++i) out->addState(out);
  uint32_t labels[4], in[8] = {0};
  void *cursor = source->getTransX(source);
  for (uint32_t i = 0; i < states; ++i) {
    int32_t type = source->stateType(source, i);
    if (type != 0) out->setStateType(out, i, type);
    for (void *c = source->firstTransX(source, cursor, i); c != nullptr; c = source->nextTransX(source, c)) {
      source->labelsX(source, in, c);
      const std::string t = text_of(in1, in[1]);
      const size_t dash = t.find('-');
      labels[0] = in[0];
      if (dash != std::string::npos && all_digits(t, dash + 1, t.size())) {
        const std::string arg = t.substr(0, dash) + "|" + t.substr(dash + 1) + "|" + pred;
        labels[1] = inAddString_alph_o(out1, arg.c_str());
        labels[2] = LEI_ARG_MARK;
        labels[3] = LEI_ARG_WEIGHT;
      } else {
        labels[1] = inAddString_alph_o(out1, t.c_str());
        labels[2] = 0;
        labels[3] = 0;
      }
      out->addTrans(out, i, labels, source->arrStateX(source, c));
    }
  }
  source->freeTransX(source, cursor);
  return out;
}

const char *expand_fso_to_lei_fso(const char *out_path, const char *in_path, const char *predicate) {
  FSOBJECT *source = load_fsobject(in_path);
  if (source == nullptr) return nullptr;
  FSOBJECT *expanded = expand_fso_lei_build(source, predicate);
  if (expanded != nullptr) {
    FILE *f = fopen(out_path, "wb");
    if (f != nullptr) {
      save_fso_std(f, expanded);
      p_fclose(f);
    }
    rm_fsobject(expanded);
  }
  rm_fsobject(source);
  return out_path;
}

bool is_rule_shape_lei_fst_rules(FSOBJECT *fso) {
  if (fso == nullptr || fso->spaceDim(fso) != 4) return false;
  const int32_t want[4] = {ALPH_KIND_STRING, ALPH_KIND_STRING, ALPH_KIND_INT, ALPH_KIND_INT};
  for (uint32_t b = 0; b < 4; ++b) {
    ALPH_O *a = fso->getAlph(fso, b);
    if (a == nullptr || a->kind != want[b]) return false;
  }
  return true;
}

namespace {

// The start-pattern set of the band-0 language.
fpat *start_patterns(FSOBJECT *rules) {
  const uint32_t band0 = 0;
  FSOBJECT *proj = proj_fso(rules, 1, &band0);
  if (proj == nullptr) return nullptr;
  FSOBJECT *det = det_fsobject(nullptr, proj, 1);
  rm_fsobject(proj);
  if (det == nullptr) return nullptr;
  FSOBJECT *min = gmnm_standard_fsobject(det);
  rm_fsobject(det);
  if (min == nullptr) return nullptr;
  fpat *f = build_fpat(min);
  rm_fsobject(min);
  return f;
}

}  // namespace

lei_fst_rules *fso_to_lei_fst_rules(FSOBJECT *t, ssem_db *db, ALPH_O *alph) {
  if (t == nullptr || t->spaceDim(t) < 4) return nullptr;
  ALPH_O *L = alph;
  if (L != nullptr) {
    unify_alph_o_for_fso(t, L, 0);
    unify_alph_o_for_fso(t, L, 1);
  } else {
    L = t->getAlph(t, 0);
    unify_alph_o_for_fso(t, L, 1);
  }
  lei_fst_rules *r = init_lei_fst_rules();
  if (r == nullptr) return nullptr;
  r->patterns = start_patterns(t);
  r->fso = t;
  ++t->ref_count;
  const uint32_t states = nbStates_fsobject(t);
  uint32_t labels[8] = {0};
  std::string name, predicate;
  uint32_t n = 0;
  void *cursor = t->getTransX(t);
  for (uint32_t i = 0; i < states; ++i)
    for (void *c = t->firstTransX(t, cursor, i); c != nullptr; c = t->nextTransX(t, c)) {
      t->labelsX(t, labels, c);
      const uint32_t o = labels[1];
      if (o >= LEI_NONE || !split_label(text_of(L, o), &name, &n, &predicate)) continue;
      set_at_dl_tab(r->concept_label, o, static_cast<int32_t>(inAddString_alph_o(L, name.c_str())));
      set_at_dl_tab(r->arg_number, o, static_cast<int32_t>(n));
      set_at_dl_tab(r->predicate_label, o, static_cast<int32_t>(inAddString_alph_o(L, predicate.c_str())));
      set_at_dl_tab(r->predicate_id, o,
                    static_cast<int32_t>(db == nullptr ? LEI_NONE : get_predicate_id_ssem_db(predicate.c_str(), db)));
      r->nb_outputs = std::max(r->nb_outputs, o + 1);
    }
  t->freeTransX(t, cursor);
  r->index = build_lei_rule_index(t);
  return r;
}

int32_t parse_lei_fs_label(d_string *name, uint32_t *number, d_string *predicate, const char *text) {
  std::string n, p;
  uint32_t k = 0;
  if (text == nullptr || !split_label(text, &n, &k, &p)) return 0;
  strcpy_d_string(name, n.c_str());
  strcpy_d_string(predicate, p.c_str());
  *number = k;
  return 1;
}

int32_t get_output_info_lei_fst_rules(uint32_t *concept_label, uint32_t *arg_number, uint32_t *predicate_label,
                                      uint32_t *predicate_id, uint32_t label, const lei_fst_rules *r) {
  if (r == nullptr || label >= LEI_NONE || label >= r->nb_outputs) return 0;
  *concept_label = static_cast<uint32_t>(get_at_dl_tab(r->concept_label, label));
  *arg_number = static_cast<uint32_t>(get_at_dl_tab(r->arg_number, label));
  *predicate_label = static_cast<uint32_t>(get_at_dl_tab(r->predicate_label, label));
  *predicate_id = static_cast<uint32_t>(get_at_dl_tab(r->predicate_id, label));
  return 1;
}

// ---------------------------------------------------------------- file

int32_t write_lei_fst_rules(FILE *f, lei_fst_rules *r) {
  kx_write_int32_t(f, LEI_FST_RULES_TYPE);
  kx_write_int32_t(f, LEI_FST_RULES_VERSION);
  if (r->patterns != nullptr) {
    kx_write_int32_t(f, LEI_FPAT_MARKER);
    write_fpat(f, r->patterns);
  } else {
    kx_write_int32_t(f, static_cast<int32_t>(LEI_NONE));
  }
  if (r->fso != nullptr) {
    kx_write_int32_t(f, LEI_FSO_MARKER);
    write_fsobject(r->fso, f);
  } else {
    kx_write_int32_t(f, static_cast<int32_t>(LEI_NONE));
  }
  kx_write_int32_t(f, static_cast<int32_t>(r->nb_outputs));
  int ok = write_dl_tab(f, r->concept_label) & write_dl_tab(f, r->arg_number) &
           write_dl_tab(f, r->predicate_label) & write_dl_tab(f, r->predicate_id);
  return ok != 0 && ferror(f) == 0 ? 1 : 0;
}

namespace {

// Every decoded label below the alphabet's count and N within each table.
bool outputs_hold(const lei_fst_rules *r) {
  const dl_tab *tables[4] = {r->concept_label, r->arg_number, r->predicate_label, r->predicate_id};
  for (const dl_tab *t : tables)
    if (t == nullptr || t->size < r->nb_outputs) return false;
  if (r->nb_outputs == 0) return true;
  if (r->fso == nullptr) return false;
  ALPH_O *L = r->fso->getAlph(r->fso, 0);
  const uint32_t count = L == nullptr ? 0 : L->nbStrings(L);
  if (r->nb_outputs > count) return false;
  for (uint32_t o = 0; o < r->nb_outputs; ++o) {
    const auto c = static_cast<uint32_t>(get_at_dl_tab(r->concept_label, o));
    const auto p = static_cast<uint32_t>(get_at_dl_tab(r->predicate_label, o));
    if (c >= count || p >= count) return false;
  }
  return true;
}

}  // namespace

lei_fst_rules *read_lei_fst_rules(FILE *f) {
  if (kx_read_int32_t(f) != LEI_FST_RULES_TYPE) {
    kx_exception(0, "Unknown file type");
    return nullptr;
  }
  if (kx_read_int32_t(f) != LEI_FST_RULES_VERSION) {
    kx_exception(0, "Unknown version");
    return nullptr;
  }
  lei_fst_rules *r = init_lei_fst_rules();
  if (r == nullptr) return nullptr;
  bool ok = true;
  if (kx_read_int32_t(f) == LEI_FPAT_MARKER) {
    r->patterns = read_fpat(f);
    ok = r->patterns != nullptr;
  }
  if (ok && kx_read_int32_t(f) == LEI_FSO_MARKER) {
    r->fso = read_fsobject(f);
    ok = r->fso != nullptr && is_rule_shape_lei_fst_rules(r->fso);
  }
  if (ok) {
    if (kx_stream_bytes_left(f) < 4) ok = false;
    r->nb_outputs = static_cast<uint32_t>(kx_read_int32_t(f));
  }
  dl_tab **tables[4] = {&r->concept_label, &r->arg_number, &r->predicate_label, &r->predicate_id};
  for (dl_tab **t : tables) {
    if (!ok) break;
    free_dl_tab(*t);
    *t = kx_stream_bytes_left(f) < 4 ? nullptr : read_dl_tab(f);
    ok = *t != nullptr;
  }
  if (!ok || !outputs_hold(r)) {
    rm_lei_fst_rules(r, 0);
    return nullptr;
  }
  if (r->fso != nullptr) r->index = build_lei_rule_index(r->fso);
  return r;
}

// ---------------------------------------------------------------- one predicate

int32_t build_from_fso_model_lei(lei *o, const char *declaration, FSOBJECT *transducer, lei *base) {
  if (base != nullptr && base->concept_defs != nullptr && base->concept_defs != o->concept_defs) {
    add_ref_concepts(base->concept_defs);
    rm_concepts(o->concept_defs, 0);
    o->concept_defs = base->concept_defs;
  }
  d_string *name = init_d_string(64);
  ssem_db *db = parse_predicate_to_ssem_db(name, declaration);
  if (db != nullptr) {
    rm_ssem_db(o->db, 0);
    o->db = db;
    ++db->ref_count;
  }
  FSOBJECT *expanded = expand_fso_lei_build(transducer, name->buffer == nullptr ? "" : name->buffer);
  lei_fst_rules *rules = expanded == nullptr ? nullptr : fso_to_lei_fst_rules(expanded, o->db, nullptr);
  if (rules != nullptr) {
    rm_lei_fst_rules(o->fst_rules, 0);
    o->fst_rules = rules;
    rules->ref_count = 1;
  }
  // The expansion is the rules' own now; without rules it goes.
  if (rules == nullptr && expanded != nullptr) rm_fsobject(expanded);
  free_d_string(name);
  return 1;
}

int32_t build_from_model_lei(lei *o, FSOBJECT *model, const char *substitution, const char *declaration,
                             lei *base) {
  ALPH_O *shared = init_default_alph_o(100);
  ALPH_O *alphs[2] = {shared, shared};
  FSOBJECT *copy = init_fso_from_model(2, alphs, 1);
  if (copy == nullptr) return 1;
  apply_subst_fso(copy, model, substitution, 1);
  build_from_fso_model_lei(o, declaration, copy, base);
  rm_fsobject(copy);
  return 1;
}
