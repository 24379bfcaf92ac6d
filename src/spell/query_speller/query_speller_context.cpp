#include "spell/query_speller/query_speller_context.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "encodings/lingp_language.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "spell/query_speller/query_spell.h"
#include "spell/query_speller/query_speller.h"
#include "spell/rspeller/rspeller.h"
#include "spell/speller/speller_report.h"

namespace {

constexpr int32_t ACTIVE_END = 1;

// A decimal value as the configuration lines give it (atoi's reading).
int32_t config_int(const char *value) { return static_cast<int32_t>(std::atoi(value)); }

void install_active(query_speller_context *c, uint32_t n, const int32_t *ids, uint32_t room) {
  if (c->active_languages == nullptr || c->active_capacity < room) {
    if (c->owner_tag != -1) kx_free(c->active_languages);
    c->active_languages = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * room));
    c->active_capacity = room;
  }
  for (uint32_t i = 0; i < n; i++) c->active_languages[i] = ids[i];
  c->active_languages[n] = ACTIVE_END;
}

void set_languages(query_speller_context *c, uint32_t n, const int32_t *ids) {
  clear_dl_tab(c->languages);
  for (uint32_t i = 0; i < n; i++) set_at_dl_tab(c->languages, i, ids[i]);
  c->nb_languages = n;
  install_active(c, n, ids, n + 10);
}

}  // namespace

query_speller_context *init_query_speller_context() {
  auto *c = static_cast<query_speller_context *>(kx_alloc0(sizeof(query_speller_context)));
  c->block_chars = static_cast<unsigned char *>(kx_alloc0(256));
  c->languages = init_dl_tab(1000);
  c->apply_special_dictionaries = 1;
  c->block_urls = 1;
  c->rspeller_ctx = init_rspeller_context();
  return c;
}

query_speller_context *create_default_context_query_speller(const query_speller *speller) {
  query_speller_context *c = init_query_speller_context();
  if (speller != nullptr && speller->default_context != nullptr)
    cp_query_speller_context(c, speller->default_context);
  return c;
}

int32_t cp_query_speller_context(query_speller_context *to, const query_speller_context *from) {
  std::memcpy(to->block_chars, from->block_chars, 256);
  clear_dl_tab(to->languages);
  for (uint32_t i = 0; i < from->nb_languages; i++)
    set_at_dl_tab(to->languages, i, get_at_dl_tab(from->languages, i));
  to->nb_languages = from->nb_languages;
  if (from->active_languages == nullptr) {
    if (to->owner_tag != -1) kx_free(to->active_languages);
    to->active_languages = nullptr;
    to->active_capacity = 0;
  } else {
    uint32_t n = 0;
    while (n < from->active_capacity && from->active_languages[n] != ACTIVE_END) n++;
    install_active(to, n, from->active_languages, n + 10);
  }
  to->primary_spellers_only = from->primary_spellers_only;
  to->apply_special_dictionaries = from->apply_special_dictionaries;
  set_min_char_spell_word_query_speller_context(to, from->min_char_spell_word);
  return to->min_char_spell_word;
}

void clear_query_speller_context(query_speller_context *context) {
  context->apply_special_dictionaries = 1;
}

void rm_query_speller_context(query_speller_context *c, int32_t owner) {
  if (c == nullptr) return;
  if (c->owner_tag != owner && c->owner_tag != -1) return;
  if (c->ref_count > 1) {
    c->ref_count--;
    return;
  }
  // An image's context and its parts belong to the image.
  if (c->owner_tag == -1) return;
  kx_free(c->block_chars);
  free_dl_tab(c->languages);
  kx_free(c->active_languages);
  rm_rspeller_context(c->rspeller_ctx, c->rspeller_ctx ? c->rspeller_ctx->owner_tag : 0);
  kx_free(c);
}

void set_spell_block_char_query_speller_context(query_speller_context *c, const char *text) {
  std::memset(c->block_chars, 0, 256);
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
    c->block_chars[*p] = 1;
}

unsigned char *get_spell_block_char_query_speller_context(query_speller_context *c) {
  return c->block_chars;
}

void set_active_languages_query_speller_context(query_speller_context *c, uint32_t n,
                                                const int32_t *ids) {
  if (c->active_languages == nullptr || c->active_capacity < n + 10) {
    if (c->owner_tag != -1) kx_free(c->active_languages);
    c->active_languages = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * (n + 10)));
    c->active_capacity = n + 10;
  }
  for (uint32_t i = 0; i < n; i++) c->active_languages[i] = ids[i];
  c->active_languages[n] = ACTIVE_END;
  c->single_language = 0;
}

int32_t set_language_query_speller_context(query_speller_context *c, int32_t id) {
  if (c->owner_tag != -1) kx_free(c->active_languages);
  c->active_languages = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * 10));
  c->active_capacity = 10;
  c->active_languages[0] = id;
  c->active_languages[1] = ACTIVE_END;
  c->single_language = 1;
  return 1;
}

