// Memory images of the speller group: sizes, the two writers (one layout
// routine serves both: every part's position is planned before its record
// is written), relocation and the loading, sharing and file forms.
#include "spell/speller/speller_image.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/lexicons/lexicon_images.h"
#include "encodings/unicode/case_images.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/slp.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_tab_l13_image.h"
#include "fst/layouts/lt_checked.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "spell/cspeller/cspeller.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_image_pieces.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/user_dic.h"
#include "spell/speller/whitespace_filter.h"
#include "spell/thsrs_speller/thsrs_speller.h"
#include "thesaurus/thesaurus/thesaurus.h"
#include "tokenize/classifier.h"
#include "tokenize/tokenizer_o.h"

using sp_image::array_piece;
using sp_image::first_of;
using sp_image::give_back;
using sp_image::piece;
using sp_image::reader;
using sp_image::record;
using sp_image::relocate_array;
using sp_image::start;
using sp_image::sub_record;
using sp_image::sub_relocated;
using sp_image::take_record;

namespace {

constexpr uint64_t kThreadSpeller = 80, kSpeller = 216, kCore = 72, kContext = 40, kPhase = 112,
                   kDicSet = 56, kDic = 40, kCspeller = 48, kThsrs = 32;
constexpr uint64_t kFirstTable = 1024, kLocalTable = 256;

template <class T, class F>
uint64_t part_size(const T *p, F f) {
  return p != nullptr ? amem_size(f(p)) : 0;
}

uint64_t hash_size(const hash_string *h) { return part_size(h, mem_hash_string); }
uint64_t classifier_size(const classifier *c) {
  return c != nullptr ? amem_size(mem_classifier(const_cast<classifier *>(c))) : 0;
}
uint64_t dstring_size(const d_string *s) { return part_size(s, mem_d_string); }
uint64_t fso_size(const FSOBJECT *f) { return amem_size(sp_image::fso_size(f)); }
uint64_t tokenizer_size(const tokenizer_o *t) { return amem_size(sp_image::tokenizer_size(t)); }

// ---------------------------------------------------------------- refusals

std::string blocker(const user_dic *d, uint32_t i) {
  if (d == nullptr) return {};
  const std::string name = "user dictionary " + std::to_string(i);
  return sp_image::fso_blocker(d->fso, name.c_str());
}

std::string blocker(const user_dic *d) { return blocker(d, 0); }

std::string blocker(const user_dic_set *set) {
  if (set == nullptr) return {};
  for (uint32_t i = 0; set->dics != nullptr && i < set->nb_dics; ++i) {
    std::string b = blocker(set->dics[i], i);
    if (!b.empty()) return b;
  }
  return sp_image::fso_blocker(set->active_union, "union of the active user dictionaries");
}

std::string blocker(const speller_core *core) {
  if (core == nullptr) return {};
  return first_of({sp_image::fso_blocker(core->main_fso, "main automaton"),
                   sp_image::fso_blocker(core->checking_fso, "checking automaton")});
}

std::string blocker(const speller *sp) {
  if (sp == nullptr) return {};
  return first_of({blocker(sp->core), blocker(sp->user_dics),
                   sp_image::fso_blocker(sp->active_fso, "active automaton"),
                   sp_image::tokenizer_blocker(sp->tokenizer, "tokenizer"),
                   sp_image::tokenizer_blocker(sp->tex_tokenizer, "TeX tokenizer"),
                   sp_image::tokenizer_blocker(sp->html_tokenizer, "HTML tokenizer")});
}

std::string blocker(const cspeller *c) {
  if (c == nullptr) return {};
  return first_of({sp_image::fso_blocker(c->transducer, "compound speller transducer"),
                   sp_image::fso_blocker(c->extra, "compound speller extra automaton")});
}

std::string blocker(const thsrs_speller *t) {
  if (t == nullptr || t->th == nullptr) return {};
  return t->th->store != nullptr || t->th->cl != nullptr ? "thesaurus speller's thesaurus" : "";
}

std::string blocker(const thread_speller *ts) {
  if (ts == nullptr) return {};
  return first_of({blocker(ts->speller), blocker(ts->cspeller), blocker(ts->thesaurus)});
}

std::string blocker(const speller_context *) { return {}; }

// True (after the report) when the object cannot be imaged.
template <class T>
bool refused(const T *object) {
  if (object == nullptr) return true;
  const std::string b = blocker(object);
  if (b.empty()) return false;
  sp_image::report_no_image(b);
  return true;
}

// ---------------------------------------------------------------- sizes

uint64_t size_of(const speller *sp);
uint64_t size_of(const thread_speller *ts);

uint64_t size_of(const speller_context *c) {
  uint64_t n = kContext;
  if (c->phases != nullptr) {
    n += amem_size(8ull * c->nb_phases);
    for (uint32_t i = 0; i < c->nb_phases; ++i)
      if (c->phases[i] != nullptr) n += kPhase;
  }
  return n;
}

uint64_t size_of(const speller_core *c) {
  return kCore + fso_size(c->main_fso) + (c->first_index != nullptr ? kFirstTable : 0) +
         part_size(c->map, mem_gene_map_fso) + fso_size(c->checking_fso) +
         (c->checking_first != nullptr ? kFirstTable : 0) + part_size(c->fcheck, mem_at_dir_13);
}

uint64_t size_of(const user_dic *d) {
  return kDic + dstring_size(d->name) + fso_size(d->fso);
}

uint64_t size_of(const user_dic_set *s) {
  uint64_t n = kDicSet;
  if (s->dics != nullptr) {
    n += amem_size(8ull * s->nb_dics);
    for (uint32_t i = 0; i < s->nb_dics; ++i)
      if (s->dics[i] != nullptr) n += size_of(s->dics[i]);
  }
  return n + dstring_size(s->active_flags) + fso_size(s->active_union) +
         part_size(s->pairs, mem_set_long_pairs);
}

uint64_t size_of(const cspeller *c) {
  return kCspeller + part_size(c->dictionary, mem_at_dir_13) + fso_size(c->transducer) +
         fso_size(c->extra) + part_size(c->split_dictionary, mem_at_dir_13);
}

uint64_t size_of(const thsrs_speller *t) {
  return kThsrs + part_size(t->th, mem_thesaurus) + classifier_size(t->contexts) +
         classifier_size(t->user_contexts);
}

template <class T>
uint64_t opt_size(const T *p) {
  return p != nullptr ? size_of(p) : 0;
}

uint64_t size_of(const speller *sp) {
  return kSpeller + opt_size(sp->core) + opt_size(sp->user_dics) +
         part_size(sp->ignore_table, mem_at_tab_l13) + opt_size(sp->context) +
         fso_size(sp->active_fso) + part_size(sp->alphabet, mem_accentuated_char) +
         tokenizer_size(sp->tokenizer) + tokenizer_size(sp->tex_tokenizer) +
         tokenizer_size(sp->html_tokenizer) + (sp->to_local != nullptr ? kLocalTable : 0) +
         (sp->from_local != nullptr ? kLocalTable : 0) +
         (sp->context_matcher != nullptr
              ? amem_size(mem_clmatcher(const_cast<clmatcher *>(sp->context_matcher)))
              : 0) +
         classifier_size(sp->context_classifier);
}

uint64_t size_of(const thread_speller *ts) {
  return kThreadSpeller + opt_size(ts->speller) + opt_size(ts->cspeller) +
         hash_size(ts->accepted_words) + classifier_size(ts->predefined) +
         opt_size(ts->thesaurus);
}

// ---------------------------------------------------------------- layout

void emit(am_image_writer &out, const speller_phase *p) {
  record r(out, kPhase);
  r.put32(0, static_cast<uint32_t>(p->mark));
  r.put32(4, static_cast<uint32_t>(p->mandatory));
  const float reals[11] = {p->insert_cost,        p->delete_cost,
                           p->identity_cost,      p->identity_spell_cost,
                           p->identity_phon_cost, p->whitespace_cost,
                           p->transpose_cost,     p->replace_cost,
                           p->first_letter_to_upper_weight, p->upper_to_lower_cost,
                           p->accent_variant_cost};
  for (int i = 0; i < 11; ++i) r.putf(8 + 4 * i, reals[i]);
  const int32_t flags[7] = {p->do_insertion,     p->do_deletion,      p->do_identity,
                            p->do_whitespaceinsertion, p->do_transposition,
                            p->do_replacement,   p->do_phonetics};
  for (int i = 0; i < 7; ++i) r.put32(52 + 4 * i, static_cast<uint32_t>(flags[i]));
  r.putf(80, p->threshold);
  r.put32(84, static_cast<uint32_t>(p->maxstates));
  r.put32(88, static_cast<uint32_t>(p->phase_scale));
  // 92 to 111: the unused word and the two callbacks, which no image carries.
  r.write();
}

void emit(am_image_writer &out, const speller_context *c) {
  record r(out, kContext);
  r.put32(0, c->ref_count);
  r.put32(4, static_cast<uint32_t>(c->owner_tag));
  r.put32(8, c->maxstates);
  r.put32(12, c->nb_phases);
  std::vector<uint64_t> sizes;
  for (uint32_t i = 0; c->phases != nullptr && i < c->nb_phases; ++i)
    sizes.push_back(c->phases[i] != nullptr ? kPhase : 0);
  const array_piece phases = r.array(16, c->phases != nullptr, sizes);
  r.put32(24, c->size_phases);
  r.put32(28, c->max_suggestions);
  r.putf(32, c->global_threshold);
  r.put8(36, c->uses_user_dic);
  r.put8(37, c->uses_ignore);
  r.write();
  sp_image::slots(out, phases);
  for (size_t i = 0; i < phases.elements.size(); ++i)
    if (phases.elements[i].present) emit(out, c->phases[i]);
}

void emit(am_image_writer &out, const speller_core *c) {
  record r(out, kCore);
  r.put32(0, c->ref_count);
  r.put32(4, static_cast<uint32_t>(c->owner_tag));
  const piece main = r.part(8, fso_size(c->main_fso));
  const piece index = r.part(16, c->first_index != nullptr ? kFirstTable : 0);
  r.putp(24, c->first_arrivals);  // not carried: rebuilt at relocation
  const piece map = r.part(32, part_size(c->map, mem_gene_map_fso));
  const piece checking = r.part(40, fso_size(c->checking_fso));
  const piece first = r.part(48, c->checking_first != nullptr ? kFirstTable : 0);
  const piece fcheck = r.part(56, part_size(c->fcheck, mem_at_dir_13));
  r.put32(64, c->checking_complete);
  r.put32(68, c->first_arrivals_cells);
  r.write();
  sp_image::fso_part(out, main, c->main_fso);
  sp_image::words(out, index, c->first_index, 256);
  sp_image::sub(out, map, [c](void *d) { serialize_gene_map_fso(d, c->map); },
                [c](FILE *s) { return serialize_to_file_gene_map_fso(s, c->map); });
  sp_image::fso_part(out, checking, c->checking_fso);
  sp_image::words(out, first, c->checking_first, 256);
  sp_image::sub(out, fcheck, [c](void *d) { serialize_at_dir_13(d, c->fcheck); },
                [c](FILE *s) { return serialize_to_file_at_dir_13(s, c->fcheck); });
}

void emit_dstring(am_image_writer &out, const piece &p, const d_string *s) {
  sp_image::sub(out, p, [s](void *d) { serialize_d_string(d, s); },
                [s](FILE *f) { return serialize_to_file_d_string(f, s); });
}

void emit_classifier(am_image_writer &out, const piece &p, const classifier *c) {
  auto *cl = const_cast<classifier *>(c);
  sp_image::sub(out, p, [cl](void *d) { serialize_classifier(d, cl); },
                [cl](FILE *f) { return serialize_to_file_classifier(f, cl); });
}

void emit(am_image_writer &out, const user_dic *d) {
  record r(out, kDic);
  r.put32(0, d->ref_count);
  r.put32(4, static_cast<uint32_t>(d->owner_tag));
  r.put32(8, static_cast<uint32_t>(d->active));
  r.put32(12, static_cast<uint32_t>(d->from_binary));
  const piece name = r.part(16, dstring_size(d->name));
  r.put32(24, d->nb_words);
  const piece fso = r.part(32, fso_size(d->fso));
  r.write();
  emit_dstring(out, name, d->name);
  sp_image::fso_part(out, fso, d->fso);
}

void emit(am_image_writer &out, const user_dic_set *s) {
  record r(out, kDicSet);
  r.put32(0, s->ref_count);
  r.put32(4, static_cast<uint32_t>(s->owner_tag));
  r.put32(8, s->current);
  r.put32(12, s->nb_dics);
  std::vector<uint64_t> sizes;
  for (uint32_t i = 0; s->dics != nullptr && i < s->nb_dics; ++i)
    sizes.push_back(s->dics[i] != nullptr ? size_of(s->dics[i]) : 0);
  const array_piece dics = r.array(16, s->dics != nullptr, sizes);
  r.put32(24, s->capacity);
  r.put32(28, s->nb_active);
  const piece flags = r.part(32, dstring_size(s->active_flags));
  const piece active = r.part(40, fso_size(s->active_union));
  const piece pairs = r.part(48, part_size(s->pairs, mem_set_long_pairs));
  r.write();
  sp_image::slots(out, dics);
  for (size_t i = 0; i < dics.elements.size(); ++i)
    if (dics.elements[i].present) emit(out, s->dics[i]);
  emit_dstring(out, flags, s->active_flags);
  sp_image::fso_part(out, active, s->active_union);
  sp_image::sub(out, pairs, [s](void *d) { serialize_set_long_pairs(d, s->pairs); },
                [s](FILE *f) { return serialize_to_file_set_long_pairs(f, s->pairs); });
}

void emit_dir(am_image_writer &out, const piece &p, const AT_DIR_13 *dir) {
  sp_image::sub(out, p, [dir](void *d) { serialize_at_dir_13(d, dir); },
                [dir](FILE *f) { return serialize_to_file_at_dir_13(f, dir); });
}

void emit(am_image_writer &out, const cspeller *c) {
  record r(out, kCspeller);
  r.put32(0, c->ref_count);
  r.put32(4, static_cast<uint32_t>(c->owner_tag));
  const piece dictionary = r.part(8, part_size(c->dictionary, mem_at_dir_13));
  const piece transducer = r.part(16, fso_size(c->transducer));
  r.putp(24, c->reserved);
  const piece extra = r.part(32, fso_size(c->extra));
  const piece split = r.part(40, part_size(c->split_dictionary, mem_at_dir_13));
  r.write();
  emit_dir(out, dictionary, c->dictionary);
  sp_image::fso_part(out, transducer, c->transducer);
  sp_image::fso_part(out, extra, c->extra);
  emit_dir(out, split, c->split_dictionary);
}

void emit(am_image_writer &out, const thsrs_speller *t) {
  record r(out, kThsrs);
  r.put32(0, t->ref_count);
  r.put32(4, static_cast<uint32_t>(t->owner_tag));
  const piece th = r.part(8, part_size(t->th, mem_thesaurus));
  const piece contexts = r.part(16, classifier_size(t->contexts));
  const piece user = r.part(24, classifier_size(t->user_contexts));
  r.write();
  sp_image::sub(out, th, [t](void *d) { serialize_thesaurus(d, t->th); },
                [t](FILE *f) { return serialize_to_file_thesaurus(f, t->th); });
  emit_classifier(out, contexts, t->contexts);
  emit_classifier(out, user, t->user_contexts);
}

void emit_tokenizer(am_image_writer &out, const piece &p, const tokenizer_o *tk) {
  sp_image::tokenizer_part(out, p, tk);
}

// The six common words of a standalone record.
void common_words(record &r, uint32_t ref_count, int32_t owner, uint64_t mapping,
                  uint64_t length, uint64_t region) {
  r.put32(0, ref_count);
  r.put32(4, static_cast<uint32_t>(owner));
  r.base(8);
  r.put64(16, mapping);
  r.put64(24, length);
  r.put64(32, region);
}

void emit(am_image_writer &out, const speller *sp) {
  record r(out, kSpeller);
  common_words(r, sp->ref_count, sp->owner_tag, sp->image_mapping, sp->image_length,
               sp->image_region);
  r.put32(40, sp->mem);
  r.put32(44, sp->germanic_compounding);
  const piece core = r.part(48, opt_size(sp->core));
  r.putp(56, sp->engine);
  const piece dics = r.part(64, opt_size(sp->user_dics));
  r.putp(72, sp->ignore_list);
  const piece ignore = r.part(80, part_size(sp->ignore_table, mem_at_tab_l13));
  const piece context = r.part(88, opt_size(sp->context));
  const piece active = r.part(96, fso_size(sp->active_fso));
  r.put32(104, sp->initial_state);
  const piece alphabet = r.part(112, part_size(sp->alphabet, mem_accentuated_char));
  r.putp(120, sp->word_state);
  r.put32(128, static_cast<uint32_t>(sp->word_state_free));
  r.putp(136, sp->word_engine);
  r.put32(144, static_cast<uint32_t>(sp->word_engine_free));
  const piece tk = r.part(152, tokenizer_size(sp->tokenizer));
  const piece tex = r.part(160, tokenizer_size(sp->tex_tokenizer));
  const piece html = r.part(168, tokenizer_size(sp->html_tokenizer));
  const piece to_local = r.part(176, sp->to_local != nullptr ? kLocalTable : 0);
  const piece from_local = r.part(184, sp->from_local != nullptr ? kLocalTable : 0);
  const piece matcher = r.part(
      192, sp->context_matcher != nullptr
               ? mem_clmatcher(const_cast<clmatcher *>(sp->context_matcher))
               : 0);
  const piece cclass = r.part(200, classifier_size(sp->context_classifier));
  r.put32(208, sp->context_required);
  r.put32(212, sp->encoding);
  r.write();
  if (core.present) emit(out, sp->core);
  if (dics.present) emit(out, sp->user_dics);
  sp_image::sub(out, ignore, [sp](void *d) { serialize_at_tab_l13(d, sp->ignore_table); },
                [sp](FILE *f) { return serialize_to_file_at_tab_l13(f, sp->ignore_table); });
  if (context.present) emit(out, sp->context);
  sp_image::fso_part(out, active, sp->active_fso);
  sp_image::sub(out, alphabet, [sp](void *d) { serialize_accentuated_char(d, sp->alphabet); },
                [sp](FILE *f) { return serialize_to_file_accentuated_char(f, sp->alphabet); });
  emit_tokenizer(out, tk, sp->tokenizer);
  emit_tokenizer(out, tex, sp->tex_tokenizer);
  emit_tokenizer(out, html, sp->html_tokenizer);
  sp_image::block(out, to_local, sp->to_local, kLocalTable);
  sp_image::block(out, from_local, sp->from_local, kLocalTable);
  auto *m = const_cast<clmatcher *>(sp->context_matcher);
  sp_image::sub(out, matcher, [m](void *d) { serialize_clmatcher(d, m); },
                [m](FILE *f) { return serialize_to_file_clmatcher(f, m); });
  emit_classifier(out, cclass, sp->context_classifier);
}

void emit(am_image_writer &out, const thread_speller *ts) {
  record r(out, kThreadSpeller);
  common_words(r, ts->ref_count, static_cast<int32_t>(ts->owner_tag), ts->image_address,
               ts->image_length, ts->image_region);
  const piece sp = r.part(40, opt_size(ts->speller));
  const piece csp = r.part(48, opt_size(ts->cspeller));
  const piece words = r.part(56, hash_size(ts->accepted_words));
  const piece predefined = r.part(64, classifier_size(ts->predefined));
  const piece thesaurus = r.part(72, opt_size(ts->thesaurus));
  r.write();
  if (sp.present) emit(out, ts->speller);
  if (csp.present) emit(out, ts->cspeller);
  sp_image::sub(out, words, [ts](void *d) { serialize_hash_string(d, ts->accepted_words); },
                [ts](FILE *f) { return serialize_to_file_hash_string(f, ts->accepted_words); });
  emit_classifier(out, predefined, ts->predefined);
  if (thesaurus.present) emit(out, ts->thesaurus);
}

template <class T>
uint64_t to_buffer(void *destination, const T *object) {
  if (destination == nullptr || refused(object)) return 0;
  return am_write_image(destination, [object](am_image_writer &out) { emit(out, object); });
}

template <class T>
uint64_t to_file(FILE *stream, const T *object) {
  if (stream == nullptr || refused(object)) return 0;
  return am_write_image_to_file(stream, [object](am_image_writer &out) { emit(out, object); });
}

template <class T>
uint64_t image_size(const T *object) {
  if (object == nullptr || !blocker(object).empty()) return 0;
  return size_of(object);
}

// ---------------------------------------------------------------- relocation

speller_phase *relocate_phase(reader r) {
  if (!sp_image::record_in_window(r.in, kPhase)) return nullptr;
  auto *p = take_record<speller_phase>(r);
  if (p == nullptr) return nullptr;
  p->mark = -1;
  p->mandatory = r.i32(4);
  float *reals[11] = {&p->insert_cost,        &p->delete_cost,
                      &p->identity_cost,      &p->identity_spell_cost,
                      &p->identity_phon_cost, &p->whitespace_cost,
                      &p->transpose_cost,     &p->replace_cost,
                      &p->first_letter_to_upper_weight, &p->upper_to_lower_cost,
                      &p->accent_variant_cost};
  for (int i = 0; i < 11; ++i) *reals[i] = r.f32(8 + 4 * i);
  int32_t *flags[7] = {&p->do_insertion,     &p->do_deletion,      &p->do_identity,
                       &p->do_whitespaceinsertion, &p->do_transposition,
                       &p->do_replacement,   &p->do_phonetics};
  for (int i = 0; i < 7; ++i) *flags[i] = r.i32(52 + 4 * i);
  p->threshold = r.f32(80);
  p->maxstates = r.i32(84);
  p->phase_scale = r.i32(88);
  // The callbacks the phase readers install, which an image cannot carry.
  if (p->do_whitespaceinsertion != 0) p->filter_fn = filter_whitespace;
  if (p->phase_scale != 0) p->scale_fn = phonetic_scale;
  return p;
}

speller_context *relocate_context(reader r) {
  if (!sp_image::record_in_window(r.in, kContext)) return nullptr;
  auto *c = take_record<speller_context>(r);
  if (c == nullptr) return nullptr;
  c->ref_count = r.u32(0);
  c->owner_tag = -1;
  c->maxstates = r.u32(8);
  c->nb_phases = r.u32(12);
  if (r.u64(16) != 0)
    c->phases = relocate_array<speller_phase>(r, 16, c->nb_phases, kPhase, relocate_phase);
  c->size_phases = c->nb_phases;
  c->max_suggestions = r.u32(28);
  c->global_threshold = r.f32(32);
  c->uses_user_dic = r.u8(36);
  c->uses_ignore = r.u8(37);
  if (!r.ok) {
    give_back(r, c);
    return nullptr;
  }
  return c;
}

speller_core *relocate_core(reader r) {
  if (!sp_image::record_in_window(r.in, kCore)) return nullptr;
  auto *c = take_record<speller_core>(r);
  if (c == nullptr) return nullptr;
  c->ref_count = r.u32(0);
  c->owner_tag = -1;
  {
    // The main automaton is read only through its slots (the checks'
    // and searches' walks, the first arrivals, the union with user
    // dictionaries) or, by the search, through its array with every read
    // bounded by its size: a packed one is not walked (see
    // lt_slots_only_scope).
    lt_slots_only_scope slots_only;
    c->main_fso = sp_image::fso_relocated(r, 8);
  }
  c->first_index = static_cast<uint32_t *>(const_cast<void *>(r.moved(16, kFirstTable)));
  c->map = sub_relocated<gene_map_fso>(r, 32, [&r](const void *p) {
    return offset_pointers_gene_map_fso_with_plmr(p, r.delta, r.sign, r.region);
  });
  c->checking_fso = sp_image::fso_relocated(r, 40);
  c->checking_first = static_cast<int32_t *>(const_cast<void *>(r.moved(48, kFirstTable)));
  c->fcheck = sub_relocated<AT_DIR_13>(r, 56, [&r](const void *p) {
    return offset_pointers_at_dir_13_with_plmr(p, r.delta, r.sign, r.region);
  });
  c->checking_complete = r.u32(64);
  if (r.ok && c->checking_fso == nullptr && c->first_index != nullptr && c->main_fso != nullptr) {
    // The image carries the first-letter index but not the arrival list it
    // numbers: rebuild both from the main automaton, and keep the image's
    // index only when it agrees with the rebuilt one.
    uint32_t index[256] = {};
    c->first_arrivals =
        first_arrivals_speller_core(c->main_fso, index, &c->first_arrivals_cells, r.region);
    if (c->first_arrivals == nullptr || memcmp(index, c->first_index, sizeof index) != 0)
      r.ok = false;
  }
  if (!r.ok) {
    give_back(r, c->first_arrivals);
    give_back(r, c);
    return nullptr;
  }
  return c;
}

d_string *relocate_dstring(reader &r, size_t field) {
  return sub_relocated<d_string>(r, field, [&r](const void *p) {
    return offset_pointers_d_string_with_plmr(static_cast<const d_string *>(p), r.delta, r.sign,
                                              r.region);
  });
}

classifier *relocate_classifier(reader &r, size_t field) {
  return sub_relocated<classifier>(r, field, [&r](const void *p) {
    return offset_pointers_classifier_with_plmr(p, r.delta, r.sign, r.region);
  });
}

AT_DIR_13 *relocate_dir(reader &r, size_t field) {
  return sub_relocated<AT_DIR_13>(r, field, [&r](const void *p) {
    return offset_pointers_at_dir_13_with_plmr(p, r.delta, r.sign, r.region);
  });
}

user_dic *relocate_dic(reader r) {
  if (!sp_image::record_in_window(r.in, kDic)) return nullptr;
  auto *d = take_record<user_dic>(r);
  if (d == nullptr) return nullptr;
  d->ref_count = r.u32(0);
  d->owner_tag = -1;
  d->active = r.i32(8);
  d->from_binary = r.i32(12);
  d->name = relocate_dstring(r, 16);
  d->nb_words = r.u32(24);
  d->fso = sp_image::fso_relocated(r, 32);
  if (!r.ok) {
    give_back(r, d);
    return nullptr;
  }
  return d;
}

user_dic_set *relocate_dic_set(reader r) {
  if (!sp_image::record_in_window(r.in, kDicSet)) return nullptr;
  auto *s = take_record<user_dic_set>(r);
  if (s == nullptr) return nullptr;
  s->ref_count = r.u32(0);
  s->owner_tag = -1;
  s->current = r.u32(8);
  s->nb_dics = r.u32(12);
  if (r.u64(16) != 0) s->dics = relocate_array<user_dic>(r, 16, s->nb_dics, kDic, relocate_dic);
  s->capacity = s->nb_dics;
  s->nb_active = r.u32(28);
  s->active_flags = relocate_dstring(r, 32);
  s->active_union = sp_image::fso_relocated(r, 40);
  s->pairs = sub_relocated<slp>(r, 48, [&r](const void *p) {
    return offset_pointers_set_long_pairs_with_plmr(static_cast<const slp *>(p), r.delta, r.sign,
                                                    r.region);
  });
  if (!r.ok) {
    give_back(r, s);
    return nullptr;
  }
  return s;
}

cspeller *relocate_cspeller(reader r) {
  if (!sp_image::record_in_window(r.in, kCspeller)) return nullptr;
  auto *c = take_record<cspeller>(r);
  if (c == nullptr) return nullptr;
  c->ref_count = r.u32(0);
  c->owner_tag = -1;
  c->dictionary = relocate_dir(r, 8);
  {
    // The transducer is read only through its slots, by the corrections'
    // walk (transduce): a packed one is not walked here (see
    // lt_slots_only_scope), which is most of a mapping's time.
    lt_slots_only_scope slots_only;
    c->transducer = sp_image::fso_relocated(r, 16);
  }
  c->extra = sp_image::fso_relocated(r, 32);
  c->split_dictionary = relocate_dir(r, 40);
  if (!r.ok) {
    give_back(r, c);
    return nullptr;
  }
  return c;
}

thsrs_speller *relocate_thsrs(reader r) {
  if (!sp_image::record_in_window(r.in, kThsrs)) return nullptr;
  auto *t = take_record<thsrs_speller>(r);
  if (t == nullptr) return nullptr;
  t->ref_count = r.u32(0);
  t->owner_tag = -1;
  t->th = sub_relocated<thesaurus>(r, 8, [&r](const void *p) {
    return offset_pointers_thesaurus_with_plmr(p, r.delta, r.sign, r.region);
  });
  t->contexts = relocate_classifier(r, 16);
  t->user_contexts = relocate_classifier(r, 24);
  if (!r.ok) {
    give_back(r, t);
    return nullptr;
  }
  return t;
}

speller *relocate_speller(reader r) {
  if (!sp_image::record_in_window(r.in, kSpeller)) return nullptr;
  // The active automaton is the main one laid down again: the parts both
  // hold are checked once.
  lt_checked_scope checked;
  auto *sp = take_record<speller>(r);
  if (sp == nullptr) return nullptr;
  sp->ref_count = r.u32(0);
  sp->owner_tag = -1;
  sp->image_address = r.u64(8);
  sp->image_mapping = r.u64(16);
  sp->image_length = r.u64(24);
  sp->image_region = r.u64(32);
  sp->mem = r.u32(40);
  sp->germanic_compounding = r.u32(44);
  sp->core = sub_record<speller_core>(r, 48, kCore, relocate_core);
  sp->user_dics = sub_record<user_dic_set>(r, 64, kDicSet, relocate_dic_set);
  sp->ignore_table = sub_relocated<AT_TAB_L13>(r, 80, [&r](const void *p) {
    return offset_pointers_at_tab_l13_with_plmr(p, r.delta, r.sign, r.region);
  });
  sp->context = sub_record<speller_context>(r, 88, kContext, relocate_context);
  // Every speller has a context (the checks and searches read it without
  // asking): an image without one is not a speller's.
  if (sp->context == nullptr) r.ok = false;
  {
    // Read as the main automaton is (see relocate_core).
    lt_slots_only_scope slots_only;
    sp->active_fso = sp_image::fso_relocated(r, 96);
  }
  sp->initial_state = r.u32(104);
  sp->alphabet = sub_relocated<accentuated_char>(r, 112, [&r](const void *p) {
    return offset_pointers_accentuated_char_with_plmr(p, r.delta, r.sign, r.region);
  });
  // The speller's own word scratch is not in the image: marked in use, so
  // that checking goes through a thread speller engine's.
  sp->word_state_free = 0;
  sp->word_engine_free = 0;
  sp->tokenizer = sp_image::tokenizer_relocated(r, 152);
  sp->tex_tokenizer = sp_image::tokenizer_relocated(r, 160);
  sp->html_tokenizer = sp_image::tokenizer_relocated(r, 168);
  sp->to_local = static_cast<unsigned char *>(const_cast<void *>(r.moved(176, kLocalTable)));
  sp->from_local = static_cast<unsigned char *>(const_cast<void *>(r.moved(184, kLocalTable)));
  sp->context_matcher = sub_relocated<clmatcher>(r, 192, [&r](const void *p) {
    return offset_pointers_clmatcher_with_plmr(p, r.delta, r.sign, r.region);
  });
  sp->context_classifier = relocate_classifier(r, 200);
  sp->context_required = r.u32(208);
  sp->encoding = r.u32(212);
  if (!r.ok) {
    give_back(r, sp);
    return nullptr;
  }
  return sp;
}

thread_speller *relocate_thread_speller(reader r) {
  if (!sp_image::record_in_window(r.in, kThreadSpeller)) return nullptr;
  lt_checked_scope checked;
  auto *ts = take_record<thread_speller>(r);
  if (ts == nullptr) return nullptr;
  ts->ref_count = r.u32(0);
  ts->owner_tag = 0xFFFFFFFFu;
  ts->image_base = r.u64(8);
  // The stored mapping words are the writer's: a record names a mapping
  // only when its loader maps it (and then sets them), so that a release
  // never takes a record inside a larger image for the root of one.
  ts->image_address = ts->image_length = ts->image_region = 0;
  ts->speller = sub_record<speller>(r, 40, kSpeller, relocate_speller);
  ts->cspeller = sub_record<cspeller>(r, 48, kCspeller, relocate_cspeller);
  ts->accepted_words = sub_relocated<hash_string>(r, 56, [&r](const void *p) {
    return offset_pointers_hash_string_with_plmr(static_cast<const hash_string *>(p), r.delta,
                                                 r.sign, r.region);
  });
  ts->predefined = relocate_classifier(r, 64);
  ts->thesaurus = sub_record<thsrs_speller>(r, 72, kThsrs, relocate_thsrs);
  if (!r.ok) {
    give_back(r, ts);
    return nullptr;
  }
  return ts;
}

// ---------------------------------------------------------------- the process's own parts

// What a relocated speller was given of the process's own after
// relocation: the user dictionary set it took before its first change,
// with its dictionaries and the automaton searched over them, and an
// ignore list. What lies in the image or the region is left alone.
void release_own_parts(speller *sp) {
  if (sp == nullptr) return;
  user_dic_set *set = sp->user_dics;
  if (set != nullptr && set->owner_tag != -1) {
    // The searched automaton was rebuilt over the set's union, which it
    // holds: it goes first.
    if (sp->active_fso != nullptr) sp->active_fso->rmO(sp->active_fso, 0);
    sp->active_fso = nullptr;
    // The image's set goes back to its slot: its relocated parts are the
    // mapping's (release_relocated_parts_*).
    user_dic_set *image = set->image_set;
    rm_user_dic_set(set, 0);
    sp->user_dics = image;
  }
  if (sp->ignore_list != nullptr) rm_at_l13(sp->ignore_list, 0);
  sp->ignore_list = nullptr;
}

// A part whose owner tag is -1 was relocated from the image; any other
// was put in its place by the process.
template <class T>
bool own(const T *part) {
  return part != nullptr && part->owner_tag != -1;
}

// The relocation of an image takes, whatever the region, the records of
// its automata, the character map with its walk tables and the tokenizer
// objects from the heap; they are the mapping's, so they go with it,
// whatever holdings were taken on them since (the process's own parts that
// held them went first). The image's bytes and the region are left alone.
void drop_relocated(FSOBJECT *&fso) {
  if (fso == nullptr) return;
  fso->ref_count = 0;
  fso->rmO(fso, fso->owner_tag);
  fso = nullptr;
}

void drop_relocated(tokenizer_o *&tk) {
  if (tk == nullptr || tk->owner != -1) return;
  if (tk->rm_client_shmem != nullptr) tk->rm_client_shmem(tk);
  else free_tokenizer_o_record(tk);
  tk = nullptr;
}

void drop_relocated(gene_map_fso *&map) {
  if (map == nullptr || map->owner_tag != -1) return;
  map->ref_count = 0;
  rm_gene_map_fso(map, map->owner_tag);
  map = nullptr;
}

void drop_relocated_parts(speller_core *c) {
  if (c == nullptr || c->owner_tag != -1) return;
  drop_relocated(c->main_fso);
  drop_relocated(c->checking_fso);
  drop_relocated(c->map);
}

void drop_relocated_parts(user_dic_set *set) {
  if (set == nullptr || set->owner_tag != -1) return;
  for (uint32_t k = 0; set->dics != nullptr && k < set->nb_dics; ++k) {
    user_dic *d = set->dics[k];
    if (d != nullptr && d->owner_tag == -1 && d->fso != set->active_union) drop_relocated(d->fso);
  }
  drop_relocated(set->active_union);
}

void drop_relocated_parts(speller *sp) {
  if (sp == nullptr || sp->owner_tag != -1) return;
  drop_relocated_parts(sp->core);
  drop_relocated_parts(sp->user_dics);
  drop_relocated(sp->active_fso);
  drop_relocated(sp->tokenizer);
  drop_relocated(sp->tex_tokenizer);
  drop_relocated(sp->html_tokenizer);
}

void drop_relocated_parts(cspeller *c) {
  if (c == nullptr || c->owner_tag != -1) return;
  drop_relocated(c->transducer);
  drop_relocated(c->extra);
}

}  // namespace

