#include "categories/mcatrules/mcat_matcher.h"

#include <cstdio>
#include <initializer_list>

#include "categories/mcatrules/concept_matcher.h"
#include "categories/mcatrules/mcat_io.h"
#include "categories/mcatrules/numeric_matcher.h"
#include "categories/mcatrules/token_pool.h"
#include "encodings/lexicons/clmatcher.h"
#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "tokenize/fpat.h"
#include "tokenize/tokenizer_o.h"

using namespace mcat_io;

mcat_matcher *init_mcat_matcher() {
  auto *m = static_cast<mcat_matcher *>(kx_alloc0(sizeof(mcat_matcher)));
  if (m) m->tokens = init_mcat_token_pool();
  return m;
}

void rm_mcat_matcher(mcat_matcher *m, int32_t tag) {
  if (!m || static_cast<uint32_t>(tag) != m->owner) return;
  if (m->ref_count >= 2) {
    --m->ref_count;
    return;
  }
  rm_mcat_token_pool(m->tokens, m->tokenizer);
  if (m->tokenizer) m->tokenizer->rm(m->tokenizer, tag);
  if (m->plain) rm_clmatcher(m->plain, tag);
  if (m->plain_case) rm_clmatcher(m->plain_case, tag);
  for (fpat *f : {m->wildcard, m->wildcard_case, m->question, m->question_case, m->literal})
    if (f) rm_fpat(f, tag);
  if (m->concept_terms) rm_mcat_concept_matcher(m->concept_terms, tag);
  if (m->numeric) rm_mcat_numeric_matcher(m->numeric, tag);
  kx_free(m);
}

namespace {

int32_t layout_for_date(int32_t s) {
  if (s == 0 || s >= 20040909) return 7;
  if (s > 20040219) return 6;
  if (s > 20030106) return 5;
  return 4;
}

void write_cl(FILE *stream, const clmatcher *c, bool bare) {
  if (!c) {
    kx_write_int32_t(stream, KX_ABSENT);
    return;
  }
  kx_write_int32_t(stream, CLMATCHER_TYPE);
  if (bare)
    write_clmatcher_without_tkzo(stream, c);
  else
    write_clmatcher(stream, c);
}

void write_fp(FILE *stream, fpat *f, bool bare) {
  if (!f) {
    kx_write_int32_t(stream, KX_ABSENT);
    return;
  }
  kx_write_int32_t(stream, FPAT_TYPE);
  if (bare)
    write_fpat_without_tkzo(stream, f);
  else
    write_fpat(stream, f);
}

void write_real(FILE *stream, const mcat_matcher *m, int32_t ignore) {
  const int32_t layout = layout_for_date(get_kx_write_time_stamp());
  kx_write_int32_t(stream, MCAT_MATCHER_TYPE);
  kx_write_int32_t(stream, layout);
  m->tokenizer->write(m->tokenizer, stream);
  const bool bare = layout == 7 && m->tokenizer->kind == MCAT_CHINESE_TOKENIZER_KIND;
  write_cl(stream, m->plain, bare);
  write_cl(stream, m->plain_case, bare);
  write_fp(stream, m->wildcard, bare);
  write_fp(stream, m->wildcard_case, bare);
  if (layout >= 5) {
    write_fp(stream, m->question, bare);
    write_fp(stream, m->question_case, bare);
  }
  if (m->concept_terms) {
    kx_write_int32_t(stream, MCAT_CONCEPT_MATCHER_TYPE);
    write_mcat_concept_matcher_real(stream, m->concept_terms, layout == 4 ? 0 : ignore);
  } else {
    kx_write_int32_t(stream, KX_ABSENT);
  }
  if (layout >= 6) {
    if (m->numeric) {
      kx_write_int32_t(stream, MCAT_NUMERIC_MATCHER_TYPE);
      write_mcat_numeric_matcher(stream, m->numeric);
    } else {
      kx_write_int32_t(stream, KX_ABSENT);
    }
  }
  if (layout == 7) write_fp(stream, m->literal, bare);
}

// A presence word: the type (then the object follows) or 100000000.
bool presence(FILE *stream, int32_t type, bool *present) {
  int32_t w;
  if (!read_word(stream, &w) || (w != type && w != KX_ABSENT)) return false;
  *present = w == type;
  return true;
}

bool read_cl(FILE *stream, clmatcher **slot) {
  bool present;
  if (!presence(stream, CLMATCHER_TYPE, &present)) return false;
  if (!present) return true;
  *slot = read_clmatcher(stream);  // comes with its one reference
  return *slot != nullptr;
}

bool read_fp(FILE *stream, fpat **slot) {
  bool present;
  if (!presence(stream, FPAT_TYPE, &present)) return false;
  if (!present) return true;
  *slot = read_fpat(stream);
  if (!*slot) return false;
  ++(*slot)->ref_count;
  return true;
}

bool read_concept(FILE *stream, mcat_concept_matcher **slot) {
  bool present;
  if (!presence(stream, MCAT_CONCEPT_MATCHER_TYPE, &present)) return false;
  if (!present) return true;
  *slot = read_mcat_concept_matcher(stream);
  if (!*slot) return false;
  ++(*slot)->ref_count;
  return true;
}

bool read_numeric(FILE *stream, mcat_numeric_matcher **slot) {
  bool present;
  if (!presence(stream, MCAT_NUMERIC_MATCHER_TYPE, &present)) return false;
  if (!present) return true;
  *slot = read_mcat_numeric_matcher(stream);
  if (!*slot) return false;
  ++(*slot)->ref_count;
  return true;
}

void give_tokenizer(mcat_matcher *m) {
  tokenizer_o *tk = m->tokenizer;
  for (clmatcher *c : {m->plain, m->plain_case})
    if (c && !c->tokenizer) {
      c->tokenizer = tk;
      add_count_tokenizer_o(tk);
    }
  for (fpat *f : {m->wildcard, m->wildcard_case, m->question, m->question_case, m->literal})
    if (f && !f->tkzo) {
      f->tkzo = tk;
      add_count_tokenizer_o(tk);
    }
}

}  // namespace

