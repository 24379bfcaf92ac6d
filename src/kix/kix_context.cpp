// Context stream: the record, encoding, decoding and the merged view.
#include "kix/kix_context.h"

#include <cstring>

#include "classic_index/alpha_byte.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "kix/kix.h"
#include "kix/kix_docs.h"
#include "kix/kix_error_log.h"

namespace {

bool put(dl_tab *t, uint32_t i, int32_t v) { return set_at_dl_tab(t, i, v) != nullptr; }

void put_code(d_string *out, uint64_t *at, uint64_t v) {
  if (!d_string_adjust_size(out, *at + 10)) return;
  *at += compress_one_long_alpha_byte(reinterpret_cast<unsigned char *>(out->buffer) + *at, v);
}

// One code that must end before `end`.
bool code(const unsigned char **at, const unsigned char *end, uint64_t *v) {
  if (*at >= end || alpha_byte_length(**at) > end - *at) return false;
  *at += decompress_one_long_alpha_byte(v, *at);
  return true;
}

bool add_merged(kix_context *c, char marker, char token, int32_t span, int32_t label) {
  const uint32_t i = c->nb_merged;
  if (set_at_d_string(c->merged_marker, i, marker) == nullptr ||
      set_at_d_string(c->merged_token, i, token) == nullptr || !put(c->merged_span, i, span) ||
      !put(c->merged_label, i, label))
    return false;
  c->nb_merged = i + 1;
  return true;
}

bool build_merged(kix_context *c) {
  c->nb_merged = 0;
  uint32_t k = 0;
  uint64_t start = c->nb_skips > 0 ? static_cast<uint32_t>(get_at_dl_tab(c->level1_pos, 0)) : 0;
  for (uint32_t t = 0; t < c->nb_tokens; ++t) {
    while (k < c->nb_skips && start == t) {
      const int32_t span = get_at_dl_tab(c->level1_skip, k), label = get_at_dl_tab(c->symbol, k);
      if (!add_merged(c, '1', 0, span, label) || !add_merged(c, '1', 0, span, label)) return false;
      ++k;
      if (k < c->nb_skips) start += static_cast<uint32_t>(get_at_dl_tab(c->level1_pos, k));
    }
    if (!add_merged(c, 0, 1, 0, get_at_dl_tab(c->ids, t))) return false;
  }
  c->merged = 1;
  return true;
}

int32_t refuse(kix_context *c, const char *message) {
  if (message != nullptr) write_to_error_log_kix("%s", message);
  clear_kix_context(c);
  return 0;
}

}  // namespace

kix_context *init_kix_context() {
  auto *c = static_cast<kix_context *>(kx_alloc0(sizeof(kix_context)));
  if (c == nullptr) return nullptr;
  c->text = init_d_string(100);
  c->ids = init_dl_tab(100);
  c->positions = init_dl_tab(100);
  c->flags = init_d_string(100);
  c->level1_pos = init_dl_tab(100);
  c->level1_skip = init_dl_tab(100);
  c->symbol = init_dl_tab(100);
  c->case_codes = init_dl_tab(100);
  c->surface = init_d_strings(100);
  c->merged_marker = init_d_string(500);
  c->merged_token = init_d_string(500);
  c->merged_span = init_dl_tab(500);
  c->merged_label = init_dl_tab(500);
  if (!c->text || !c->ids || !c->positions || !c->flags || !c->level1_pos || !c->level1_skip ||
      !c->symbol || !c->case_codes || !c->surface || !c->merged_marker || !c->merged_token ||
      !c->merged_span || !c->merged_label) {
    rm_kix_context(c, 0);
    return nullptr;
  }
  return c;
}

void rm_kix_context(kix_context *c, int32_t) {
  if (c == nullptr) return;
  free_d_string(c->text);
  free_dl_tab(c->ids);
  free_dl_tab(c->positions);
  free_d_string(c->flags);
  free_dl_tab(c->level1_pos);
  free_dl_tab(c->level1_skip);
  free_dl_tab(c->symbol);
  free_dl_tab(c->case_codes);
  if (c->surface != nullptr) rm_d_strings(c->surface, c->surface->owner);
  free_d_string(c->merged_marker);
  free_d_string(c->merged_token);
  free_dl_tab(c->merged_span);
  free_dl_tab(c->merged_label);
  kx_free(c);
}

