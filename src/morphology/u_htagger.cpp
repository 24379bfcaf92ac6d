#include "morphology/u_htagger.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/chmap.h"
#include "encodings/chmap_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "morphology/htagger.h"
#include "morphology/htagger_classic.h"
#include "morphology/htagger_run.h"
#include "morphology/morph_io.h"
#include "morphology/sent_info_tags.h"
#include "morphology/tagger_o.h"
#include "morphology/tagger_results.h"
#include "segment/c_mdic.h"
#include "segment/cutf8.h"
#include "segment/j_mdic.h"
#include "segment/jp_sp_tokenizer.h"
#include "segment/k_mdic.h"
#include "segment/spcmdic_tokenizer.h"
#include "segment/spkmdic_tokenizer.h"
#include "segment/u_tokenizer_loader.h"
#include "segment/vietnamese_tkzo.h"
#include "tokenize/fpat.h"

namespace {

constexpr uint32_t kNone = 100000000;
constexpr int32_t kVietnameseKind = 329084798;
constexpr int32_t kUtf8 = 85;
constexpr uint32_t kWordInfoSlots = 14057;

// The tokenizer kinds a stream may hold, and from which version on.
struct tokenizer_kind {
  int32_t kind;
  int32_t first_version;
  u_tokenizer_o *(*make)();
};

const tokenizer_kind kTokenizerKinds[] = {
    {JMDIC_FILE_TYPE, 1, init_u_tokenizer_o_spjmdic_tokenizer},
    {CMDIC_FILE_TYPE, 1, init_u_tokenizer_o_spcmdic_tokenizer},
    {KMDIC_TYPE, 2, init_u_tokenizer_o_spkmdic_tokenizer},
    {CUTF8_KIND, 2, init_u_tokenizer_o_chinese_utf8_dictionary},
    {kVietnameseKind, 2, init_u_tokenizer_o_vietnamese_tkzo},
};

u_htagger *new_u_htagger(int32_t mode) {
  auto *t = static_cast<u_htagger *>(kx_alloc0(sizeof(u_htagger)));
  if (t != nullptr) t->mode = mode;
  return t;
}

// The mode a tagger object of this kind gives, or -1 when it cannot tag
// behind a Unicode tagger.
int32_t mode_of_kind(int32_t kind) {
  if (kind == 1) return 1;
  if (kind == 2 || kind == 4) return 2;
  return -1;
}

void free_parts(u_htagger *t, int32_t owner) {
  if (t->tagger != nullptr) free_tagger_o(t->tagger);
  if (t->wrapped != nullptr) rm_htagger(t->wrapped, owner);
  if (t->tokenizer != nullptr) rm_u_tokenizer_o(t->tokenizer, t->tokenizer->owner);
  if (t->map != nullptr) rm_chmap(t->map, owner);
  if (t->patterns != nullptr) rm_fpat(t->patterns, owner);
  kx_free(t);
}

u_htagger *refuse(u_htagger *t, const char *message) {
  morph_report(KX_LEVEL_ERROR, "%s", message);
  if (t != nullptr) free_parts(t, t->owner);
  return nullptr;
}

u_tokenizer_o *read_tokenizer(FILE *f, int32_t version) {
  const int32_t kind = kx_read_int32_t(f);
  for (const tokenizer_kind &k : kTokenizerKinds) {
    if (k.kind != kind) continue;
    if (version < k.first_version) break;
    u_tokenizer_o *tk = k.make();
    if (tk == nullptr) return nullptr;
    if (tk->read == nullptr || tk->read(tk, f) == 0) {
      rm_u_tokenizer_o(tk, tk->owner);
      return nullptr;
    }
    ++tk->ref_count;
    return tk;
  }
  morph_report(KX_LEVEL_ERROR, "Unknown version");
  return nullptr;
}

// The byte length of a UTF-8 character from its lead byte.
size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xF8 && lead <= 0xFB) return 5;
  if (lead >= 0xFC && lead <= 0xFD) return 6;
  return 0;
}

bool one_character(const std::string &s) {
  return !s.empty() && utf8_length(static_cast<unsigned char>(s[0])) == s.size();
}

int32_t at(const dl_tab *t, int32_t i) { return get_at_dl_tab(t, static_cast<uint32_t>(i)); }

const char *candidates(const u_htagger_result *r, int32_t i) {
  if (r->mode != 0 || r->direct || r->hresult == nullptr || r->hresult->tags == nullptr) return nullptr;
  const sent_info_tags *t = r->hresult->tags;
  if (i < 0 || static_cast<uint64_t>(i) >= t->scratch->length || t->scratch->buffer[i] == 0) return nullptr;
  return get_at_d_strings(nullptr, t->scratch_list, static_cast<uint32_t>(i));
}

