// Tagging runs of the tagger wrapper. The current form forwards to the rule
// tagger; a context in another encoding converts the text first and maps the
// word offsets back to the caller's bytes.
#include "morphology/htagger_run.h"

#include <cstring>

#include "encodings/chmap_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/dt_engine.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"
#include "morphology/htagger.h"
#include "morphology/htagger_classic_run.h"
#include "morphology/mrph_engine.h"
#include "morphology/sent_info_tags.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

// Converts `text` from `source` to `target` into `out`, filling `combined`
// with each output byte's offset in `text`. False when the map cannot
// convert, or cannot tell the offsets (a multi-byte source other than
// UTF-8): the caller then tags the text as given.
bool convert_with_offsets(d_string *out, htagger_engine *e, const char *text, int32_t target,
                          int32_t source, const chmap *map) {
  clear_d_string(out);
  const uint64_t length = strlen(text);
  if (source == KX_ENC_UTF8 || (source == KX_ENC_ISO8859_1 && target == KX_ENC_UTF8)) {
    return map_map_chmap_with_len(out, e->combined, nullptr, text, length, target, source, map,
                                  e->source_positions, e->target_positions) != 0;
  }
  if (map == nullptr) return false;
  d_ustring *units = init_d_ustring(static_cast<uint32_t>(length + 1));
  if (units == nullptr) return false;
  // One unit per byte: unit i is the source byte at offset i.
  bool ok = touni_chmap(units, text, length, source, map) != 0 && units->length == length &&
            fromuni_map_chmap_with_len(out, e->target_positions, units->units, units->length,
                                       target, map) != 0;
  if (ok) {
    for (uint64_t j = 0; j < out->length; ++j)
      set_at_dl_tab(e->combined, static_cast<uint32_t>(j),
                    get_at_dl_tab(e->target_positions, static_cast<uint32_t>(j)));
  }
  free_d_ustring(units);
  return ok;
}

}  // namespace

uint32_t tag_string_htagger(htagger_result *result, const char *text, hash_string *lexicon,
                            htagger *tagger, htagger_engine *engine, tokenizer_o *tk,
                            sentence_tkzo *stk) {
  return tag_string_with_context_htagger(result, text, lexicon, tagger, nullptr, engine, tk, stk);
}

namespace {

// The classic tagger's run over the prepared text; the word count.
uint32_t tag_classic(htagger_result *r, const char *text, hash_string *lexicon, htagger *h,
                     htagger_engine *e, tokenizer_o *tk) {
  tokenizer_o *use = tk != nullptr ? tk : h->tokenizer;
  if (use == nullptr || r->sentence == nullptr || r->tags == nullptr) return 0;
  if (use != r->tokenizer) {
    // The sentence's tokens belong to the tokenizer that made them.
    rm_sent_info(r->sentence, r->tokenizer, r->sentence->owner);
    r->sentence = init_sent_info();
    if (r->tokenizer != nullptr && r->tokenizer->rm != nullptr) r->tokenizer->rm(r->tokenizer, r->tokenizer->owner);
    r->tokenizer = use;
    add_count_tokenizer_o(use);
    if (r->sentence == nullptr) return 0;
  }
  if (tokenize_to_sent_info(r->sentence, text, use) == 0) return 0;
  tag_sent_info_htagger(r->tags, r->sentence, lexicon, h, e);
  return nb_words_sent_info(r->sentence);
}

}  // namespace

