#include "oxle/ti/ti_build.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/chmap_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/d_ustring.h"
#include "foundation/dt_engine.h"
#include "foundation/tables.h"
#include "morphology/hntagger_run.h"
#include "morphology/htagger_run.h"
#include "morphology/mdic_o.h"
#include "morphology/u_htagger.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/ti/ti.h"
#include "oxle/ti/ti_rows.h"
#include "segment/u_sentence_tkzo.h"
#include "tokenize/sent_info.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;
// The chunk is UTF-8: the Unicode tagger then gives byte offsets in it, and
// the sentences are converted from and back to UTF-8; the tagger tokenizes
// with its own Unicode tokenizer.
constexpr kx_encoding UTF8_ENCODING = 85;

void put(dl_tab *t, uint32_t i, uint32_t v) { set_at_dl_tab(t, i, static_cast<int32_t>(v)); }
uint32_t cell(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }

uint32_t add_plain(ti *l, uint32_t label, uint32_t start, uint32_t end, uint32_t sentence) {
  ti_item *item = get_ti_item(l);
  item->label = label;
  item->start = start;
  item->end = end;
  item->sentence = sentence;
  add_plain_item_ti(l, item);
  return item->id;
}

// A fresh position: no break, no items, its graph state.
void open_position(ti *l, uint32_t p) {
  put(l->no_break, p, 0);
  put(l->position_counts, p, 0);
  add_primary_state_ti_graph(l, p);
}

// Positions first .. first + count - 1 at once, as open_position makes each.
void open_positions(ti *l, uint32_t first, uint32_t count) {
  if (count == 0) return;
  const uint32_t last = first + count - 1;
  if (last < first || set_at_dl_tab(l->no_break, last, 0) == nullptr ||
      set_at_dl_tab(l->position_counts, last, 0) == nullptr) {
    for (uint32_t p = first; p < first + count; ++p) open_position(l, p);
    return;
  }
  std::fill(l->no_break->cells + first, l->no_break->cells + last + 1, 0);
  std::fill(l->position_counts->cells + first, l->position_counts->cells + last + 1, 0);
  add_primary_states_ti_graph(l, first, count);
  // Nearly every position gets items: their rows are made in one run.
  if (ti_rows::make_rows(&l->position_items, first, count, ti_rows::ITEMS) &&
      last + 1 > l->position_rows_used)
    l->position_rows_used = last + 1;
}

// Paragraph starts: the start of every non-empty token of the main
// classifier's paragraph tokenizer over the chunk.
std::vector<uint32_t> paragraph_starts(const ti *l, const ox *rules) {
  std::vector<uint32_t> starts;
  sentence_tkzo *p = rules && rules->classifier ? rules->classifier->paragraph_tokenizer : nullptr;
  if (p == nullptr) return starts;
  sentence_token *t = get_token_sentence_tkzo(p);
  for (sentence_token *s = first_token_sentence_tkzo(t, l->text->buffer, p, nullptr); s;
       s = next_token_sentence_tkzo(t, l->text->buffer, p, nullptr))
    if (get_start_sentence_token(s) != get_end_sentence_token(s))
      starts.push_back(static_cast<uint32_t>(get_start_sentence_token(s)));
  rm_token_sentence_tkzo(t, p, 0);
  return starts;
}

// The paragraph of each word in order: one step at most per word.
struct Paragraphs {
  std::vector<uint32_t> starts;
  uint32_t current = 0, next = 1;
  uint32_t of(uint32_t start) {
    if (next < starts.size() && start >= starts[next]) current = next++;
    return current;
  }
};

// The items every builder makes after a word's own: the token type's
// concept and the case-insensitive form.
void typed_and_cis(ti *l, const ox *rules, uint32_t w, uint32_t sentence, int32_t type) {
  const uint32_t concept_label = get_concept_id_if_tk_type_exported(rules, type);
  if (concept_label != ABSENT) add_plain(l, concept_label, w, w + 1, sentence);
  add_cis_item_ti(w, w, w + 1, sentence, l, rules);
}

