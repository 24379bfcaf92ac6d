#include "morphology/wtagger.h"

#include <cstring>
#include <string>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/lingp_info.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "foundation/d_string.h"
#include "fst/union_fso.h"
#include "morphology/bugw.h"
#include "morphology/morph_io.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t kNone = 100000000;

ALPH_O *labels_of(WDIC *dic) { return dic != nullptr && dic->codes != nullptr ? dic->codes->alph : nullptr; }

// Band 0 brought onto the alphabet, its default label with it.
void unify_band0(FSOBJECT *aut, ALPH_O *alph) {
  ALPH_O *own = getAlph_fsobject(aut, 0);
  props *p = aut->props(aut);
  std::string fallback;
  const bool has_default = p != nullptr && p->dim > 0 && p->defaults[0] != static_cast<uint32_t>(kNone);
  if (has_default && own != nullptr && own != alph) {
    d_string *text = init_d_string(16);
    getDString_alph_o(own, text, p->defaults[0]);
    fallback = get_buff_d_string(text);
    free_d_string(text);
  }
  unify_alph_o_for_fso(aut, alph, 0);
  if (!fallback.empty()) p->defaults[0] = inAddString_alph_o(alph, fallback.c_str());
}

}  // namespace

wtagger *build_wtagger(WDIC *dic, FSOBJECT *tag_aut, BOTUP_GRAM_WORD *gram) {
  auto *t = static_cast<wtagger *>(kx_alloc0(sizeof(wtagger)));
  if (t == nullptr) return nullptr;
  ALPH_O *reference = labels_of(dic);
  if (gram != nullptr && gram->main != nullptr) {
    reference = getAlph_fsobject(gram->main, 0);
    unify_alph_wdic(dic, reference);
  }
  if (tag_aut != nullptr && reference != nullptr) unify_band0(tag_aut, reference);
  t->dic = dic;
  if (dic != nullptr && dic->owner_tag == 0) ++dic->ref_count;
  t->tag_aut = tag_aut;
  if (tag_aut != nullptr && tag_aut->owner_tag == 0) ++tag_aut->ref_count;
  t->gram = gram;
  if (gram != nullptr && gram->owner_tag == 0) ++gram->ref_count;
  return t;
}

wtagger *read_wtagger(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!morph_io::read_i32(stream, &type) || type != WTAGGER_TYPE) {
    morph_report(KX_LEVEL_ERROR, "Incorrect file type.");
    return nullptr;
  }
  if (!morph_io::read_i32(stream, &version) || version < 1 || version > 3) {
    morph_report(KX_LEVEL_ERROR, "Unknown version.");
    return nullptr;
  }
  WDIC *dic = read_wdic(stream);
  FSOBJECT *aut = dic != nullptr ? read_fsobject(stream) : nullptr;
  bool ok = aut != nullptr;
  if (ok && version < 3) {
    // The old files carried the word tokenizer here; the dictionary's own
    // is the one used.
    tokenizer_o *tk = read_tokenizer_o(stream);
    ok = tk != nullptr;
    if (tk != nullptr) rm_tokenizer_o(tk, 0);
  }
  BOTUP_GRAM_WORD *gram = nullptr;
  if (ok && version >= 2) {
    int32_t marker = 0;
    ok = morph_io::read_i32(stream, &marker);
    if (ok && marker == BOTUP_GRAM_WORD_TYPE) {
      gram = read_botup_gram_word(stream);
      ok = gram != nullptr;
    }
  }
  wtagger *t = ok ? build_wtagger(dic, aut, gram) : nullptr;
  if (t == nullptr) {
    if (gram != nullptr) rm_botup_gram_word(gram, 0);
    if (aut != nullptr) rm_fsobject(aut);
    if (dic != nullptr) rm_wdic(dic, 0);
  }
  return t;
}

int32_t write_wtagger(FILE *stream, wtagger *t) {
  kx_write_int32_t(stream, WTAGGER_TYPE);
  kx_write_int32_t(stream, WTAGGER_VERSION);
  int32_t ok = write_wdic(stream, t->dic);
  ok &= t->tag_aut != nullptr && t->tag_aut->write(t->tag_aut, stream) != 0 ? 1 : 0;
  if (t->gram != nullptr) {
    kx_write_int32_t(stream, BOTUP_GRAM_WORD_TYPE);
    ok &= write_botup_gram_word(stream, t->gram);
  } else {
    kx_write_int32_t(stream, kNone);
  }
  return ok;
}

namespace {

// The stream form behind a checked header; the stream is closed.
wtagger *read_file(FILE *f, bool *wrong_type) {
  int32_t family = 0;
  const int32_t type = read_file_type(f, &family);
  *wrong_type = type != WTAGGER_TYPE;
  wtagger *t = *wrong_type ? nullptr : read_wtagger(f);
  p_fclose(f);
  return t;
}

}  // namespace

wtagger *load_wtagger(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return nullptr;
  bool wrong = false;
  return read_file(f, &wrong);
}

wtagger *get_specified_wtagger_lingp_info(lingp_info *settings) {
  const char *path = settings != nullptr ? get_wtagger_lingp_info(settings) : nullptr;
  if (path == nullptr) {
    morph_report(KX_LEVEL_ERROR, "No wtagger specified.");
    return nullptr;
  }
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) {
    morph_report(KX_LEVEL_ERROR, "I can't open the wtagger %s.", path);
    return nullptr;
  }
  bool wrong = false;
  wtagger *t = read_file(f, &wrong);
  if (wrong) morph_report(KX_LEVEL_ERROR, "Unknown wtagger file type in %s.", path);
  return t;
}

void rm_wtagger(wtagger *t, int32_t tag) {
  if (t == nullptr) return;
  if (t->ref_count >= 2) {
    if (tag == t->owner_tag) --t->ref_count;
    return;
  }
  if (t->dic != nullptr) rm_wdic(t->dic, 0);
  if (t->tag_aut != nullptr) rm_fsobject(t->tag_aut);
  if (t->gram != nullptr) rm_botup_gram_word(t->gram, 0);
  kx_free(t);
}

tokenizer_o *get_tokenizer_o_wtagger(wtagger *t) { return t->dic != nullptr ? t->dic->tokenizer : nullptr; }

void set_point_wtagger(wtagger *t) {
  if (ALPH_O *a = labels_of(t->dic)) set_point_alph_o(a);
}

void reset_wtagger(wtagger *t) {
  if (ALPH_O *a = labels_of(t->dic)) reset_alph_o(a);
}

int32_t string_to_english_tag(const char *tag) {
  static const char *const names[] = {"V", "V3s", "N", "Npl", "Pro"};
  if (tag == nullptr) return 0;
  for (int32_t i = 0; i < 5; ++i)
    if (std::strcmp(tag, names[i]) == 0) return i + 1;
  return 0;
}
