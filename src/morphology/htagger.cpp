// The tagger wrapper: record, stream and file forms, and the operations
// that forward to the wrapped rule tagger.
#include "morphology/htagger.h"

#include "encodings/case_semantic_ext.h"
#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/htagger_classic.h"
#include "morphology/mdic.h"
#include "morphology/morph_io.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/classifier.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t kAutTokenizerKind = 23987483;

// The body after the version of a stream of version 4 or 5: the marker and
// the rule tagger's own stream, or the classic mark and the classic body.
int32_t write_body_v4(FILE *stream, htagger *h) {
  if (h->hntagger == nullptr) {
    kx_write_int32_t(stream, HTAGGER_CLASSIC_MARK);
    return write_classic_body_htagger(stream, h);
  }
  kx_write_int32_t(stream, HNTAGGER_TYPE);
  write_hntagger(stream, h->hntagger);
  return 1;
}

// Reads the body of a version 4 stream (also the object of a version 5
// cookie); none after the error.
htagger *read_body_v4(FILE *stream) {
  int32_t mark = 0;
  if (!morph_io::read_i32(stream, &mark)) {
    pup_exeption(KX_LEVEL_ERROR, "Bad htagger in file.");
    return nullptr;
  }
  if (mark != HNTAGGER_TYPE) return read_classic_body_htagger(stream, 4);
  hntagger *t = read_hntagger(stream);
  if (t == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "Bad htagger in file.");
    return nullptr;
  }
  htagger *h = hntagger_to_htagger(t);
  if (h == nullptr) rm_hntagger(t, t->owner);
  return h;
}

}  // namespace

int32_t htagger_version_for_date(int32_t date) {
  if (date == 0 || date >= 20090729) return 5;
  if (date > 20030603) return 4;
  return 3;
}

int32_t write_htagger(FILE *stream, htagger *h) {
  const int32_t version = htagger_version_for_date(get_kx_write_time_stamp());
  if (h->hntagger == nullptr && !is_complete_classic_htagger(h)) {
    pup_exeption(KX_LEVEL_ERROR, "Bad htagger in file.");
    return 0;
  }
  if (version < 4 && h->hntagger != nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "A wrapped tagger cannot be written before version 4.");
    return 0;
  }
  kx_write_int32_t(stream, HTAGGER_TYPE);
  kx_write_int32_t(stream, version);
  if (version < 4) return write_classic_body_htagger(stream, h);
  if (version == 5) {
    int32_t index = 0;
    if (already_cooked_write_file_cookies(stream, h, &index) != 0) {
      write_cookie_file_cookies(stream, index);
      return 1;
    }
    index = get_new_write_cookie_file_cookies(stream, h);
    if (index < 0) {
      pup_exeption(KX_LEVEL_ERROR, "Bad htagger in file.");
      return 0;
    }
    write_cookie_first_time_file_cookies(stream, index);
  }
  return write_body_v4(stream, h);
}

htagger *read_htagger(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!morph_io::read_i32(stream, &type) || type != HTAGGER_TYPE) {
    pup_exeption(KX_LEVEL_ERROR, "Incorrect file type");
    return nullptr;
  }
  if (!morph_io::read_i32(stream, &version) || version < 1 || version > 5) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown version");
    return nullptr;
  }
  if (version < 4) return read_classic_body_htagger(stream, version);
  if (version == 4) return read_body_v4(stream);
  unsigned char cookie[8];
  if (fread(cookie, 1, 8, stream) != 8) {
    pup_exeption(KX_LEVEL_ERROR, "Bad htagger in file.");
    return nullptr;
  }
  const int32_t flag = static_cast<int32_t>(kx_get_le32(cookie));
  const int32_t index = static_cast<int32_t>(kx_get_le32(cookie + 4));
  if (index < 0) {
    pup_exeption(KX_LEVEL_ERROR, "Bad htagger in file.");
    return nullptr;
  }
  if (flag == 0) {
    auto *h = static_cast<htagger *>(get_kind_object_from_file_cookies(index, HTAGGER_TYPE, stream));
    if (h == nullptr) return nullptr;
    ++h->ref_count;
    return h;
  }
  htagger *h = read_body_v4(stream);
  if (h == nullptr) return nullptr;
  // The reader's hold, so that a later reference adds a second one.
  h->ref_count = 1;
  if (add_kind_object_file_cookies(index, h, HTAGGER_TYPE, stream) < 0) {
    pup_exeption(KX_LEVEL_ERROR, "Bad htagger in file.");
    rm_htagger(h, h->owner);
    return nullptr;
  }
  return h;
}

