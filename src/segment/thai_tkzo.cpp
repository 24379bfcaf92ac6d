#include "segment/thai_tkzo.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/mul_dir_4.h"
#include "segment/c_mdic.h"
#include "segment/segment_common.h"

namespace {

constexpr uint32_t kAbsent = 100000000;
constexpr char kBadBody[] = "Bad thai_utkzo in file.";

void append(dl_tab *t, int32_t i, int32_t value) { set_at_dl_tab(t, static_cast<uint32_t>(i), value); }

// 1 for a list of positive-or-zero numbers joined by "/" (zero is refused
// when the template is used, with its own message).
bool template_text_ok(const char *text) {
  if (text == nullptr || *text == 0) return false;
  bool digit = false;
  for (const char *p = text; *p != 0; ++p) {
    if (*p >= '0' && *p <= '9') {
      digit = true;
    } else if (*p == '/' && digit) {
      digit = false;
    } else {
      return false;
    }
  }
  return digit;
}

bool in_thai_letters(uint32_t unit) {
  return (unit >= 0x0E01 && unit <= 0x0E3A) || (unit >= 0x0E3F && unit <= 0x0E5B);
}

// The pieces of one sentence cut either way: with templates when tk is
// given, each longest match whole otherwise.
int32_t cut_sentence(dl_tab *starts, dl_tab *ends, dl_tab *unknown, int32_t *unknown_count, FSOBJECT *dic,
                     thai_utkzo *tk, const uint16_t *sentence) {
  int32_t count = 0;
  bool run_open = false;
  walk_cursor walk(dic);
  for (int32_t b = 0; sentence[b] != 0;) {
    int32_t h = -1, type = 0;
    if (dic != nullptr) {
      uint32_t state = 0;
      for (int32_t q = b; sentence[q] != 0; ++q) {
        state = step_c_mdic_fso(dic, walk.get(), state, sentence[q]);
        if (state == kAbsent) break;
        const int32_t t = dic->stateType(dic, state);
        if (t != 0) {
          h = q;
          type = t;
        }
      }
    }
    if (h < 0) {
      if (run_open) {
        append(ends, count - 1, b);
      } else {
        append(starts, count, b);
        append(ends, count, b);
        append(unknown, count, 1);
        ++count;
        run_open = true;
      }
      if (unknown_count != nullptr) ++*unknown_count;
      ++b;
      continue;
    }
    run_open = false;
    if (tk == nullptr) {
      append(starts, count, b);
      append(ends, count, h);
      append(unknown, count, 0);
      ++count;
      b = h + 1;
      continue;
    }
    const char *templ = type >= 1 && type - 1 < tk->nb_templates && tk->templates != nullptr
                            ? get_at_d_strings(nullptr, tk->templates, static_cast<uint32_t>(type - 1))
                            : "";
    for (const char *p = templ; *p != 0;) {
      int64_t v = 0;
      while (*p >= '0' && *p <= '9') {
        if (v <= h + 1) v = v * 10 + (*p - '0');
        ++p;
      }
      if (*p == '/') ++p;
      if (v == 0) {
        pup_exeption(KX_LEVEL_ERROR, "num must be non-zero\n");
        return 0;
      }
      if (b + v > h + 1) break;  // past the match: refused below
      append(starts, count, b);
      append(ends, count, static_cast<int32_t>(b + v - 1));
      append(unknown, count, 0);
      ++count;
      b += static_cast<int32_t>(v);
    }
    if (b != h + 1) {
      pup_exeption(KX_LEVEL_ERROR, "Error in type\n");
      return 0;
    }
  }
  return count;
}

void write_unknown(FILE *f, const uint16_t *text, int32_t start, int32_t end) {
  for (int32_t k = start; k <= end; ++k) {
    std::fputc(text[k] >> 8, f);
    std::fputc(text[k] & 0xFF, f);
  }
  std::fputc(0, f);
  std::fputc(0x0A, f);
  std::fflush(f);
}

utoken *hand_out(thai_utkzo *tk, utoken *token, const uint16_t *text) {
  auto *data = static_cast<thai_utoken_data *>(token->tokenizer_data);
  if (data->cursor >= data->count) return nullptr;
  const int32_t *flags = tk->validator != nullptr ? tk->validator->flags : nullptr;
  const int32_t start = get_at_dl_tab(data->starts, static_cast<uint32_t>(data->cursor));
  int32_t end = start;
  int32_t last_unknown = 0;
  for (;;) {
    const auto c = static_cast<uint32_t>(data->cursor);
    end = get_at_dl_tab(data->ends, c);
    last_unknown = get_at_dl_tab(data->unknown, c);
    ++data->cursor;
    if (data->cursor >= data->count) break;
    const uint32_t a = text[end];
    const uint32_t b = text[end + 1];
    const bool may_end = flags == nullptr || is_valid_word_end_block_thai_validator(flags, a);
    const bool may_begin = b == 0 || flags == nullptr || is_valid_word_start_block_thai_validator(flags, b);
    if (may_end && may_begin) break;
  }
  token->start = static_cast<uint32_t>(start);
  token->end = static_cast<uint32_t>(end);
  token->length = static_cast<uint32_t>(end - start + 1);
  token->type = 0;
  assign_units(token->text, text + start, token->length);
  clear_d_ustring(token->info);
  if (tk->unknown_words != nullptr && last_unknown == 1) write_unknown(tk->unknown_words, text, start, end);
  return token;
}

}  // namespace