void set_min_char_spell_word_query_speller_context(query_speller_context *c, int32_t n) {
  c->min_char_spell_word = n;
  if (c->rspeller_ctx != nullptr) c->rspeller_ctx->min_char_spell_word = n;
}

int32_t get_min_char_spell_word_query_speller_context(const query_speller_context *c) {
  return c->min_char_spell_word;
}

int32_t set_active_key_query_speller_context(query_speller_context *c, const char *key,
                                             const query_speller *speller) {
  c->active_key_is_rspeller = 0;
  c->active_key_is_speller = 0;
  if (speller == nullptr || key == nullptr) return 0;
  if (speller->rspellers_keyed && speller->rspeller_keys != nullptr) {
    const uint32_t index = get_info_hash_string(key, speller->rspeller_keys);
    if (index != 100000000) {
      c->active_key_is_rspeller = 1;
      c->active_key = index;
      return 1;
    }
  }
  const uint32_t slot = find_key_speller_query_speller(speller, key);
  if (slot != 100000000) {
    c->active_key_is_speller = 1;
    c->active_key = slot;
    return 1;
  }
  return 0;
}

namespace {

struct key_search {
  uint32_t index;
  d_string *out;
  int32_t found;
};

// Goes on until the entry of the wanted index, copies its key and stops.
int32_t dictionary_enumerate_fn(const char *key, uint32_t key_length, uint32_t value,
                                void *user) {
  auto *search = static_cast<key_search *>(user);
  if (value != search->index) return 1;
  ncpy_d_string(search->out, key, key_length);
  search->found = 1;
  return 0;
}

}  // namespace

int32_t get_active_key_query_speller_context(const query_speller_context *c,
                                             const query_speller *speller, d_string *out) {
  clear_d_string(out);
  if (speller == nullptr) return 0;
  if (c->active_key_is_rspeller && speller->rspeller_keys != nullptr) {
    key_search search{c->active_key, out, 0};
    enumerate_hash_string(speller->rspeller_keys, dictionary_enumerate_fn, &search);
    return search.found;
  }
  if (c->active_key_is_speller) return name_key_speller_query_speller(speller, c->active_key, out);
  return 0;
}

void set_correct_to_phrase_query_speller_context(query_speller_context *c, int32_t flag) {
  c->correct_to_phrase = flag;
}
int32_t get_correct_to_phrase_query_speller_context(const query_speller_context *c) {
  return c->correct_to_phrase;
}
void set_block_urls_query_speller_context(query_speller_context *c, int32_t flag) {
  c->block_urls = flag;
}
int32_t get_block_urls_query_speller_context(const query_speller_context *c) {
  return c->block_urls;
}
void set_html_query_speller_context(query_speller_context *c, int32_t flag) { c->html = flag; }
int32_t get_html_query_speller_context(const query_speller_context *c) { return c->html; }
void accept_words_with_num_query_speller_context(query_speller_context *c, int32_t flag) {
  c->accept_words_with_num = flag;
}
int32_t get_accept_words_with_num_query_speller_context(const query_speller_context *c) {
  return c->accept_words_with_num;
}
void set_encoding_query_speller_context(query_speller_context *c, int32_t encoding) {
  c->encoding = encoding;
}
int32_t get_encoding_query_speller_context(const query_speller_context *c) { return c->encoding; }

void set_simple_spelling_query_speller_context(query_speller_context *c, int32_t flag) {
  if (c->rspeller_ctx) c->rspeller_ctx->simple_spelling = flag;
}
int32_t get_simple_spelling_query_speller_context(const query_speller_context *c) {
  return c->rspeller_ctx ? c->rspeller_ctx->simple_spelling : 0;
}
void enable_merges_query_speller_context(query_speller_context *c, int32_t flag) {
  if (c->rspeller_ctx) c->rspeller_ctx->enable_merges = flag;
}
int32_t get_enable_merges_query_speller_context(const query_speller_context *c) {
  return c->rspeller_ctx ? c->rspeller_ctx->enable_merges : 0;
}
void set_correct_to_phrase_rspeller_query_speller_context(query_speller_context *c,
                                                          int32_t flag) {
  if (c->rspeller_ctx) c->rspeller_ctx->correct_to_phrase = flag;
}
int32_t get_correct_to_phrase_rspeller_query_speller_context(const query_speller_context *c) {
  return c->rspeller_ctx ? c->rspeller_ctx->correct_to_phrase : 0;
}

