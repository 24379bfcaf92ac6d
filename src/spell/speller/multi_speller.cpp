// The multi-language speller: the record, its block and file, look-ups by
// language and by key, the choice of a text's language and correction.
#include "spell/speller/multi_speller.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/lingp_language.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/system.h"
#include "morphology/lid.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/text_check.h"
#include "spell/speller/thread_speller.h"
#include "spell/thsrs_speller/thsrs_speller.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr const char *kBadBlock = "Bad multi-language speller in file.\n";

void report(const std::string &text) { pup_exeption(0, text.c_str()); }

bool read_word(FILE *stream, int32_t *value) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  *value = static_cast<int32_t>(kx_get_le32(b));
  return true;
}

// Bytes left behind the position; the largest value for a stream that
// cannot tell (its reads then fail at the end instead).
int64_t bytes_left(FILE *stream) {
  const int64_t left = kx_stream_bytes_left(stream);
  return left < 0 ? INT64_MAX : left;
}

// The next word when it is the marker of an absent part (consumed), else
// the stream is put back where it was. False when the stream ends or
// cannot step back.
bool absent_part(FILE *stream, bool *absent) {
  int32_t word = 0;
  if (!read_word(stream, &word)) return false;
  *absent = word == KX_ABSENT;
  return *absent || fseek(stream, -4, SEEK_CUR) == 0;
}

template <typename T>
T *copy_array(const T *from, uint32_t n) {
  if (n == 0) return nullptr;
  auto *to = static_cast<T *>(kx_alloc0(sizeof(T) * n));
  if (to != nullptr && from != nullptr) memcpy(to, from, sizeof(T) * n);
  return to;
}

// The identifier, the tokenizer and the thread spellers count a lone
// holder as 0 or 1: a second holder makes the count 2 either way.
template <typename T>
void take_count(T *count) {
  *count = *count < 1 ? 2 : *count + 1;
}

// A thread speller mapped from its own file (owner tag -1) is held too:
// its last release gives the mapping back.
void take_thread_speller(thread_speller *ts) {
  if (ts != nullptr && (ts->owner_tag == 0 || ts->owner_tag == 0xFFFFFFFFu))
    take_count(&ts->ref_count);
}

// id_index over the slots' ids: the last slot of each id.
void index_ids(multi_speller *ms) {
  kx_free(ms->id_index);
  ms->id_index = nullptr;
  ms->nb_id_slots = 0;
  int32_t largest = -1;
  for (uint32_t k = 0; k < ms->nb_languages; ++k)
    if (ms->lang_ids[k] > largest) largest = ms->lang_ids[k];
  if (largest < 0) return;
  ms->nb_id_slots = static_cast<uint32_t>(largest) + 1;
  ms->id_index = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * ms->nb_id_slots));
  if (ms->id_index == nullptr) {
    ms->nb_id_slots = 0;
    return;
  }
  for (uint32_t k = 0; k < ms->nb_languages; ++k)
    if (ms->lang_ids[k] >= 0) ms->id_index[ms->lang_ids[k]] = static_cast<int32_t>(k);
}

// Grows one table by one entry into a new array. In an image record the
// old array belongs to the image and is left alone.
template <typename T>
bool grow_by_one(T **table, uint32_t n, T value, bool in_image) {
  auto *grown = static_cast<T *>(kx_alloc0(sizeof(T) * (n + 1)));
  if (grown == nullptr) return false;
  if (n > 0 && *table != nullptr) memcpy(grown, *table, sizeof(T) * n);
  grown[n] = value;
  if (!in_image) kx_free(*table);
  *table = grown;
  return true;
}