void release_own_parts_thread_speller(thread_speller *ts) {
  if (ts == nullptr) return;
  if (ts->speller != nullptr && ts->speller->owner_tag == -1) {
    release_own_parts(ts->speller);
  } else if (ts->speller != nullptr) {
    rm_speller(ts->speller, 0);
    ts->speller = nullptr;
  }
  if (own(ts->cspeller)) {
    rm_cspeller(ts->cspeller, 0);
    ts->cspeller = nullptr;
  }
  if (own(ts->accepted_words)) {
    rm_hash_string(ts->accepted_words, ts->accepted_words->owner_tag);
    ts->accepted_words = nullptr;
  }
  if (own(ts->predefined)) {
    rm_classifier(ts->predefined, ts->predefined->owner_tag);
    ts->predefined = nullptr;
  }
  if (own(ts->thesaurus)) {
    rm_thsrs_speller(ts->thesaurus, ts->thesaurus->owner_tag);
    ts->thesaurus = nullptr;
  }
}

void release_relocated_parts_thread_speller(thread_speller *ts) {
  if (ts == nullptr || ts->owner_tag != 0xFFFFFFFFu) return;
  drop_relocated_parts(ts->speller);
  drop_relocated_parts(ts->cspeller);
}

void release_relocated_parts_speller(speller *sp) { drop_relocated_parts(sp); }