// The tag of word i as noun-phrase extraction reads it: the tag name, or
// for an ambiguous word its first candidate tag.
std::string phrase_tag(const u_htagger_result *r, int32_t i, d_string *scratch) {
  if (ambiguous_u_htagger_result(r, i)) {
    get_ambiguous_u_htagger_result(scratch, r, i, ' ');
    std::string all(scratch->buffer, scratch->length);
    return all.substr(0, all.find(' '));
  }
  const char *t = get_tagname_u_htagger_result(r, i);
  return t != nullptr ? t : "";
}

// A quotation mark: "PUC" (or only PUC candidates) over one 3-byte
// character. 1 opening, 2 closing, 0 none.
int quotation_mark(const u_htagger_result *r, int32_t i, d_string *scratch) {
  std::string tag;
  if (ambiguous_u_htagger_result(r, i)) {
    get_ambiguous_u_htagger_result(scratch, r, i, ' ');
    tag.assign(scratch->buffer, scratch->length);
  } else {
    const char *t = get_tagname_u_htagger_result(r, i);
    tag = t != nullptr ? t : "";
  }
  if (tag != "PUC") return 0;
  if (get_end_u_htagger_result(r, i) - get_start_u_htagger_result(r, i) != 2) return 0;
  const char *w = get_word_u_htagger_result(r, i);
  if (w == nullptr) return 0;
  if (std::strcmp(w, "\xE3\x80\x8A") == 0 || std::strcmp(w, "\xE2\x80\x9C") == 0) return 1;
  if (std::strcmp(w, "\xE3\x80\x8B") == 0 || std::strcmp(w, "\xE2\x80\x9D") == 0) return 2;
  return 0;
}

// Gives back the engine's token and its reference of the tokenizer.
void drop_token(u_htagger_engine *e) {
  if (e->token_tokenizer == nullptr) return;
  if (e->token != nullptr) rm_token_u_tokenizer_o(e->token_tokenizer, e->token, 0);
  rm_u_tokenizer_o(e->token_tokenizer, e->token_tokenizer->owner);
  e->token_tokenizer = nullptr;
  e->token = nullptr;
}

// The engine's token for the tokenizer, made on first use.
utoken *token_for(u_htagger_engine *e, u_tokenizer_o *tk) {
  if (e->token_tokenizer == tk && e->token != nullptr) return e->token;
  drop_token(e);
  e->token = get_token_u_tokenizer_o(tk);
  e->token_tokenizer = tk;
  ++tk->ref_count;
  return e->token;
}

struct phrase {
  int32_t first, last, start, end;
  std::string text, roots;
};

}  // namespace

// ---------------------------------------------------------------------------
// Files

u_htagger *read_u_htagger(FILE *f) {
  if (kx_read_int32_t(f) != U_HTAGGER_TYPE) return refuse(nullptr, "Incorrect file type");
  const int32_t version = kx_read_int32_t(f);
  if (version < 1 || version > 3) return refuse(nullptr, "Unknown version");
  const int32_t mode = version == 3 ? kx_read_int32_t(f) : 0;
  if (mode < 0 || mode > 2) return refuse(nullptr, "Incorrect file type");
  u_htagger *t = new_u_htagger(mode);
  if (t == nullptr) return nullptr;
  if (mode != 0) {
    t->tagger = fread_tagger_o(f);
    if (t->tagger == nullptr || feof(f)) return refuse(t, "Incorrect file type");
    if (mode_of_kind(get_type_tagger_o(t->tagger)) != mode) return refuse(t, "Invalid object type");
    return t;
  }
  t->wrapped = read_htagger(f);
  if (t->wrapped == nullptr) return refuse(t, "Incorrect file type");
  t->tokenizer = read_tokenizer(f, version);
  if (t->tokenizer == nullptr) return refuse(t, "Incorrect file type");
  t->map = read_chmap(f);
  if (t->map == nullptr) return refuse(t, "Incorrect file type");
  // A part cut short reads zeros past the end; the stream's end-of-file
  // flag tells.
  if (feof(f)) return refuse(t, "Incorrect file type");
  if (version == 1) return t;
  const int32_t mark = kx_read_int32_t(f);
  if (mark == 1) {
    t->patterns = read_fpat(f);
    if (t->patterns == nullptr || feof(f)) return refuse(t, "Incorrect file type");
  } else if (mark != U_HTAGGER_NO_PATTERNS) {
    return refuse(t, "Incorrect file type");
  }
  return t;
}