// Appends `count` suggestions of correction j of the fresh tables to the
// caller's as correction k: offsets into the caller's text, the list ended.
void append_correction(uint32_t k, uint32_t j, dl_tab *spans, dl_tab *offsets, dl_tab *counts,
                       dl_tab *first_slots, dl_tab *suggestion_offsets, d_string *suggestions,
                       df2_tab *costs, uint32_t *slot, const dl_tab *f_spans,
                       const dl_tab *f_offsets, const dl_tab *f_counts, const dl_tab *f_first,
                       const dl_tab *f_suggestion_offsets, const d_string *f_suggestions,
                       const df2_tab *f_costs) {
  for (uint32_t e = 0; e < 2; ++e) {
    set_at_dl_tab(spans, 2 * k + e, get_at_dl_tab(f_spans, 2 * j + e));
    set_at_dl_tab(offsets, 2 * k + e, get_at_dl_tab(f_offsets, 2 * j + e));
  }
  const int32_t count = get_at_dl_tab(f_counts, j);
  set_at_dl_tab(counts, k, count);
  set_at_dl_tab(first_slots, k, static_cast<int32_t>(*slot));
  const uint32_t first = static_cast<uint32_t>(get_at_dl_tab(f_first, j));
  for (int32_t s = 0; s < count; ++s) {
    const int32_t at = get_at_dl_tab(f_suggestion_offsets, first + static_cast<uint32_t>(s));
    const char *text = at >= 0 && static_cast<uint64_t>(at) < f_suggestions->length
                           ? f_suggestions->buffer + at
                           : "";
    set_at_dl_tab(suggestion_offsets, (*slot)++, static_cast<int32_t>(suggestions->length));
    memcat_d_string(suggestions, text, strlen(text) + 1);
    if (costs != nullptr && f_costs != nullptr)
      set_at_df2_tab(costs, k, static_cast<uint32_t>(s),
                     get_at_df2_tab(f_costs, j, static_cast<uint32_t>(s)));
  }
  set_at_dl_tab(suggestion_offsets, (*slot)++, KX_END_OF_LIST);
}

// In a record relocated from an image the slot arrays are the image's
// until a key speller is added: the key table the process made holds a key
// from then on, and the arrays are the process's own.
bool grown_arrays(const multi_speller *ms) {
  return ms->keys != nullptr && ms->keys->owner_tag != -1 && ms->keys->nb_keys > 0;
}

}  // namespace

multi_speller *init_multi_speller() {
  // The thread spellers this speller holds may carry thesaurus spellers.
  static const bool release_installed = [] {
    set_thread_speller_thesaurus_release(rm_thsrs_speller);
    return true;
  }();
  (void)release_installed;
  auto *ms = static_cast<multi_speller *>(kx_alloc0(sizeof(multi_speller)));
  if (ms != nullptr) ms->ref_count = 1;
  return ms;
}

multi_speller *build_multi_speller(uint32_t n, language_id *lid, thread_speller *const *primary,
                                   thread_speller *const *keyed, const int32_t *ids,
                                   tokenizer_o *tk) {
  multi_speller *ms = init_multi_speller();
  if (ms == nullptr) return nullptr;
  ms->nb_languages = n;
  ms->lid = lid;
  if (lid != nullptr && lid->owner == 0) take_count(&lid->refcount);
  ms->tokenizer = tk;
  if (tk != nullptr && tk->owner == 0) take_count(&tk->ref_count);
  if (n > 0) {
    ms->lang_ids = copy_array(ids, n);
    ms->primary_spellers = copy_array(primary, n);
    ms->key_spellers = copy_array(keyed, n);
    if (ms->lang_ids == nullptr || ms->primary_spellers == nullptr || ms->key_spellers == nullptr) {
      ms->nb_languages = 0;
      rm_multi_speller(ms, 0);
      return nullptr;
    }
    for (uint32_t k = 0; k < n; ++k) {
      take_thread_speller(ms->primary_spellers[k]);
      take_thread_speller(ms->key_spellers[k]);
    }
  }
  index_ids(ms);
  return ms;
}

void rm_multi_speller(multi_speller *ms, int32_t owner) {
  if (ms == nullptr || owner != ms->owner_tag) return;
  if (ms->ref_count > 1) {
    --ms->ref_count;
    return;
  }
  if (ms->owner_tag == -1) return;  // the parts lie in the image
  rm_language_id(ms->lid, 0);
  for (uint32_t k = 0; k < ms->nb_languages; ++k) {
    if (ms->primary_spellers != nullptr)
      rm_thread_speller(ms->primary_spellers[k], static_cast<uint32_t>(owner));
    if (ms->key_spellers != nullptr)
      rm_thread_speller(ms->key_spellers[k], static_cast<uint32_t>(owner));
  }
  kx_free(ms->lang_ids);
  kx_free(ms->primary_spellers);
  kx_free(ms->key_spellers);
  kx_free(ms->id_index);
  if (ms->tokenizer != nullptr) rm_tokenizer_o(ms->tokenizer, ms->tokenizer->owner);
  if (ms->keys != nullptr) free_hash_string(ms->keys);
  kx_free(ms);
}

