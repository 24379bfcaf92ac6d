// Term alphabet: ids, strings, chains and freezing.
#include "kix/kix_alph.h"

#include <cstring>

#include "encodings/character_normalizer.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "kix/kix_engine.h"
#include "kix/kix_error_log.h"
#include "kix/kix_image.h"

namespace {

constexpr uint32_t kInitialBuckets = 106721;
constexpr uint32_t kInitialOffsets = 100000;
constexpr uint32_t kInitialBuffer = 10000000;
constexpr uint32_t kInitialTypes = 100000;

uint32_t lookup_local(const kix_alph *a, const char *text) {
  if (a->frozen) return get_info_static_hash_string(text, a->static_terms);
  return get_info_hash_string(text, a->terms);
}

struct rehash_state {
  hash_string *into;
  bool ok;
};

int32_t readd_key(const char *key, uint32_t, uint32_t value, void *user) {
  auto *s = static_cast<rehash_state *>(user);
  if (add_elt_hash_string(s->into, key, value) == HS_NOT_STORED) s->ok = false;
  return s->ok ? 1 : 0;
}

// A table at 0.8 entries a bucket is replaced by one asked for 1.5 times
// the buckets, every entry added again with its id.
bool grow_terms(kix_alph *a) {
  if (static_cast<uint64_t>(nb_elt_hash_string(a->terms)) * 10 <
      static_cast<uint64_t>(a->terms->nb_buckets) * 8)
    return true;
  uint64_t hint = static_cast<uint64_t>(a->terms->nb_buckets) * 3 / 2;
  hash_string *bigger = init_hash_string(hint > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(hint), 0);
  if (bigger == nullptr) return false;
  rehash_state state{bigger, true};
  enumerate_hash_string(a->terms, readd_key, &state);
  if (!state.ok) {
    free_hash_string(bigger);
    return false;
  }
  free_hash_string(a->terms);
  a->terms = bigger;
  return true;
}

uint32_t add_local(kix_alph *a, const char *text) {
  if (a->nb_ids > HS_MAX_VALUE) {
    kx_exception(KX_LEVEL_ERROR, "number is too big");
    return KIX_ABSENT;
  }
  if (!grow_terms(a)) return KIX_ABSENT;
  uint32_t id = a->nb_ids;
  if (add_elt_hash_string(a->terms, text, id) == HS_NOT_STORED) return KIX_ABSENT;
  if (set_at_d_string(a->word_types, id, static_cast<char>(get_word_type_kix_alph(text))) ==
      nullptr)
    return KIX_ABSENT;
  a->nb_ids = id + 1;
  return id;
}

void keep_string(kix_alph *a, uint32_t id, const char *text) {
  // A frozen alphabet (an image among them) already holds its strings and
  // is never written.
  if (a->frozen || get_at_dl_tab(a->offsets, id) != 0) return;
  uint64_t n = strlen(text) + 1;
  if (a->buffer_length + n > UINT32_MAX) return;
  if (memcpy_pos_d_string(a->strings, a->buffer_length, text, n) == nullptr) return;
  if (set_at_dl_tab(a->offsets, id, static_cast<int32_t>(a->buffer_length)) == nullptr) return;
  a->buffer_length += static_cast<uint32_t>(n);
  a->strings->length = a->buffer_length;
  if (a->nb_offsets < id + 1) a->nb_offsets = id + 1;
}

const char *local_string(const kix_alph *a, uint32_t id) {
  if (id >= a->nb_offsets) return nullptr;
  int32_t off = get_at_dl_tab(a->offsets, id);
  if (off <= 0 || static_cast<uint32_t>(off) >= a->buffer_length) return nullptr;
  return a->strings->buffer + off;
}

}  // namespace