int32_t write_u_htagger(FILE *f, u_htagger *t) {
  if (t == nullptr) return 0;
  kx_write_int32_t(f, U_HTAGGER_TYPE);
  kx_write_int32_t(f, U_HTAGGER_VERSION);
  kx_write_int32_t(f, t->mode);
  if (t->mode != 0) return fwrite_tagger_o(t->tagger, f);
  if (t->wrapped == nullptr || t->tokenizer == nullptr || t->tokenizer->write == nullptr ||
      t->map == nullptr)
    return 0;
  if (write_htagger(f, t->wrapped) == 0) return 0;
  kx_write_int32_t(f, static_cast<int32_t>(t->tokenizer->kind));
  if (t->tokenizer->write(t->tokenizer, f) == 0) return 0;
  write_chmap(f, t->map);
  if (t->patterns != nullptr) {
    kx_write_int32_t(f, 1);
    write_fpat(f, t->patterns);
  } else {
    kx_write_int32_t(f, U_HTAGGER_NO_PATTERNS);
  }
  return ferror(f) == 0 ? 1 : 0;
}

u_htagger *load_u_htagger(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == nullptr) {
    morph_report(KX_LEVEL_ERROR, "Unable to open %s.\n", path);
    return nullptr;
  }
  int32_t family = 0;
  if (read_file_type(f, &family) != U_HTAGGER_TYPE) {
    morph_report(KX_LEVEL_ERROR, "Unknown file type in %s.\n", path);
    p_fclose(f);
    return nullptr;
  }
  u_htagger *t = read_u_htagger(f);
  p_fclose(f);
  return t;
}