// The word's text may be given (the same bytes as the stored word's).
uint32_t word_item(ti *l, uint32_t w, uint32_t sentence, const char *text = nullptr) {
  if (text == nullptr) text = get_at_d_strings(nullptr, l->words, w);
  const uint32_t label = l->words_by_rule_labels ? get_rule_label_with_presence_ti(l, text)
                                                 : get_label_with_presence_ti(l, text);
  put(l->word_labels, w, label);
  return add_plain(l, label, w, w + 1, sentence);
}

// The labels of the tag names a tagger result keeps with their colon, by
// the name's address: within one chunk's loop over the result each address
// holds one name, and a chunk has a few dozen tags. Its first look-up also
// records the label's presence.
struct TagLabels {
  static constexpr uint32_t SLOTS = 64;
  const char *names[SLOTS] = {};
  uint32_t labels[SLOTS] = {};
  uint32_t of(ti *l, const char *name) {
    const auto slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name) >> 3) & (SLOTS - 1);
    if (names[slot] == name) return labels[slot];
    const uint32_t label = get_label_with_presence_ti(l, name);
    names[slot] = name;
    labels[slot] = label;
    return label;
  }
};

// A tag name the tagger keeps with its colon (":TAG") is the label's text
// as it stands; other names get the colon in the lattice's scratch string.
void tag_item_named(ti *l, uint32_t w, uint32_t sentence, const char *colon_tag, TagLabels &known) {
  add_plain(l, known.of(l, colon_tag), w, w + 1, sentence);
}

void tag_item(ti *l, uint32_t w, uint32_t sentence, const char *tag) {
  // ":TAG", built in the lattice's scratch string.
  d_string *name = l->scratch;
  clear_d_string(name);
  d_string_add_char(name, ':');
  if (tag) strcat_d_string(name, tag);
  add_plain(l, get_label_with_presence_ti(l, name->buffer), w, w + 1, sentence);
}

void store_word_place(ti *l, uint32_t w, uint32_t start, uint32_t end, uint32_t sentence,
                      uint32_t paragraph, int32_t type) {
  put(l->word_start, w, start);
  put(l->word_end, w, end);
  put(l->word_sentence, w, sentence);
  put(l->word_paragraph, w, paragraph);
  put(l->word_tk_type, w, static_cast<uint32_t>(type));
}

void store_word(ti *l, uint32_t w, const char *text, uint32_t start, uint32_t end,
                uint32_t sentence, uint32_t paragraph, int32_t type) {
  set_at_d_strings(l->words, w, text ? text : "");
  store_word_place(l, w, start, end, sentence, paragraph, type);
}

void tokenize_whole(ti *l, const ox *rules, tokenizer_o *tk, Paragraphs &paragraphs) {
  clear_d_strings(l->words);
  l->sentence_counter = 1;
  l->nb_words = 0;
  uint32_t n = 0;
  token *t = word_token_ti(l, tk);
  for (token *x = first_token_tokenizer_o(tk, t, l->text->buffer); x;
       x = next_token_tokenizer_o(tk, t, l->text->buffer), ++n) {
    open_position(l, n);
    store_word(l, n, x->word ? x->word->buffer : "", static_cast<uint32_t>(x->start),
               static_cast<uint32_t>(x->end), 0, paragraphs.of(static_cast<uint32_t>(x->start)),
               x->type);
  }
  l->nb_words = n;
  l->tokenizer = tk;
  put(l->sentence_starts, 0, 0);
  open_position(l, n);
  for (uint32_t k = 0; k < n; ++k) {
    word_item(l, k, 0);
    typed_and_cis(l, rules, k, 0, get_at_dl_tab(l->word_tk_type, k));
  }
}

