#include "morphology/tagger_o.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "grammar/treg/treg.h"
#include "morphology/arabic_tagger.h"
#include "morphology/korean_tagger.h"
#include "morphology/korean_tagger_common.h"
#include "morphology/kr_tagger.h"
#include "morphology/mdic.h"
#include "morphology/tagger_results.h"
#include "morphology/thai_tagger.h"
#include "segment/universal_tokenizer.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

arabic_tagger *as_arabic(const tagger_o *t) {
  return reinterpret_cast<arabic_tagger *>(const_cast<tagger_o *>(t));
}
korean_tagger *as_korean(const tagger_o *t) {
  return reinterpret_cast<korean_tagger *>(const_cast<tagger_o *>(t));
}
thai_tagger *as_thai(const tagger_o *t) {
  return reinterpret_cast<thai_tagger *>(const_cast<tagger_o *>(t));
}
kr_tagger *as_kr(const tagger_o *t) {
  return reinterpret_cast<kr_tagger *>(const_cast<tagger_o *>(t));
}
def_tagger *as_default(const tagger_o *t) {
  return reinterpret_cast<def_tagger *>(const_cast<tagger_o *>(t));
}
template <class T>
tagger_o *as_object(T *t) {
  return reinterpret_cast<tagger_o *>(t);
}

def_tagger *refuse(def_tagger *t, const char *message) {
  if (message != nullptr) kx_exception(KX_LEVEL_ERROR, message);
  free_def_tagger(t);
  return nullptr;
}

}  // namespace

int32_t type_string_to_type_tagger_o(const char *name) {
  if (name == nullptr) return 0;
  if (std::strcmp(name, "arabic") == 0) return ARABIC_TAGGER_KIND;
  if (std::strcmp(name, "korean") == 0) return KOREAN_TAGGER_KIND;
  if (std::strcmp(name, "thai") == 0) return THAI_TAGGER_KIND;
  if (std::strcmp(name, "kr") == 0) return KR_TAGGER_KIND;
  return 0;
}

int32_t get_type_tagger_o(const tagger_o *tagger) { return tagger != nullptr ? tagger->kind : 0; }

tagger_o *fread_tagger_o(FILE *stream) {
  if (stream == nullptr || kx_stream_bytes_left(stream) < 4) {
    kx_exception(KX_LEVEL_ERROR, "Bad tagger_o in file.");
    return nullptr;
  }
  const int32_t kind = kx_read_int32_t(stream);
  tagger_o *t = nullptr;
  switch (kind) {
    case ARABIC_TAGGER_KIND: t = as_object(fread_arabic_tagger(stream)); break;
    case KOREAN_TAGGER_KIND: t = as_object(fread_korean_tagger(stream)); break;
    case THAI_TAGGER_KIND: t = as_object(fread_thai_tagger(stream)); break;
    case KR_TAGGER_KIND: t = as_object(fread_kr_tagger(stream)); break;
    default: t = as_object(fread_def_tagger(stream)); break;
  }
  if (t != nullptr) t->kind = kind;
  return t;
}

tagger_o *load_tagger_o(const char *path) {
  FILE *stream = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (stream == nullptr) return nullptr;
  tagger_o *t = fread_tagger_o(stream);
  p_fclose(stream);
  return t;
}

int32_t fwrite_tagger_o(const tagger_o *tagger, FILE *stream) {
  if (tagger == nullptr || stream == nullptr) return 0;
  kx_write_int32_t(stream, tagger->kind);
  switch (tagger->kind) {
    case ARABIC_TAGGER_KIND: return fwrite_arabic_tagger(as_arabic(tagger), stream);
    case KOREAN_TAGGER_KIND: return fwrite_korean_tagger(as_korean(tagger), stream);
    case THAI_TAGGER_KIND: return fwrite_thai_tagger(as_thai(tagger), stream);
    case KR_TAGGER_KIND: return fwrite_kr_tagger(as_kr(tagger), stream);
    default: return fwrite_def_tagger(as_default(tagger), stream);
  }
}