int32_t save_u_htagger(const char *path, u_htagger *t) {
  FILE *f = fopen(path, "wb");
  if (f == nullptr) {
    morph_report(KX_LEVEL_ERROR, "%s: cannot open file for writing\n", path);
    return 0;
  }
  write_file_type(f, 1, U_HTAGGER_TYPE);
  bool ok = write_u_htagger(f, t) != 0;
  ok = ferror(f) == 0 && ok;
  ok = p_fclose(f) == 0 && ok;
  if (!ok) remove(path);  // a refused or cut write leaves no file behind
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Building and releasing

u_htagger *assemble_u_htagger(htagger *h, u_tokenizer_o *tk, chmap *map, fpat *patterns) {
  if (h == nullptr || tk == nullptr || map == nullptr) return nullptr;
  u_htagger *t = new_u_htagger(0);
  if (t == nullptr) return nullptr;
  t->wrapped = h;
  t->tokenizer = tk;
  ++tk->ref_count;
  t->map = map;
  t->patterns = patterns;
  return t;
}

u_htagger *wrap_u_htagger(htagger *h, const char *utokenizer_path, const char *chmap_path,
                          const char *fpat_path) {
  u_tokenizer_o *tk = h != nullptr ? load_u_tokenizer_o(utokenizer_path) : nullptr;
  chmap *map = tk != nullptr ? load_chmap(chmap_path) : nullptr;
  fpat *patterns = map != nullptr && fpat_path != nullptr ? load_fpat(fpat_path) : nullptr;
  const bool patterns_ok = fpat_path == nullptr || patterns != nullptr;
  u_htagger *t = patterns_ok ? assemble_u_htagger(h, tk, map, patterns) : nullptr;
  if (t == nullptr) {
    if (h != nullptr) rm_htagger(h, h->owner);
    if (tk != nullptr) rm_u_tokenizer_o(tk, tk->owner);
    if (map != nullptr) rm_chmap(map, 0);
    if (patterns != nullptr) rm_fpat(patterns, 0);
  }
  return t;
}

u_htagger *build_u_htagger(const char *tokenizer_path, const char *dictionary_path,
                           const char *classifier_path, const char *automaton_path,
                           const char *patterns_path, const char *syntax_path,
                           const char *utokenizer_path, const char *chmap_path,
                           const char *fpat_path) {
  htagger *h = build_htagger(tokenizer_path, dictionary_path, classifier_path, patterns_path,
                             automaton_path, syntax_path);
  return wrap_u_htagger(h, utokenizer_path, chmap_path, fpat_path);
}

u_htagger *build_from_tagger_o_u_htagger(const char *path) {
  tagger_o *o = load_tagger_o(path);
  if (o == nullptr) return nullptr;
  const int32_t mode = mode_of_kind(get_type_tagger_o(o));
  if (mode < 0) {
    free_tagger_o(o);
    morph_report(KX_LEVEL_ERROR, "Invalid object type");
    return nullptr;
  }
  u_htagger *t = new_u_htagger(mode);
  if (t == nullptr) {
    free_tagger_o(o);
    return nullptr;
  }
  t->tagger = o;
  return t;
}

void rm_u_htagger(u_htagger *t, int32_t owner) {
  if (t == nullptr) return;
  if (t->ref_count >= 2) {
    if (t->owner == owner) --t->ref_count;
    return;
  }
  free_parts(t, owner);
}

u_htagger_engine *init_u_htagger_engine() {
  auto *e = static_cast<u_htagger_engine *>(kx_alloc0(sizeof(u_htagger_engine)));
  if (e == nullptr) return nullptr;
  e->text = init_d_ustring(100);
  e->scratch = init_dt_engine();
  e->inner = init_htagger_engine();
  e->word_info = init_hash_string(kWordInfoSlots, 1);
  if (e->word_info != nullptr) ++e->word_info->ref_count;
  e->source_map = init_dl_tab(100);
  e->byte_map = init_dl_tab(100);
  e->position_map = init_dl_tab(100);
  return e;
}

void rm_u_htagger_engine(u_htagger_engine *e, int32_t owner) {
  if (e == nullptr || e->owner != owner) return;
  if (e->ref_count > 1) {
    --e->ref_count;
    return;
  }
  drop_token(e);
  free_d_ustring(e->text);
  rm_dt_engine(e->scratch, 0);
  rm_htagger_engine(e->inner, 0);
  free_hash_string(e->word_info);
  free_dl_tab(e->source_map);
  free_dl_tab(e->byte_map);
  free_dl_tab(e->position_map);
  kx_free(e);
}

u_htagger_result *init_u_htagger_result(u_htagger *t) {
  if (t == nullptr) return nullptr;
  u_htagger_result *r = init_direct_u_htagger_result();
  if (r == nullptr) return nullptr;
  r->mode = t->mode;
  if (t->mode == 0) {
    r->hresult = init_htagger_result(t->wrapped);
    r->nps = init_d_strings(100);
    r->first_words = init_dl_tab(100);
    r->last_words = init_dl_tab(100);
    r->parts_of_speech = init_d_strings(1000);
    r->np_roots = init_d_strings(1000);
  } else {
    // A Korean tagger object of the first kind writes results of its own
    // layout; the kr kind and Arabic get theirs.
    r->tagger_result = init_tagger_result_o(t->mode == 1 ? 1 : get_type_tagger_o(t->tagger));
  }
  return r;
}

void rm_u_htagger_result(u_htagger_result *r, int32_t owner) {
  if (r == nullptr || r->owner != owner) return;
  if (r->ref_count > 1) {
    --r->ref_count;
    return;
  }
  if (r->tagger_result != nullptr) free_tagger_result_o(r->tagger_result);
  if (r->hresult != nullptr) rm_htagger_result(r->hresult, r->hresult->owner);
  if (r->nps != nullptr) rm_d_strings(r->nps, r->nps->owner);
  if (r->parts_of_speech != nullptr) rm_d_strings(r->parts_of_speech, r->parts_of_speech->owner);
  if (r->np_roots != nullptr) rm_d_strings(r->np_roots, r->np_roots->owner);
  free_dl_tab(r->first_words);
  free_dl_tab(r->last_words);
  rm_direct_u_htagger_result(r);
}

chmap *get_chmap_u_htagger(const u_htagger *t) { return t != nullptr ? t->map : nullptr; }
u_tokenizer_o *get_utkzo_u_htagger(const u_htagger *t) { return t != nullptr ? t->tokenizer : nullptr; }
mdic_o *get_mdic_o_u_htagger(const u_htagger *t) {
  return t != nullptr && t->mode != 0 && t->tagger != nullptr ? get_mdic_o_tagger_o(t->tagger) : nullptr;
}
mdic *get_mdic_u_htagger(const u_htagger *t) {
  return t != nullptr && t->mode != 0 && t->tagger != nullptr ? get_mdic_tagger_o(t->tagger) : nullptr;
}

// ---------------------------------------------------------------------------
// Tagging

namespace {

// The information stored for a word into `info` (emptied first): items of
// root ':' tag joined by commas. The Chinese kinds give bare tags separated
// by blanks or commas, each of which becomes an item of the word itself.
void word_info_into(std::string &info, std::string_view word, std::string_view raw, uint32_t kind) {
  info.clear();
  if (kind == static_cast<uint32_t>(CMDIC_FILE_TYPE) || kind == static_cast<uint32_t>(CUTF8_KIND)) {
    info.reserve(word.size() + raw.size() + 2);
    info.append(word).push_back(';');
    for (char c : raw) {
      if (c == ' ' || c == ',')
        info.append(1, ',').append(word).push_back(';');
      else
        info.push_back(c);
    }
  } else {
    info.assign(raw);
  }
  bool replaced = false;
  for (char &c : info)
    if (c == ';') {
      c = ':';
      replaced = true;
    }
  if (info.find(',') != std::string::npos) return;
  if (kind == static_cast<uint32_t>(KMDIC_TYPE)) {
    const size_t bar = info.find('|');
    if (bar != std::string::npos) info.resize(bar);
  }
  if (!replaced) info.insert(0, std::string(word).append(1, ':'));
}

// Appends the UTF-8 form of `count` units to `out` (kept NUL-terminated);
// with `cells`, each byte written records start + the index of its unit
// (a surrogate pair's both bytes record its first unit). The bytes
// written, or 0 when no room could be made.
uint32_t append_utf8(d_string *out, const uint16_t *units, uint32_t count, int32_t *cells, int32_t start) {
  if (d_string_additional_space(out, 4ull * count + 2) == 0) return 0;
  auto *dst = reinterpret_cast<unsigned char *>(out->buffer + out->length);
  uint32_t o = 0;
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t c = units[k];
    const uint32_t first = k;
    if (c < 0x80) {
      if (cells != nullptr) cells[o] = start + static_cast<int32_t>(k);
      dst[o++] = static_cast<unsigned char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && k + 1 < count && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF)
      c = 0x10000 + (((c & 0x3FF) << 10) | (units[++k] & 0x3FFu));
    uint32_t n;
    if (c < 0x800) {
      dst[o] = static_cast<unsigned char>(0xC0 | (c >> 6));
      dst[o + 1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      n = 2;
    } else if (c <= 0xFFFF) {
      dst[o] = static_cast<unsigned char>(0xE0 | (c >> 12));
      dst[o + 1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      dst[o + 2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      n = 3;
    } else {
      dst[o] = static_cast<unsigned char>(0xF0 | (c >> 18));
      dst[o + 1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      dst[o + 2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      dst[o + 3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      n = 4;
    }
    if (cells != nullptr)
      for (uint32_t j = 0; j < n; ++j) cells[o + j] = start + static_cast<int32_t>(first);
    o += n;
  }
  out->length += o;
  out->buffer[out->length] = 0;
  return o;
}

uint32_t unit_count(const uint16_t *units) {
  uint32_t n = 0;
  while (units[n] != 0) ++n;
  return n;
}

}  // namespace

std::string word_info_u_htagger(const std::string &word, const std::string &raw, uint32_t kind) {
  std::string info;
  word_info_into(info, word, raw, kind);
  return info;
}

int32_t tag_string_u_htagger(u_htagger_result *r, const char *text, int32_t encoding, u_htagger *t,
                             u_htagger_engine *e, tokenizer_o *tk) {
  if (r == nullptr || text == nullptr || t == nullptr || e == nullptr) return 0;
  if (t->mode == 0 && t->tokenizer != nullptr &&
      t->tokenizer->kind == static_cast<uint32_t>(kVietnameseKind) && encoding == kUtf8)
    return tag_string_o_vietnamese_tkzo(r, text, static_cast<tokenizer_o *>(t->tokenizer->object), t);
  if (t->mode != 0) {
    if (r->tagger_result == nullptr) return 0;
    return tag_string_tagger_o(r->tagger_result, text, t->tagger);
  }
  if (text[0] == '\0' || r->hresult == nullptr) return 0;
  const bool utf8 = encoding == kUtf8;
  r->direct = 0;
  clear_d_ustring(e->text);
  clear_hash_string(e->word_info);
  d_string *words = get_ds_dt_engine(e->scratch);
  d_string *info = get_ds_dt_engine(e->scratch);
  clear_d_string(words);
  const uint64_t length = std::strlen(text);
  touni_map_chmap(e->text, utf8 ? e->source_map : nullptr, text, length,
                  static_cast<kx_encoding>(encoding), t->map);
  if (utf8) set_at_dl_tab(e->source_map, e->text->length, static_cast<int32_t>(length));
  utoken *token = token_for(e, t->tokenizer);
  if (token == nullptr) {
    release_ds_dt_engine(e->scratch, words);
    release_ds_dt_engine(e->scratch, info);
    return 0;
  }
  const uint32_t kind = t->tokenizer->kind;
  // Only the classic form reads the words' information; a wrapped rule
  // tagger looks its words up in its own dictionary, and the Japanese
  // tokenizer need not give any.
  const bool lexicon_read = t->wrapped->hntagger == nullptr;
  set_information_spjmdic_token(t->tokenizer, token, lexicon_read ? 1 : 0);
  // Built in place for every new word of a sentence.
  static thread_local std::string stored;
  for (utoken *x = first_token_u_tokenizer_o(t->tokenizer, token, e->text->units); x != nullptr;
       x = next_token_u_tokenizer_o(t->tokenizer, token, e->text->units)) {
    const uint16_t *units = x->text->units;
    if (units[0] == 0x3000 && units[1] == 0) continue;
    // The word goes straight into the word string, each of its bytes
    // mapped back to its unit of the text. The maps are written before
    // they are read: no clearing (a clear zero-fills a table's capacity).
    const uint32_t count = unit_count(units);
    const uint32_t base = static_cast<uint32_t>(words->length);
    int32_t *cells = nullptr;
    if (utf8 && count > 0 && set_at_dl_tab(e->position_map, base + 4 * count - 1, 0) != nullptr)
      cells = e->position_map->cells + base;
    const uint32_t bytes = append_utf8(words, units, count, cells, static_cast<int32_t>(x->start));
    // The word, NUL-terminated in place, is its own key; the blank after it
    // comes once it is stored.
    const char *key = words->buffer + base;
    if (lexicon_read && bytes > 0 && get_info_hash_string(key, e->word_info) == HS_ABSENT) {
      clear_d_string(info);
      if (x->info != nullptr) append_utf8(info, x->info->units, unit_count(x->info->units), nullptr, 0);
      word_info_into(stored, std::string_view(key, bytes), std::string_view(info->buffer, info->length), kind);
      add_string_elt_hash_string(e->word_info, key, stored.c_str());
    }
    d_string_add_char(words, ' ');
  }
  int32_t n = 0;
  if (words->length > 0)
    n = static_cast<int32_t>(tag_string_htagger(r->hresult, words->buffer, e->word_info, t->wrapped,
                                                e->inner, tk, nullptr));
  else
    clear_htagger_result(r->hresult);
  r->word_count = n;
  const int32_t last_unit = static_cast<int32_t>(e->text->length);
  for (int32_t i = 0; i < n; ++i) {
    int32_t s = get_start_htagger_result(r->hresult, static_cast<uint32_t>(i));
    int32_t z = get_end_htagger_result(r->hresult, static_cast<uint32_t>(i));
    if (utf8) {
      const int32_t bytes = static_cast<int32_t>(words->length);
      const int32_t us = s >= 0 && s < bytes ? at(e->position_map, s) : 0;
      int32_t ue = z >= 0 && z < bytes ? at(e->position_map, z) : last_unit - 1;
      // A word ending in a surrogate pair ends at the pair's second unit.
      const uint16_t *tu = e->text->units;
      if (ue >= 0 && ue + 1 < last_unit && tu[ue] >= 0xD800 && tu[ue] <= 0xDBFF && tu[ue + 1] >= 0xDC00 &&
          tu[ue + 1] <= 0xDFFF)
        ++ue;
      s = at(e->source_map, us < last_unit ? us : last_unit);
      z = at(e->source_map, ue + 1 <= last_unit ? ue + 1 : last_unit) - 1;
    }
    set_at_dl_tab(r->starts, static_cast<uint32_t>(i), s);
    set_at_dl_tab(r->ends, static_cast<uint32_t>(i), z);
  }
  release_ds_dt_engine(e->scratch, words);
  release_ds_dt_engine(e->scratch, info);
  return n;
}

int32_t extract_np_string_u_htagger(u_htagger_result *r, const char *text, int32_t encoding,
                                    u_htagger *t, u_htagger_engine *e, tokenizer_o *tk) {
  if (r == nullptr || t == nullptr) return 0;
  if (t->mode != 0) {
    if (r->tagger_result == nullptr) return 0;
    return extract_np_string_tagger_o(r->tagger_result, text, t->tagger);
  }
  if (r->nps == nullptr) return 0;
  r->np_count = 0;
  if (t->patterns == nullptr) return 0;
  const int32_t n = tag_string_u_htagger(r, text, encoding, t, e, tk);
  d_string *scratch = get_ds_dt_engine(e->scratch);
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  // The words' spans before the tables take the phrases' positions.
  std::vector<int32_t> starts(static_cast<size_t>(n)), ends(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    starts[i] = get_start_u_htagger_result(r, i);
    ends[i] = get_end_u_htagger_result(r, i);
  }
  // Quotations of UTF-8 text.
  std::vector<char> quoted(length + 1, 0);
  std::vector<phrase> quotations;
  if (encoding == kUtf8) {
    int32_t j = 0, k = static_cast<int32_t>(kNone), l = static_cast<int32_t>(kNone);
    for (int32_t i = 0; i < n; ++i) {
      const int mark = quotation_mark(r, i, scratch);
      if (mark == 1) {
        j = l = ends[i];
        k = i;
      } else if (mark == 2 && k != static_cast<int32_t>(kNone)) {
        const int32_t b = starts[i];
        phrase q{k + 1, i - 1, l + 1, b - 1, "", ""};
        for (int32_t at_byte = j + 1; at_byte <= b - 1 && static_cast<size_t>(at_byte) < length; ++at_byte) {
          quoted[at_byte] = 1;
          q.text += text[at_byte];
        }
        q.roots = q.text;
        quotations.push_back(std::move(q));
      }
    }
  }
  // The tag string, a block per word, and what each of its bytes records.
  std::string tags;
  std::vector<int32_t> word_of, position_of;
  std::vector<char> quoted_of;
  for (int32_t i = 0; i < n; ++i) {
    const std::string tag = phrase_tag(r, i, scratch);
    set_at_d_strings(r->parts_of_speech, static_cast<uint32_t>(i), tag.c_str());
    const bool q = (starts[i] >= 0 && static_cast<size_t>(starts[i]) < length && quoted[starts[i]]) ||
                   (ends[i] >= 0 && static_cast<size_t>(ends[i]) < length && quoted[ends[i]]);
    const std::string block = "/" + tag + "/";
    for (size_t b = 0; b < block.size(); ++b) {
      word_of.push_back(i);
      quoted_of.push_back(q ? 1 : 0);
      position_of.push_back(b == 0 ? starts[i] : b + 1 == block.size() ? ends[i] : 0);
    }
    tags += block;
  }
  std::vector<phrase> found;
  if (!tags.empty()) {
    dl_tab *positions = init_dl_tab(16), *values = init_dl_tab(16);
    const int32_t matches = match_string_fpat(positions, nullptr, values, tags.c_str(), t->patterns, 3);
    const int32_t size = static_cast<int32_t>(tags.size());
    for (int32_t m = 0; m < matches; ++m) {
      const int32_t a = at(positions, 2 * m), z = at(positions, 2 * m + 1);
      if (a < 0 || z >= size || a > z) continue;
      phrase p{word_of[a], word_of[z], position_of[a], position_of[z], "", ""};
      int32_t last = -1;
      for (int32_t b = a; b < z; ++b) {
        const int32_t w = word_of[b];
        if (w == last) continue;
        last = w;
        const char *word = get_word_u_htagger_result(r, w);
        p.text += word != nullptr ? word : "";
        get_root_u_htagger_result(scratch, r, w);
        if (!p.roots.empty()) p.roots += "#";
        p.roots += scratch->length > 0 ? std::string(scratch->buffer, scratch->length)
                                       : std::string(word != nullptr ? word : "");
      }
      if (one_character(p.text) || quoted_of[a] || quoted_of[z]) continue;
      found.push_back(std::move(p));
    }
    free_dl_tab(positions);
    free_dl_tab(values);
  }
  found.insert(found.end(), quotations.begin(), quotations.end());
  for (size_t m = 0; m < found.size(); ++m) {
    const auto i = static_cast<uint32_t>(m);
    set_at_dl_tab(r->first_words, i, found[m].first);
    set_at_dl_tab(r->last_words, i, found[m].last);
    set_at_dl_tab(r->starts, i, found[m].start);
    set_at_dl_tab(r->ends, i, found[m].end);
    set_at_d_strings(r->nps, i, found[m].text.c_str());
    set_at_d_strings(r->np_roots, i, found[m].roots.c_str());
  }
  r->np_count = static_cast<int32_t>(found.size());
  release_ds_dt_engine(e->scratch, scratch);
  return r->np_count;
}

// ---------------------------------------------------------------------------
// Getters

int32_t nb_words_u_htagger_result(const u_htagger_result *r) {
  if (r == nullptr) return 0;
  if (r->mode != 0) return get_nb_results_tagger_result_o(r->tagger_result);
  if (r->direct) return r->word_count;
  return r->hresult != nullptr ? static_cast<int32_t>(nb_words_htagger_result(r->hresult)) : 0;
}

int32_t get_start_u_htagger_result(const u_htagger_result *r, int32_t i) {
  if (r == nullptr) return 0;
  if (r->mode != 0) return get_char_start_pos_tagger_result_o(r->tagger_result, i);
  return i >= 0 && i < r->word_count ? at(r->starts, i) : 0;
}

int32_t get_end_u_htagger_result(const u_htagger_result *r, int32_t i) {
  if (r == nullptr) return 0;
  if (r->mode != 0) return get_char_end_pos_tagger_result_o(r->tagger_result, i);
  return i >= 0 && i < r->word_count ? at(r->ends, i) : 0;
}

const char *get_word_u_htagger_result(const u_htagger_result *r, int32_t i) {
  if (r == nullptr || i < 0) return nullptr;
  if (r->mode != 0) return get_word_tagger_result_o(r->tagger_result, i);
  if (r->direct)
    return i < r->word_count ? get_at_d_strings(nullptr, r->direct_words, static_cast<uint32_t>(i)) : nullptr;
  return get_word_htagger_result(r->hresult, static_cast<uint32_t>(i));
}

const char *get_tagname_u_htagger_result(const u_htagger_result *r, int32_t i) {
  if (r == nullptr || i < 0) return nullptr;
  if (r->mode != 0) return get_tag_name_tagger_result_o(r->tagger_result, i);
  if (r->direct)
    return i < r->word_count ? get_at_d_strings(nullptr, r->direct_tags, static_cast<uint32_t>(i)) : nullptr;
  return get_tagname_htagger_result(r->hresult, static_cast<uint32_t>(i));
}

int32_t ambiguous_u_htagger_result(const u_htagger_result *r, int32_t i) {
  return r != nullptr && candidates(r, i) != nullptr ? 1 : 0;
}

void get_ambiguous_u_htagger_result(d_string *out, const u_htagger_result *r, int32_t i, char separator) {
  clear_d_string(out);
  const char *list = r != nullptr ? candidates(r, i) : nullptr;
  if (list == nullptr) return;
  bool first = true;
  for (const char *item = list; *item != '\0';) {
    const char *comma = std::strchr(item, ',');
    const char *end = comma != nullptr ? comma : item + std::strlen(item);
    if (!first) d_string_add_char(out, separator);
    first = false;
    const char *colon = static_cast<const char *>(std::memchr(item, ':', static_cast<size_t>(end - item)));
    if (colon != nullptr) memcat_d_string(out, colon + 1, static_cast<uint64_t>(end - colon - 1));
    if (comma == nullptr) break;
    item = comma + 1;
  }
}

int32_t get_root_u_htagger_result(d_string *out, const u_htagger_result *r, int32_t i) {
  clear_d_string(out);
  if (r == nullptr || i < 0) return 1;
  if (r->mode != 0) {
    const char *root = get_root_tagger_result_o(r->tagger_result, i);
    strcpy_d_string(out, root != nullptr ? root : "");
    return 1;
  }
  if (r->direct) {
    const char *w = get_word_u_htagger_result(r, i);
    strcpy_d_string(out, w != nullptr ? w : "");
    return 1;
  }
  return get_root_htagger_result(out, r->hresult, static_cast<uint32_t>(i));
}

const char *get_np_u_htagger_result(const u_htagger_result *r, int32_t i) {
  if (r == nullptr || i < 0) return nullptr;
  if (r->mode == 1) return nullptr;
  if (r->mode == 2) return get_np_tagger_result_o(r->tagger_result, i);
  return i < r->np_count ? get_at_d_strings(nullptr, r->nps, static_cast<uint32_t>(i)) : nullptr;
}

const char *get_root_np_u_htagger_result(const u_htagger_result *r, int32_t i) {
  if (r == nullptr || i < 0) return nullptr;
  if (r->mode != 0) return get_root_np_tagger_result_o(r->tagger_result, i);
  return i < r->np_count ? get_at_d_strings(nullptr, r->np_roots, static_cast<uint32_t>(i)) : nullptr;
}

int32_t get_word_pos_start_u_htagger_result(const u_htagger_result *r, int32_t i) {
  if (r == nullptr) return 0;
  if (r->mode != 0) return get_word_pos_start_tagger_result_o(r->tagger_result, i);
  return i >= 0 && i < r->word_count && r->first_words != nullptr ? at(r->first_words, i) : 0;
}

int32_t get_word_pos_end_u_htagger_result(const u_htagger_result *r, int32_t i) {
  if (r == nullptr) return 0;
  if (r->mode != 0) return get_word_pos_end_tagger_result_o(r->tagger_result, i);
  return i >= 0 && i < r->word_count && r->last_words != nullptr ? at(r->last_words, i) : 0;
}

const char *get_part_of_speech_u_htagger_result(const u_htagger_result *r, int32_t i) {
  if (r == nullptr || i < 0) return nullptr;
  if (r->mode != 0) return get_part_of_speech_tagger_result_o(r->tagger_result, i);
  return i < r->word_count && r->parts_of_speech != nullptr
             ? get_at_d_strings(nullptr, r->parts_of_speech, static_cast<uint32_t>(i))
             : nullptr;
}