void tokenize_sentences(ti *l, const ox *rules, tokenizer_o *tk, Paragraphs &paragraphs) {
  l->nb_words = 0;
  clear_d_strings(l->words);
  l->sentence_counter = 0;
  open_position(l, 0);
  sentence_tkzo *stk = get_sentence_stkzo_ox(rules);
  if (stk == nullptr) return;
  sentence_token *st = sentence_token_ti(l, stk);
  token *t = word_token_ti(l, tk);
  for (sentence_token *s = first_token_sentence_tkzo(st, l->text->buffer, stk, nullptr); s;
       s = next_token_sentence_tkzo(st, l->text->buffer, stk, nullptr)) {
    const int32_t sentence_start = get_start_sentence_token(s);
    if (sentence_start == get_end_sentence_token(s)) continue;
    const uint32_t number = l->sentence_counter, w = l->nb_words;
    put(l->sentence_starts, number, static_cast<uint32_t>(sentence_start));
    const char *sentence = get_buff_sentence_token(s);
    uint32_t count = 0;
    for (token *x = first_token_tokenizer_o(tk, t, sentence); x;
         x = next_token_tokenizer_o(tk, t, sentence), ++count) {
      const uint32_t o = w + count;
      const uint32_t start = static_cast<uint32_t>(sentence_start + x->start);
      store_word(l, o, x->word ? x->word->buffer : "", start,
                 static_cast<uint32_t>(sentence_start + x->end), number, paragraphs.of(start),
                 x->type);
      put(l->no_break, o, 0);
      put(l->position_counts, o, 0);
      add_primary_state_ti_graph(l, o + 1);
    }
    l->nb_words = w + count;
    l->sentence_counter = number + 1;
    l->tokenizer = tk;
    put(l->no_break, w + count, 0);
    put(l->position_counts, w + count, 0);
    for (uint32_t o = w; o < w + count; ++o) {
      word_item(l, o, number);
      typed_and_cis(l, rules, o, number, get_at_dl_tab(l->word_tk_type, o));
    }
  }
}

// The sentence record of a tagger result: its own, else its inner one's.
sent_info *sentence_of(const htagger_result *r) {
  if (r->sentence) return r->sentence;
  return r->wrapped ? r->wrapped->words : nullptr;
}

}  // namespace

int32_t tokenize_ti(ti *l, const ox *rules) {
  tokenizer_o *tk = get_tkzo_ox(rules);
  Paragraphs paragraphs{paragraph_starts(l, rules)};
  if (tk && rules->tokenization_mode == 0) tokenize_whole(l, rules, tk, paragraphs);
  else if (tk && rules->tokenization_mode == 1) tokenize_sentences(l, rules, tk, paragraphs);
  l->nb_paragraphs = static_cast<uint32_t>(paragraphs.starts.size());
  return 1;
}