void release_own_parts_multi_speller(multi_speller *ms) {
  if (ms == nullptr || ms->owner_tag != -1) return;
  // The image's own thread spellers ignore the release; those the lines
  // added go (a mapped one with its mapping).
  for (uint32_t k = 0; k < ms->nb_languages; ++k) {
    if (ms->primary_spellers != nullptr) rm_thread_speller(ms->primary_spellers[k], 0xFFFFFFFFu);
    if (ms->key_spellers != nullptr) rm_thread_speller(ms->key_spellers[k], 0xFFFFFFFFu);
  }
  if (grown_arrays(ms)) {
    kx_free(ms->lang_ids);
    kx_free(ms->primary_spellers);
    kx_free(ms->key_spellers);
  }
  ms->lang_ids = nullptr;
  ms->primary_spellers = ms->key_spellers = nullptr;
  ms->nb_languages = 0;
  if (ms->keys != nullptr && ms->keys->owner_tag != -1) free_hash_string(ms->keys);
  ms->keys = nullptr;
  ms->keys_used = 0;
}

void acquire_thread_multi_speller(multi_speller *ms, int32_t owner, int32_t force) {
  if (ms == nullptr || (force == 0 && ms->owner_tag != 0)) return;
  ms->owner_tag = owner;
  for (uint32_t k = 0; k < ms->nb_languages; ++k) {
    if (ms->primary_spellers[k] != nullptr)
      acquire_thread_thread_speller(ms->primary_spellers[k], static_cast<uint32_t>(owner), force);
    if (ms->key_spellers[k] != nullptr)
      acquire_thread_thread_speller(ms->key_spellers[k], static_cast<uint32_t>(owner), force);
  }
}

int32_t write_multi_speller(FILE *stream, const multi_speller *ms) {
  if (ms == nullptr) return 0;
  // Slots added by key have no primary speller and no place in the block.
  for (uint32_t k = 0; k < ms->nb_languages; ++k)
    if (ms->primary_spellers[k] == nullptr) return 0;
  const int32_t n = static_cast<int32_t>(ms->nb_languages);
  kx_write_int32_t(stream, MULTI_SPELLER_TYPE);
  kx_write_int32_t(stream, MULTI_SPELLER_VERSION);
  kx_write_int32_t(stream, n);
  if (ms->lid != nullptr)
    write_language_id(stream, ms->lid);
  else
    kx_write_int32_t(stream, KX_ABSENT);
  if (n > 0) {
    for (uint32_t k = 0; k < ms->nb_languages; ++k)
      if (!write_thread_speller(stream, ms->primary_spellers[k])) return 0;
    for (uint32_t k = 0; k < ms->nb_languages; ++k) {
      if (ms->key_spellers[k] == nullptr) {
        kx_write_int32_t(stream, KX_ABSENT);
        continue;
      }
      kx_write_int32_t(stream, THREAD_SPELLER_TYPE);
      if (!write_thread_speller(stream, ms->key_spellers[k])) return 0;
    }
    kx_write_int32_array(stream, ms->lang_ids, ms->nb_languages);
  }
  kx_write_int32_t(stream, static_cast<int32_t>(ms->nb_id_slots));
  if (ms->nb_id_slots > 0) kx_write_int32_array(stream, ms->id_index, ms->nb_id_slots);
  if (ms->tokenizer != nullptr)
    write_tokenizer_o(ms->tokenizer, stream);
  else
    kx_write_int32_t(stream, KX_ABSENT);
  return 1;
}