namespace {

// ---------------------------------------------------------------- standalone forms

struct thread_speller_traits : sp_image::mapping_words<thread_speller> {
  using type = thread_speller;
  static void release_own(thread_speller *t) {
    release_own_parts_thread_speller(t);
    release_relocated_parts_thread_speller(t);
  }
  static bool refused(const thread_speller *t) { return ::refused(t); }
  static uint64_t mem(const thread_speller *t) { return mem_thread_speller(t); }
  static uint64_t serialize(void *d, const thread_speller *t) { return serialize_thread_speller(d, t); }
  static uint64_t serialize_to_file(FILE *f, const thread_speller *t) {
    return serialize_to_file_thread_speller(f, t);
  }
  static thread_speller *relocate(const thread_speller *image, uint64_t delta, int sign, plmr *region) {
    return offset_pointers_thread_speller_with_plmr(image, delta, sign, region);
  }
};

// The speller names its base word image_address and its mapping words
// image_mapping, image_length and image_region.
struct speller_traits {
  using type = speller;
  static void release_own(speller *s) {
    release_own_parts(s);
    release_relocated_parts_speller(s);
  }
  static bool refused(const speller *s) { return ::refused(s); }
  static uint64_t mem(const speller *s) { return mem_speller(s); }
  static uint64_t serialize(void *d, const speller *s) { return serialize_speller(d, s); }
  static uint64_t serialize_to_file(FILE *f, const speller *s) { return serialize_to_file_speller(f, s); }
  static speller *relocate(const speller *image, uint64_t delta, int sign, plmr *region) {
    return offset_pointers_speller_with_plmr(image, delta, sign, region);
  }
  static uint64_t base(const speller *image) { return sp_image::base_word(image); }
  static void set_mapping(speller *s, void *m, uint64_t length) {
    s->image_mapping = am_bits(m);
    s->image_length = length;
  }
  static void mapping(const speller *s, void **m, uint64_t *length) {
    *m = const_cast<void *>(am_pointer(s->image_mapping));
    *length = s->image_length;
  }
  static void set_region(speller *s, plmr *region) { s->image_region = am_bits(region); }
  static plmr *region(const speller *s) {
    return static_cast<plmr *>(const_cast<void *>(am_pointer(s->image_region)));
  }
};

}  // namespace

