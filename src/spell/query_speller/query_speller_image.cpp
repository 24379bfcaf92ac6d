// Memory images of the query speller and of the spellers it holds: sizes,
// one layout routine for both writers, relocation, and the loading, file
// and sharing forms.
#include "spell/query_speller/query_speller_image.h"

#include <cstring>
#include <string>
#include <vector>

#include "encodings/chmap.h"
#include "encodings/chmap_images.h"
#include "encodings/lexicons/lexicon_images.h"
#include "encodings/unicode/case_images.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "morphology/lid.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/rspeller/rspeller.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/speller_image_pieces.h"
#include "spell/speller/speller_image.h"
#include "spell/speller/thread_speller.h"
#include "tokenize/classifier.h"

using sp_image::array_piece;
using sp_image::first_of;
using sp_image::give_back;
using sp_image::nested;
using sp_image::piece;
using sp_image::reader;
using sp_image::record;
using sp_image::relocate_array;
using sp_image::start;
using sp_image::sub_relocated;
using sp_image::take_record;

namespace {

constexpr uint64_t kQuerySpeller = 192, kContext = 104, kMulti = 120, kRspeller = 144,
                   kRspellerContext = 24, kThreadSpeller = 80, kBlockChars = 256;

// ---------------------------------------------------------------- sizes of parts

uint64_t ts_size(const thread_speller *ts) { return ts != nullptr ? mem_thread_speller(ts) : 0; }
uint64_t tk_size(const tokenizer_o *t) { return amem_size(sp_image::tokenizer_size(t)); }
uint64_t cl_size(const classifier *c) {
  return c != nullptr ? amem_size(mem_classifier(const_cast<classifier *>(c))) : 0;
}
uint64_t hash_size(const hash_string *h) { return h != nullptr ? amem_size(mem_hash_string(h)) : 0; }
uint64_t words_size(const void *block, uint64_t count) {
  return block != nullptr ? amem_size(4 * count) : 0;
}

// ---------------------------------------------------------------- refusals

std::string blocker(const thread_speller *ts) {
  return ts != nullptr ? image_blocker_thread_speller(ts) : "";
}

std::string blocker(const rspeller *rs) { return rs != nullptr ? blocker(rs->speller) : ""; }

std::string blocker(const multi_speller *ms) {
  if (ms == nullptr) return {};
  for (uint32_t i = 0; i < ms->nb_languages; ++i) {
    if (ms->primary_spellers != nullptr) {
      std::string b = blocker(ms->primary_spellers[i]);
      if (!b.empty()) return b;
    }
    if (ms->key_spellers != nullptr) {
      std::string b = blocker(ms->key_spellers[i]);
      if (!b.empty()) return b;
    }
  }
  return sp_image::tokenizer_blocker(ms->tokenizer, "multi-language speller's tokenizer");
}

std::string blocker(const query_speller_context *) { return {}; }

std::string blocker(const query_speller *qs) {
  if (qs == nullptr) return {};
  for (uint32_t i = 0; i < qs->nb_special_spellers; ++i) {
    const std::string trigger = "special speller " + std::to_string(i) + "'s trigger";
    std::string b = first_of(
        {qs->special_spellers != nullptr ? blocker(qs->special_spellers[i]) : "",
         qs->first_words_trigger != nullptr
             ? sp_image::fso_blocker(qs->first_words_trigger[i], trigger.c_str())
             : "",
         qs->next_words_trigger != nullptr
             ? sp_image::fso_blocker(qs->next_words_trigger[i], trigger.c_str())
             : ""});
    if (!b.empty()) return b;
  }
  std::string b = first_of({blocker(qs->multi), sp_image::tokenizer_blocker(qs->tokenizer, "tokenizer"),
                            sp_image::tokenizer_blocker(qs->html_tokenizer, "HTML tokenizer")});
  if (!b.empty()) return b;
  for (uint32_t i = 0; qs->rspellers != nullptr && i < qs->nb_rspellers; ++i) {
    b = blocker(qs->rspellers[i]);
    if (!b.empty()) return b;
  }
  return {};
}

template <class T>
bool refused(const T *object) {
  if (object == nullptr) return true;
  const std::string b = blocker(object);
  if (b.empty()) return false;
  sp_image::report_no_image(b);
  return true;
}

// ---------------------------------------------------------------- sizes

uint64_t size_of(const query_speller_context *c) {
  return kContext + (c->block_chars != nullptr ? kBlockChars : 0) +
         (c->languages != nullptr ? amem_size(mem_dl_tab(c->languages)) : 0) +
         words_size(c->active_languages, c->active_capacity) +
         (c->rspeller_ctx != nullptr ? kRspellerContext : 0);
}

template <class T>
uint64_t array_size(T *const *array, uint32_t n, uint64_t (*element)(const T *)) {
  if (array == nullptr) return 0;
  uint64_t size = amem_size(8ull * n);
  for (uint32_t i = 0; i < n; ++i)
    if (array[i] != nullptr) size += amem_size(element(array[i]));
  return size;
}

uint64_t fso_raw(const FSOBJECT *f) { return sp_image::fso_size(f); }

uint64_t size_of(const multi_speller *ms) {
  return kMulti +
         (ms->lid != nullptr ? amem_size(mem_language_id(ms->lid)) : 0) +
         words_size(ms->lang_ids, ms->nb_languages) +
         array_size<thread_speller>(ms->primary_spellers, ms->nb_languages, ts_size) +
         array_size<thread_speller>(ms->key_spellers, ms->nb_languages, ts_size) +
         words_size(ms->id_index, ms->nb_id_slots) + tk_size(ms->tokenizer) + hash_size(ms->keys);
}

void rspeller_classifiers(const rspeller *rs, classifier *out[9]) {
  classifier *const all[9] = {rs->variations,       rs->reserved1,     rs->simple_freq,
                              rs->user_simple_freq, rs->compound_freq, rs->user_compound_freq,
                              rs->reserved2,        rs->comp_predefined, rs->blacklisted_sugg};
  for (int i = 0; i < 9; ++i) out[i] = all[i];
}
// Their slots in the record: 56 to 112, then 128.
constexpr size_t kClassifierSlots[9] = {56, 64, 72, 80, 88, 96, 104, 112, 128};

uint64_t size_of(const rspeller *rs) {
  uint64_t size = kRspeller + amem_size(ts_size(rs->speller));
  classifier *cls[9];
  rspeller_classifiers(rs, cls);
  for (const classifier *c : cls) size += cl_size(c);
  return size;
}

uint64_t rs_size(const rspeller *rs) { return size_of(rs); }

uint64_t size_of(const query_speller *qs) {
  const uint32_t n = qs->nb_special_spellers;
  return kQuerySpeller + array_size<thread_speller>(qs->special_spellers, n, ts_size) +
         words_size(qs->max_query_words, n) +
         array_size<FSOBJECT>(qs->first_words_trigger, n, fso_raw) +
         array_size<FSOBJECT>(qs->next_words_trigger, n, fso_raw) +
         (qs->multi != nullptr ? size_of(qs->multi) : 0) + tk_size(qs->tokenizer) +
         tk_size(qs->html_tokenizer) +
         (qs->case_sem != nullptr ? amem_size(mem_case_semantic(qs->case_sem)) : 0) +
         (qs->default_context != nullptr ? size_of(qs->default_context) : 0) +
         hash_size(qs->rspeller_keys) + words_size(qs->rspeller_languages, qs->nb_rspellers) +
         array_size<rspeller>(qs->rspellers, qs->nb_rspellers, rs_size) +
         (qs->map != nullptr ? amem_size(mem_chmap(qs->map)) : 0);
}

template <class T>
uint64_t image_size(const T *object) {
  if (object == nullptr || !blocker(object).empty()) return 0;
  return size_of(object);
}

// ---------------------------------------------------------------- layout

void emit_ts(am_image_writer &out, const piece &p, const thread_speller *ts) {
  sp_image::sub(out, p, [ts](void *d) { serialize_thread_speller(d, ts); },
                [ts](FILE *f) { return serialize_to_file_thread_speller(f, ts); });
}

void emit_classifier(am_image_writer &out, const piece &p, const classifier *c) {
  auto *cl = const_cast<classifier *>(c);
  sp_image::sub(out, p, [cl](void *d) { serialize_classifier(d, cl); },
                [cl](FILE *f) { return serialize_to_file_classifier(f, cl); });
}

void emit_hash(am_image_writer &out, const piece &p, const hash_string *h) {
  sp_image::sub(out, p, [h](void *d) { serialize_hash_string(d, h); },
                [h](FILE *f) { return serialize_to_file_hash_string(f, h); });
}

template <class T, class Size>
array_piece plan_array(record &r, size_t field, T *const *array, uint32_t n, Size size) {
  std::vector<uint64_t> sizes;
  for (uint32_t i = 0; array != nullptr && i < n; ++i)
    sizes.push_back(array[i] != nullptr ? size(array[i]) : 0);
  return r.array(field, array != nullptr, sizes);
}

template <class T, class Emit>
void emit_array(am_image_writer &out, const array_piece &a, T *const *array, Emit emit) {
  sp_image::slots(out, a);
  for (size_t i = 0; i < a.elements.size(); ++i)
    if (a.elements[i].present) emit(a.elements[i], array[i]);
}

void common_words(record &r, uint32_t ref_count, int32_t owner, uint64_t address,
                  uint64_t length, uint64_t region) {
  r.put32(0, ref_count);
  r.put32(4, static_cast<uint32_t>(owner));
  r.base(8);
  r.put64(16, address);
  r.put64(24, length);
  r.put64(32, region);
}

void emit(am_image_writer &out, const rspeller_context *c) {
  record r(out, kRspellerContext);
  r.put32(0, c->ref_count);
  r.put32(4, static_cast<uint32_t>(c->owner_tag));
  r.put32(8, static_cast<uint32_t>(c->min_char_spell_word));
  r.put32(12, static_cast<uint32_t>(c->simple_spelling));
  r.put32(16, static_cast<uint32_t>(c->enable_merges));
  r.put32(20, static_cast<uint32_t>(c->correct_to_phrase));
  r.write();
}

void emit(am_image_writer &out, const query_speller_context *c) {
  record r(out, kContext);
  r.put32(0, c->ref_count);
  r.put32(4, static_cast<uint32_t>(c->owner_tag));
  r.put32(8, static_cast<uint32_t>(c->encoding));
  const piece block = r.part(16, c->block_chars != nullptr ? kBlockChars : 0);
  r.put32(24, c->nb_languages);
  const piece languages = r.part(32, c->languages != nullptr ? mem_dl_tab(c->languages) : 0);
  const piece active = r.part(40, words_size(c->active_languages, c->active_capacity));
  r.put32(48, c->active_capacity);
  const int32_t flags[11] = {c->single_language,        c->primary_spellers_only,
                             c->apply_special_dictionaries, c->min_char_spell_word,
                             c->active_key_is_speller,  c->active_key_is_rspeller,
                             static_cast<int32_t>(c->active_key), c->correct_to_phrase,
                             c->block_urls,             c->html,
                             c->accept_words_with_num};
  for (int i = 0; i < 11; ++i) r.put32(52 + 4 * i, static_cast<uint32_t>(flags[i]));
  const piece ranked = r.part(96, c->rspeller_ctx != nullptr ? kRspellerContext : 0);
  r.write();
  sp_image::block(out, block, c->block_chars, kBlockChars);
  sp_image::sub(out, languages, [c](void *d) { serialize_dl_tab(d, c->languages); },
                [c](FILE *f) { return serialize_to_file_dl_tab(f, c->languages); });
  sp_image::words(out, active, c->active_languages, c->active_capacity);
  if (ranked.present) emit(out, c->rspeller_ctx);
}

void emit(am_image_writer &out, const multi_speller *ms) {
  record r(out, kMulti);
  common_words(r, ms->ref_count, ms->owner_tag, ms->image_address, ms->image_length,
               ms->image_region);
  r.put32(40, ms->nb_languages);
  const piece lid = r.part(48, ms->lid != nullptr ? mem_language_id(ms->lid) : 0);
  const piece ids = r.part(56, words_size(ms->lang_ids, ms->nb_languages));
  const array_piece primary = plan_array(r, 64, ms->primary_spellers, ms->nb_languages, ts_size);
  const array_piece keyed = plan_array(r, 72, ms->key_spellers, ms->nb_languages, ts_size);
  r.put32(80, ms->nb_id_slots);
  const piece index = r.part(88, words_size(ms->id_index, ms->nb_id_slots));
  const piece tk = r.part(96, sp_image::tokenizer_size(ms->tokenizer));
  r.put32(104, static_cast<uint32_t>(ms->keys_used));
  const piece keys = r.part(112, ms->keys != nullptr ? mem_hash_string(ms->keys) : 0);
  r.write();
  sp_image::sub(out, lid, [ms](void *d) { serialize_language_id(d, ms->lid); },
                [ms](FILE *f) { return serialize_to_file_language_id(f, ms->lid); });
  sp_image::words(out, ids, ms->lang_ids, ms->nb_languages);
  auto ts_emit = [&out](const piece &p, const thread_speller *ts) { emit_ts(out, p, ts); };
  emit_array(out, primary, ms->primary_spellers, ts_emit);
  emit_array(out, keyed, ms->key_spellers, ts_emit);
  sp_image::words(out, index, ms->id_index, ms->nb_id_slots);
  sp_image::tokenizer_part(out, tk, ms->tokenizer);
  emit_hash(out, keys, ms->keys);
}

void emit(am_image_writer &out, const rspeller *rs) {
  record r(out, kRspeller);
  common_words(r, rs->ref_count, rs->owner_tag, rs->image_address, rs->image_length,
               rs->image_region);
  r.put32(40, static_cast<uint32_t>(rs->encoding));
  const piece ts = r.part(48, ts_size(rs->speller));
  classifier *cls[9];
  rspeller_classifiers(rs, cls);
  piece parts[9];
  for (int i = 0; i < 9; ++i)
    parts[i] = r.part(kClassifierSlots[i], cls[i] != nullptr ? mem_classifier(cls[i]) : 0);
  r.put32(120, static_cast<uint32_t>(rs->has_blacklist));
  r.put32(136, static_cast<uint32_t>(rs->restrict_whitespace));
  r.write();
  emit_ts(out, ts, rs->speller);
  for (int i = 0; i < 9; ++i) emit_classifier(out, parts[i], cls[i]);
}

void emit(am_image_writer &out, const query_speller *qs) {
  record r(out, kQuerySpeller);
  common_words(r, qs->ref_count, qs->owner_tag, qs->image_address, qs->image_length,
               qs->image_region);
  const uint32_t n = qs->nb_special_spellers;
  r.put32(40, n);
  const array_piece special = plan_array(r, 48, qs->special_spellers, n, ts_size);
  const piece max_words = r.part(56, words_size(qs->max_query_words, n));
  const array_piece first = plan_array(r, 64, qs->first_words_trigger, n, fso_raw);
  const array_piece next = plan_array(r, 72, qs->next_words_trigger, n, fso_raw);
  r.put32(80, qs->max_words_trigger);
  const piece multi = r.part(88, qs->multi != nullptr ? size_of(qs->multi) : 0);
  const piece tk = r.part(96, sp_image::tokenizer_size(qs->tokenizer));
  const piece html = r.part(104, sp_image::tokenizer_size(qs->html_tokenizer));
  const piece cs = r.part(112, qs->case_sem != nullptr ? mem_case_semantic(qs->case_sem) : 0);
  const piece context = r.part(120, qs->default_context != nullptr ? size_of(qs->default_context) : 0);
  r.put32(128, static_cast<uint32_t>(qs->has_rspellers));
  r.put32(132, static_cast<uint32_t>(qs->has_key_spellers));
  r.put32(136, static_cast<uint32_t>(qs->rspellers_keyed));
  const piece keys = r.part(144, qs->rspeller_keys != nullptr ? mem_hash_string(qs->rspeller_keys) : 0);
  r.put32(152, qs->nb_rspellers);
  const piece languages = r.part(160, words_size(qs->rspeller_languages, qs->nb_rspellers));
  const array_piece ranked = plan_array(r, 168, qs->rspellers, qs->nb_rspellers, rs_size);
  const piece map = r.part(176, qs->map != nullptr ? mem_chmap(qs->map) : 0);
  r.putp(184, qs->cmapping);  // not carried: a configuration installs its own
  r.write();
  emit_array(out, special, qs->special_spellers,
             [&out](const piece &p, const thread_speller *ts) { emit_ts(out, p, ts); });
  sp_image::words(out, max_words, qs->max_query_words, n);
  auto fso_emit = [&out](const piece &p, const FSOBJECT *f) { sp_image::fso_part(out, p, f); };
  emit_array(out, first, qs->first_words_trigger, fso_emit);
  emit_array(out, next, qs->next_words_trigger, fso_emit);
  if (multi.present) emit(out, qs->multi);
  sp_image::tokenizer_part(out, tk, qs->tokenizer);
  sp_image::tokenizer_part(out, html, qs->html_tokenizer);
  sp_image::sub(out, cs, [qs](void *d) { serialize_case_semantic(d, qs->case_sem); },
                [qs](FILE *f) { return serialize_to_file_case_semantic(f, qs->case_sem); });
  if (context.present) emit(out, qs->default_context);
  emit_hash(out, keys, qs->rspeller_keys);
  sp_image::words(out, languages, qs->rspeller_languages, qs->nb_rspellers);
  emit_array(out, ranked, qs->rspellers, [&out](const piece &p, const rspeller *rs) {
    (void)p;
    emit(out, rs);
  });
  sp_image::sub(out, map, [qs](void *d) { serialize_chmap(d, qs->map); },
                [qs](FILE *f) { return serialize_to_file_chmap(f, qs->map); });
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

// ---------------------------------------------------------------- relocation

template <class T>
T *block_of(reader &r, size_t field, uint64_t count) {
  return static_cast<T *>(const_cast<void *>(r.moved(field, 4 * count)));
}

thread_speller *relocate_ts(reader &r, const void *image) {
  if (!sp_image::record_in_window(image, kThreadSpeller)) return nullptr;
  return offset_pointers_thread_speller_with_plmr(image, r.delta, r.sign, r.region);
}

rspeller_context *relocate_rspeller_context(reader r) {
  if (!sp_image::record_in_window(r.in, kRspellerContext)) return nullptr;
  auto *c = take_record<rspeller_context>(r);
  if (c == nullptr) return nullptr;
  c->ref_count = r.u32(0);
  c->owner_tag = -1;
  c->min_char_spell_word = r.i32(8);
  c->simple_spelling = r.i32(12);
  c->enable_merges = r.i32(16);
  c->correct_to_phrase = r.i32(20);
  return c;
}

query_speller_context *relocate_context(reader r) {
  if (!sp_image::record_in_window(r.in, kContext)) return nullptr;
  auto *c = take_record<query_speller_context>(r);
  if (c == nullptr) return nullptr;
  c->ref_count = r.u32(0);
  c->owner_tag = -1;
  c->encoding = r.i32(8);
  c->block_chars = static_cast<unsigned char *>(const_cast<void *>(r.moved(16, kBlockChars)));
  c->nb_languages = r.u32(24);
  c->languages = sub_relocated<dl_tab>(r, 32, [&r](const void *p) {
    return offset_pointers_dl_tab_with_plmr(static_cast<const dl_tab *>(p), r.delta, r.sign, r.region);
  });
  c->active_capacity = r.u32(48);
  c->active_languages = block_of<int32_t>(r, 40, c->active_capacity);
  int32_t *flags[11] = {&c->single_language,        &c->primary_spellers_only,
                        &c->apply_special_dictionaries, &c->min_char_spell_word,
                        &c->active_key_is_speller,  &c->active_key_is_rspeller,
                        nullptr,                    &c->correct_to_phrase,
                        &c->block_urls,             &c->html,
                        &c->accept_words_with_num};
  for (int i = 0; i < 11; ++i)
    if (flags[i] != nullptr) *flags[i] = r.i32(52 + 4 * i);
  c->active_key = r.u32(76);
  const void *ranked = r.moved(96, kRspellerContext);
  if (ranked != nullptr) {
    c->rspeller_ctx = relocate_rspeller_context(nested(r, ranked));
    if (c->rspeller_ctx == nullptr) r.ok = false;
  }
  if (!r.ok) {
    give_back(r, c);
    return nullptr;
  }
  return c;
}

classifier *relocate_classifier(reader &r, size_t field) {
  return sub_relocated<classifier>(r, field, [&r](const void *p) {
    return offset_pointers_classifier_with_plmr(p, r.delta, r.sign, r.region);
  });
}

rspeller *relocate_rspeller(reader r) {
  if (!sp_image::record_in_window(r.in, kRspeller)) return nullptr;
  auto *rs = take_record<rspeller>(r);
  if (rs == nullptr) return nullptr;
  rs->ref_count = r.u32(0);
  rs->owner_tag = -1;
  rs->image_base = r.u64(8);
  // The writer's mapping words: set only by the loader that maps the
  // record as the root of its own file.
  rs->image_address = rs->image_length = rs->image_region = 0;
  rs->encoding = r.i32(40);
  rs->speller = sub_relocated<thread_speller>(r, 48, [&r](const void *p) { return relocate_ts(r, p); });
  classifier **slots[9] = {&rs->variations,       &rs->reserved1,     &rs->simple_freq,
                           &rs->user_simple_freq, &rs->compound_freq, &rs->user_compound_freq,
                           &rs->reserved2,        &rs->comp_predefined, &rs->blacklisted_sugg};
  for (int i = 0; i < 9; ++i) *slots[i] = relocate_classifier(r, kClassifierSlots[i]);
  rs->has_blacklist = r.i32(120);
  rs->restrict_whitespace = r.i32(136);
  if (!r.ok) {
    give_back(r, rs);
    return nullptr;
  }
  return rs;
}

multi_speller *relocate_multi(reader r) {
  if (!sp_image::record_in_window(r.in, kMulti)) return nullptr;
  auto *ms = take_record<multi_speller>(r);
  if (ms == nullptr) return nullptr;
  ms->ref_count = r.u32(0);
  ms->owner_tag = -1;
  ms->image_base = r.u64(8);
  // The writer's mapping words: set only by the loader that maps the
  // record as the root of its own file.
  ms->image_address = ms->image_length = ms->image_region = 0;
  ms->nb_languages = r.u32(40);
  ms->lid = sub_relocated<language_id>(r, 48, [&r](const void *p) {
    return offset_pointers_language_id_with_plmr(p, r.delta, r.sign, r.region);
  });
  ms->lang_ids = block_of<int32_t>(r, 56, ms->nb_languages);
  auto ts = [](reader e) { return relocate_ts(e, e.in); };
  ms->primary_spellers = relocate_array<thread_speller>(r, 64, ms->nb_languages, kThreadSpeller, ts);
  ms->key_spellers = relocate_array<thread_speller>(r, 72, ms->nb_languages, kThreadSpeller, ts);
  ms->nb_id_slots = r.u32(80);
  ms->id_index = block_of<int32_t>(r, 88, ms->nb_id_slots);
  ms->tokenizer = sp_image::tokenizer_relocated(r, 96);
  ms->keys_used = r.i32(104);
  ms->keys = sub_relocated<hash_string>(r, 112, [&r](const void *p) {
    return offset_pointers_hash_string_with_plmr(static_cast<const hash_string *>(p), r.delta,
                                                 r.sign, r.region);
  });
  // As the file reader holds them: ids are not negative, and the id table
  // names entries (0 also for none).
  for (uint32_t i = 0; r.ok && ms->lang_ids != nullptr && i < ms->nb_languages; ++i)
    if (ms->lang_ids[i] < 0) r.ok = false;
  for (uint32_t i = 0; r.ok && ms->id_index != nullptr && i < ms->nb_id_slots; ++i) {
    const int32_t entry = ms->id_index[i];
    if (entry < 0 || (static_cast<uint32_t>(entry) >= ms->nb_languages && entry != 0)) r.ok = false;
  }
  if (!r.ok) {
    give_back(r, ms);
    return nullptr;
  }
  return ms;
}

query_speller *relocate_query_speller(reader r) {
  if (!sp_image::record_in_window(r.in, kQuerySpeller)) return nullptr;
  auto *qs = take_record<query_speller>(r);
  if (qs == nullptr) return nullptr;
  qs->ref_count = r.u32(0);
  qs->owner_tag = -1;
  qs->image_base = r.u64(8);
  // The writer's mapping words: set only by the loader that maps the
  // record as the root of its own file.
  qs->image_address = qs->image_length = qs->image_region = 0;
  const uint32_t n = qs->nb_special_spellers = r.u32(40);
  auto ts = [](reader e) { return relocate_ts(e, e.in); };
  auto fso = [](reader e) {
    return offset_pointers_fsobject_with_plmr(e.in, e.delta, e.sign, e.region);
  };
  qs->special_spellers = relocate_array<thread_speller>(r, 48, n, kThreadSpeller, ts);
  qs->max_query_words = block_of<uint32_t>(r, 56, n);
  qs->first_words_trigger = relocate_array<FSOBJECT>(r, 64, n, FSO_IMAGE_RECORD_SIZE, fso);
  qs->next_words_trigger = relocate_array<FSOBJECT>(r, 72, n, FSO_IMAGE_RECORD_SIZE, fso);
  qs->max_words_trigger = r.u32(80);
  const void *multi = r.moved(88, kMulti);
  if (multi != nullptr && (qs->multi = relocate_multi(nested(r, multi))) == nullptr) r.ok = false;
  qs->tokenizer = sp_image::tokenizer_relocated(r, 96);
  qs->html_tokenizer = sp_image::tokenizer_relocated(r, 104);
  qs->case_sem = sub_relocated<case_semantic>(r, 112, [&r](const void *p) {
    return offset_pointers_case_semantic_with_plmr(p, r.delta, r.sign, r.region);
  });
  const void *context = r.moved(120, kContext);
  if (context != nullptr && (qs->default_context = relocate_context(nested(r, context))) == nullptr)
    r.ok = false;
  qs->has_rspellers = r.i32(128);
  qs->has_key_spellers = r.i32(132);
  qs->rspellers_keyed = r.i32(136);
  qs->rspeller_keys = sub_relocated<hash_string>(r, 144, [&r](const void *p) {
    return offset_pointers_hash_string_with_plmr(static_cast<const hash_string *>(p), r.delta,
                                                 r.sign, r.region);
  });
  qs->nb_rspellers = r.u32(152);
  qs->rspeller_languages = block_of<int32_t>(r, 160, qs->nb_rspellers);
  qs->rspellers = relocate_array<rspeller>(r, 168, qs->nb_rspellers, kRspeller, relocate_rspeller);
  qs->map = sub_relocated<chmap>(r, 176, [&r](const void *p) {
    return offset_pointers_chmap_with_plmr(p, r.delta, r.sign, r.region);
  });
  // The case mapping is not in the image: none until a configuration
  // installs one.
  qs->cmapping = nullptr;
  if (!r.ok) {
    give_back(r, qs);
    return nullptr;
  }
  return qs;
}

// ---------------------------------------------------------------- the process's own parts

// A part whose owner tag is -1 was relocated from the image; any other
// was put in its place (or added) by the process.
template <class T>
bool own_part(const T *part) {
  return part != nullptr && part->owner_tag != -1;
}

// A mapped ranked speller's parts that a configuration line installed:
// classifiers in the image's slots and what was added to its thread
// speller.
void release_own_rspeller(rspeller *rs) {
  classifier **slots[9] = {&rs->variations,       &rs->reserved1,     &rs->simple_freq,
                           &rs->user_simple_freq, &rs->compound_freq, &rs->user_compound_freq,
                           &rs->reserved2,        &rs->comp_predefined, &rs->blacklisted_sugg};
  for (classifier **cl : slots)
    if (own_part(*cl)) {
      rm_classifier(*cl, (*cl)->owner_tag);
      *cl = nullptr;
    }
  thread_speller *ts = rs->speller;
  if (ts != nullptr && ts->owner_tag == 0xFFFFFFFFu && ts->image_address == 0) {
    release_own_parts_thread_speller(ts);
  } else if (ts != nullptr) {
    rm_thread_speller(ts, ts->owner_tag);
    rs->speller = nullptr;
  }
}

// A mapped query speller's parts that a configuration added: the key
// spellers and ranked spellers of its lines (with the arrays grown for
// them), the key tables it made, a character map put in place of the
// image's and the case mapping, which no image carries.
void release_own_query_speller(query_speller *qs) {
  if (qs->multi != nullptr && qs->multi->owner_tag == -1)
    release_own_parts_multi_speller(qs->multi);
  for (uint32_t i = 0; qs->rspellers != nullptr && i < qs->nb_rspellers; ++i)
    if (qs->rspellers[i] != nullptr) rm_rspeller(qs->rspellers[i], qs->rspellers[i]->owner_tag);
  if (grown_rspellers_query_speller(qs)) kx_free(qs->rspellers);
  qs->rspellers = nullptr;
  qs->nb_rspellers = 0;
  if (own_part(qs->rspeller_keys)) free_hash_string(qs->rspeller_keys);
  qs->rspeller_keys = nullptr;
  if (qs->map != nullptr && qs->map->owner != -1) rm_chmap(qs->map, qs->map->owner);
  qs->map = nullptr;
  if (qs->cmapping != nullptr) rm_case_mapping(qs->cmapping, qs->cmapping->owner);
  qs->cmapping = nullptr;
}

// ---------------------------------------------------------------- standalone forms

#define QUERY_IMAGE_TRAITS(T)                                                                 \
  struct T##_traits : sp_image::mapping_words<T> {                                            \
    using type = T;                                                                           \
    static void release_own(T *o) { release_own_##T(o); }                                    \
    static bool refused(const T *o) { return ::refused(o); }                                  \
    static uint64_t mem(const T *o) { return mem_##T(o); }                                    \
    static uint64_t serialize(void *d, const T *o) { return serialize_##T(d, o); }            \
    static uint64_t serialize_to_file(FILE *f, const T *o) { return serialize_to_file_##T(f, o); } \
    static T *relocate(const T *image, uint64_t delta, int sign, plmr *region) {              \
      return offset_pointers_##T##_with_plmr(image, delta, sign, region);                     \
    }                                                                                         \
  };

// A multi-language speller mapped alone has no configuration that adds
// to it.
void release_own_multi_speller(multi_speller *ms) { release_own_parts_multi_speller(ms); }

QUERY_IMAGE_TRAITS(query_speller)
QUERY_IMAGE_TRAITS(multi_speller)
QUERY_IMAGE_TRAITS(rspeller)
#undef QUERY_IMAGE_TRAITS

}  // namespace

SP_IMAGE_FAMILY(query_speller, relocate_query_speller)
SP_IMAGE_FAMILY(query_speller_context, relocate_context)
SP_IMAGE_FAMILY(multi_speller, relocate_multi)
SP_IMAGE_FAMILY(rspeller, relocate_rspeller)
#undef QUERY_IMAGE_FAMILY

SP_IMAGE_STANDALONE(query_speller, query_speller_traits)
SP_IMAGE_STANDALONE(multi_speller, multi_speller_traits)
SP_IMAGE_STANDALONE(rspeller, rspeller_traits)

SP_IMAGE_FIXED_PART(rspeller_context, kRspellerContext, relocate_rspeller_context)