multi_speller *read_multi_speller(FILE *stream) {
  int32_t type = 0, version = 0, n = 0;
  if (!read_word(stream, &type) || !read_word(stream, &version) ||
      (version != 1 && version != MULTI_SPELLER_VERSION) || !read_word(stream, &n) || n < 0 ||
      static_cast<int64_t>(n) * 12 > bytes_left(stream)) {
    report(kBadBlock);
    return nullptr;
  }
  multi_speller *ms = init_multi_speller();
  if (ms == nullptr) return nullptr;
  bool ok = true, absent = false;
  if (!absent_part(stream, &absent))
    ok = false;
  else if (!absent)
    ok = (ms->lid = read_language_id(stream)) != nullptr;
  const uint32_t count = static_cast<uint32_t>(n);
  if (ok && count > 0) {
    ms->lang_ids = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * count));
    ms->primary_spellers = static_cast<thread_speller **>(kx_alloc0(sizeof(void *) * count));
    ms->key_spellers = static_cast<thread_speller **>(kx_alloc0(sizeof(void *) * count));
    ok = ms->lang_ids != nullptr && ms->primary_spellers != nullptr && ms->key_spellers != nullptr;
    // Every slot the record holds is released with it, read or not.
    if (ok) ms->nb_languages = count;
    for (uint32_t k = 0; ok && k < count; ++k) {
      if (version == 1) {
        speller *sp = read_speller(stream);
        ok = sp != nullptr;
        if (ok) {
          // The reader's reference becomes the thread speller's.
          ms->primary_spellers[k] = init_thread_speller(sp, nullptr);
          ok = ms->primary_spellers[k] != nullptr;
          if (!ok) rm_speller(sp, 0);
        }
      } else {
        ok = (ms->primary_spellers[k] = read_thread_speller(stream)) != nullptr;
      }
    }
    for (uint32_t k = 0; ok && version == MULTI_SPELLER_VERSION && k < count; ++k) {
      int32_t tag = 0;
      ok = read_word(stream, &tag);
      if (ok && tag == THREAD_SPELLER_TYPE)
        ok = (ms->key_spellers[k] = read_thread_speller(stream)) != nullptr;
    }
    ok = ok && kx_read_int32_array(stream, ms->lang_ids, count) == count;
    for (uint32_t k = 0; ok && k < count; ++k)
      ok = ms->lang_ids[k] >= 0 && ms->lang_ids[k] < LANGUAGE_ID_LIMIT;
  }
  int32_t m = 0;
  ok = ok && read_word(stream, &m) && m >= 0 && m <= LANGUAGE_ID_LIMIT &&
       static_cast<int64_t>(m) * 4 <= bytes_left(stream);
  if (ok && m > 0) {
    ms->id_index = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * static_cast<uint32_t>(m)));
    ok = ms->id_index != nullptr &&
         kx_read_int32_array(stream, ms->id_index, static_cast<uint32_t>(m)) ==
             static_cast<size_t>(m);
    if (ok) ms->nb_id_slots = static_cast<uint32_t>(m);
    for (int32_t v = 0; ok && v < m; ++v)
      ok = ms->id_index[v] >= 0 && (ms->id_index[v] < n || ms->id_index[v] == 0);
  }
  if (ok && !absent_part(stream, &absent)) ok = false;
  if (ok && !absent) ok = (ms->tokenizer = read_tokenizer_o(stream)) != nullptr;
  if (!ok) {
    rm_multi_speller(ms, 0);
    report(kBadBlock);
    return nullptr;
  }
  return ms;
}

int32_t save_multi_speller(const char *path, const multi_speller *ms) {
  return kx_write_file_with(path, [ms](FILE *out) {
    write_file_type(out, KX_FAMILY_ENGINE, MULTI_SPELLER_TYPE);
    return write_multi_speller(out, ms) != 0;
  });
}

multi_speller *load_multi_speller(const char *path, int32_t owner) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    report(std::string("Cannot open ") + path + ".");
    return nullptr;
  }
  int32_t family = 0;
  multi_speller *ms = nullptr;
  if (read_file_type(in, &family) != MULTI_SPELLER_TYPE)
    report(std::string("Incorrect file type in ") + path + ".");
  else
    ms = read_multi_speller(in);
  fclose(in);
  if (ms != nullptr) {
    ms->owner_tag = owner;
    for (uint32_t k = 0; k < ms->nb_languages; ++k) {
      if (ms->primary_spellers[k] != nullptr)
        acquire_thread_thread_speller(ms->primary_spellers[k], static_cast<uint32_t>(owner), 1);
      if (ms->key_spellers[k] != nullptr)
        acquire_thread_thread_speller(ms->key_spellers[k], static_cast<uint32_t>(owner), 1);
    }
  }
  return ms;
}