// ---------------------------------------------------------------- the families

SP_IMAGE_FAMILY(thread_speller, relocate_thread_speller)
SP_IMAGE_FAMILY(speller, relocate_speller)
SP_IMAGE_FAMILY(speller_core, relocate_core)
SP_IMAGE_FAMILY(speller_context, relocate_context)
SP_IMAGE_FAMILY(user_dic_set, relocate_dic_set)
SP_IMAGE_FAMILY(user_dic, relocate_dic)
SP_IMAGE_FAMILY(cspeller, relocate_cspeller)
SP_IMAGE_FAMILY(thsrs_speller, relocate_thsrs)

SP_IMAGE_FIXED_PART(speller_phase, kPhase, relocate_phase)

SP_IMAGE_STANDALONE(thread_speller, thread_speller_traits)
SP_IMAGE_STANDALONE(speller, speller_traits)

std::string image_blocker_thread_speller(const thread_speller *ts) { return blocker(ts); }

thread_speller *load_image_thread_speller(const char *path, uint32_t) {
  thread_speller *ts = get_mmap_thread_speller(path);
  // The count stored in the image is the writer's: a fresh mapping has no
  // holder yet, and its last release gives the mapping back.
  if (ts != nullptr) ts->ref_count = 0;
  return ts;
}