FSOBJECT *direct_form_word_fso(FSOBJECT *fso) {
  if (fso == nullptr) return nullptr;
  MUL_DIR_4 *mul = fso_to_mul_dir_4(fso, 0);
  fso->rmO(fso, 0);
  if (mul == nullptr) return nullptr;
  FSOBJECT *direct = mul_dir_4_to_fsobject(mul);
  if (direct == nullptr) rm_mul_dir_4(mul, 0);
  return direct;
}

// ---------------------------------------------------------------------------
// Validator

thai_validator *init_thai_validator() { return static_cast<thai_validator *>(kx_alloc0(sizeof(thai_validator))); }

void rm_thai_validator(thai_validator *validator) { kx_free(validator); }

thai_validator *read_thai_validator(FILE *stream) {
  const int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && left < 1024) return nullptr;
  thai_validator *v = init_thai_validator();
  if (v == nullptr) return nullptr;
  if (kx_read_int32_array(stream, v->flags, 256) != 256) {
    rm_thai_validator(v);
    return nullptr;
  }
  return v;
}

int write_thai_validator(thai_validator *validator, FILE *stream) {
  return kx_write_int32_array(stream, validator->flags, 256) == 256 ? 1 : 0;
}

void add_valid_word_thai_validator(int32_t *flags, const uint16_t *word) {
  if (word == nullptr || word[0] == 0) return;
  const uint32_t n = uni_strlen_loc(word);
  auto mark = [&](uint32_t unit, int32_t bit) {
    if (unit >= 0x0E01 && unit <= 0x0E5B) flags[unit - 0x0E00] |= bit;
  };
  mark(word[0], THAI_BEGINS);
  for (uint32_t k = 1; k + 1 < n; ++k) mark(word[k], THAI_INSIDE);
  mark(word[n - 1], THAI_ENDS);
}

int is_valid_word_start_block_thai_validator(const int32_t *flags, uint32_t unit) {
  if (!in_thai_letters(unit)) return 1;
  return (flags[unit - 0x0E00] & THAI_BEGINS) != 0 ? 1 : 0;
}

