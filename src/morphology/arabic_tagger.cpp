#include "morphology/arabic_tagger.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/jeepsort.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "morphology/korean_tagger.h"
#include "morphology/korean_tagger_common.h"
#include "morphology/mdic.h"
#include "morphology/mdic_kinds.h"
#include "morphology/tagger_results.h"
#include "segment/universal_tokenizer.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr const char *kBadBody = "Bad arabic_tagger in file.";

int32_t closest_root(const d_strings *roots, const d_strings *, int32_t n, const char *word) {
  int32_t best = 0, best_distance = 0;
  size_t best_length = 0;
  for (int32_t i = 0; i < n; ++i) {
    const char *root = get_at_d_strings(nullptr, roots, static_cast<uint32_t>(i));
    const auto distance = static_cast<int32_t>(edit_distance_float(root, word, 3.0f, 1.0f, 4.0f));
    const size_t length = std::strlen(root);
    if (i == 0 || distance < best_distance ||
        (distance == best_distance && length > best_length)) {
      best = i;
      best_distance = distance;
      best_length = length;
    }
  }
  return best;
}

arabic_tagger *refuse(arabic_tagger *t, const char *message) {
  if (message != nullptr) kx_exception(KX_LEVEL_ERROR, message);
  free_arabic_tagger(t);
  return nullptr;
}

}  // namespace

arabic_tagger *init_arabic_tagger() {
  auto *t = static_cast<arabic_tagger *>(kx_alloc0(sizeof(arabic_tagger)));
  if (t != nullptr) t->kind = ARABIC_TAGGER_KIND;
  return t;
}

void free_arabic_tagger(arabic_tagger *tagger) {
  if (tagger == nullptr) return;
  if (tagger->dictionary != nullptr) rm_mdic(tagger->dictionary, 0);
  rm_tokenizer_o(tagger->tokenizer, 0);
  rm_fsobject(tagger->expressions);
  rm_d_strings(tagger->expression_infos, 0);
  kx_free(tagger);
}

int32_t transform_dictionary_info_arabic_tagger(const char *expressions, const char *work_dir) {
  return transform_dictionary_info_korean_tagger(expressions, work_dir);
}

arabic_tagger *build_arabic_tagger(const char *dictionary, const char *tokenizer,
                                   const char *expressions, const char *work_dir) {
  arabic_tagger *t = init_arabic_tagger();
  if (t == nullptr) return nullptr;
  t->dictionary = load_mdic(dictionary);
  if (t->dictionary == nullptr) return refuse(t, nullptr);
  t->tokenizer = universal_load_tokenizer_o(tokenizer);
  if (t->tokenizer == nullptr) return refuse(t, nullptr);
  if (expressions == nullptr || transform_dictionary_info_arabic_tagger(expressions, work_dir) == 0)
    return refuse(t, expressions == nullptr ? "An expression list is required." : nullptr);
  t->expressions = build_fso_mdic_o(work_file_mdic_o(work_dir, expressions, ".word").c_str(), 1);
  t->expression_infos = build_info_mdic_o(work_file_mdic_o(work_dir, expressions, ".info").c_str());
  if (t->expressions == nullptr || t->expression_infos == nullptr) return refuse(t, nullptr);
  return t;
}

arabic_tagger *fread_arabic_tagger(FILE *stream) {
  arabic_tagger *t = init_arabic_tagger();
  if (t == nullptr) return nullptr;
  if (read_token_parts_korean_tagger(stream, &t->tokenizer, &t->dictionary, &t->expressions,
                                     &t->expression_infos) == 0)
    return refuse(t, kBadBody);
  return t;
}

int32_t fwrite_arabic_tagger(const arabic_tagger *tagger, FILE *stream) {
  if (tagger == nullptr || tagger->tokenizer == nullptr || tagger->dictionary == nullptr)
    return 0;
  write_token_parts_korean_tagger(stream, tagger->tokenizer, tagger->dictionary,
                                  tagger->expressions, tagger->expression_infos);
  return 1;
}

mdic *get_mdic_arabic_tagger(const arabic_tagger *tagger) {
  return tagger != nullptr ? tagger->dictionary : nullptr;
}

mdic_o *get_mdic_o_arabic_tagger(const arabic_tagger *tagger) {
  return tagger != nullptr && tagger->dictionary != nullptr ? tagger->dictionary->mdic_o : nullptr;
}

void process_rule_arabic_tagger(hash_string *overrides, d_strings *items, const char *text,
                                const dl_tab *positions, const dl_tab *numbers, int32_t count,
                                const d_strings *infos) {
  fill_overrides_korean_tagger(overrides, items, text, positions, numbers, count, infos);
}

int32_t tag_string_arabic_tagger(tagger_result_o *result, const char *text,
                                 const arabic_tagger *tagger) {
  if (result == nullptr || tagger == nullptr) return 0;
  const char *s = text != nullptr ? text : "";
  set_original_string_tagger_result_o(result, s);
  hash_string *overrides =
      overrides_korean_tagger(s, tagger->expressions, tagger->expression_infos);
  const int32_t n = tag_tokens_korean_tagger(result, s, tagger->tokenizer,
                                             get_mdic_o_arabic_tagger(tagger), overrides,
                                             closest_root);
  rm_hash_string(overrides, 0);
  return n;
}