kix_alph *init_kix_alph() {
  auto *a = static_cast<kix_alph *>(kx_alloc0(sizeof(kix_alph)));
  if (a == nullptr) return nullptr;
  a->ref_count = 1;
  a->terms = init_hash_string(kInitialBuckets, 0);
  a->offsets = init_dl_tab(kInitialOffsets);
  a->strings = init_d_string(kInitialBuffer);
  a->word_types = init_d_string(kInitialTypes);
  a->buffer_length = 1;
  if (a->terms == nullptr || a->offsets == nullptr || a->strings == nullptr ||
      a->word_types == nullptr) {
    rm_kix_alph(a, 0);
    return nullptr;
  }
  a->strings->length = 1;
  return a;
}

void rm_kix_alph(kix_alph *a, int32_t) {
  if (a == nullptr) return;
  if (a->ref_count > 1) {
    --a->ref_count;
    return;
  }
  if (a->older != nullptr) {
    rm_kix_alph(a->older, 0);
    a->older = nullptr;
  }
  if (a->image_mapping != nullptr || a->owner_tag == -1) {
    free_mmap_kix_alph(a);
    return;
  }
  if (a->terms != nullptr) free_hash_string(a->terms);
  if (a->static_terms != nullptr) rm_static_hash_string(a->static_terms, a->static_terms->owner);
  free_dl_tab(a->offsets);
  free_d_string(a->strings);
  free_d_string(a->word_types);
  kx_free(a);
}

uint32_t id_space_kix_alph(const kix_alph *a) {
  uint64_t n = 0;
  for (; a != nullptr; a = a->older) n += a->nb_ids;
  return n > KIX_ABSENT ? KIX_ABSENT : static_cast<uint32_t>(n);
}

int32_t get_word_type_kix_alph(const char *term) {
  if (term == nullptr || *term == 0) return 0;
  const char *p = term;
  for (; *p; ++p)
    if (!((*p >= 'A' && *p <= 'Z') || *p == '_')) return 0;
  return p[-1] == '_' ? 1 : 0;
}

int32_t get_id_word_type_kix_alph(const kix_alph *a, uint32_t id) {
  if (a == nullptr) return 0;
  if (a->older != nullptr) {
    uint32_t older = id_space_kix_alph(a->older);
    if (id < older) return get_id_word_type_kix_alph(a->older, id);
    id -= older;
  }
  if (id >= a->nb_ids) return 0;
  return get_at_d_string(a->word_types, id);
}