void add_key_speller_multi_speller(multi_speller *ms, const char *key, thread_speller *ts) {
  if (ms == nullptr || key == nullptr) return;
  if (ms->keys == nullptr) ms->keys = init_hash_string(100, 0);
  if (ms->keys == nullptr) return;
  const bool in_image = ms->owner_tag == -1 && !grown_arrays(ms);
  const uint32_t n = ms->nb_languages;
  if (!grow_by_one(&ms->key_spellers, n, ts, in_image) ||
      !grow_by_one<thread_speller *>(&ms->primary_spellers, n, nullptr, in_image) ||
      !grow_by_one(&ms->lang_ids, n, 0, in_image))
    return;
  ms->keys_used = 1;
  add_elt_hash_string(ms->keys, key, n);
  if (ts != nullptr) take_count(&ts->ref_count);
  ms->nb_languages = n + 1;
}

thread_speller *get_speller_multi_speller(const multi_speller *ms, int32_t id,
                                          int32_t primary_only) {
  if (ms == nullptr) return nullptr;
  if (ms->keys_used && ms->keys != nullptr) {
    char code[16] = {0};
    id_to_iso_str_lingp_language(code, id);
    const uint32_t slot = get_info_hash_string(code, ms->keys);
    if (slot == static_cast<uint32_t>(KX_ABSENT) || slot >= ms->nb_languages) return nullptr;
    return ms->key_spellers[slot];
  }
  for (uint32_t k = 0; k < ms->nb_languages; ++k) {
    if (ms->lang_ids[k] != id) continue;
    thread_speller *ts = primary_only ? ms->primary_spellers[k]
                         : ms->key_spellers[k] != nullptr ? ms->key_spellers[k]
                                                          : ms->primary_spellers[k];
    if (ts != nullptr) return ts;
  }
  return nullptr;
}

int32_t isin_lang_filter_multi_speller(sent_info *si, const int32_t *candidates,
                                       const multi_speller *ms) {
  if (si == nullptr || candidates == nullptr || ms == nullptr || ms->lid == nullptr ||
      nb_words_sent_info(si) == 0)
    return 0;
  const uint32_t cells = ms->lid->nb_languages > static_cast<uint32_t>(LANGUAGE_ID_LIMIT)
                             ? ms->lid->nb_languages
                             : static_cast<uint32_t>(LANGUAGE_ID_LIMIT);
  std::vector<int32_t> counts(cells, 0);
  nb_word_in_each_lang_language_id(counts.data(), si, ms->lid);
  int32_t top = 0;
  for (int32_t v = 0; v < LANGUAGE_ID_LIMIT; ++v)
    if (counts[static_cast<size_t>(v)] > top) top = counts[static_cast<size_t>(v)];
  for (const int32_t *c = candidates; *c != 1; ++c)
    if (*c > 0 && *c < LANGUAGE_ID_LIMIT && counts[static_cast<size_t>(*c)] == top) return *c;
  return 0;
}