int32_t apply_tagging_ti(ti *l, const ox *rules, ox_engine *engine) {
  auto *result = static_cast<htagger_result *>(l->htagger_result);
  auto *tagger = static_cast<htagger *>(get_tagger_ox(rules));
  tokenizer_o *tk = get_tkzo_ox(rules);
  uint32_t n = 0;
  if (result && tagger && rules->tokenization_mode <= 1) {
    sentence_tkzo *stk = rules->tokenization_mode == 1 ? get_sentence_stkzo_ox(rules) : nullptr;
    n = tag_string_htagger(result, l->text->buffer, nullptr, tagger, engine->htagger_engine, tk, stk);
  }
  if (l->sent_info == nullptr && result) {
    l->sent_info = sentence_of(result);
    if (l->sent_info) {
      ++l->sent_info->ref_count;
      // Its token records are those of the tokenizer that filled it: the
      // one given to the tagger, else the tagger's own.
      l->sent_info_tokenizer = tk                 ? tk
                               : result->sentence ? result->tokenizer
                                                  : result->wrapped->tokenizer;
    }
  }
  Paragraphs paragraphs{paragraph_starts(l, rules)};
  l->nb_words = n;
  l->tokenizer = tk;
  open_positions(l, 0, n + 1);
  const sent_info *words = result ? sentence_of(result) : nullptr;
  // The rule-based tagger's tag names are kept with their colon, and those
  // are the tag items' labels as they stand.
  const hntagger_result *own = result && result->wrapped && result->wrapped->nb_words == n
                                   ? result->wrapped
                                   : nullptr;
  uint32_t last_sentence = 0;
  TagLabels known;
  // Asked once for the chunk: most rule objects export no token type and
  // make no case-insensitive items.
  const bool exports_types = rules != nullptr && rules->exported_tk_types != nullptr;
  const bool case_items = rules != nullptr && rules->classifier != nullptr && rules->classifier->cis_flag != 0;
  for (uint32_t j = 0; j < n; ++j) {
    const uint32_t start = static_cast<uint32_t>(get_start_htagger_result(result, j));
    const uint32_t sentence =
        words && j < words->nb_words ? static_cast<uint32_t>(si_sent_id(words, j)) : 0;
    const token *t = words && j < words->nb_words ? si_token(words, j) : nullptr;
    const auto end = static_cast<uint32_t>(get_end_htagger_result(result, j));
    const char *text = get_word_htagger_result(result, j);
    store_word(l, j, text, start, end, sentence, paragraphs.of(start), 0);
    word_item(l, j, sentence, text ? text : "");
    // A stored name marked with a colon stands for ":" + the tag's name: the
    // tag's name is what follows the mark (and the wrapper's name is its
    // inner result's).
    const char *stored = own ? get_marked_tagname_hntagger_result(own, j) : nullptr;
    if (stored && stored[0] == ':') tag_item_named(l, j, sentence, stored, known);
    else tag_item(l, j, sentence, get_tagname_htagger_result(result, j));
    if (exports_types) {
      const uint32_t concept_label = get_concept_id_if_tk_type_exported(rules, t ? t->type : -1);
      if (t && concept_label != ABSENT) add_plain(l, concept_label, j, j + 1, sentence);
    }
    if (case_items) add_cis_item_ti(j, j, j + 1, sentence, l, rules);
    last_sentence = sentence;
  }
  l->sentence_counter = n ? last_sentence + 1 : 1;
  l->nb_paragraphs = static_cast<uint32_t>(paragraphs.starts.size());
  return 1;
}

int32_t apply_tagged_words_ti(ti *l, const ox *rules, const ti_tagged_word *words,
                              uint32_t count) {
  Paragraphs paragraphs{paragraph_starts(l, rules)};
  const uint32_t n = words ? count : 0;
  l->nb_words = n;
  l->tokenizer = get_tkzo_ox(rules);
  open_positions(l, 0, n + 1);
  uint32_t last_sentence = 0;
  for (uint32_t j = 0; j < n; ++j) {
    const ti_tagged_word &w = words[j];
    store_word(l, j, w.word, w.start, w.end, w.sentence, paragraphs.of(w.start), 0);
    word_item(l, j, w.sentence);
    tag_item(l, j, w.sentence, w.tag);
    add_cis_item_ti(j, j, j + 1, w.sentence, l, rules);
    last_sentence = w.sentence;
  }
  l->sentence_counter = n ? last_sentence + 1 : 1;
  l->nb_paragraphs = static_cast<uint32_t>(paragraphs.starts.size());
  return 1;
}

