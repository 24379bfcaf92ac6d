#include "thesaurus/normalizer/normalizer.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/inter_match_fso.h"
#include "fst/labels.h"
#include "fst/layouts/mul_hf.h"
#include "fst/p_engine.h"
#include "fst/props.h"
#include "fst/prune_fso.h"
#include "fst/topo_sort_fso.h"
#include "fst/union_fso.h"
#include "grammar/fso_algorithms/grep_output.h"
#include "morphology/mrph_engine.h"
#include "morphology/wtagger_engine.h"
#include "thesaurus/tlp/lgrep.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

void report(const std::string &text) { kx_exception(0, text.c_str()); }

// A copy in topological order, compressed; the source stays the caller's.
FSOBJECT *compressed_copy(FSOBJECT *aut) {
  FSOBJECT *copy = init_fso_from_fso_model(aut, 1);
  if (copy == nullptr) return nullptr;
  uint8_t acyclic = 0;
  FSOBJECT *sorted = reorder_topo_sort_fso(copy, aut, &acyclic);
  MUL_HF *mul = sorted != nullptr ? fso_to_mul_hf(sorted) : nullptr;
  FSOBJECT *out = mul != nullptr ? mul_hf_to_fsobject(mul) : nullptr;
  if (mul != nullptr && out == nullptr) free_mul_hf(mul);
  rm_fsobject(copy);
  return out;
}

void hold(FSOBJECT *aut) {
  if (aut->owner_tag == 0) ++aut->ref_count;
}

// A stream that cannot seek (a pipe) answers -1 and is read on trust.
bool short_of(FILE *stream, int64_t n) {
  const int64_t left = kx_stream_bytes_left(stream);
  return left >= 0 && left < n;
}

normalizer *assemble(FSOBJECT *pattern, FSOBJECT *transducer, tokenizer_o *tokenizer,
                     int32_t year_flag) {
  auto *n = static_cast<normalizer *>(kx_alloc0(sizeof(normalizer)));
  if (n == nullptr) return nullptr;
  n->pattern = pattern;
  n->transducer = transducer;
  n->tokenizer = tokenizer;
  if (tokenizer != nullptr && tokenizer->owner == 0) add_count_tokenizer_o(tokenizer);
  n->year_flag = year_flag;
  return n;
}

void unify_bands(FSOBJECT *pattern, FSOBJECT *transducer) {
  ALPH_O *alph = getAlph_fsobject(pattern, 0);
  if (alph == nullptr) return;
  unify_alph_o_for_fso(transducer, alph, 0);
  if (spaceDim_fsobject(transducer) > 1) unify_alph_o_for_fso(transducer, alph, 1);
}

}  // namespace

normalizer *build_normalizer(FSOBJECT *pattern, FSOBJECT *transducer, tokenizer_o *tokenizer,
                             int32_t year_flag) {
  if (pattern == nullptr || transducer == nullptr) return nullptr;
  unify_bands(pattern, transducer);
  FSOBJECT *p = compressed_copy(pattern);
  FSOBJECT *t = p != nullptr ? compressed_copy(transducer) : nullptr;
  if (t == nullptr) {
    if (p != nullptr) rm_fsobject(p);
    return nullptr;
  }
  normalizer *n = assemble(p, t, tokenizer, year_flag);
  if (n == nullptr) {
    rm_fsobject(p);
    rm_fsobject(t);
  }
  return n;
}

normalizer *build_normalizer_no_compression(FSOBJECT *pattern, FSOBJECT *transducer,
                                            tokenizer_o *tokenizer, int32_t year_flag) {
  if (pattern == nullptr || transducer == nullptr) return nullptr;
  unify_bands(pattern, transducer);
  normalizer *n = assemble(pattern, transducer, tokenizer, year_flag);
  if (n != nullptr) {
    hold(pattern);
    hold(transducer);
  }
  return n;
}

void rm_normalizer(normalizer *n, int32_t tag) {
  if (n == nullptr || tag != n->owner_tag) return;
  if (n->ref_count > 1) {
    --n->ref_count;
    return;
  }
  if (n->pattern != nullptr) n->pattern->rmO(n->pattern, 0);
  if (n->transducer != nullptr) n->transducer->rmO(n->transducer, 0);
  if (n->tokenizer != nullptr) rm_tokenizer_o(n->tokenizer, tag);
  kx_free(n);
}

int32_t write_normalizer(FILE *stream, normalizer *n) {
  if (stream == nullptr || n == nullptr || n->pattern == nullptr || n->transducer == nullptr ||
      n->tokenizer == nullptr)
    return 0;
  kx_write_int32_t(stream, NORMALIZER_TYPE);
  kx_write_int32_t(stream, NORMALIZER_VERSION);
  write_fsobject(n->pattern, stream);
  write_fsobject(n->transducer, stream);
  write_tokenizer_o(n->tokenizer, stream);
  kx_write_int32_t(stream, n->stored_value);
  kx_write_int32_t(stream, n->year_flag);
  return std::ferror(stream) ? 0 : 1;
}

