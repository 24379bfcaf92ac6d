#include "tokenize/sent_info.h"

#include <cstring>

#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/short_bytes.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

sent_info *init_sent_info() {
  auto *si = static_cast<sent_info *>(kx_alloc0(sizeof(sent_info)));
  if (si) si->tokens = init_dp_tab(100);
  return si;
}

void rm_sent_info(sent_info *si, tokenizer_o *tk, int32_t owner) {
  if (!si || si->owner != owner) return;
  if (si->ref_count > 1) {
    si->ref_count--;
    return;
  }
  if (tk) {
    for (uint32_t i = 0; i < si->allocated; ++i)
      if (auto *t = static_cast<token *>(get_at_dp_tab(si->tokens, i))) tk->rmToken(tk, t, owner);
    if (si->scratch) tk->rmToken(tk, si->scratch, owner);
  }
  free_dp_tab(si->tokens);
  kx_free(si);
}

void clear_sent_info(sent_info *si) { si->nb_words = 0; }

namespace {

// The record at the next word position: reused, or a plain new record.
token *next_record(sent_info *si, const token *model) {
  if (si->nb_words < si->allocated) return si_token(si, si->nb_words);
  token *t = init_token();
  if (model && model->mapped) t->mapped = init_d_string(10);
  set_at_dp_tab(si->tokens, si->nb_words, t);
  si->allocated = si->nb_words + 1;
  return t;
}

// The byte table of a character-set tokenizer whose walk is its plain
// one, or null: a word is then a longest run of bytes of 128 or more and
// bytes the table marks (its UTF-8 mode walks an automaton instead).
const unsigned char *charset_word_table(const tokenizer_o *tk) {
  if (tk->kind != TKZ_KIND_CHARSET || tk->first_token != first_tokenO_charset_tkize ||
      tk->next_token != next_tokenO_charset_tkize || tk->cpToken != cpToken_charset_tkize)
    return nullptr;
  const auto *rec = static_cast<const charset_tkize *>(tk->impl);
  return rec && !rec->utf8_next ? rec->table : nullptr;
}

// The word kinds of a byte table: 0 between words, 1 in a word, 2 the end
// of the text. Kept for the last table seen (compared whole, as a table's
// bytes may change under the same address), since most callers tokenize
// text after text with one tokenizer.
// Out of line, so that the walk reads the kinds through a plain pointer.
[[gnu::noinline]] const unsigned char *word_kinds(const unsigned char *table) {
  struct kinds {
    const unsigned char *table = nullptr;
    unsigned char seen[128];
    unsigned char kind[256];
  };
  thread_local kinds k;
  if (k.table == table && std::memcmp(k.seen, table, 128) == 0) return k.kind;
  for (int c = 0; c < 128; ++c) k.kind[c] = table[c] != 0 ? 1 : 0;
  std::memset(k.kind + 128, 1, 128);
  k.kind[0] = 2;
  std::memcpy(k.seen, table, 128);
  k.table = table;
  return k.kind;
}

// n bytes (no NUL among them) as the record's text, as set_text_token puts
// them: a short word that fits the buffer in two loads and two stores that
// may overlap, reading nothing outside the word.
inline void put_word(token *t, const char *from, uint64_t n) {
  d_string *w = t->word;
  if (n + 1 >= w->capacity || n > 16) {
    set_text_token(t, from, n);
    return;
  }
  char *to = w->buffer;
  copy_short_bytes(to, from, n);
  to[n] = 0;
  w->length = n;
}

// The character-set walk written straight into the records: each record
// takes what a copy of the walk's token would give it (the scratch token's
// other fields, the word's span, number and text), and the scratch token
// is left holding the last word, as after the walk. The walk stops at the
// same length limit (a word reaching it is cut there).
uint32_t charset_words(sent_info *si, const char *text, const unsigned char *table) {
  constexpr int32_t limit = 100000000;
  const unsigned char *kind = word_kinds(table);
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  token *model = si->scratch;
  token *last = nullptr;
  // The fields cp_token_fields copies from the scratch token that the walk
  // does not set.
  const int8_t variable = model->length_is_variable;
  const int32_t ordinal = model->ordinal, sentence_end = model->sentence_end, case_class = model->case_class,
                hyphen = model->hyphen, type = model->type, sent_id = model->sent_id;
  for (int32_t p = 0;;) {
    unsigned char k;
    while ((k = kind[s[p]]) == 0) ++p;
    if (k == 2 || p >= limit) break;
    const int32_t start = p;
    while (kind[s[p]] == 1) ++p;
    if (p > limit) p = limit;
    token *t = next_record(si, model);
    t->start = start;
    t->end = p - 1;
    t->word_start = t->word_end = static_cast<int32_t>(si->nb_words);
    t->length_is_variable = variable;
    t->ordinal = ordinal;
    t->sentence_end = sentence_end;
    t->case_class = case_class;
    t->hyphen = hyphen;
    t->type = type;
    t->sent_id = sent_id;
    put_word(t, text + start, static_cast<uint64_t>(p - start));
    si->nb_words++;
    last = t;
    if (p >= limit) break;
  }
  if (last) {
    model->start = last->start;
    model->end = last->end;
    model->word_start = last->word_start;
    model->word_end = last->word_end;
    set_text_token(model, last->word->buffer, last->word->length);
  }
  return si->nb_words;
}

}  // namespace

