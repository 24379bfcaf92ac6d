#include "spell/query_speller/query_speller.h"

#include <cstring>

#include "encodings/chmap.h"
#include "encodings/lingp_language.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/binio.h"
#include "fst/fsobject.h"
#include "fst/p_engine.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_image.h"
#include "spell/query_speller/query_speller_result.h"
#include "spell/rspeller/rspeller.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller_tokenizer/html_tokenizer.h"
#include "tokenize/ltk_engine.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t ABSENT = 100000000;

// The multi-language speller's own key operations, which the hooks hold
// unless a caller (a test) puts others in their place.
int32_t add_key_speller(multi_speller *multi, const char *key, thread_speller *ts) {
  add_key_speller_multi_speller(multi, key, ts);
  return multi->keys != nullptr && get_info_hash_string(key, multi->keys) != ABSENT ? 1 : 0;
}

uint32_t find_key_speller(const multi_speller *multi, const char *key) {
  if (!multi->keys_used || multi->keys == nullptr) return ABSENT;
  return get_info_hash_string(key, multi->keys);
}

struct key_of_slot {
  uint32_t slot;
  d_string *out;
  int32_t found;
};

int32_t name_key_speller(const multi_speller *multi, uint32_t index, d_string *out) {
  if (!multi->keys_used || multi->keys == nullptr) return 0;
  key_of_slot want{index, out, 0};
  enumerate_hash_string(
      multi->keys,
      [](const char *key, uint32_t length, uint32_t value, void *user) -> int32_t {
        auto *w = static_cast<key_of_slot *>(user);
        if (value != w->slot) return 1;
        strncpy_d_string(w->out, key, length);
        w->found = 1;
        return 0;
      },
      &want);
  return want.found;
}

void release_multi_speller(multi_speller *multi) { rm_multi_speller(multi, multi->owner_tag); }

key_speller_adder g_adder = add_key_speller;
key_speller_finder g_finder = find_key_speller;
key_speller_namer g_namer = name_key_speller;
multi_speller_releaser g_releaser = release_multi_speller;

}  // namespace

void set_key_speller_hooks_query_speller(key_speller_adder adder, key_speller_finder finder,
                                         key_speller_namer namer,
                                         multi_speller_releaser releaser) {
  g_adder = adder != nullptr ? adder : add_key_speller;
  g_finder = finder != nullptr ? finder : find_key_speller;
  g_namer = namer != nullptr ? namer : name_key_speller;
  g_releaser = releaser != nullptr ? releaser : release_multi_speller;
}

uint32_t find_key_speller_query_speller(const query_speller *qs, const char *key) {
  if (qs == nullptr || qs->multi == nullptr || g_finder == nullptr || key == nullptr)
    return ABSENT;
  return g_finder(qs->multi, key);
}

int32_t name_key_speller_query_speller(const query_speller *qs, uint32_t index, d_string *out) {
  if (qs == nullptr || qs->multi == nullptr || g_namer == nullptr) return 0;
  return g_namer(qs->multi, index, out);
}

query_speller *init_query_speller() {
  auto *qs = static_cast<query_speller *>(kx_alloc0(sizeof(query_speller)));
  qs->html_tokenizer = init_word_html_tkz(0);
  return qs;
}

void rm_query_speller(query_speller *qs, int32_t owner) {
  if (qs == nullptr) return;
  if (qs->owner_tag != owner && qs->owner_tag != -1) return;
  if (qs->ref_count > 1) {
    qs->ref_count--;
    return;
  }
  // An image's speller and its parts belong to the image; one mapped from
  // its own file (its loader set the mapping words) is given back with
  // what the configuration added to it.
  if (qs->owner_tag == -1) {
    if (qs->image_address != 0) free_mmap_query_speller(qs);
    return;
  }
  for (uint32_t i = 0; i < qs->nb_special_spellers; i++) {
    if (qs->special_spellers && qs->special_spellers[i])
      rm_thread_speller(qs->special_spellers[i], qs->special_spellers[i]->owner_tag);
    if (qs->first_words_trigger && qs->first_words_trigger[i])
      rm_fsobject(qs->first_words_trigger[i]);
    if (qs->next_words_trigger && qs->next_words_trigger[i])
      rm_fsobject(qs->next_words_trigger[i]);
  }
  kx_free(qs->special_spellers);
  kx_free(qs->max_query_words);
  kx_free(qs->first_words_trigger);
  kx_free(qs->next_words_trigger);
  if (qs->multi != nullptr && g_releaser != nullptr) g_releaser(qs->multi);
  if (qs->tokenizer) rm_tokenizer_o(qs->tokenizer, qs->tokenizer->owner);
  if (qs->case_sem) rm_case_semantic(qs->case_sem, 0);
  if (qs->default_context) rm_query_speller_context(qs->default_context, qs->default_context->owner_tag);
  if (qs->html_tokenizer) rm_tokenizer_o(qs->html_tokenizer, qs->html_tokenizer->owner);
  if (qs->rspeller_keys) free_hash_string(qs->rspeller_keys);
  if (qs->map) rm_chmap(qs->map, 0);
  if (qs->cmapping) rm_case_mapping(qs->cmapping, 0);
  for (uint32_t i = 0; i < qs->nb_rspellers; i++)
    if (qs->rspellers[i]) rm_rspeller(qs->rspellers[i], qs->rspellers[i]->owner_tag);
  kx_free(qs->rspellers);
  kx_free(qs->rspeller_languages);
  kx_free(qs);
}

int32_t add_key_speller_query_speller(query_speller *qs, const char *key, thread_speller *ts) {
  if (qs == nullptr || qs->multi == nullptr || g_adder == nullptr) return 0;
  if (!g_adder(qs->multi, key, ts)) return 0;
  qs->has_key_spellers = 1;
  return 1;
}