normalizer *read_normalizer(FILE *stream) {
  if (short_of(stream, 8)) {
    report("Bad normalizer in file.\n");
    return nullptr;
  }
  kx_read_int32_t(stream);  // the type word, not checked
  const int32_t version = kx_read_int32_t(stream);
  if (version != NORMALIZER_VERSION) {
    report("[normalizer/normalizer,232,read_normalizer] error 0.\nUnknown file type.\n");
    return nullptr;
  }
  FSOBJECT *pattern = read_fsobject(stream);
  FSOBJECT *transducer = pattern != nullptr ? read_fsobject(stream) : nullptr;
  tokenizer_o *tk = transducer != nullptr ? read_tokenizer_o(stream) : nullptr;
  // Both automata read one band's labels at least; the transducer writes
  // on a second band.
  const bool shaped = pattern != nullptr && transducer != nullptr &&
                      spaceDim_fsobject(pattern) >= 1 && spaceDim_fsobject(transducer) >= 2;
  if (tk == nullptr || !shaped || short_of(stream, 8)) {
    report("Bad normalizer in file.\n");
    if (tk != nullptr) rm_tokenizer_o(tk, 0);
    if (transducer != nullptr) rm_fsobject(transducer);
    if (pattern != nullptr) rm_fsobject(pattern);
    return nullptr;
  }
  auto *n = static_cast<normalizer *>(kx_alloc0(sizeof(normalizer)));
  if (n == nullptr) {
    rm_tokenizer_o(tk, 0);
    rm_fsobject(transducer);
    rm_fsobject(pattern);
    return nullptr;
  }
  n->pattern = pattern;
  n->transducer = transducer;
  n->tokenizer = tk;
  n->stored_value = kx_read_int32_t(stream);
  n->year_flag = kx_read_int32_t(stream);
  return n;
}

normalizer *load_normalizer(const char *path) {
  FILE *f = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) {
    report(std::string("I can't open ") + (path ? path : "(null)") + "\n");
    return nullptr;
  }
  int32_t family = 0;
  if (short_of(f, 8) || read_file_type(f, &family) != NORMALIZER_TYPE) {
    report(std::string("Unknown file type in ") + path + ".\n");
    p_fclose(f);
    return nullptr;
  }
  normalizer *n = read_normalizer(f);
  p_fclose(f);
  return n;
}

int32_t save_normalizer(const char *path, normalizer *n) {
  FILE *f = std::fopen(path, "wb");
  if (f == nullptr) return 0;
  write_file_type(f, 1, NORMALIZER_TYPE);
  const int32_t ok = write_normalizer(f, n);
  return p_fclose(f) == 0 ? ok : 0;
}

int32_t normalize_str_normalizer(d_string *out, const char *text, normalizer *n,
                                 tag_engine *engine) {
  if (n == nullptr || n->tokenizer == nullptr || engine == nullptr) return 0;
  sent_info *si = get_sent_info_mrph_engine(engine->mrph, n->tokenizer);
  if (si == nullptr) return 0;
  int32_t answer = 0;
  if (tokenize_to_sent_info(si, text, n->tokenizer) > 0) {
    mark_digit_words_sent_info(si);
    p_engine *pool = engine->fso_pool;
    ALPH_O *in_alph = getAlph_fsobject(n->transducer, 0);
    ALPH_O *two[2] = {in_alph, getAlph_fsobject(n->transducer, 1)};
    FSOBJECT *chain = get_fso_p_engine(pool, 1, &in_alph);
    FSOBJECT *result = get_fso_p_engine(pool, 2, two);
    slp *pairs = get_slp_p_engine(pool);
    plmr *region = get_plmr_p_engine(pool);
    if (chain != nullptr && result != nullptr) {
      to_fso_sent_info(chain, si);
      const uint32_t bands[5] = {0, 0, 0, 1, 100000001};
      const uint32_t composed =
          inter_match_1_fso(result, n->transducer, chain, 0, 0, bands, pairs, region);
      std::vector<uint32_t> path;
      bool reached = false;
      if (composed != FSO_ABSENT && composed != 0 && nbStates_fsobject(result) > 0) {
        dl_tab *map = get_dl_p_engine(pool);
        prune_fso_buff(nullptr, result, map, 1);
        release_dl_p_engine(pool, map);
        void *cur = getTransX_fsobject(result);
        uint32_t labels[2] = {0, 0};
        uint32_t s = 0;
        // A path of the pruned, acyclic composition ends at a final state
        // within one step per word and epsilon.
        const uint32_t bound = nbStates_fsobject(result) + 1;
        while (stateType_fsobject(result, s) == 0 && path.size() < bound) {
          void *t = firstTransX_fsobject(result, cur, s);
          if (t == nullptr) break;
          labelsX_fsobject(result, labels, t);
          path.push_back(labels[1]);
          s = arrStateX_fsobject(result, t);
        }
        reached = stateType_fsobject(result, s) != 0;
        freeTransX_fsobject(result, cur);
      }
      if (reached) {
        props *pr = n->transducer->props(n->transducer);
        const uint32_t eps = pr != nullptr && pr->dim > 1 && pr->epsilon ? pr->epsilon[1] : FSO_ABSENT;
        ALPH_O *out_alph = two[1] != nullptr ? two[1] : in_alph;
        sent_info *normal = get_sent_info_mrph_engine(engine->mrph, n->tokenizer);
        d_string *label = init_d_string(32);
        clear_d_string(out);
        for (size_t i = 0; i < path.size(); ++i) {
          if (path[i] == eps || i >= nb_words_sent_info(si)) continue;
          token *t = add_token_si(normal, si_token(si, static_cast<uint32_t>(i)), n->tokenizer);
          clear_d_string(label);
          getDString_alph_o(out_alph, label, path[i]);
          std::string piece = get_buff_d_string(label);
          if (n->year_flag == 1 && piece == "_YEAR")
            piece = std::string("[Y:") + si_word(si, static_cast<uint32_t>(i)) + "]";
          d_string_adjust_size(t->word, piece.size() + 10);
          strcpy_d_string(t->word, piece.c_str());
          strcat_d_string(out, piece.c_str());
        }
        free_d_string(label);
        release_sent_info_mrph_engine(engine->mrph, normal);
        answer = static_cast<int32_t>(composed);
      }
    }
    if (region) release_plmr_p_engine(pool, region);
    if (pairs) release_slp_p_engine(pool, pairs);
    if (result) release_fso_p_engine(pool, result);
    if (chain) release_fso_p_engine(pool, chain);
  }
  release_sent_info_mrph_engine(engine->mrph, si);
  return answer;
}