uint32_t spell_and_correct_all_multi_speller(
    dl_tab *spans, dl_tab *offsets, dl_tab *counts, dl_tab *first_slots,
    dl_tab *suggestion_offsets, d_string *suggestions, df2_tab *costs, sent_info *si, char *text,
    const multi_speller *ms, int32_t primary_only, const int32_t *selection, int32_t mode,
    uint32_t min_length, int32_t context_spans, int32_t force, p_engine *pool,
    thread_speller_engine *engine, query_speller_result *result) {
  if (ms == nullptr || si == nullptr || selection == nullptr) return 0;
  thread_speller *ts = nullptr;
  int32_t language = 0;
  if (mode == 2) {
    const int32_t slot = selection[0];
    if (slot >= 0 && static_cast<uint32_t>(slot) < ms->nb_languages) ts = ms->key_spellers[slot];
  } else {
    language = mode == 1 ? selection[0] : isin_lang_filter_multi_speller(si, selection, ms);
  }
  if (trace_spelling) {
    d_string *name = init_d_string(32);
    id_to_str_lingp_language(name, language);
    printf("-- LANGUAGE=%s --", get_buff_d_string(name));
    free_d_string(name);
  }
  if (mode != 2) {
    if (language == 0) return 0;
    ts = get_speller_multi_speller(ms, language, primary_only);
  }
  if (ts == nullptr || nb_words_sent_info(si) == 0) return 0;

  d_string *phrase = init_d_string(64);
  dl_tab *span = init_dl_tab(2);
  const int32_t misused =
      ts->thesaurus != nullptr && check_misuse_thsrs_speller(phrase, span, si, ts->thesaurus, pool);
  if (!misused) {
    free_d_string(phrase);
    free_dl_tab(span);
    return check_and_correct_all_words_in_context_thread_speller(
        spans, offsets, counts, first_slots, suggestion_offsets, suggestions, costs, si, text, ts,
        0, min_length, context_spans, force, pool, engine, result);
  }
  // The misused phrase is correction 0, with its one suggestion; the words'
  // corrections follow it, filled the same way.
  const int32_t f = get_at_dl_tab(span, 0), l = get_at_dl_tab(span, 1);
  set_at_dl_tab(spans, 0, f);
  set_at_dl_tab(spans, 1, l + 1);
  set_at_dl_tab(offsets, 0, si_start(si, static_cast<uint32_t>(f)));
  set_at_dl_tab(offsets, 1, si_end(si, static_cast<uint32_t>(l)));
  set_at_dl_tab(counts, 0, 1);
  set_at_dl_tab(first_slots, 0, 0);
  clear_d_string(suggestions);
  memcat_d_string(suggestions, get_buff_d_string(phrase), phrase->length + 1);
  set_at_dl_tab(suggestion_offsets, 0, 0);
  set_at_dl_tab(suggestion_offsets, 1, KX_END_OF_LIST);
  if (costs != nullptr) set_at_df2_tab(costs, 0, 0, 0.0f);
  free_d_string(phrase);
  free_dl_tab(span);

  dl_tab *f_spans = init_dl_tab(16), *f_offsets = init_dl_tab(16), *f_counts = init_dl_tab(8),
         *f_first = init_dl_tab(8), *f_suggestion_offsets = init_dl_tab(32);
  d_string *f_suggestions = init_d_string(256);
  df2_tab *f_costs = costs != nullptr ? init_df2_tab(8) : nullptr;
  const uint32_t found = check_and_correct_all_words_in_context_thread_speller(
      f_spans, f_offsets, f_counts, f_first, f_suggestion_offsets, f_suggestions, f_costs, si,
      text, ts, 0, min_length, context_spans, force, pool, engine, result);
  uint32_t slot = 2;
  for (uint32_t j = 0; j < found; ++j)
    append_correction(j + 1, j, spans, offsets, counts, first_slots, suggestion_offsets,
                      suggestions, costs, &slot, f_spans, f_offsets, f_counts, f_first,
                      f_suggestion_offsets, f_suggestions, f_costs);
  free_dl_tab(f_spans);
  free_dl_tab(f_offsets);
  free_dl_tab(f_counts);
  free_dl_tab(f_first);
  free_dl_tab(f_suggestion_offsets);
  free_d_string(f_suggestions);
  if (f_costs != nullptr) free_df2_tab(f_costs);
  return 1 + found;
}

tokenizer_o *get_tokenizer_multi_speller(const multi_speller *ms) {
  return ms != nullptr ? ms->tokenizer : nullptr;
}

int32_t proper_no_suggest(const char *word, const char *suggestion) {
  if (word == nullptr || suggestion == nullptr || word[0] < 'A' || word[0] > 'Z') return 0;
  if (static_cast<char>(word[0] + 32) != suggestion[0]) return 1;
  return strcmp(word + 1, suggestion + 1) != 0 ? 1 : 0;
}