htagger *load_htagger(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == nullptr) {
    morph_report(KX_LEVEL_ERROR, "Unable to open %s.", path);
    return nullptr;
  }
  int32_t family = 0;
  if (read_file_type(f, &family) != HTAGGER_TYPE) {
    morph_report(KX_LEVEL_ERROR, "Unknown file type in %s.", path);
    p_fclose(f);
    return nullptr;
  }
  htagger *h = read_htagger(f);
  p_fclose(f);
  return h;
}

int32_t save_htagger(const char *path, htagger *h) {
  FILE *f = fopen(path, "wb");
  if (f == nullptr) {
    morph_report(KX_LEVEL_ERROR, "%s: cannot open file for writing\n", path);
    return 0;
  }
  write_file_type(f, 1, HTAGGER_TYPE);
  bool ok = write_htagger(f, h) != 0;
  ok = ferror(f) == 0 && ok;
  ok = p_fclose(f) == 0 && ok;
  if (!ok) remove(path);  // a refused or cut write leaves no file behind
  return ok ? 1 : 0;
}

void rm_htagger(htagger *h, int32_t tag) {
  if (h == nullptr) return;
  if (h->ref_count > 1) {
    if (h->owner == tag) --h->ref_count;
    return;
  }
  if (h->hntagger != nullptr) {
    release_wrapped_htagger(h);
    return;
  }
  if (h->dictionary != nullptr) rm_mdic(h->dictionary, h->dictionary->owner);
  if (h->classifier != nullptr) rm_classifier(h->classifier, h->owner);
  if (h->tokenizer != nullptr && h->tokenizer->rm != nullptr)
    h->tokenizer->rm(h->tokenizer, h->tokenizer->owner);
  if (h->patterns != nullptr && h->patterns->rmO != nullptr) h->patterns->rmO(h->patterns, h->patterns->owner_tag);
  rm_htag_rules(h->rules, h->owner);
  if (h->syntax_alph != nullptr && h->syntax_alph->rmO != nullptr) h->syntax_alph->rmO(h->syntax_alph, 0);
  free_dl_tab(h->syntax_index);
  free_dl_tab(h->syntax_lists);
  if (h->tag_map != nullptr) rm_static_hash_string(h->tag_map, h->owner);
  kx_free(h);
}

int32_t get_internal_encoding_htagger(const htagger *h) {
  return h->hntagger != nullptr ? get_internal_encoding_hntagger(h->hntagger) : h->internal_encoding;
}

const chmap *get_chmap_htagger(const htagger *h) {
  if (h->hntagger == nullptr || h->hntagger->dic == nullptr) return nullptr;
  const case_semantic_ext *cs = h->hntagger->dic->cs;
  return cs != nullptr ? cs->map : nullptr;
}

hntagger *get_hntagger_htagger(const htagger *h) { return h->hntagger; }

int32_t add_compounds_to_htagger(htagger *h, const char *path) {
  if (h->hntagger != nullptr) return add_compounds_to_hntagger(h->hntagger, path);
  if (h->tokenizer == nullptr || h->tokenizer->kind != kAutTokenizerKind) return 0;
  return add_compounds_aut_tokenizer(static_cast<aut_tokenizer *>(h->tokenizer->impl), path);
}

int32_t set_tkzo_htagger(htagger *h, tokenizer_o *tk) {
  if (h->hntagger != nullptr) return set_tkzo_hntagger(h->hntagger, tk);
  if (h->tokenizer != nullptr && h->tokenizer->rm != nullptr) h->tokenizer->rm(h->tokenizer, h->owner);
  h->tokenizer = nullptr;
  if (tk == nullptr) return 0;
  h->tokenizer = tk;
  if (tk->owner == h->owner) add_count_tokenizer_o(tk);
  return 1;
}

void get_pps_syntax_htagger(dl_tab *out, const char *name, const htagger *h) {
  const char *key = (name == nullptr || name[0] == 0) ? "inc" : name;
  if (h->hntagger != nullptr) {
    get_pps_syntax_hntagger(out, key, h->hntagger);
    return;
  }
  get_pps_syntax_classic_htagger(out, key, h);
}
