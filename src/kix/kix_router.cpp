// Index loader: routers, the query side's view of an index without its
// postings.
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "kix/field_mapping.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_error_log.h"
#include "kix/kix_loader.h"
#include "kix/kix_stream.h"
#include "segment/universal_tokenizer.h"
#include "tokenize/tokenizer_o.h"

kix_router *init_kix_router() { return static_cast<kix_router *>(kx_alloc0(sizeof(kix_router))); }

void rm_kix_router(kix_router *r, int32_t) {
  if (r == nullptr) return;
  rm_kix_alph(r->alph, 0);
  rm_field_mapping(r->mapping, 0);
  if (r->tokenizer != nullptr) rm_tokenizer_o(r->tokenizer, r->tokenizer->owner);
  kx_free(r);
}

kix_router *create_from_component_kix_router(kix_alph *alph, field_mapping *mapping, tokenizer_o *tokenizer) {
  kix_router *r = init_kix_router();
  if (r == nullptr) return nullptr;
  if (alph != nullptr) ++alph->ref_count;
  if (mapping != nullptr) ++mapping->ref_count;
  if (tokenizer != nullptr) add_count_tokenizer_o(tokenizer);
  r->alph = alph;
  r->mapping = mapping;
  r->tokenizer = tokenizer;
  return r;
}

int32_t build_from_kix_kix_router(const char *path, const kix *index) {
  if (index == nullptr || index->kind != KIX_LOCAL) {
    write_to_error_log_kix("router can only build from local kix\n");
    return 0;
  }
  if (path == nullptr || index->alph == nullptr || index->mapping == nullptr || index->tokenizer == nullptr)
    return 0;
  return kix_write_file(path, [index](FILE *stream) {
    if (!write_kix_alph(index->alph, stream) || !write_field_mapping(stream, index->mapping)) return false;
    write_tokenizer_o(index->tokenizer, stream);
    return !ferror(stream);
  });
}

kix_router *read_kix_router(FILE *stream) {
  if (stream == nullptr) return nullptr;
  kix_router *r = init_kix_router();
  if (r == nullptr) return nullptr;
  r->alph = read_kix_alph(stream);
  if (r->alph != nullptr) r->mapping = read_field_mapping(stream);
  if (r->mapping != nullptr) {
    // Every kind a router's index may hold, those of the segmenters too.
    r->tokenizer = universal_read_tokenizer_o(stream);
    if (r->tokenizer != nullptr) add_count_tokenizer_o(r->tokenizer);
    // The tokenizer closes the file: a reader that ran past its end read
    // a cut file, whatever it made of the missing bytes.
    if (r->tokenizer != nullptr && (feof(stream) || ferror(stream))) {
      rm_tokenizer_o(r->tokenizer, r->tokenizer->owner);
      r->tokenizer = nullptr;
    }
  }
  if (r->tokenizer == nullptr) {
    write_to_error_log_kix("corrupted router file\n");
    rm_kix_router(r, 0);
    return nullptr;
  }
  return r;
}

kix_router *load_kix_router(const char *path) {
  if (path == nullptr) return nullptr;
  FILE *f = fopen(path, "rb");
  if (f == nullptr) return nullptr;
  kix_router *r = read_kix_router(f);
  p_fclose(f);
  return r;
}

kix_router *get_router_kix(const kix *index) {
  if (index == nullptr) return nullptr;
  if (index->kind == KIX_LOCAL) {
    if (index->alph == nullptr || index->mapping == nullptr || index->tokenizer == nullptr) return nullptr;
    return create_from_component_kix_router(index->alph, index->mapping, index->tokenizer);
  }
  if (index->kind != KIX_SET || index->nb_members == 0 || index->members == nullptr) return nullptr;
  field_mapping *mapping = nullptr;
  tokenizer_o *tokenizer = nullptr;
  const kix *best = nullptr;
  uint32_t most = 0;
  for (uint32_t i = 0; i < index->nb_members; ++i) {
    const kix *m = index->members[i];
    if (m == nullptr || m->kind != KIX_LOCAL) continue;
    if (m->mapping != nullptr) mapping = m->mapping;
    if (m->tokenizer != nullptr) tokenizer = m->tokenizer;
    // A builder-backed member would count its builder's terms.
    if (best == nullptr || m->nb_terms > most) {
      best = m;
      most = m->nb_terms;
    }
  }
  if (best == nullptr || most == 0 || best->alph == nullptr || mapping == nullptr || tokenizer == nullptr)
    return nullptr;
  return create_from_component_kix_router(best->alph, mapping, tokenizer);
}