namespace {

struct UWord {
  uint32_t start, end, sentence;
  std::string text, tag;
};

// The words of one tagged piece of text, its offsets moved by `shift`.
void take_u_words(std::vector<UWord> &words, ti *l, u_htagger_result *r, int32_t count,
                  uint32_t shift, uint32_t sentence, bool by_root, d_string *scratch) {
  for (int32_t j = 0; j < count; ++j) {
    UWord w;
    w.start = shift + static_cast<uint32_t>(get_start_u_htagger_result(r, j));
    w.end = shift + static_cast<uint32_t>(get_end_u_htagger_result(r, j));
    w.sentence = sentence;
    const char *word = get_word_u_htagger_result(r, j);
    w.text = word ? word : "";
    get_root_u_htagger_result(scratch, r, j);
    const std::string root = scratch->buffer;
    if (by_root && !root.empty()) w.text = root;
    set_at_d_strings(l->roots, static_cast<uint32_t>(words.size()),
                     root.empty() ? (word ? word : "") : root.c_str());
    if (ambiguous_u_htagger_result(r, j)) {
      get_ambiguous_u_htagger_result(scratch, r, j, '_');
      w.tag = scratch->buffer;
    } else {
      const char *tag = get_tagname_u_htagger_result(r, j);
      w.tag = tag ? tag : "";
    }
    words.push_back(std::move(w));
  }
}

}  // namespace

int32_t apply_utagging_ti(ti *l, const ox *rules, const ox_context *context, ox_engine *engine) {
  auto *tagger = static_cast<u_htagger *>(get_uhtagger_ox(rules));
  if (tagger == nullptr) return 1;
  if (l->roots == nullptr) l->roots = init_d_strings(1024);
  if (l->u_htagger_result == nullptr) l->u_htagger_result = init_u_htagger_result(tagger);
  if (engine->u_htagger_engine == nullptr) engine->u_htagger_engine = init_u_htagger_engine();
  auto *result = static_cast<u_htagger_result *>(l->u_htagger_result);
  const bool by_root = context && context->match_root;
  tokenizer_o *tk = get_tkzo_ox(rules);
  d_string *scratch = get_ds_dt_engine(engine->pools);
  std::vector<UWord> words;
  if (rules->tokenization_mode == 1) {
    sentence_tkzo *stk = get_sentence_stkzo_ox(rules);
    if (stk) {
      sentence_token *st = get_token_sentence_tkzo(stk);
      uint32_t i = 0;
      for (sentence_token *s = first_token_sentence_tkzo(st, l->text->buffer, stk, nullptr); s;
           s = next_token_sentence_tkzo(st, l->text->buffer, stk, nullptr), ++i) {
        const int32_t count = tag_string_u_htagger(result, get_buff_sentence_token(s), UTF8_ENCODING,
                                                   tagger, engine->u_htagger_engine, nullptr);
        take_u_words(words, l, result, count, static_cast<uint32_t>(get_start_sentence_token(s)), i,
                     by_root, scratch);
      }
      rm_token_sentence_tkzo(st, stk, 0);
    }
  } else if (get_chmap_u_htagger(tagger) && get_utkzo_u_htagger(tagger)) {
    const chmap *map = get_chmap_u_htagger(tagger);
    d_ustring *units = init_d_ustring(l->text->length + 1);
    touni_chmap(units, l->text->buffer, l->text->length, UTF8_ENCODING, map);
    u_sentence_tkzo *stk = build_u_sentence_tkzo(get_utkzo_u_htagger(tagger));
    u_sentence_token *st = get_token_u_sentence_tkzo(stk);
    d_string *sentence = init_d_string(256);
    uint32_t shift = 0, i = 0;
    for (u_sentence_token *s = first_token_u_sentence_tkzo_with_separator(st, get_buff_d_ustring(units), stk);
         s; s = next_token_u_sentence_tkzo_with_separator(st, get_buff_d_ustring(units), stk), ++i) {
      clear_d_string(sentence);
      fromuni_chmap(sentence, get_buff_u_sentence_token(s), UTF8_ENCODING, map);
      const int32_t count = tag_string_u_htagger(result, sentence->buffer, UTF8_ENCODING, tagger,
                                                 engine->u_htagger_engine, nullptr);
      take_u_words(words, l, result, count, shift, i, false, scratch);
      shift += static_cast<uint32_t>(sentence->length);
    }
    free_d_string(sentence);
    rm_token_u_sentence_tkzo(st, stk, 0);
    rm_u_sentence_tkzo(stk, 0);
    free_d_ustring(units);
  }
  const auto n = static_cast<uint32_t>(words.size());
  l->nb_words = n;
  l->tokenizer = tk;
  open_positions(l, 0, n + 1);
  mdic_o *dictionary = by_root ? get_mdic_o_u_htagger(tagger) : nullptr;
  d_strings *roots = dictionary ? init_d_strings(16) : nullptr;
  d_strings *infos = dictionary ? init_d_strings(16) : nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const UWord &w = words[i];
    // Without paragraph numbers on this road every word is in paragraph 0.
    store_word(l, i, w.text.c_str(), w.start, w.end, w.sentence, 0, 0);
    word_item(l, i, w.sentence);
    tag_item(l, i, w.sentence, w.tag.c_str());
    if (dictionary) {
      clear_d_strings(roots);
      const int32_t count = get_roots_mdic_o(roots, infos, w.text.c_str(), dictionary);
      uint32_t previous = ABSENT;
      for (int32_t k = 0; k < count; ++k) {
        const uint32_t label = get_label_with_presence_ti(
            l, get_at_d_strings(nullptr, roots, static_cast<uint32_t>(k)));
        if (label != previous) add_plain(l, label, i, i + 1, w.sentence);
        previous = label;
      }
    }
    add_cis_item_ti(i, i, i + 1, w.sentence, l, rules);
    l->sentence_counter = w.sentence;
  }
  if (roots) rm_d_strings(roots, roots->owner);
  if (infos) rm_d_strings(infos, infos->owner);
  release_ds_dt_engine(engine->pools, scratch);
  return 1;
}