query_speller_context *load_from_config_file_query_speller_context(const char *path) {
  FILE *stream = path ? std::fopen(path, "r") : nullptr;
  if (stream == nullptr) {
    speller_report("Unable to open %s.", path ? path : "");
    return nullptr;
  }
  query_speller_context *c = init_query_speller_context();
  d_string *line = init_d_string(256);
  auto starts = [](const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
  };
  while (d_string_fgets(line, stream)) {
    const char *text = get_buff_d_string(line);
    if (starts(text, "BLOCKING_CHAR:")) {
      for (const unsigned char *p =
               reinterpret_cast<const unsigned char *>(text + std::strlen("BLOCKING_CHAR:"));
           *p; p++)
        c->block_chars[*p] = 1;
    } else if (starts(text, "LANGUAGES:")) {
      std::string names(text + std::strlen("LANGUAGES:"));
      std::basic_string<int32_t> ids;
      size_t from = 0;
      while (from < names.size()) {
        size_t comma = names.find(',', from);
        if (comma == std::string::npos) comma = names.size();
        const std::string name = names.substr(from, comma - from);
        int32_t id = language_str_to_id(name.c_str());
        if (id == 0) speller_report("Unknown language: %s.", name.c_str());
        ids.push_back(id);
        from = comma + 1;
      }
      set_languages(c, static_cast<uint32_t>(ids.size()), ids.data());
    } else if (starts(text, "APPLY_SPECIAL_DICTIONARIES:")) {
      c->apply_special_dictionaries = config_int(text + std::strlen("APPLY_SPECIAL_DICTIONARIES:"));
    } else if (starts(text, "MIN_WORD_LENGTH_SPELLING:")) {
      set_min_char_spell_word_query_speller_context(
          c, config_int(text + std::strlen("MIN_WORD_LENGTH_SPELLING:")));
    }
  }
  free_d_string(line);
  std::fclose(stream);
  return c;
}

query_speller_context *read_query_speller_context(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!speller_get_i32(stream, &type) || type != QUERY_SPELLER_CONTEXT_TYPE) {
    speller_report("Incorrect file type in read_query_speller_context.");
    return nullptr;
  }
  if (!speller_get_i32(stream, &version) || version != 1) {
    speller_report("Unknown file type in read_query_speller_context.");
    return nullptr;
  }
  unsigned char blocks[256];
  int32_t n = 0;
  if (std::fread(blocks, 1, 256, stream) != 256 || !speller_get_i32(stream, &n) || n < 0 ||
      static_cast<int64_t>(n) * 4 > kx_stream_bytes_left(stream)) {
    speller_report("Bad query speller context in file.");
    return nullptr;
  }
  std::basic_string<int32_t> ids(static_cast<size_t>(n), 0);
  int32_t primary = 0, special = 0, min_length = 0;
  bool ok = true;
  for (int32_t i = 0; ok && i < n; i++) ok = speller_get_i32(stream, &ids[static_cast<size_t>(i)]);
  ok = ok && speller_get_i32(stream, &primary) && speller_get_i32(stream, &special) &&
       speller_get_i32(stream, &min_length);
  if (!ok) {
    speller_report("Bad query speller context in file.");
    return nullptr;
  }
  query_speller_context *c = init_query_speller_context();
  std::memcpy(c->block_chars, blocks, 256);
  set_languages(c, static_cast<uint32_t>(n), ids.data());
  c->primary_spellers_only = primary;
  c->apply_special_dictionaries = special;
  set_min_char_spell_word_query_speller_context(c, min_length);
  return c;
}

int32_t write_query_speller_context(FILE *stream, const query_speller_context *c) {
  kx_write_int32_t(stream, QUERY_SPELLER_CONTEXT_TYPE);
  kx_write_int32_t(stream, 1);
  std::fwrite(c->block_chars, 1, 256, stream);
  kx_write_int32_t(stream, static_cast<int32_t>(c->nb_languages));
  for (uint32_t i = 0; i < c->nb_languages; i++)
    kx_write_int32_t(stream, get_at_dl_tab(c->languages, i));
  kx_write_int32_t(stream, c->primary_spellers_only);
  kx_write_int32_t(stream, c->apply_special_dictionaries);
  kx_write_int32_t(stream, c->min_char_spell_word);
  return std::ferror(stream) ? 0 : 1;
}

int32_t warm_up_query_speller_engine(query_speller_engine *engine, const query_speller *speller,
                                     const query_speller_context *context) {
  if (engine == nullptr || speller == nullptr || context == nullptr) return 0;
  // Plain ASCII, the same in every encoding a context converts from; long
  // words with two typos, capitals and a run-together pair reach the sizes
  // of a hard request, so that few requests grow anything further.
  static const char *const requests[] = {
      "Teh",
      "recieve the pakcage",
      "Permision is hearby granted wihtout writen agreemnet",
      "THE SOFTWRAE IS PROVIDDED",
      "redistribtuion and modificaiton of thsi licnese",
      "merchantabilty fitnessfor a particluar purpsoe",
      "Interpretatoin responsability copyrigth notcie",
      "incompatibel sublicensign obligatoins",
      "WARANTIES OF NONINFRIGNEMENT", "a b", "hte", "tset cde fo teh",
  };
  d_string *out = init_d_string(256);
  if (out == nullptr) return 0;
  for (int round = 0; round < 2; ++round)
    for (const char *r : requests) {
      clear_d_string(out);
      apply_top_suggestions_query_speller(out, r, speller, context, engine, 0);
    }
  free_d_string(out);
  return 1;
}