void clear_kix_context(kix_context *c) {
  if (c == nullptr) return;
  c->nb_tokens = 0;
  c->context_tag = 0;
  c->nb_skips = 0;
  c->nb_surface = 0;
  c->nb_case_codes = 0;
  c->merged = 0;
  c->nb_merged = 0;
  clear_d_strings(c->surface);
  clear_d_string(c->flags);
}

void set_text_kix_context(kix_context *c, const char *text) {
  if (c != nullptr) strcpy_d_string(c->text, text != nullptr ? text : "");
}

void tokenize_kix_context() {}
int32_t set_term_layer() { return 1; }
int32_t set_case_layer() { return 1; }

void add_token_kix_context(kix_context *c, int32_t id, int32_t position, int32_t flag, int32_t case_code) {
  if (c == nullptr) return;
  const uint32_t i = c->nb_tokens;
  if (!put(c->ids, i, id) || !put(c->positions, i, position) ||
      set_at_d_string(c->flags, i, static_cast<char>(flag)) == nullptr || !put(c->case_codes, i, case_code))
    return;
  c->nb_tokens = i + 1;
  c->nb_case_codes = i + 1;
}

void add_skip_kix_context(kix_context *c, int32_t level1_pos, int32_t level1_skip, int32_t symbol) {
  if (c == nullptr) return;
  const uint32_t k = c->nb_skips;
  if (!put(c->level1_pos, k, level1_pos) || !put(c->level1_skip, k, level1_skip) || !put(c->symbol, k, symbol))
    return;
  c->nb_skips = k + 1;
}

void add_surface_kix_context(kix_context *c, const char *surface) {
  if (c == nullptr || surface == nullptr) return;
  if (set_at_d_strings(c->surface, static_cast<uint32_t>(c->nb_surface), surface)) ++c->nb_surface;
}

uint64_t encode_kix_context(d_string *out, const kix_context *c, const void *) {
  if (out == nullptr || c == nullptr) return 0;
  uint64_t at = 4;
  if (!d_string_adjust_size(out, 4 + 10ull * c->nb_tokens + 16)) return 0;
  for (uint32_t i = 0; i < c->nb_tokens; ++i) put_code(out, &at, static_cast<uint32_t>(get_at_dl_tab(c->ids, i)));
  kx_put_le32(reinterpret_cast<unsigned char *>(out->buffer), static_cast<uint32_t>(at - 4));
  if (c->level >= 3) {
    put_code(out, &at, c->nb_skips);
    for (uint32_t k = 0; k < c->nb_skips; ++k) {
      put_code(out, &at, static_cast<uint32_t>(get_at_dl_tab(c->level1_pos, k)));
      put_code(out, &at, static_cast<uint32_t>(get_at_dl_tab(c->level1_skip, k)));
      put_code(out, &at, static_cast<uint32_t>(get_at_dl_tab(c->symbol, k)));
    }
  }
  if (c->level >= 4) {
    for (uint32_t i = 0; i < c->nb_tokens; ++i)
      put_code(out, &at, static_cast<uint32_t>(i < c->nb_case_codes ? get_at_dl_tab(c->case_codes, i) : 0));
    for (int32_t s = 0; s < c->nb_surface; ++s) {
      const char *text = get_at_d_strings(nullptr, c->surface, static_cast<uint32_t>(s));
      if (text == nullptr) text = "";
      uint64_t n = strlen(text) + 1;
      if (!d_string_adjust_size(out, at + n + 1)) return 0;
      memcpy(out->buffer + at, text, n);
      at += n;
    }
  }
  out->length = at;
  return at;
}