int is_valid_word_end_block_thai_validator(const int32_t *flags, uint32_t unit) {
  if (!in_thai_letters(unit)) return 1;
  return (flags[unit - 0x0E00] & THAI_ENDS) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Sentence splitter

thai_sent_utkzo *init_thai_sent_utkzo() {
  return static_cast<thai_sent_utkzo *>(kx_alloc0(sizeof(thai_sent_utkzo)));
}

void rm_thai_sent_utkzo(thai_sent_utkzo *splitter) {
  if (splitter == nullptr) return;
  if (splitter->fso != nullptr) splitter->fso->rmO(splitter->fso, 0);
  kx_free(splitter);
}

thai_sent_utkzo *read_thai_sent_utkzo(FILE *stream) {
  FSOBJECT *fso = read_fsobject(stream);
  if (fso == nullptr) return nullptr;
  hold_once(&fso->ref_count);
  thai_sent_utkzo *s = init_thai_sent_utkzo();
  if (s == nullptr) {
    fso->rmO(fso, 0);
    return nullptr;
  }
  s->fso = fso;
  return s;
}

int write_thai_sent_utkzo(thai_sent_utkzo *splitter, FILE *stream) {
  return splitter->fso != nullptr ? write_fsobject(splitter->fso, stream) : 0;
}

thai_sent_utoken *init_thai_sent_utoken() {
  return static_cast<thai_sent_utoken *>(kx_alloc0(sizeof(thai_sent_utoken)));
}

void clear_thai_sent_utoken(thai_sent_utoken *walk) { *walk = thai_sent_utoken{}; }

void rm_thai_sent_utoken(thai_sent_utoken *walk) { kx_free(walk); }

thai_sent_utoken *first_sent_thai_sent_utkzo(thai_sent_utkzo *splitter, thai_sent_utoken *walk,
                                             const uint16_t *text) {
  clear_thai_sent_utoken(walk);
  return next_sent_thai_sent_utkzo(splitter, walk, text);
}

thai_sent_utoken *next_sent_thai_sent_utkzo(thai_sent_utkzo *splitter, thai_sent_utoken *walk,
                                            const uint16_t *text) {
  if (text == nullptr || walk->next == THAI_NO_POSITION || text[0] == 0) return nullptr;
  const int32_t start = walk->next;
  if (text[start] == 0) {  // the text ended right after the last punctuation
    walk->next = THAI_NO_POSITION;
    return nullptr;
  }
  walk->start = start;
  walk->end = THAI_NO_POSITION;
  FSOBJECT *fso = splitter != nullptr ? splitter->fso : nullptr;
  walk_cursor cursor(fso);
  for (int32_t p = start;; ++p) {
    if (text[p] == 0) {
      walk->end = p - 1;
      walk->next = THAI_NO_POSITION;
      return walk;
    }
    if (fso == nullptr) continue;
    int32_t end = -1;
    uint32_t state = 0;
    for (int32_t q = p; text[q] != 0; ++q) {
      state = step_c_mdic_fso(fso, cursor.get(), state, text[q]);
      if (state == kAbsent) break;
      if (fso->stateType(fso, state) != 0) end = q;
    }
    if (end >= 0) {
      walk->end = end;
      // Units the walk read past its last final state belong to the next
      // sentence: none is lost.
      walk->next = end + 1;
      return walk;
    }
  }
}

// ---------------------------------------------------------------------------
// The tokenizer

thai_utkzo *init_thai_utkzo() { return static_cast<thai_utkzo *>(kx_alloc0(sizeof(thai_utkzo))); }

void rm_thai_utkzo(thai_utkzo *tk, int32_t) {
  if (tk == nullptr) return;
  if (tk->dictionary != nullptr) tk->dictionary->rmO(tk->dictionary, 0);
  rm_thai_sent_utkzo(tk->splitter);
  rm_thai_validator(tk->validator);
  if (tk->unknown_words != nullptr) std::fclose(tk->unknown_words);
  if (tk->templates != nullptr) rm_d_strings(tk->templates, tk->templates->owner);
  kx_free(tk);
}

thai_utkzo *read_thai_utkzo(FILE *stream) {
  if (stream == nullptr) return nullptr;
  thai_utkzo *tk = init_thai_utkzo();
  if (tk == nullptr) return nullptr;
  auto fail = [&]() -> thai_utkzo * {
    pup_exeption(KX_LEVEL_ERROR, kBadBody);
    rm_thai_utkzo(tk, 0);
    return nullptr;
  };
  tk->dictionary = read_fsobject(stream);
  if (tk->dictionary == nullptr) return fail();
  hold_once(&tk->dictionary->ref_count);
  tk->splitter = read_thai_sent_utkzo(stream);
  if (tk->splitter == nullptr) return fail();
  tk->validator = read_thai_validator(stream);
  if (tk->validator == nullptr) return fail();
  const int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && left < 4) return fail();
  tk->nb_templates = kx_read_int32_t(stream);
  if (tk->nb_templates < 0) return fail();
  tk->templates = read_d_strings(nullptr, stream);
  if (tk->templates == nullptr) return fail();
  if (static_cast<uint32_t>(tk->nb_templates) > get_nb_strings_d_strings(tk->templates)) return fail();
  for (int32_t k = 0; k < tk->nb_templates; ++k)
    if (!template_text_ok(get_at_d_strings(nullptr, tk->templates, static_cast<uint32_t>(k)))) return fail();
  return tk;
}