uint32_t get_id_kix_alph(kix_alph *a, char *term, int32_t add, int32_t lowercase, int32_t keep,
                         kix_engine *engine) {
  if (a == nullptr || term == nullptr) return KIX_ABSENT;
  if (a->older != nullptr) {
    uint32_t id = get_id_kix_alph(a->older, term, 0, lowercase, 0, engine);
    if (id != KIX_ABSENT) return id;
  }
  if (add && !keep) {
    end_process_kix("lose round trip mapping\n");
    return KIX_ABSENT;
  }
  d_string *scratch = nullptr;
  const char *text = term;
  if (lowercase) {
    character_normalizer *normalizer = get_global_character_normalizer();
    if (normalizer != nullptr) {
      scratch = get_ds_kix_engine(engine);
      if (scratch == nullptr) return KIX_ABSENT;
      const char *mapped = apply_character_normalizer(normalizer, term, scratch);
      text = mapped != nullptr ? mapped : "";
    } else {
      for (char *p = term; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
  }
  uint32_t id = lookup_local(a, text);
  if (id == KIX_ABSENT && add) {
    if (a->frozen) {
      release_ds_kix_engine(engine, scratch);
      end_process_stdout_kix("can't modify serialized alph\n");
      return KIX_ABSENT;
    }
    id = add_local(a, text);
  }
  if (id != KIX_ABSENT && keep) keep_string(a, id, text);
  release_ds_kix_engine(engine, scratch);
  if (id == KIX_ABSENT) return KIX_ABSENT;
  if (a->older != nullptr) {
    uint64_t shifted = static_cast<uint64_t>(id) + id_space_kix_alph(a->older);
    if (shifted >= KIX_ABSENT) {
      kx_exception(KX_LEVEL_ERROR, "number is too big");
      return KIX_ABSENT;
    }
    id = static_cast<uint32_t>(shifted);
  }
  return id;
}

const char *get_string_kix_alph(const kix_alph *a, uint32_t id) {
  if (a == nullptr) return nullptr;
  if (a->older == nullptr) return local_string(a, id);
  uint32_t older = id_space_kix_alph(a->older);
  if (id < older) return get_string_kix_alph(a->older, id);
  return local_string(a, id - older);
}

uint32_t boolean_term_to_std_boolean_term(kix_alph *a, uint32_t id, kix_engine *engine) {
  const char *s = get_string_kix_alph(a, id);
  if (s == nullptr || s[0] == 0 || s[1] == 0) return KIX_ABSENT;
  d_string *copy = get_ds_kix_engine(engine);
  if (copy == nullptr) return KIX_ABSENT;
  strcpy_d_string(copy, s);
  copy->buffer[0] = 's';
  copy->buffer[1] = 't';
  uint32_t found = get_id_kix_alph(a, copy->buffer, 0, 0, 0, engine);
  release_ds_kix_engine(engine, copy);
  return found;
}

void freeze_kix_alph(kix_alph *a) {
  if (a == nullptr || a->frozen) return;
  static_hash_string *frozen = hash_string_to_static_hash_string(a->terms);
  if (frozen == nullptr) return;
  a->static_terms = frozen;
  free_hash_string(a->terms);
  a->terms = nullptr;
  a->frozen = 1;
}

kix_alph *copy_kix_alph(const kix_alph *source) {
  if (source == nullptr) return nullptr;
  kix_alph *copy = init_kix_alph();
  if (copy == nullptr) return nullptr;
  uint32_t n = id_space_kix_alph(source);
  hash_string *sized = init_hash_string(n, 0);
  if (sized == nullptr) {
    rm_kix_alph(copy, 0);
    return nullptr;
  }
  free_hash_string(copy->terms);
  copy->terms = sized;
  d_string *text = init_d_string(100);
  if (text == nullptr) {
    rm_kix_alph(copy, 0);
    return nullptr;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const char *s = get_string_kix_alph(source, i);
    if (s == nullptr) {
      kx_exception(KX_LEVEL_ERROR, "sladkf;jqwopeldjfl32d");
      break;
    }
    strcpy_d_string(text, s);
    if (get_id_kix_alph(copy, text->buffer, 1, 0, 1, nullptr) != i) {
      kx_exception(KX_LEVEL_ERROR, "wrong roundtrip");
      break;
    }
  }
  free_d_string(text);
  return copy;
}

int32_t inclusive_check_kix_alph(kix_alph *a, const kix_alph *b, kix_engine *engine) {
  uint32_t n = id_space_kix_alph(b);
  d_string *text = get_ds_kix_engine(engine);
  if (text == nullptr) return 0;
  int32_t answer = 1;
  for (uint32_t i = 0; i < n && answer; ++i) {
    const char *s = get_string_kix_alph(b, i);
    if (s == nullptr) continue;
    strcpy_d_string(text, s);
    if (get_id_kix_alph(a, text->buffer, 0, 0, 0, engine) == KIX_ABSENT) answer = 0;
  }
  release_ds_kix_engine(engine, text);
  return answer;
}

void append_aux_to_main_kix_alph(kix_alph *main, const kix_alph *aux) {
  if (main == nullptr || aux == nullptr) return;
  if (main->frozen) {
    kx_exception(KX_LEVEL_ERROR, "can't append to static alph");
    return;
  }
  d_string *text = init_d_string(100);
  if (text == nullptr) return;
  for (uint32_t j = 0; j < aux->nb_ids; ++j) {
    const char *s = local_string(aux, j);
    if (s == nullptr) continue;
    strcpy_d_string(text, s);
    get_id_kix_alph(main, text->buffer, 1, 0, 1, nullptr);
  }
  free_d_string(text);
}