uint32_t tag_string_with_context_htagger(htagger_result *result, const char *text,
                                         hash_string *lexicon, htagger *tagger,
                                         htagger_context *context, htagger_engine *engine,
                                         tokenizer_o *tk, sentence_tkzo *stk) {
  clear_htagger_result(result);
  const bool classic = tagger->hntagger == nullptr;
  if (classic ? result->sentence == nullptr : result->wrapped == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "The result does not match the tagger's form.");
    return 0;
  }
  const int32_t internal = get_internal_encoding_htagger(tagger);
  const bool wanted = context != nullptr && internal != 0 && context->encoding != 0 &&
                      context->encoding != internal;
  const char *prepared = text;
  d_string *converted = nullptr;
  if (wanted) {
    converted = get_ds_dt_engine(engine->scratch);
    if (convert_with_offsets(converted, engine, text, internal, context->encoding,
                             get_chmap_htagger(tagger)))
      prepared = converted->buffer;
    else
      prepared = text;
  }
  const uint32_t n =
      classic ? tag_classic(result, prepared, lexicon, tagger, engine, tk)
              : tag_string_hntagger(result->wrapped, prepared, tagger->hntagger, engine->inner, tk, stk);
  if (prepared != text) {
    const uint32_t limit = static_cast<uint32_t>(converted->length);
    auto mapped = [&](int32_t start, int32_t end, int32_t *to_start, int32_t *to_end) {
      if (start < 0 || end < 0 || static_cast<uint32_t>(end) >= limit) return false;
      *to_start = get_at_dl_tab(engine->combined, static_cast<uint32_t>(start));
      *to_end = get_at_dl_tab(engine->combined, static_cast<uint32_t>(end));
      return true;
    };
    if (classic) {
      const size_t length = strlen(text);
      for (uint32_t w = 0; w < n; ++w) {
        token *t = si_token(result->sentence, w);
        int32_t start = 0, end = 0;
        if (!mapped(t->start, t->end, &start, &end)) continue;
        t->start = start;
        t->end = end;
        // The word as the caller wrote it, its last UTF-8 character whole
        // (the end offset is that character's first byte).
        size_t last = static_cast<size_t>(end);
        if (context->encoding == KX_ENC_UTF8)
          while (last + 1 < length && (static_cast<unsigned char>(text[last + 1]) & 0xC0) == 0x80) ++last;
        if (start <= end && last < length)
          strncpy_d_string(t->word, text + start, static_cast<uint64_t>(last - static_cast<size_t>(start) + 1));
      }
    } else {
      hntagger_result *r = result->wrapped;
      for (uint32_t w = 0; w < r->nb_words; ++w) {
        int32_t start = 0, end = 0;
        if (!mapped(get_at_dl_tab(r->offsets, 2 * w), get_at_dl_tab(r->offsets, 2 * w + 1), &start, &end))
          continue;
        set_at_dl_tab(r->offsets, 2 * w, start);
        set_at_dl_tab(r->offsets, 2 * w + 1, end);
      }
    }
  }
  if (converted != nullptr) release_ds_dt_engine(engine->scratch, converted);
  return n;
}

int32_t words_named_htagger(const char *text, htagger *tagger, htagger_engine *engine,
                            const char *name, hntagger_word_fn each, void *data) {
  if (tagger == nullptr || engine == nullptr || tagger->hntagger == nullptr || engine->inner == nullptr)
    return -1;
  return words_named_hntagger(text, tagger->hntagger, engine->inner, name, each, data);
}

htagger_result *init_htagger_result(htagger *tagger) {
  auto *r = static_cast<htagger_result *>(kx_alloc0(sizeof(htagger_result)));
  if (r == nullptr) return nullptr;
  if (tagger != nullptr && tagger->hntagger != nullptr) {
    r->wrapped = init_hntagger_result(tagger->hntagger);
    if (r->wrapped == nullptr) {
      kx_free(r);
      return nullptr;
    }
    ++r->wrapped->ref_count;
  } else if (tagger != nullptr) {
    r->sentence = init_sent_info();
    r->tags = init_sent_info_tags();
    r->tokenizer = tagger->tokenizer;
    if (r->tokenizer != nullptr) add_count_tokenizer_o(r->tokenizer);
    if (r->sentence == nullptr || r->tags == nullptr) {
      rm_htagger_result(r, 0);
      return nullptr;
    }
  }
  return r;
}

htagger_result *init_from_hntagger_result_htagger_result(hntagger_result *wrapped) {
  auto *r = static_cast<htagger_result *>(kx_alloc0(sizeof(htagger_result)));
  if (r == nullptr) return nullptr;
  r->wrapped = wrapped;
  if (wrapped != nullptr) ++wrapped->ref_count;
  return r;
}

void rm_htagger_result(htagger_result *r, int32_t tag) {
  if (r == nullptr) return;
  if (r->ref_count > 1) {
    if (r->owner == tag) --r->ref_count;
    return;
  }
  if (r->wrapped != nullptr) rm_hntagger_result(r->wrapped, r->wrapped->owner);
  if (r->sentence != nullptr) rm_sent_info(r->sentence, r->tokenizer, r->sentence->owner);
  if (r->tags != nullptr) rm_sent_info_tags(r->tags, r->tags->owner);
  if (r->tokenizer != nullptr && r->tokenizer->rm != nullptr) r->tokenizer->rm(r->tokenizer, r->tokenizer->owner);
  kx_free(r);
}

void clear_htagger_result(htagger_result *r) {
  if (r->wrapped != nullptr) clear_hntagger_result(r->wrapped);
}