int32_t add_cis_item_ti(uint32_t word, uint32_t start, uint32_t end, uint32_t sentence, ti *l,
                        const ox *rules) {
  const ox_classifier *c = rules ? rules->classifier : nullptr;
  if (c == nullptr || c->cis_flag == 0) return 0;
  tolower_match_string_ox_classifier(l->scratch, get_at_d_strings(nullptr, l->words, word), c);
  if (c->cis_suffix) strcat_d_string(l->scratch, c->cis_suffix->buffer);
  ti_item *item = get_ti_item(l);
  item->label = get_label_with_presence_ti(l, l->scratch->buffer);
  item->start = start;
  item->end = end;
  item->sentence = sentence;
  return add_plain_item_ti(l, item);
}

uint32_t get_concept_id_if_tk_type_exported(const ox *rules, int32_t type) {
  if (rules == nullptr || rules->exported_tk_types == nullptr) return ABSENT;
  for (uint32_t i = 0; i < rules->nb_exported_tk_types; ++i)
    if (get_at_dl_tab(rules->exported_tk_types, i) == type)
      return cell(rules->exported_tk_type_concepts, i);
  return ABSENT;
}

namespace {

// Appends a word to a flat string, each "/" as " s". Room for the worst
// case is made first and the bytes written in place: every chunk's words
// pass through here twice.
void flat_word(d_string *out, const char *word, size_t n) {
  const uint64_t need = out->length + 2 * n + 1;
  if (need >= out->capacity && !d_string_adjust_size(out, 2 * need)) return;
  char *p = out->buffer + out->length;
  for (size_t i = 0; i < n; ++i) {
    const char ch = word[i];
    if (ch == '/') {
      *p++ = ' ';
      *p++ = 's';
    } else {
      *p++ = ch;
    }
  }
  *p = 0;
  out->length = static_cast<uint64_t>(p - out->buffer);
}

void flat_separator(d_string *out) {
  if (out->length + 1 >= out->capacity && !d_string_adjust_size(out, 2 * (out->length + 2)))
    return;
  out->buffer[out->length++] = '/';
  out->buffer[out->length] = 0;
}

void map_to(dl_tab *map, uint32_t from, uint32_t to, uint32_t k) {
  if (map == nullptr || to < from) return;
  // The last cell first: one growth check makes room for the whole run.
  if (set_at_dl_tab(map, to, static_cast<int32_t>(k)) == nullptr) return;
  std::fill(map->cells + from, map->cells + to, static_cast<int32_t>(k));
}

}  // namespace