uint32_t lgrep_str_normalizer(dl_tab *matches, const char *text, normalizer *n, tag_engine *engine) {
  return lgrep_lexical_str(matches, text, n->pattern, n->tokenizer, engine);
}

uint32_t lgrep_file_normalizer(FILE *stream, normalizer *n) {
  display_context *ctx = init_display_context(1, 100000000, 100000000, nullptr, nullptr);
  ctx->longest_only = 1;
  const uint32_t total = lgrep_lexical_file(stream, n->pattern, n->tokenizer, ctx);
  rm_display_grep_context(ctx);
  return total;
}

void display_results_normalizer(FILE *stream, const char *line, uint32_t count,
                                const dl_tab *pairs, normalizer *n, tag_engine *engine) {
  const auto len = static_cast<int32_t>(std::strlen(line));
  std::vector<int32_t> longest_end(static_cast<size_t>(len) + 1, -1);
  std::vector<int32_t> first_start(static_cast<size_t>(len) + 1, len + 1);
  auto inside = [&](int32_t s, int32_t e) { return s >= 0 && e >= s && e <= len; };
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t s = get_at_dl_tab(pairs, 2 * i), e = get_at_dl_tab(pairs, 2 * i + 1);
    if (!inside(s, e)) continue;
    if (e > longest_end[s]) longest_end[s] = e;
    if (s < first_start[e]) first_start[e] = s;
  }
  d_string *copy = init_d_string(static_cast<uint64_t>(len) * 2 + 16);
  strcpy_d_string(copy, line);
  dl_tab *map = init_dl_tab(static_cast<uint32_t>(len) + 1);
  for (int32_t i = 0; i <= len; ++i) set_at_dl_tab(map, static_cast<uint32_t>(i), i);
  d_string *normal = init_d_string(64);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t s = get_at_dl_tab(pairs, 2 * i), e = get_at_dl_tab(pairs, 2 * i + 1);
    if (!inside(s, e) || longest_end[s] != e || first_start[e] != s) continue;
    const std::string matched(line + s, static_cast<size_t>(e - s));
    clear_d_string(normal);
    std::string after;
    if (normalize_str_normalizer(normal, matched.c_str(), n, engine) != 0) after = get_buff_d_string(normal);
    after += ">>";
    insert_mark_d_string(copy, map, s, "<<");
    insert_mark_d_string(copy, map, e, after.c_str());
  }
  std::fprintf(stream, "%s\n", get_buff_d_string(copy));
  free_d_string(normal);
  free_dl_tab(map);
  free_d_string(copy);
}

uint32_t normalize_file_normalizer(FILE *stream, normalizer *n) {
  tag_engine *e = init_tag_engine();
  dl_tab *pairs = init_dl_tab(64);
  // Whole lines: a fixed piece would cut words, and matches, at its end.
  d_string *line = init_d_string(1024);
  uint32_t total = 0;
  while (d_string_fgets_strip(line, stream, 0) != 0) {
    char *text = get_buff_d_string(line);
    pup_chop(text);
    const uint32_t count = lgrep_lexical_str(pairs, text, n->pattern, n->tokenizer, e);
    total += count;
    display_results_normalizer(stdout, text, count, pairs, n, e);
  }
  free_d_string(line);
  free_dl_tab(pairs);
  rm_tag_engine(e, 0);
  return total;
}