namespace {

// A classic result's word at an annotated index, or none.
bool classic_word(const htagger_result *r, uint32_t w) {
  return r->sentence != nullptr && w < r->sentence->nb_words && r->tags != nullptr &&
         r->tags->strings_ready != 0 && w < static_cast<uint32_t>(r->tags->nb_words);
}

}  // namespace

uint32_t nb_words_htagger_result(const htagger_result *r) {
  if (r->wrapped != nullptr) return r->wrapped->nb_words;
  return r->sentence != nullptr ? r->sentence->nb_words : 0;
}

int32_t get_start_htagger_result(const htagger_result *r, uint32_t w) {
  if (r->wrapped != nullptr) return get_start_hntagger_result(r->wrapped, w);
  return r->sentence != nullptr && w < r->sentence->nb_words ? si_start(r->sentence, w) : 0;
}

int32_t get_end_htagger_result(const htagger_result *r, uint32_t w) {
  if (r->wrapped != nullptr) return get_end_hntagger_result(r->wrapped, w);
  return r->sentence != nullptr && w < r->sentence->nb_words ? si_end(r->sentence, w) : 0;
}

const char *get_word_htagger_result(const htagger_result *r, uint32_t w) {
  if (r->wrapped != nullptr) return get_word_hntagger_result(r->wrapped, w);
  return r->sentence != nullptr && w < r->sentence->nb_words ? si_word(r->sentence, w) : nullptr;
}

const char *get_tagname_htagger_result(const htagger_result *r, uint32_t w) {
  if (r->wrapped != nullptr) return get_tagname_hntagger_result(r->wrapped, w);
  if (!classic_word(r, w)) return nullptr;
  return r->tags->first_strings->buffer + get_at_dl_tab(r->tags->first_offsets, w);
}

int32_t get_root_htagger_result(d_string *out, const htagger_result *r, uint32_t w) {
  clear_d_string(out);
  if (r->wrapped == nullptr) {
    if (!classic_word(r, w)) return 0;
    const char *roots = r->tags->second_strings->buffer + get_at_dl_tab(r->tags->second_offsets, w);
    strcpy_d_string(out, first_root_htagger(roots, si_word(r->sentence, w)).c_str());
    return 1;
  }
  const char *root = get_root_hntagger_result(r->wrapped, w);
  if (root == nullptr) return 0;
  strcpy_d_string(out, root);
  return 1;
}

htagger_engine *init_htagger_engine() {
  auto *e = static_cast<htagger_engine *>(kx_alloc0(sizeof(htagger_engine)));
  if (e == nullptr) return nullptr;
  e->morphology = init_mrph_engine();
  e->matches = init_match_infos();
  e->info = init_htag_info();
  e->inner = init_hntagger_engine();
  e->scratch = init_dt_engine();
  e->combined = init_dl_tab(256);
  e->source_positions = init_dl_tab(256);
  e->target_positions = init_dl_tab(256);
  if (e->morphology == nullptr || e->matches == nullptr || e->info == nullptr || e->inner == nullptr || e->scratch == nullptr ||
      e->combined == nullptr || e->source_positions == nullptr || e->target_positions == nullptr) {
    rm_htagger_engine(e, 0);
    return nullptr;
  }
  ++e->morphology->ref_count;
  ++e->inner->ref_count;
  ++e->scratch->ref_count;
  return e;
}

void rm_htagger_engine(htagger_engine *e, int32_t tag) {
  if (e == nullptr) return;
  if (e->ref_count > 1) {
    if (e->owner == tag) --e->ref_count;
    return;
  }
  if (e->morphology != nullptr) rm_mrph_engine(e->morphology, e->morphology->owner);
  if (e->inner != nullptr) rm_hntagger_engine(e->inner, e->inner->owner);
  if (e->matches != nullptr) rm_match_infos(e->matches, e->matches->owner);
  if (e->info != nullptr) rm_htag_info(e->info, e->info->owner);
  if (e->scratch != nullptr) rm_dt_engine(e->scratch, e->scratch->owner);
  free_dl_tab(e->combined);
  free_dl_tab(e->source_positions);
  free_dl_tab(e->target_positions);
  kx_free(e);
}

int32_t set_case_insensitive_htagger_engine(htagger_engine *e, int32_t flag) {
  set_case_insensitive_hntagger_engine(e->inner, flag);
  return 0;
}

htagger_context *init_htagger_context() {
  return static_cast<htagger_context *>(kx_alloc0(sizeof(htagger_context)));
}

void free_htagger_context(htagger_context *c) { kx_free(c); }

void set_encoding_htagger_context(htagger_context *c, int32_t encoding) { c->encoding = encoding; }

int32_t get_encoding_htagger_context(const htagger_context *c) { return c->encoding; }