int write_thai_utkzo(thai_utkzo *tk, FILE *stream) {
  if (tk == nullptr || tk->dictionary == nullptr || tk->splitter == nullptr) return 0;
  write_fsobject(tk->dictionary, stream);
  write_thai_sent_utkzo(tk->splitter, stream);
  if (tk->validator != nullptr) {
    write_thai_validator(tk->validator, stream);
  } else {
    const int32_t zeros[256] = {};
    kx_write_int32_array(stream, zeros, 256);
  }
  kx_write_int32_t(stream, tk->nb_templates);
  if (tk->templates != nullptr) {
    write_d_strings(stream, tk->templates);
  } else {
    d_strings *empty = init_d_strings(1);
    write_d_strings(stream, empty);
    rm_d_strings(empty, empty->owner);
  }
  return std::ferror(stream) == 0 ? 1 : 0;
}

thai_utoken_data *init_thai_utoken_data() {
  auto *data = static_cast<thai_utoken_data *>(kx_alloc0(sizeof(thai_utoken_data)));
  if (data == nullptr) return nullptr;
  data->starts = init_dl_tab(100);
  data->ends = init_dl_tab(100);
  data->unknown = init_dl_tab(100);
  return data;
}

void clear_thai_utoken_data(thai_utoken_data *data) {
  clear_dl_tab(data->starts);
  clear_dl_tab(data->ends);
  clear_dl_tab(data->unknown);
  data->count = 0;
  data->cursor = 0;
}

void rm_thai_utoken_data(thai_utoken_data *data) {
  if (data == nullptr) return;
  free_dl_tab(data->starts);
  free_dl_tab(data->ends);
  free_dl_tab(data->unknown);
  kx_free(data);
}

utoken *get_token_thai_utkzo(thai_utkzo *) {
  utoken *token = init_utoken();
  if (token == nullptr) return nullptr;
  token->tokenizer_data = init_thai_utoken_data();
  return token;
}

void rm_token_thai_utkzo(thai_utkzo *, utoken *token, int32_t owner) {
  if (token == nullptr) return;
  rm_thai_utoken_data(static_cast<thai_utoken_data *>(token->tokenizer_data));
  token->tokenizer_data = nullptr;
  rm_utoken(token, owner);
}

int32_t longest_match_with_template_tokenize_thai_utkzo(dl_tab *starts, dl_tab *ends, dl_tab *unknown,
                                                        int32_t *unknown_count, FSOBJECT *dictionary,
                                                        thai_utkzo *tk, const uint16_t *sentence) {
  if (sentence == nullptr || tk == nullptr) return 0;
  return cut_sentence(starts, ends, unknown, unknown_count, dictionary, tk, sentence);
}

int32_t longest_match_tokenize_thai_utkzo(dl_tab *starts, dl_tab *ends, dl_tab *unknown, int32_t *unknown_count,
                                          FSOBJECT *dictionary, const uint16_t *sentence) {
  if (sentence == nullptr) return 0;
  return cut_sentence(starts, ends, unknown, unknown_count, dictionary, nullptr, sentence);
}

int32_t tokenize_all_thai_utkzo(thai_utkzo *tk, thai_utoken_data *data, const uint16_t *text) {
  clear_thai_utoken_data(data);
  if (tk == nullptr || text == nullptr) return 0;
  thai_sent_utoken walk{};
  d_ustring *sentence = init_d_ustring(256);
  dl_tab *starts = init_dl_tab(100), *ends = init_dl_tab(100), *unknown = init_dl_tab(100);
  int32_t unknown_units = 0;
  for (thai_sent_utoken *s = first_sent_thai_sent_utkzo(tk->splitter, &walk, text); s != nullptr;
       s = next_sent_thai_sent_utkzo(tk->splitter, &walk, text)) {
    if (s->end < s->start) continue;
    assign_units(sentence, text + s->start, static_cast<uint32_t>(s->end - s->start + 1));
    const int32_t n = longest_match_with_template_tokenize_thai_utkzo(starts, ends, unknown, &unknown_units,
                                                                      tk->dictionary, tk, sentence->units);
    for (int32_t k = 0; k < n; ++k) {
      const auto i = static_cast<uint32_t>(k);
      append(data->starts, data->count, get_at_dl_tab(starts, i) + s->start);
      append(data->ends, data->count, get_at_dl_tab(ends, i) + s->start);
      append(data->unknown, data->count, get_at_dl_tab(unknown, i));
      ++data->count;
    }
  }
  free_d_ustring(sentence);
  free_dl_tab(starts);
  free_dl_tab(ends);
  free_dl_tab(unknown);
  return data->count;
}