void write_mcat_matcher(FILE *stream, const mcat_matcher *m) { write_real(stream, m, 0); }
void write_mcat_matcher_ignore_concepts(FILE *stream, const mcat_matcher *m) {
  write_real(stream, m, 1);
}

mcat_matcher *read_mcat_matcher(FILE *stream) {
  int32_t type = 0, version = 0;
  char text[64];
  if (!read_word(stream, &type) || type != MCAT_MATCHER_TYPE) {
    snprintf(text, sizeof text, "Incorrect object type (%u)\n", static_cast<uint32_t>(type));
    pup_exeption(0, text);
    return nullptr;
  }
  if (!read_word(stream, &version) || version < 1 || version > 7) {
    snprintf(text, sizeof text, "Unknown version (%u)\n", static_cast<uint32_t>(version));
    pup_exeption(0, text);
    return nullptr;
  }
  mcat_matcher *m = init_mcat_matcher();
  bool ok = true;
  if (version >= 3) {
    m->tokenizer = read_tokenizer_o(stream);
    ok = m->tokenizer != nullptr;
    if (ok) add_count_tokenizer_o(m->tokenizer);
  }
  ok = ok && read_cl(stream, &m->plain) && read_cl(stream, &m->plain_case) &&
       read_fp(stream, &m->wildcard);
  if (ok && version >= 4) ok = read_fp(stream, &m->wildcard_case);
  if (ok && version >= 5) ok = read_fp(stream, &m->question) && read_fp(stream, &m->question_case);
  if (ok && version >= 2) ok = read_concept(stream, &m->concept_terms);
  if (ok && version >= 6) ok = read_numeric(stream, &m->numeric);
  if (ok && version >= 7) ok = read_fp(stream, &m->literal);
  if (!ok) {
    rm_mcat_matcher(m, 0);
    return nullptr;
  }
  if (version == 7 && m->tokenizer->kind == MCAT_CHINESE_TOKENIZER_KIND) give_tokenizer(m);
  return m;
}

mcat_matcher *read_from_clmatcher_mcat(FILE *stream) {
  clmatcher *c = read_clmatcher(stream);
  if (!c) return nullptr;
  mcat_matcher *m = init_mcat_matcher();
  m->plain = c;  // the reader's reference passes to the matcher
  return m;
}