bool grown_rspellers_query_speller(const query_speller *qs) {
  if (qs == nullptr) return false;
  if (qs->owner_tag != -1) return qs->rspellers != nullptr;
  // Only a record mapped from its own file knows the image's count: the
  // word at +152 of the record image at the mapping's start.
  if (qs->image_address == 0 || qs->image_length < 160) return false;
  const auto *image = static_cast<const unsigned char *>(am_pointer(qs->image_address));
  return qs->nb_rspellers > kx_get_le32(image + 152);
}

int32_t add_key_rspeller_query_speller(query_speller *qs, const char *key, rspeller *rs) {
  if (qs == nullptr || key == nullptr || rs == nullptr) return 0;
  qs->has_rspellers = 1;
  qs->rspellers_keyed = 1;
  if (qs->rspeller_keys == nullptr) qs->rspeller_keys = init_hash_string(100, 0);
  add_elt_hash_string(qs->rspeller_keys, key, qs->nb_rspellers);
  // An image's array belongs to the image.
  const bool image_array = qs->owner_tag == -1 && !grown_rspellers_query_speller(qs);
  auto **grown = static_cast<rspeller **>(kx_alloc0(sizeof(rspeller *) * (qs->nb_rspellers + 1)));
  for (uint32_t i = 0; i < qs->nb_rspellers; i++) grown[i] = qs->rspellers[i];
  if (!image_array) kx_free(qs->rspellers);
  qs->rspellers = grown;
  rs->ref_count++;
  qs->rspellers[qs->nb_rspellers++] = rs;
  return 1;
}

rspeller *get_rspeller_from_key_query_speller(const query_speller *qs, const char *key) {
  if (qs == nullptr || !qs->rspellers_keyed || qs->rspeller_keys == nullptr || key == nullptr)
    return nullptr;
  return get_rspeller_from_id_query_speller(qs, get_info_hash_string(key, qs->rspeller_keys));
}

rspeller *get_rspeller_from_id_query_speller(const query_speller *qs, uint32_t index) {
  if (qs == nullptr || index >= qs->nb_rspellers) return nullptr;
  return qs->rspellers[index];
}

rspeller *get_rspeller_query_speller(const query_speller *qs, int32_t language) {
  if (qs == nullptr) return nullptr;
  if (qs->rspellers_keyed) {
    char code[8] = {0};
    id_to_iso_str_lingp_language(code, language);
    return get_rspeller_from_key_query_speller(qs, code);
  }
  for (uint32_t i = 0; i < qs->nb_rspellers; i++)
    if (qs->rspeller_languages && qs->rspeller_languages[i] == language && qs->rspellers[i])
      return qs->rspellers[i];
  return nullptr;
}

namespace {

void rm_top_scratch(query_speller_engine *e) {
  if (e->top_result != nullptr) rm_query_speller_result(e->top_result, e->top_result->owner_tag);
  if (e->top_suggestion != nullptr) free_d_string(e->top_suggestion);
}

}  // namespace

query_speller_engine *init_query_speller_engine() {
  auto *e = static_cast<query_speller_engine *>(kx_alloc0(sizeof(query_speller_engine)));
  e->scratch = init_p_engine();
  e->ts_engine = init_thread_speller_engine();
  e->rs_engine = init_rspeller_engine();
  e->sentences = e->rs_engine ? e->rs_engine->sentences : nullptr;
  return e;
}

void rm_query_speller_engine(query_speller_engine *e, const query_speller *, int32_t owner) {
  if (e == nullptr || e->owner_tag != owner) return;
  if (e->ref_count > 1) {
    e->ref_count--;
    return;
  }
  rm_p_engine(e->scratch, 0);
  rm_top_scratch(e);
  if (e->ts_engine) rm_thread_speller_engine(e->ts_engine, e->ts_engine->owner_tag);
  if (e->rs_engine) rm_rspeller_engine(e->rs_engine, e->rs_engine->owner_tag);
  kx_free(e);
}

d_string *get_ds_query_speller_engine(query_speller_engine *e) { return get_ds_p_engine(e->scratch); }

void release_ds_query_speller_engine(query_speller_engine *e, d_string *s) {
  release_ds_p_engine(e->scratch, s);
}

char skip_spaces(const char **cursor) {
  while (**cursor == ' ' || **cursor == '\t') (*cursor)++;
  return **cursor;
}

speller *get_speller_for_lang_query_speller(const query_speller *qs, const char *key) {
  if (qs == nullptr || key == nullptr) return nullptr;
  if (qs->has_rspellers) {
    const rspeller *rs = get_rspeller_from_key_query_speller(qs, key);
    return rs != nullptr ? get_sp_thread_speller(rs->speller) : nullptr;
  }
  if (!qs->has_key_spellers) return nullptr;
  const uint32_t slot = find_key_speller_query_speller(qs, key);
  if (slot == ABSENT || slot >= qs->multi->nb_languages) return nullptr;
  return get_sp_thread_speller(qs->multi->key_spellers[slot]);
}

language_id *get_language_id_query_speler(const query_speller *qs) {
  return qs != nullptr && qs->multi != nullptr ? qs->multi->lid : nullptr;
}

void rm_from_thread_speller_query_speller_engine(query_speller_engine *e, const query_speller *,
                                                 int32_t owner) {
  if (e == nullptr || e->owner_tag != owner) return;
  if (e->ref_count > 1) {
    e->ref_count--;
    return;
  }
  rm_p_engine(e->scratch, 0);
  rm_top_scratch(e);
  if (e->sentences) rm_sent_info_engine(e->sentences, 0);
  if (e->ts_engine) rm_thread_speller_engine(e->ts_engine, e->ts_engine->owner_tag);
  kx_free(e);
}