uint32_t tokenize_to_sent_info(sent_info *si, const char *text, tokenizer_o *tk) {
  if (!si->scratch) {
    si->scratch = tk->getToken(tk);
    si->scratch->owner = si->owner;
  }
  si->nb_words = 0;
  if (const unsigned char *table = charset_word_table(tk)) return charset_words(si, text, table);
  if (!tk->first_token(tk, si->scratch, text)) return 0;
  do {
    tk->cpToken(tk, next_record(si, si->scratch), si->scratch);
    si->nb_words++;
  } while (tk->next_token(tk, si->scratch, text));
  return si->nb_words;
}

token *add_token_si(sent_info *si, const token *t, tokenizer_o *tk) {
  token *r = tk->cpToken(tk, next_record(si, t), t);
  si->nb_words++;
  return r;
}

int32_t add_word_si(sent_info *si, tokenizer_o *tk, const char *word, int32_t start, int32_t end,
                    int32_t word_start, int32_t word_end) {
  token *t;
  if (si->nb_words < si->allocated) {
    t = si_token(si, si->nb_words);
  } else {
    t = tk->getToken(tk);
    set_at_dp_tab(si->tokens, si->nb_words, t);
    si->allocated = si->nb_words + 1;
  }
  strcpy_d_string(t->word, word);
  t->start = start;
  t->end = end;
  t->word_start = word_start;
  t->word_end = word_end;
  int32_t result = 0;
  if (case_semantic *cs = tk->caseSemantic ? tk->caseSemantic(tk) : nullptr) {
    t->case_class = result = get_case_str_case_semantic(word, cs);
  } else if (case_mapping *cm = tk->casemapping ? tk->casemapping(tk) : nullptr) {
    tk->set_case_type(tk, t, cm);
    result = t->case_class;
  } else {
    t->case_class = CASE_STR_UNKNOWN;
  }
  si->nb_words++;
  return result;
}

void sent_info_to_flat_string(d_string *out, const sent_info *si, int32_t unused,
                              const accentuated_char *accents) {
  sent_info_to_flat_string_map(out, nullptr, nullptr, si, unused, accents);
}

void sent_info_to_flat_string_map(d_string *out, dl_tab *offset_map, dl_tab *flat_map,
                                  const sent_info *si, int32_t, const accentuated_char *accents) {
  clear_d_string(out);
  int32_t previous_end = -1;
  for (uint32_t j = 0; j < si->nb_words; ++j) {
    const token *t = si_token(si, j);
    if (j > 0) {
      if (flat_map) set_at_dl_tab(flat_map, static_cast<uint32_t>(out->length), static_cast<int32_t>(j - 1));
      d_string_add_char(out, '/');
    }
    for (const char *p = t->word->buffer; *p; ++p) {
      auto c = static_cast<unsigned char>(*p);
      if (flat_map) set_at_dl_tab(flat_map, static_cast<uint32_t>(out->length), static_cast<int32_t>(j));
      if (c == '/') {
        d_string_add_char(out, ' ');
        if (flat_map) set_at_dl_tab(flat_map, static_cast<uint32_t>(out->length), static_cast<int32_t>(j));
        d_string_add_char(out, 's');
        continue;
      }
      if (accents && accents->lower_strings && accents->lower_strings[c] &&
          accents->lower_strings[c][0])
        c = static_cast<unsigned char>(accents->lower_strings[c][0]);
      d_string_add_char(out, static_cast<char>(c));
    }
    if (offset_map) {
      // Bytes between two words belong to the earlier one.
      for (int32_t b = previous_end + 1; b < t->start; ++b)
        set_at_dl_tab(offset_map, static_cast<uint32_t>(b), j == 0 ? 0 : static_cast<int32_t>(j - 1));
      for (int32_t b = j == 0 ? 0 : t->start; b <= t->end; ++b)
        set_at_dl_tab(offset_map, static_cast<uint32_t>(b), static_cast<int32_t>(j));
    }
    previous_end = t->end;
  }
  if (flat_map && si->nb_words > 0)
    set_at_dl_tab(flat_map, static_cast<uint32_t>(out->length), static_cast<int32_t>(si->nb_words - 1));
}

namespace {

void linear_automaton(FSOBJECT *aut, const sent_info *si, bool years) {
  aut->clear(aut);
  ALPH_O *alph = aut->getAlph(aut, 0);
  for (uint32_t i = 0; i < si->nb_words; ++i) {
    const token *t = si_token(si, i);
    aut->addState(aut);
    uint32_t labels[2] = {alph->inAddString(alph, t->word->buffer), 0};
    aut->addTrans(aut, i, labels, i + 1);
    size_t length = t->word->length;
    if (years && t->case_class == CASE_STR_DIGIT && (length == 2 || length == 4)) {
      labels[0] = alph->inAddString(alph, "_YEAR");
      aut->addTrans(aut, i, labels, i + 1);
    }
  }
  aut->addState(aut);
  aut->setStateType(aut, si->nb_words, 5);
}

}  // namespace

void to_flat_fso_sent_info(FSOBJECT *aut, const sent_info *si) { linear_automaton(aut, si, false); }
void to_fso_sent_info(FSOBJECT *aut, const sent_info *si) { linear_automaton(aut, si, true); }

int display_sent_info(FILE *stream, const sent_info *si) {
  int r = std::fprintf(stream, "SENT_INFO:\n");
  r = std::fprintf(stream, "%d words\n", static_cast<int>(si->nb_words));
  for (uint32_t i = 0; i < si->nb_words; ++i)
    r = std::fprintf(stream, "%s (%d,%d)\n", si_word(si, i), si_start(si, i), si_end(si, i));
  return r;
}

int display_sent_info_std(const sent_info *si) { return display_sent_info(stdout, si); }
int32_t is_word_spellable_sent_info(const sent_info *) { return 1; }
int32_t assert_struct_sent_info(const sent_info *) { return 1; }