void save_tagger_o(const tagger_o *tagger, const char *path) {
  FILE *stream = path != nullptr ? std::fopen(path, "wb") : nullptr;
  if (stream == nullptr) return;
  fwrite_tagger_o(tagger, stream);
  p_fclose(stream);
}

void free_tagger_o(tagger_o *tagger) {
  if (tagger == nullptr) return;
  switch (tagger->kind) {
    case ARABIC_TAGGER_KIND: free_arabic_tagger(as_arabic(tagger)); break;
    case KOREAN_TAGGER_KIND: free_korean_tagger(as_korean(tagger)); break;
    case THAI_TAGGER_KIND: free_thai_tagger(as_thai(tagger)); break;
    case KR_TAGGER_KIND: free_kr_tagger(as_kr(tagger)); break;
    default: free_def_tagger(as_default(tagger)); break;
  }
}

int32_t tag_string_tagger_o(tagger_result_o *result, const char *text, const tagger_o *tagger) {
  if (tagger == nullptr) return 0;
  clear_tagger_result_o(result);
  switch (tagger->kind) {
    case ARABIC_TAGGER_KIND: return tag_string_arabic_tagger(result, text, as_arabic(tagger));
    case KOREAN_TAGGER_KIND: return tag_string_korean_tagger(result, text, as_korean(tagger));
    case THAI_TAGGER_KIND: return tag_string_thai_tagger(result, text, as_thai(tagger));
    case KR_TAGGER_KIND: return tag_string_kr_tagger(result, text, as_kr(tagger));
    default: return tag_string_def_tagger(result, text, as_default(tagger));
  }
}

int32_t extract_np_string_tagger_o(tagger_result_o *result, const char *text,
                                   const tagger_o *tagger) {
  if (tagger == nullptr) return 0;
  clear_tagger_result_o(result);
  switch (tagger->kind) {
    case ARABIC_TAGGER_KIND:
    case THAI_TAGGER_KIND: return 0;
    case KOREAN_TAGGER_KIND:
      return extract_np_string_korean_tagger(result, text, as_korean(tagger));
    case KR_TAGGER_KIND: return extract_np_string_kr_tagger(result, text, as_kr(tagger));
    default: return extract_np_string_def_tagger(result, text, as_default(tagger));
  }
}

mdic_o *get_mdic_o_tagger_o(const tagger_o *tagger) {
  if (tagger == nullptr) return nullptr;
  switch (tagger->kind) {
    case ARABIC_TAGGER_KIND: return get_mdic_o_arabic_tagger(as_arabic(tagger));
    case KOREAN_TAGGER_KIND: return get_mdic_o_korean_tagger(as_korean(tagger));
    case THAI_TAGGER_KIND: return get_mdic_o_thai_tagger(as_thai(tagger));
    case KR_TAGGER_KIND: return get_mdic_o_kr_tagger(as_kr(tagger));
    default: return get_mdic_o_def_tagger(as_default(tagger));
  }
}

mdic *get_mdic_tagger_o(const tagger_o *tagger) {
  if (tagger == nullptr) return nullptr;
  switch (tagger->kind) {
    case ARABIC_TAGGER_KIND: return get_mdic_arabic_tagger(as_arabic(tagger));
    case KOREAN_TAGGER_KIND: return get_mdic_korean_tagger(as_korean(tagger));
    case THAI_TAGGER_KIND: return nullptr;
    case KR_TAGGER_KIND: return get_mdic_kr_tagger(as_kr(tagger));
    default: return get_mdic_def_tagger(as_default(tagger));
  }
}

uint64_t mem_tagger_o(const tagger_o *) { return 0; }
uint64_t serialize_tagger_o(void *, const tagger_o *) { return 0; }
tagger_o *offset_pointers_tagger_o(const void *, uint64_t, int) { return nullptr; }
tagger_o *offset_pointers_tagger_o_with_plmr(const void *, uint64_t, int, plmr *) {
  return nullptr;
}

// ---------------------------------------------------------------------------
// The default kind

def_tagger *init_def_tagger() {
  return static_cast<def_tagger *>(kx_alloc0(sizeof(def_tagger)));
}