utoken *first_token_thai_utkzo(thai_utkzo *tk, utoken *token, const uint16_t *text) {
  if (tk == nullptr || token == nullptr || token->tokenizer_data == nullptr) return nullptr;
  auto *data = static_cast<thai_utoken_data *>(token->tokenizer_data);
  if (tokenize_all_thai_utkzo(tk, data, text) == 0) return nullptr;
  return hand_out(tk, token, text);
}

utoken *next_token_thai_utkzo(thai_utkzo *tk, utoken *token, const uint16_t *text) {
  if (tk == nullptr || token == nullptr || token->tokenizer_data == nullptr || text == nullptr) return nullptr;
  return hand_out(tk, token, text);
}

void set_output_unknown_words_thai_utkzo(thai_utkzo *tk, const char *path) {
  if (tk->unknown_words != nullptr) std::fclose(tk->unknown_words);
  tk->unknown_words = path != nullptr ? std::fopen(path, "ab") : nullptr;
  if (tk->unknown_words == nullptr) pup_exeption(KX_LEVEL_ERROR, "can't open output file for unknwon words\n");
}

int compare_thai_dictionary_entry(const void *a, const void *b) {
  return std::strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
}

// ---------------------------------------------------------------------------
// The u_tokenizer_o adapter

namespace {

thai_utkzo *impl(u_tokenizer_o *tk) { return static_cast<thai_utkzo *>(tk->object); }

}  // namespace

u_tokenizer_o *init_u_tokenizer_o_thai() {
  u_tokenizer_o *tk = init_u_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->first_token = first_token_u_tokenizer_o_thai;
  tk->next_token = next_token_u_tokenizer_o_thai;
  tk->write = write_u_tokenizer_o_thai;
  tk->read = read_u_tokenizer_o_thai;
  tk->release = rm_u_tokenizer_o_thai;
  tk->get_token = get_token_u_tokenizer_o_thai;
  tk->release_token = rm_token_u_tokenizer_o_thai;
  tk->kind = THAI_UTKZO_KIND;
  return tk;
}

u_tokenizer_o *thai_utkzo_to_u_tokenizer_o(thai_utkzo *rec) {
  u_tokenizer_o *tk = init_u_tokenizer_o_thai();
  if (tk != nullptr) tk->object = rec;
  return tk;
}

utoken *first_token_u_tokenizer_o_thai(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  return first_token_thai_utkzo(impl(tk), token, text);
}

utoken *next_token_u_tokenizer_o_thai(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  return next_token_thai_utkzo(impl(tk), token, text);
}

int write_u_tokenizer_o_thai(u_tokenizer_o *tk, FILE *stream) { return write_thai_utkzo(impl(tk), stream); }

int read_u_tokenizer_o_thai(u_tokenizer_o *tk, FILE *stream) {
  tk->object = read_thai_utkzo(stream);
  tk->kind = THAI_UTKZO_KIND;
  return tk->object != nullptr ? 1 : 0;
}

void rm_u_tokenizer_o_thai(u_tokenizer_o *tk, int32_t owner) {
  if (tk == nullptr || owner != tk->owner) return;
  if (tk->ref_count <= 1) {
    rm_thai_utkzo(impl(tk), owner);
    kx_free(tk);
    return;
  }
  tk->ref_count--;
}

utoken *get_token_u_tokenizer_o_thai(u_tokenizer_o *tk) { return get_token_thai_utkzo(impl(tk)); }

void rm_token_u_tokenizer_o_thai(u_tokenizer_o *tk, utoken *token, int32_t owner) {
  rm_token_thai_utkzo(impl(tk), token, owner);
}

void set_output_unknown_words_u_tokenizer_o_thai(u_tokenizer_o *tk, const char *path) {
  set_output_unknown_words_thai_utkzo(impl(tk), path);
}