int32_t tokenized_ti_to_flat_string_separators(const ti *l, d_string *flat, dl_tab *separators) {
  clear_d_string(flat);
  const uint32_t n = l->nb_words;
  if (n == 0) return 0;
  // Every separator's cell at once: the words are many and short, so the
  // loop below writes cells, separators and bytes in place, with one room
  // check a word.
  if (n > 1 && set_at_dl_tab(separators, n - 2, 0) == nullptr) return -1;
  int32_t *cells = separators->cells;
  for (uint32_t k = 0; k < n; ++k) {
    const char *word = get_at_d_strings(nullptr, l->words, k);
    const size_t size = std::strlen(word);
    // A separator, and each byte at most twice ("/" is written " s").
    const uint64_t need = flat->length + 2 * size + 2;
    if (need >= flat->capacity && !d_string_adjust_size(flat, 2 * need)) return -1;
    char *p = flat->buffer + flat->length;
    if (k > 0) {
      cells[k - 1] = static_cast<int32_t>(flat->length);
      *p++ = '/';
    }
    for (size_t i = 0; i < size; ++i) {
      const char ch = word[i];
      if (ch == '/') {
        *p++ = ' ';
        *p++ = 's';
      } else {
        *p++ = ch;
      }
    }
    *p = 0;
    flat->length = static_cast<uint64_t>(p - flat->buffer);
  }
  return static_cast<int32_t>(n - 1);
}

int32_t tokenized_ti_to_flat_string_map(const ti *l, const ox *rules, d_string *flat,
                                        d_string *lower_flat, dl_tab *text_map, dl_tab *flat_map,
                                        dl_tab *lower_flat_map) {
  const ox_classifier *c = rules ? rules->classifier : nullptr;
  clear_d_string(flat);
  if (lower_flat) clear_d_string(lower_flat);
  else lower_flat_map = nullptr;
  if (flat_map) put(flat_map, 0, 0);
  if (lower_flat_map) put(lower_flat_map, 0, 0);
  // The lattice's scratch string: no allocation once it has grown.
  d_string *lower = l->scratch;
  for (uint32_t k = 0; k < l->nb_words; ++k) {
    if (k > 0) {
      flat_separator(flat);
      if (lower_flat) flat_separator(lower_flat);
    }
    const uint64_t f0 = flat->length;
    const char *word = get_at_d_strings(nullptr, l->words, k);
    const size_t n = std::strlen(word);
    flat_word(flat, word, n);
    // Each byte of the word, the separator before it (the word before) and
    // the place just after it map to the word.
    map_to(flat_map, k == 0 ? 1 : static_cast<uint32_t>(f0), static_cast<uint32_t>(flat->length), k);
    if (lower_flat == nullptr) continue;
    const uint64_t g0 = lower_flat->length;
    if (c) {
      tolower_match_string_ox_classifier(lower, word, c);
      flat_word(lower_flat, lower->buffer, std::strlen(lower->buffer));
    } else {
      flat_word(lower_flat, word, n);
    }
    map_to(lower_flat_map, k == 0 ? 1 : static_cast<uint32_t>(g0),
           static_cast<uint32_t>(lower_flat->length), k);
  }
  clear_d_string(lower);
  if (text_map) {
    for (uint32_t k = 0; k < l->nb_words; ++k) {
      const uint32_t start = get_word_start_ti(k, l), end = get_word_end_ti(k, l);
      if (k == 0) {
        map_to(text_map, 0, end, 0);
        continue;
      }
      const uint32_t before = get_word_end_ti(k - 1, l);
      if (start > before + 1) map_to(text_map, before + 1, start - 1, k - 1);
      map_to(text_map, start, end, k);
    }
  }
  return 1;
}