int32_t decode_entry_kix_context(kix_context *c, const unsigned char *entry, uint64_t length) {
  if (c == nullptr) return 0;
  clear_kix_context(c);
  c->level = 4;
  if (entry == nullptr || length < 4) return refuse(c, "context corrupted\n");
  const unsigned char *const end = entry + length;
  const uint64_t l = kx_get_le32(entry);
  if (l > length - 4) return refuse(c, "context corrupted\n");
  const unsigned char *p = entry + 4;
  const unsigned char *const ids_end = p + l;
  while (p < ids_end) {
    uint64_t id = 0;
    if (!code(&p, ids_end, &id) || id > UINT32_MAX || !put(c->ids, c->nb_tokens, static_cast<int32_t>(id)))
      return refuse(c, "context corrupted\n");
    set_at_d_string(c->flags, c->nb_tokens, 0);
    ++c->nb_tokens;
  }
  // Entries written below level 3 end with the ids.
  if (p < end) {
    uint64_t announced = 0;
    if (!code(&p, end, &announced)) return refuse(c, "context corrupted\n");
    while (c->nb_skips < announced && p < end) {
      uint64_t pos = 0, span = 0, symbol = 0;
      if (!code(&p, end, &pos) || !code(&p, end, &span) || !code(&p, end, &symbol) ||
          pos > UINT32_MAX || span > UINT32_MAX || symbol > UINT32_MAX)
        return refuse(c, "context corrupted\n");
      add_skip_kix_context(c, static_cast<int32_t>(pos), static_cast<int32_t>(span), static_cast<int32_t>(symbol));
    }
    if (c->nb_skips < announced) return refuse(c, "context corrupted\n");
  }
  if (p < end) {
    uint32_t surfaces = 0;
    for (uint32_t i = 0; i < c->nb_tokens; ++i) {
      uint64_t cc = 0;
      if (!code(&p, end, &cc) || cc > UINT32_MAX) return refuse(c, "context corrupted\n");
      put(c->case_codes, i, static_cast<int32_t>(cc));
      if (cc == 2) ++surfaces;
    }
    c->nb_case_codes = c->nb_tokens;
    for (uint32_t s = 0; s < surfaces; ++s) {
      const void *zero = memchr(p, 0, static_cast<size_t>(end - p));
      if (zero == nullptr) return refuse(c, "context corrupted\n");
      add_surface_kix_context(c, reinterpret_cast<const char *>(p));
      p = static_cast<const unsigned char *>(zero) + 1;
    }
  }
  if (!build_merged(c)) return refuse(c, nullptr);
  return 1;
}

int32_t extract_context_kix_context(kix_context *c, const kix_hit *hit, const kix *index, kix_engine *) {
  if (c == nullptr) return 0;
  clear_kix_context(c);
  if (hit == nullptr || index == nullptr) return 0;
  // The builder of an index being built keeps these tables; none loads
  // yet, so the saved index answers.
  if (index->context_level < 3) return refuse(c, "not enough context level\n");
  c->level = 4;
  const uint32_t n = index->docs != nullptr ? index->docs->nb_docs : 0;
  if (hit->document < 0 || static_cast<uint32_t>(hit->document) >= n || hit->context < 0 ||
      index->first_context == nullptr || index->context_offsets == nullptr)
    return refuse(c, "corrupted index\n");
  const uint64_t e = static_cast<uint64_t>(index->first_context[hit->document]) + static_cast<uint64_t>(hit->context);
  if (e >= index->nb_contexts) return refuse(c, "corrupted index\n");
  const uint64_t start = index->context_offsets[e];
  const uint64_t stop = e + 1 < index->nb_contexts ? index->context_offsets[e + 1] : index->size_ctx;
  if (index->ctx == nullptr || start >= index->size_ctx) {
    kx_exception(KX_LEVEL_ERROR, "corrupted index\n");
    clear_kix_context(c);
    return 0;
  }
  if (stop < start || stop > index->size_ctx) return refuse(c, "corrupted index\n");
  return decode_entry_kix_context(c, index->ctx + start, stop - start);
}