void free_def_tagger(def_tagger *tagger) {
  if (tagger == nullptr) return;
  if (tagger->dictionary != nullptr) rm_mdic(tagger->dictionary, 0);
  rm_tokenizer_o(tagger->tokenizer, 0);
  if (tagger->sentences != nullptr) rm_sentence_tkzo(tagger->sentences, 0);
  rm_fsobject(tagger->grammar);
  kx_free(tagger);
}

def_tagger *build_def_tagger(const char *dictionary, const char *tokenizer,
                             const char *sentence_tokenizer, const char *rules) {
  def_tagger *t = init_def_tagger();
  if (t == nullptr) return nullptr;
  if ((t->dictionary = load_mdic(dictionary)) == nullptr) return refuse(t, nullptr);
  if ((t->tokenizer = universal_load_tokenizer_o(tokenizer)) == nullptr) return refuse(t, nullptr);
  if ((t->sentences = load_sentence_tkzo(sentence_tokenizer)) == nullptr)
    return refuse(t, nullptr);
  if (rules != nullptr && (t->grammar = build_regex_fso_treg(rules)) == nullptr)
    return refuse(t, nullptr);
  return t;
}

def_tagger *fread_def_tagger(FILE *stream) {
  constexpr const char *bad = "Bad def_tagger in file.";
  def_tagger *t = init_def_tagger();
  if (t == nullptr) return nullptr;
  if ((t->sentences = read_sentence_tkzo(stream)) == nullptr) return refuse(t, bad);
  if ((t->tokenizer = universal_read_tokenizer_o(stream)) == nullptr) return refuse(t, bad);
  if ((t->dictionary = read_mdic(stream)) == nullptr) return refuse(t, bad);
  if ((t->grammar = read_fsobject(stream)) == nullptr) return refuse(t, bad);
  return t;
}

int32_t fwrite_def_tagger(const def_tagger *tagger, FILE *stream) {
  if (tagger == nullptr || tagger->sentences == nullptr || tagger->tokenizer == nullptr ||
      tagger->dictionary == nullptr)
    return 0;
  write_sentence_tkzo(stream, tagger->sentences);
  write_tokenizer_o(tagger->tokenizer, stream);
  write_mdic(stream, tagger->dictionary);
  // A tagger built without rules still leaves a readable body.
  FSOBJECT *grammar = tagger->grammar != nullptr ? tagger->grammar : empty_fso_korean_tagger();
  write_fsobject(grammar, stream);
  if (grammar != tagger->grammar) rm_fsobject(grammar);
  return 1;
}

mdic *get_mdic_def_tagger(const def_tagger *tagger) {
  return tagger != nullptr ? tagger->dictionary : nullptr;
}

mdic_o *get_mdic_o_def_tagger(const def_tagger *tagger) {
  return tagger != nullptr && tagger->dictionary != nullptr ? tagger->dictionary->mdic_o : nullptr;
}

int32_t tag_string_def_tagger(tagger_result_o *, const char *text, const def_tagger *tagger) {
  if (tagger == nullptr || tagger->sentences == nullptr || tagger->tokenizer == nullptr) return 0;
  const char *source = text != nullptr ? text : "";
  sentence_token *record = get_token_sentence_tkzo(tagger->sentences);
  token *t = getToken_tokenizer_o(tagger->tokenizer);
  for (sentence_token *s = first_token_sentence_tkzo(record, source, tagger->sentences, nullptr);
       s != nullptr; s = next_token_sentence_tkzo(record, source, tagger->sentences, nullptr)) {
    const char *sentence = get_buff_sentence_token(s);
    for (token *at = first_token_tokenizer_o(tagger->tokenizer, t, sentence); at != nullptr;
         at = next_token_tokenizer_o(tagger->tokenizer, t, sentence)) {
    }
  }
  rmToken_tokenizer_o(tagger->tokenizer, t, 0);
  rm_token_sentence_tkzo(record, tagger->sentences, 0);
  return 0;
}

int32_t extract_np_string_def_tagger(tagger_result_o *, const char *, const def_tagger *) {
  return 0;
}
