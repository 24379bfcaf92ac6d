#include "concepts/tx/tx_lattice.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "concepts/tx/tx_clean.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_earlier.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "encodings/chmap_conv.h"
#include "encodings/kx_encoding.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "fst/isin_fso.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "grammar/fso_algorithms/match_aut_in_aut_fso.h"
#include "grammar/rtn/earley.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/hntagger_run.h"
#include "morphology/htagger.h"
#include "morphology/htagger_run.h"
#include "morphology/mrph_engine.h"
#include "morphology/sent_info_tags.h"
#include "morphology/u_htagger.h"
#include "morphology/wdic.h"
#include "morphology/wdic_tokens.h"
#include "morphology/mrph_dic.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_engine.h"
#include "thesaurus/normalizer/normalizer.h"
#include "thesaurus/tlp/tlp_lattice.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

// The number of a state appended to the automaton (the layouts' add slot
// answers the new count).
uint32_t new_state(FSOBJECT *f) {
  f->addState(f);
  return nbStates_fsobject(f) - 1;
}

constexpr uint32_t kNone = 100000000;
constexpr uint32_t kEnd = 100000001;

uint32_t cell(const dl_tab *t, uint32_t i) {
  if (t == nullptr || i >= t->size) return kNone;
  return static_cast<uint32_t>(t->cells[i]);
}

mrph_engine *pools(tx_engine *e) {
  return e != nullptr && e->tag_engine != nullptr ? e->tag_engine->mrph : nullptr;
}

d_string *borrow_ds(tx_engine *e) {
  mrph_engine *m = pools(e);
  return m != nullptr ? get_ds_mrph_engine(m) : init_d_string(100);
}
void give_back(tx_engine *e, d_string *s) {
  if (mrph_engine *m = pools(e)) release_ds_mrph_engine(m, s);
  else free_d_string(s);
}
dl_tab *borrow_dl(tx_engine *e) {
  mrph_engine *m = pools(e);
  dl_tab *t = m != nullptr ? get_dl_mrph_engine(m) : init_dl_tab(100);
  return t;
}
void give_back(tx_engine *e, dl_tab *t) {
  if (mrph_engine *m = pools(e)) release_dl_mrph_engine(m, t);
  else free_dl_tab(t);
}

void add_transition(FSOBJECT *lattice, uint32_t from, uint32_t label, uint32_t to) {
  if (lattice == nullptr || from == kNone || to == kNone || label == kNone) return;
  const uint32_t n = nbStates_fsobject(lattice);
  if (from >= n || to >= n) return;
  const uint32_t bands = lattice->spaceDim(lattice);
  uint32_t small[10];
  uint32_t *labels = bands < 10 ? small : new uint32_t[bands];
  for (uint32_t b = 0; b < bands; ++b) labels[b] = label;
  lattice->addTrans(lattice, from, labels, to);
  if (labels != small) delete[] labels;
}

uint32_t pattern_label(const tx_data *data, uint32_t p) {
  if (data->pattern_labels == nullptr || p >= data->nb_patterns) return kNone;
  return static_cast<uint32_t>(data->pattern_labels[p]);
}

void append_record(dl_tab *records, uint32_t n, uint32_t first, uint32_t last, uint32_t pattern) {
  const uint32_t at = 5 * n;
  set_at_dl_tab(records, at, static_cast<int32_t>(first));
  set_at_dl_tab(records, at + 1, static_cast<int32_t>(last));
  set_at_dl_tab(records, at + 2, static_cast<int32_t>(pattern));
  set_at_dl_tab(records, at + 3, 1);
  set_at_dl_tab(records, at + 4, static_cast<int32_t>(n));
}

// The information text of serial n; an empty one is written only when
// `write_empty`, so that the offsets still frame it.
void append_info(d_string *infos, dl_tab *offsets, uint32_t n, const char *text, size_t len,
                 bool write_empty) {
  set_at_dl_tab(offsets, n, static_cast<int32_t>(infos->length));
  if (len > 0 || write_empty) {
    memcat_d_string(infos, text, len);
    d_string_add_char_pos(infos, 0, infos->length);
    infos->length++;
  }
  set_at_dl_tab(offsets, n + 1, static_cast<int32_t>(infos->length));
}

bool category_found(const hash_string *table, const char *name, size_t len) {
  if (table == nullptr) return false;
  const std::string key(name, len);
  return get_info_hash_string(key.c_str(), table) != kNone;
}

struct item {
  uint32_t pattern;
  const char *text;
  size_t len;
};

// Calls fn for every accepted item of one entry's information string.
template <class F>
void for_each_item(const char *info, int32_t entry_kind, bool allow_cond,
                   const hash_string *categories, const tx_data *data, tx_engine *engine, F fn) {
  const char *p = info;
  while (true) {
    const char *end = std::strchr(p, ',');
    if (end == nullptr) end = p + std::strlen(p);
    const char *q = p;
    uint32_t pattern = kNone;
    if (entry_kind == TX_ENTRY_NAMED) {
      while (q < end && *q != ':') ++q;
      if (q > p && data->name_to_id != nullptr) {
        const std::string name(p, static_cast<size_t>(q - p));
        pattern = get_info_hash_string(name.c_str(), data->name_to_id);
      }
    } else {
      uint64_t v = 0;
      while (q < end && std::isdigit(static_cast<unsigned char>(*q)) && v < kNone)
        v = v * 10 + static_cast<uint64_t>(*q++ - '0');
      if (q > p && v < kNone) pattern = static_cast<uint32_t>(v);
    }
    bool accept = pattern != kNone && pattern < data->nb_patterns;
    const char *text = end;
    const size_t rest = static_cast<size_t>(end - q);
    auto mark = [&](const char *m) { return rest >= std::strlen(m) && std::strncmp(q, m, std::strlen(m)) == 0; };
    if (accept && (mark(":__KXOP1:") || mark(":__KXOP2:"))) {
      const bool wanted = q[7] == '1';
      const char *c = q + 9, *ce = c;
      while (ce < end && *ce != ':') ++ce;
      accept = category_found(categories, c, static_cast<size_t>(ce - c)) == wanted;
      text = ce < end ? ce + 1 : end;
    } else if (accept && allow_cond && mark(":__COND:")) {
      if (engine != nullptr) engine->conditional_seen = 1;
      text = q + 1;
    } else if (q < end && *q == ':') {
      text = q + 1;
    }
    if (accept) fn(item{pattern, text, static_cast<size_t>(end - text)});
    if (*end == 0) break;
    p = end + 1;
  }
}

// Calls fn(first word, last word, information text) for every match of the
// classifier's multi-word entries in the separator-joined word string.
template <class F>
void for_each_classifier_match(char *flat, int32_t separator, const classifier *cl, int32_t mode,
                               tx_engine *engine, F fn) {
  dl_tab *spans = borrow_dl(engine), *bytes = borrow_dl(engine);
  d_string *texts = borrow_ds(engine);
  const int32_t n = match_pattern_with_string_classifier(
      spans, bytes, texts, flat, separator, cl, mode, 1,
      engine != nullptr ? engine->classifier_engine : nullptr);
  const char *info = get_buff_d_string(texts);
  for (int32_t k = 0; k < n; ++k) {
    fn(cell(spans, 2 * k), cell(spans, 2 * k + 1), info);
    info += std::strlen(info) + 1;
  }
  give_back(engine, spans);
  give_back(engine, bytes);
  give_back(engine, texts);
}

// One state's move on a byte, remembered for the rest of the call: the
// layouts behind a regular-expression set look a label up by walking the
// state's transitions, and a longest match from every start byte asks the
// same few (state, byte) pairs again and again. Stamps tell this call's
// entries from earlier calls' without clearing the table.
struct regex_walk {
  std::vector<uint32_t> next, stamp;
  std::vector<uint8_t> group_known, group_open, group_close;
  std::vector<uint32_t> group_stamp;
  uint32_t generation = 0;
};

regex_walk &walk_memo(uint32_t states) {
  thread_local regex_walk w;
  if (++w.generation == 0) {  // wrapped: every stamp is stale again
    std::fill(w.stamp.begin(), w.stamp.end(), 0);
    std::fill(w.group_stamp.begin(), w.group_stamp.end(), 0);
    w.generation = 1;
  }
  if (w.group_stamp.size() < states) {
    w.next.resize(static_cast<size_t>(states) * 256);
    w.stamp.resize(static_cast<size_t>(states) * 256, 0);
    w.group_known.resize(states);
    w.group_open.resize(states);
    w.group_close.resize(states);
    w.group_stamp.resize(states, 0);
  }
  return w;
}

// The words one tagger gave a text, seen alike whatever the tagger.
struct tagged_words {
  uint32_t count = 0;
  ALPH_O *tags = nullptr;  // the tagger's tag alphabet
  std::function<const char *(uint32_t)> word, tag;
  std::function<void(d_string *, uint32_t)> root;
  std::function<int32_t(uint32_t)> start, end;
  std::function<void(dl_tab *, const char *)> syntax;
};

// The tag alphabet of a rule-based tagger: the noun-phrase tagger's when
// it wraps one.
ALPH_O *tag_alphabet(const htagger *h) {
  if (h == nullptr) return nullptr;
  if (h->hntagger != nullptr) return h->hntagger->dic != nullptr ? h->hntagger->dic->tags_alph : nullptr;
  return h->syntax_alph;
}

// The noun-phrase tagger's words of the text, through the engine's result
// (made at the first need and kept).
void tag_with_hntagger(tagged_words *out, const char *text, hntagger *h, tx_engine *engine,
                       tokenizer_o *tk) {
  if (engine->hntagger_result == nullptr) engine->hntagger_result = init_hntagger_result(h);
  hntagger_result *hr = engine->hntagger_result;
  out->count = tag_string_hntagger(hr, text, h, engine->hntagger_engine, tk, nullptr);
  out->tags = h->dic != nullptr ? h->dic->tags_alph : nullptr;
  out->word = [hr](uint32_t i) { return get_word_hntagger_result(hr, i); };
  out->tag = [hr](uint32_t i) { return get_tagname_hntagger_result(hr, i); };
  out->root = [hr](d_string *r, uint32_t i) {
    const char *t = get_root_hntagger_result(hr, i);
    strcpy_d_string(r, t != nullptr ? t : "");
  };
  out->start = [hr](uint32_t i) { return get_start_hntagger_result(hr, i); };
  out->end = [hr](uint32_t i) { return get_end_hntagger_result(hr, i); };
  out->syntax = [h](dl_tab *l, const char *t) { get_pps_syntax_hntagger(l, t, h); };
}

// Tags the text with the first tagger the pattern data has (the
// rule-based tagger, wrapping a noun-phrase tagger or not, the noun-phrase
// tagger, the Unicode tagger in the context's encoding); the engine keeps
// the tagger's result for the next texts. False when the data has none.
bool tag_text(tagged_words *out, const char *text, const tx_data *data,
              const tx_context *context, tx_engine *engine, tokenizer_o *tk) {
  if (htagger *h = data->htagger) {
    if (engine->htagger_result == nullptr) engine->htagger_result = init_htagger_result(h);
    htagger_result *hr = engine->htagger_result;
    out->count = tag_string_htagger(hr, text, nullptr, h, engine->htagger_engine, tk, nullptr);
    out->tags = tag_alphabet(h);
    out->word = [hr](uint32_t i) { return get_word_htagger_result(hr, i); };
    out->tag = [hr](uint32_t i) { return get_tagname_htagger_result(hr, i); };
    out->root = [hr](d_string *r, uint32_t i) { get_root_htagger_result(r, hr, i); };
    out->start = [hr](uint32_t i) { return get_start_htagger_result(hr, i); };
    out->end = [hr](uint32_t i) { return get_end_htagger_result(hr, i); };
    out->syntax = [h](dl_tab *l, const char *t) { get_pps_syntax_htagger(l, t, h); };
    return true;
  }
  if (hntagger *h = data->hntagger) {
    tag_with_hntagger(out, text, h, engine, tk);
    return true;
  }
  if (u_htagger *u = data->u_htagger) {
    if (engine->u_htagger_result == nullptr) engine->u_htagger_result = init_u_htagger_result(u);
    u_htagger_result *hr = engine->u_htagger_result;
    const int32_t n =
        tag_string_u_htagger(hr, text, context->encoding, u, engine->u_htagger_engine, tk);
    out->count = n > 0 ? static_cast<uint32_t>(n) : 0;
    htagger *inner = u->wrapped;
    out->tags = tag_alphabet(inner);
    auto held = std::make_shared<std::string>();
    out->word = [hr](uint32_t i) { return get_word_u_htagger_result(hr, static_cast<int32_t>(i)); };
    // An ambiguous word takes the first of its candidate tags.
    out->tag = [hr, held](uint32_t i) -> const char * {
      const int32_t w = static_cast<int32_t>(i);
      if (!ambiguous_u_htagger_result(hr, w)) return get_tagname_u_htagger_result(hr, w);
      d_string *all = init_d_string(16);
      get_ambiguous_u_htagger_result(all, hr, w, ' ');
      *held = get_buff_d_string(all);
      free_d_string(all);
      held->erase(std::min(held->find(' '), held->size()));
      return held->c_str();
    };
    // An empty root is the word itself.
    out->root = [hr](d_string *r, uint32_t i) {
      const int32_t w = static_cast<int32_t>(i);
      get_root_u_htagger_result(r, hr, w);
      if (r->length == 0) {
        const char *word = get_word_u_htagger_result(hr, w);
        strcpy_d_string(r, word != nullptr ? word : "");
      }
    };
    out->start = [hr](uint32_t i) { return get_start_u_htagger_result(hr, static_cast<int32_t>(i)); };
    out->end = [hr](uint32_t i) { return get_end_u_htagger_result(hr, static_cast<int32_t>(i)); };
    out->syntax = [inner](dl_tab *l, const char *t) {
      if (inner != nullptr) get_pps_syntax_htagger(l, t, inner);
      else set_at_dl_tab(l, 0, static_cast<int32_t>(kEnd));
    };
    return true;
  }
  return false;
}

// One word's labels from state j on, following its tag's syntax list
// ("CAN" the root, "WORD" the word, any other the text of the tag label;
// an empty list is label 0 then "WORD"); labels the tagger cannot name are
// skipped. The state reached.
uint32_t chain_word(FSOBJECT *lattice, ALPH_O *alph, uint32_t j, const dl_tab *syntax,
                    ALPH_O *tags, const char *word, const char *root, d_string *scratch) {
  const uint32_t word_tag = tags != nullptr ? tags->inString(tags, "WORD", nullptr) : kNone;
  const uint32_t root_tag = tags != nullptr ? tags->inString(tags, "CAN", nullptr) : kNone;
  std::vector<uint32_t> list;
  for (uint32_t k = 0; k < syntax->size && static_cast<uint32_t>(syntax->cells[k]) != kEnd; ++k)
    list.push_back(static_cast<uint32_t>(syntax->cells[k]));
  if (list.empty()) list = {0, word_tag};
  for (uint32_t x : list) {
    uint32_t label = kNone;
    if (x == root_tag && x != kNone) {
      label = alph->inAddString(alph, root);
    } else if (x == word_tag && x != kNone) {
      label = alph->inAddString(alph, word);
    } else if (tags != nullptr && x != kNone) {
      clear_d_string(scratch);
      tags->getDString(tags, scratch, x);
      label = alph->inAddString(alph, get_buff_d_string(scratch));
    }
    if (label == kNone) continue;
    const uint32_t next = new_state(lattice);
    add_transition(lattice, j, label, next);
    j = next;
  }
  return j;
}

// A byte of the segmented string as the byte of the text it stands for.
int32_t back_to_text(const dl_tab *segments, int32_t b) {
  return b >= 0 && static_cast<uint32_t>(b) < segments->size ? segments->cells[b] : b;
}

// The chain of a tagged text: per word the labels of its tag's syntax,
// from state j on; the last state final.
void add_tagged_words(FSOBJECT *lattice, tx_result *result, const char *text, ALPH_O *alph,
                      const tx_data *data, const tx_context *context, tx_engine *engine,
                      uint32_t j, int32_t internal_encoding, const dl_tab *remap,
                      const dl_tab *segments) {
  tokenizer_o *tk = result->tokenizer;
  tagged_words tw;
  if (!tag_text(&tw, text, data, context, engine, tk)) return;
  dl_tab *syntax = borrow_dl(engine);
  d_string *root = borrow_ds(engine), *tag_text = borrow_ds(engine);
  for (uint32_t i = 0; i < tw.count; ++i) {
    const char *word = tw.word(i);
    const char *tag = tw.tag(i);
    if (word == nullptr) word = "";
    if (tag == nullptr) tag = "";
    clear_d_string(root);
    tw.root(root, i);
    tw.syntax(syntax, tag);
    j = chain_word(lattice, alph, j, syntax, tw.tags, word, get_buff_d_string(root), tag_text);
    int32_t start = tw.start(i), end = tw.end(i);
    if (segments != nullptr) {
      // Back from the segmented string to the text's bytes.
      start = back_to_text(segments, start);
      end = back_to_text(segments, end);
    } else if (remap != nullptr) {
      // Back to the caller's bytes and encoding.
      if (start >= 0 && static_cast<uint32_t>(start) < remap->size) start = remap->cells[start];
      clear_d_string(tag_text);
      map_chmap(tag_text, word, static_cast<kx_encoding>(context->encoding),
                static_cast<kx_encoding>(internal_encoding), data->chmap);
      if (tag_text->length > 0) {
        end = start + static_cast<int32_t>(tag_text->length) - 1;
        word = get_buff_d_string(tag_text);
      }
    }
    add_word_si(result->sentence, tk, word, start, end, static_cast<int32_t>(i),
                static_cast<int32_t>(i));
    if (context->pps_info) add_pps_info_tx_result(result, get_buff_d_string(root), tag);
  }
  lattice->setStateType(lattice, j, 5);
  give_back(engine, syntax);
  give_back(engine, root);
  give_back(engine, tag_text);
}

// The chain of tagged words alone, from a cleared lattice's start state:
// the reduced builders, which keep no sentence record.
void chain_tagged_words(FSOBJECT *lattice, const tagged_words &tw, tx_engine *engine) {
  lattice->clear(lattice);
  uint32_t j = new_state(lattice);
  ALPH_O *alph = lattice->getAlph(lattice, 0);
  if (alph == nullptr) return;
  dl_tab *syntax = borrow_dl(engine);
  d_string *root = borrow_ds(engine), *scratch = borrow_ds(engine);
  for (uint32_t i = 0; i < tw.count; ++i) {
    const char *word = tw.word(i), *tag = tw.tag(i);
    clear_d_string(root);
    tw.root(root, i);
    clear_dl_tab(syntax);
    tw.syntax(syntax, tag != nullptr ? tag : "");
    j = chain_word(lattice, alph, j, syntax, tw.tags, word != nullptr ? word : "",
                   get_buff_d_string(root), scratch);
  }
  lattice->setStateType(lattice, j, 5);
  give_back(engine, syntax);
  give_back(engine, root);
  give_back(engine, scratch);
}

// Band 0 of a dictionary lattice (tagged or not) into the lattice from its
// start state on, state for state; labels go over by their text into the
// call's label alphabet, which the dictionary's own alphabet need not share.
void copy_word_lattice(FSOBJECT *lattice, FSOBJECT *from, ALPH_O *alph, d_string *scratch) {
  const uint32_t n = nbStates_fsobject(from);
  if (n == 0) return;
  while (nbStates_fsobject(lattice) < n) lattice->addState(lattice);
  ALPH_O *source = from->getAlph(from, 0);
  std::vector<uint32_t> memo;
  auto translate = [&](uint32_t l) {
    if (source == alph || source == nullptr) return l;
    if (l >= memo.size()) memo.resize(static_cast<size_t>(l) + 1, kNone + 1);
    if (memo[l] == kNone + 1) {
      clear_d_string(scratch);
      source->getDString(source, scratch, l);
      memo[l] = scratch->length > 0 ? alph->inAddString(alph, get_buff_d_string(scratch)) : kNone;
    }
    return memo[l];
  };
  void *cursor = from->getTransX(from);
  for (uint32_t s = 0; s < n; ++s) {
    if (from->stateType(from, s) != 0) lattice->setStateType(lattice, s, 5);
    for (void *c = from->firstTransX(from, cursor, s); c != nullptr; c = from->nextTransX(from, cursor))
      add_transition(lattice, s, translate(from->labelX(from, c, 0)), from->arrStateX(from, c));
  }
  from->freeTransX(from, cursor);
}

// The word tagger's words: the text into the result's sentence record,
// then its dictionary lattice.
void add_word_tagger_words(FSOBJECT *lattice, tx_result *result, const char *text, ALPH_O *alph,
                           const tx_data *data, const tx_context *context, tx_engine *engine) {
  tokenizer_o *tk = result->tokenizer;
  if (tk == nullptr || tokenize_to_sent_info(result->sentence, text, tk) == 0) return;
  word_tagger_lattice_tx(lattice, result->sentence, alph, data, context->tagging != 0, false,
                         engine);
}

}  // namespace

void word_tagger_lattice_tx(FSOBJECT *lattice, sent_info *sentence, ALPH_O *alph,
                            const tx_data *data, bool tagging, bool reduce, tx_engine *engine) {
  wtagger *wt = data->wtagger;
  WDIC *dic = wt != nullptr ? wt->dic : nullptr;
  if (dic == nullptr || dic->codes == nullptr || alph == nullptr) return;
  mrph_engine *m = pools(engine);
  FSOBJECT *words = create_fso_for_lookup_wdic(dic, m, nullptr);
  if (words == nullptr) return;
  clear_fsobject(words);
  sent_info_to_fso_wdic(words, sentence, dic, m);
  d_string *scratch = borrow_ds(engine);
  auto scratch_fso = [&](uint32_t bands, ALPH_O **alphs) {
    FSOBJECT *f = m != nullptr ? get_fso_mrph_engine(m, bands, alphs) : init_fso_from_model(bands, alphs, 1);
    clear_fsobject(f);
    return f;
  };
  auto give_back_fso = [&](FSOBJECT *f) {
    if (m != nullptr) release_fso_mrph_engine(m, f);
    else rm_fsobject(f);
  };
  if (tagging && engine != nullptr && engine->tag_engine != nullptr) {
    // The tagged paths carry the tagger's own weight alphabet, which the
    // tagging gives the automaton whatever it held: a scratch automaton
    // made over another (the engine's integer alphabet) would have that
    // one released under it.
    ALPH_O *weights = dic->codes->weight_alph;
    if (weights == nullptr && wt->tag_aut != nullptr && wt->tag_aut->spaceDim(wt->tag_aut) > 1)
      weights = wt->tag_aut->getAlph(wt->tag_aut, 1);
    ALPH_O *two[2] = {dic->codes->alph, weights != nullptr ? weights : engine->tag_alphabet};
    FSOBJECT *tagged = scratch_fso(2, two);
    tag_fso_wtagger(tagged, words, wt, engine->tag_engine);
    if (reduce) {
      // The best paths share their tails: one band, equal states merged.
      ALPH_O *one[1] = {dic->codes->alph};
      FSOBJECT *reduced = scratch_fso(1, one);
      pseudo_acyclic_minimize_fso(reduced, tagged, engine->tag_engine);
      copy_word_lattice(lattice, reduced, alph, scratch);
      give_back_fso(reduced);
    } else {
      copy_word_lattice(lattice, tagged, alph, scratch);
    }
    give_back_fso(tagged);
  } else {
    copy_word_lattice(lattice, words, alph, scratch);
  }
  give_back(engine, scratch);
  give_back_fso(words);
}

int32_t match_regex_set_tx(dl_tab *positions, dl_tab *values, const char *text, FSOBJECT *fso) {
  if (fso == nullptr || fso->nb_states == 0 || text == nullptr) return 0;
  const props *p = fso->props(fso);
  if (p == nullptr || p->start_anchor != 0 || p->end_anchor != 0)
    return match_string_fso_with_info_group(positions, values, nullptr, nullptr, text, fso, 0);
  constexpr uint32_t kOpen = 17, kClose = 18;  // group labels: they read no byte
  const uint32_t states = fso->nb_states;
  regex_walk &w = walk_memo(states);
  const uint32_t gen = w.generation;
  void *cursor = fso->getTransX(fso);
  auto step = [&](uint32_t s, uint32_t label) -> uint32_t {
    void *c = fso_first_with_label(fso, cursor, s, label, 0);
    return c == nullptr ? FSO_ABSENT : fso->arrStateX(fso, c);
  };
  auto byte_step = [&](uint32_t s, unsigned char b) -> uint32_t {
    const size_t at = static_cast<size_t>(s) * 256 + b;
    if (w.stamp[at] != gen) {
      w.next[at] = step(s, b);
      w.stamp[at] = gen;
    }
    return w.next[at];
  };
  auto groups = [&](uint32_t s) {
    if (w.group_stamp[s] != gen) {
      w.group_open[s] = step(s, kOpen) != FSO_ABSENT;
      w.group_close[s] = step(s, kClose) != FSO_ABSENT;
      w.group_stamp[s] = gen;
    }
    return w.group_open[s] || w.group_close[s];
  };
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t s = 0;
    int32_t best_end = -1, best_value = 0;
    auto reached = [&](uint32_t state, int32_t end) {
      const int32_t v = fso->stateType(fso, state);
      if (v != 0) {
        best_end = end;
        best_value = v;
      }
    };
    int32_t pos = i;
    uint64_t free_moves = 0;
    while (pos < n && s < states) {
      if (free_moves++ <= 2ull * states && groups(s)) {
        if (w.group_open[s]) {
          s = step(s, kOpen);
          continue;
        }
        s = step(s, kClose);
        reached(s, pos > i ? pos - 1 : i);
        continue;
      }
      const uint32_t to = byte_step(s, static_cast<unsigned char>(text[pos]));
      if (to == FSO_ABSENT) break;
      s = to;
      reached(s, pos);
      ++pos;
      free_moves = 0;
    }
    if (best_end >= 0) {
      set_at_dl_tab(positions, 2 * count, i);
      set_at_dl_tab(positions, 2 * count + 1, best_end);
      set_at_dl_tab(values, count, best_value);
      ++count;
    }
  }
  fso->freeTransX(fso, cursor);
  return count;
}

bool is_regex_fpat_tx(const fpat *f) {
  return f != nullptr && f->dictionary_only != 0 && f->forward_fso != nullptr &&
         f->forward_fso->type != FSO_TYPE_TR_D143 && f->reverse_aut == nullptr &&
         f->failure_tab == nullptr && f->info != nullptr && f->info->text_count > 0;
}

void add_tagging_results_to_fso_tx(FSOBJECT *lattice, tx_result *result, const char *text,
                                   ALPH_O *alphabet_copy, const tx_data *data,
                                   const tx_context *context, tx_engine *engine,
                                   int32_t internal_encoding, const dl_tab *position_map) {
  // Words of a text converted into the tagger's encoding are mapped back.
  const bool remap_on = data->utf8_tokenizer == nullptr && internal_encoding != 0 &&
                        internal_encoding != context->encoding && data->chmap != nullptr &&
                        position_map != nullptr;
  // Words of the Unicode tokenizer's segmented string go back to the text.
  const dl_tab *segments =
      data->utf8_tokenizer != nullptr && position_map != nullptr && position_map->size > 0
          ? position_map
          : nullptr;
  clear_sent_info(result->sentence);
  lattice->clear(lattice);
  if (alphabet_copy != nullptr && lattice->getAlph(lattice, 0) != alphabet_copy)
    lattice->setAlph(lattice, 0, alphabet_copy);
  ALPH_O *alph = lattice->getAlph(lattice, 0);
  uint32_t j = new_state(lattice);
  tokenizer_o *tk = result->tokenizer;
  if (tk == nullptr && context->tagging && data->u_htagger != nullptr) {
    // The Unicode tagger cuts its words itself; the sentence record only
    // needs token records to hold them.
    static tokenizer_o *const token_maker =
        charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
    tk = result->tokenizer = token_maker;
  }
  if (tk == nullptr || alph == nullptr) return;
  // Without tagging (or without a tagger to tag with) each word is "##"
  // then its own text; a pattern set whose taggers are absent keeps the
  // start state alone when tagging is asked for.
  const bool tagger = data->htagger || data->hntagger || data->u_htagger || data->wtagger;
  if (context->tagging && !tagger) return;
  if (data->wtagger != nullptr) {
    add_word_tagger_words(lattice, result, text, alph, data, context, engine);
    return;
  }
  if (context->tagging) {
    add_tagged_words(lattice, result, text, alph, data, context, engine, j, internal_encoding,
                     remap_on ? position_map : nullptr, segments);
    return;
  }
  mrph_engine *m = pools(engine);
  sent_info *words = m != nullptr ? get_sent_info_mrph_engine(m, tk) : init_sent_info();
  const uint32_t n = tokenize_to_sent_info(words, text, tk);
  const uint32_t sep = alph->inAddString(alph, "##");
  for (uint32_t i = 0; i < n; ++i) {
    const char *w = si_word(words, i);
    const uint32_t labels[2] = {sep, alph->inAddString(alph, w)};
    for (uint32_t label : labels) {
      const uint32_t next = new_state(lattice);
      add_transition(lattice, j, label, next);
      j = next;
    }
    int32_t start = si_start(words, i), end = si_end(words, i);
    if (segments != nullptr) {
      start = back_to_text(segments, start);
      end = back_to_text(segments, end);
    }
    add_word_si(result->sentence, tk, w, start, end, static_cast<int32_t>(i),
                static_cast<int32_t>(i));
    if (context->pps_info) add_pps_info_tx_result(result, w, "inc");
  }
  lattice->setStateType(lattice, j, 5);
  if (m != nullptr) release_sent_info_mrph_engine(m, words);
  else rm_sent_info(words, tk, 0);
}

void match_w_semdic_and_add_to_fso(FSOBJECT *lattice, char *flat, int32_t separator,
                                   const classifier *cl, int32_t mode, const dl_tab *word_states,
                                   void * /*unused*/, tx_engine *engine) {
  if (lattice == nullptr || cl == nullptr || flat == nullptr) return;
  ALPH_O *alph = lattice->getAlph(lattice, 0);
  if (alph == nullptr) return;
  for_each_classifier_match(flat, separator, cl, mode, engine,
                            [&](uint32_t s, uint32_t e, const char *info) {
    const uint32_t from = cell(word_states, s), to = e == kNone ? kNone : cell(word_states, e + 1);
    std::string label;
    for (const char *p = info;; ++p) {
      if (*p == ',' || *p == 0) {
        if (!label.empty()) add_transition(lattice, from, alph->inAddString(alph, label.c_str()), to);
        label.clear();
        if (*p == 0) break;
      } else {
        label.push_back(*p);
      }
    }
  });
}

void match_w_classifier_and_add_to_fso(FSOBJECT *lattice, dl_tab *records, uint32_t *count,
                                       d_string *infos, dl_tab *info_offsets, char *flat,
                                       int32_t separator, const classifier *cl,
                                       int32_t entry_kind, const hash_string *category_table,
                                       const dl_tab *word_states, const tx_data *data,
                                       tx_engine *engine) {
  if (cl == nullptr || flat == nullptr) return;
  for_each_classifier_match(flat, separator, cl, 0, engine,
                            [&](uint32_t s, uint32_t e, const char *info) {
    for_each_item(info, entry_kind, true, category_table, data, engine, [&](const item &it) {
      if (lattice != nullptr)
        add_transition(lattice, cell(word_states, s), pattern_label(data, it.pattern),
                       cell(word_states, e + 1));
      append_record(records, *count, s, e, it.pattern);
      append_info(infos, info_offsets, *count, it.text, it.len, false);
      ++*count;
    });
  });
}

void match_w_fpat_and_add_to_fso(FSOBJECT *lattice, dl_tab *records, uint32_t *count,
                                 uint32_t *raw_count, dl_tab *raw_spans, d_string *infos,
                                 dl_tab *info_offsets, const char *text, const dl_tab *char_to_word,
                                 fpat *pattern_set, int32_t mode,
                                 const hash_string *category_table, const dl_tab *word_states,
                                 const tx_data *data, tx_engine *engine) {
  if (pattern_set == nullptr || text == nullptr) return;
  dl_tab *pos = borrow_dl(engine), *values = borrow_dl(engine);
  d_string *scratch = borrow_ds(engine), *info = borrow_ds(engine);
  const bool regex = is_regex_fpat_tx(pattern_set);
  const int32_t n =
      regex ? match_regex_set_tx(pos, values, text, pattern_set->forward_fso)
            : match_string_fpat(pos, scratch, values, text, pattern_set, 0);
  const int64_t text_len = static_cast<int64_t>(std::strlen(text));
  for (int32_t k = 0; k < n; ++k) {
    int64_t first = static_cast<int32_t>(cell(pos, 2 * k));
    int64_t last = static_cast<int32_t>(cell(pos, 2 * k + 1));
    const uint32_t number = cell(values, k);
    if (mode == TX_FPAT_FRAMED) {
      ++first;
      --last;
    } else {
      while (first <= last && first < text_len &&
             std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
      while (last >= first && last >= 0 && last < text_len &&
             std::isspace(static_cast<unsigned char>(text[last])))
        --last;
    }
    if (last < first || first < 0) continue;  // dead: nothing left of it
    auto word_at = [&](int64_t b) {
      const int32_t w = static_cast<int32_t>(cell(char_to_word, static_cast<uint32_t>(b)));
      return w < 0 || static_cast<uint32_t>(w) == kNone ? -1 : w;
    };
    const int32_t wf = word_at(first), wl = word_at(last);
    bool enters = wf >= 0 && wl >= 0;
    if (mode == TX_FPAT_TEXT && enters) {
      if (first > 0 && word_at(first - 1) == wf &&
          !std::isspace(static_cast<unsigned char>(text[first - 1])))
        enters = false;
      if (last + 1 < text_len && word_at(last + 1) == wl &&
          !std::isspace(static_cast<unsigned char>(text[last + 1])))
        enters = false;
    }
    const uint32_t s = static_cast<uint32_t>(wf < 0 ? 0 : wf);
    const uint32_t e = static_cast<uint32_t>(wl < 0 ? static_cast<int32_t>(s) : wl);
    clear_d_string(info);
    if (regex) {
      if (number == 0 || number == kNone ||
          !get_info_fpat_info(info, static_cast<int32_t>(number) - 1, pattern_set->info))
        continue;
    } else {
      get_info_fpat(info, static_cast<int32_t>(number), pattern_set);
    }
    for_each_item(get_buff_d_string(info), TX_ENTRY_NUMBERED, false, category_table, data,
                  engine, [&](const item &it) {
                    if (enters && lattice != nullptr)
                      add_transition(lattice, cell(word_states, s),
                                     pattern_label(data, it.pattern), cell(word_states, e + 1));
                    append_record(records, *count, s, e, it.pattern);
                    append_info(infos, info_offsets, *count, it.text, it.len, true);
                    ++*count;
                    if (raw_spans != nullptr && raw_count != nullptr) {
                      set_at_dl_tab(raw_spans, 2 * *raw_count, static_cast<int32_t>(first));
                      set_at_dl_tab(raw_spans, 2 * *raw_count + 1, static_cast<int32_t>(last));
                      ++*raw_count;
                    }
                  });
  }
  give_back(engine, pos);
  give_back(engine, values);
  give_back(engine, scratch);
  give_back(engine, info);
}

void match_w_tx_fso(dl_tab *records, uint32_t *count, d_string *analyses,
                    dl_tab *analysis_offsets, FSOBJECT *lattice, ALPH_O *alphabet_copy,
                    const sent_info *sentence, const dl_tab *state_words, const tx_data *data,
                    const tx_context *context, tx_engine *engine) {
  if (lattice == nullptr || data->level_fso == nullptr) return;
  const uint32_t levels = data->nb_levels;
  mrph_engine *m = pools(engine);
  dl_tab *pairs = borrow_dl(engine), *types = borrow_dl(engine);
  lset *configs = m != nullptr ? get_lset_mrph_engine(m) : init_lset(100, 1000);
  p_engine *pool = engine != nullptr && engine->tag_engine ? engine->tag_engine->fso_pool : nullptr;
  tx_parser parser{};
  parser.alph = alphabet_copy;
  d_string *analysis = borrow_ds(engine), *words = borrow_ds(engine);
  uint32_t made = 0;
  for (uint32_t i = 0; i < levels; ++i) {
    FSOBJECT *level = data->level_fso[i];
    if (level == nullptr) continue;
    clear_lset(configs);
    const int32_t n = match_aut_in_aut_fso_buff(pairs, types, lattice, level, configs, pool);
    for (int32_t k = 0; k < n; ++k) {
      const uint32_t start = cell(pairs, 2 * k), end = cell(pairs, 2 * k + 1);
      const uint32_t wf = cell(state_words, start), we = cell(state_words, end);
      const uint32_t first = wf, last = we == wf || we == 0 ? wf : we - 1;
      for (const uint32_t p : level_patterns_tx(data, i, cell(types, k))) {
        if (i + 1 < levels) add_transition(lattice, start, pattern_label(data, p), end);
        append_record(records, *count + made, first, last, p);
        clear_d_string(analysis);
        if (context->show_analysis) {
          const bool grammar = data->compiled != nullptr && data->compiled[p] &&
                               data->rtns != nullptr && data->rtns[p] != nullptr;
          if (grammar) {
            grammar_analysis_tx(analysis, &parser, lattice, start, end, p, state_words, sentence,
                                data, engine);
          } else if (data->kinds != nullptr && data->kinds[p] == 4 && data->normalizers != nullptr &&
                     data->normalizers[p] != nullptr && sentence != nullptr) {
            clear_d_string(words);
            for (uint32_t w = first; w <= last && w < nb_words_sent_info(sentence); ++w) {
              if (w > first) d_string_add_char(words, ' ');
              strcat_d_string(words, si_word(sentence, w));
            }
            normalize_str_normalizer(analysis, get_buff_d_string(words), data->normalizers[p],
                                     engine != nullptr ? engine->tag_engine : nullptr);
          }
        }
        append_info(analyses, analysis_offsets, made, get_buff_d_string(analysis),
                    analysis->length, true);
        ++made;
      }
    }
  }
  *count += made;
  release_parser_tx(&parser);
  give_back(engine, analysis);
  give_back(engine, words);
  give_back(engine, pairs);
  give_back(engine, types);
  if (m != nullptr) release_lset_mrph_engine(m, configs);
  else free_lset(configs);
}

void add_tag_results_to_fso_tx(FSOBJECT *lattice, const sent_info *sentence,
                               const sent_info_tags *tags, const tx_data *data,
                               tx_engine *engine) {
  if (lattice == nullptr) return;
  htagger *h = data != nullptr ? data->htagger : nullptr;
  tagged_words tw;
  if (h != nullptr && sentence != nullptr && tags != nullptr) {
    tw.count = nb_words_sent_info(sentence);
    tw.tags = tag_alphabet(h);
    tw.word = [sentence](uint32_t i) { return si_word(sentence, i); };
    // The annotation's strings: its first elements are the tag names, its
    // second the roots, of which the text up to the first comma is taken.
    auto string_of = [](const dl_tab *offsets, const d_string *strings, uint32_t i) {
      if (offsets == nullptr || strings == nullptr || i >= offsets->size) return "";
      const int32_t at = offsets->cells[i];
      return at >= 0 && static_cast<uint32_t>(at) < strings->length ? strings->buffer + at : "";
    };
    tw.tag = [tags, string_of](uint32_t i) {
      return string_of(tags->first_offsets, tags->first_strings, i);
    };
    tw.root = [tags, string_of](d_string *r, uint32_t i) {
      const char *root = string_of(tags->second_offsets, tags->second_strings, i);
      const char *comma = std::strchr(root, ',');
      strcpy_d_string(r, comma == nullptr ? root : std::string(root, comma).c_str());
    };
    tw.syntax = [h](dl_tab *l, const char *t) { get_pps_syntax_htagger(l, t, h); };
  }
  chain_tagged_words(lattice, tw, engine);
}

void add_hntagger_results_to_fso_tx(FSOBJECT *lattice, const char *text, hntagger *tagger,
                                    tx_engine *engine, tokenizer_o *tokenizer) {
  if (lattice == nullptr) return;
  tagged_words tw;
  if (tagger != nullptr && text != nullptr && engine != nullptr)
    tag_with_hntagger(&tw, text, tagger, engine, tokenizer);
  chain_tagged_words(lattice, tw, engine);
}

void grammar_analysis_tx(d_string *out, tx_parser *parser, FSOBJECT *lattice, uint32_t start,
                         uint32_t end, uint32_t pattern, const dl_tab *state_words,
                         const sent_info *sentence, const tx_data *data, tx_engine *engine) {
  clear_d_string(out);
  if (pattern >= data->nb_patterns || data->rtns == nullptr || data->rtns[pattern] == nullptr)
    return;
  if (parser->stretch == nullptr) {
    parser->stretch = init_at_l44(1000);
    if (parser->alph != nullptr) set_alph_o_at_l44(parser->stretch, parser->alph);
    parser->stretch_fso = at_l44_to_fsobject(parser->stretch);
    parser->cleaned = at_l44_to_fsobject(init_at_l44(100));
    parser->to_lattice = init_dl_tab(100);
    parser->to_stretch = init_dl_tab(100);
  }
  extracts_sub_at_l44_fso(parser->stretch, lattice, start, end,
                          engine != nullptr ? engine->tag_engine : nullptr, parser->to_lattice, 0);
  // The stretch was filled behind its generic view: the view's counts
  // follow the acceptor's.
  parser->stretch_fso->nb_states = parser->stretch->nb_states;
  parser->stretch_fso->nb_transitions = parser->stretch->nb_trans;
  FSOBJECT *dag = earley_parse_dag_rtn(parser->stretch_fso, data->rtns[pattern], parser->to_stretch);
  if (dag != nullptr && nbStates_fsobject(dag) > 0) {
    parse_aut_cleaning_tx(parser->cleaned, dag, pattern, parser->to_stretch, parser->to_lattice,
                          state_words, sentence, data, engine);
    write_cleaned_first_path_tx(out, parser->cleaned, pools(engine));
  }
  if (dag != nullptr) rm_fsobject(dag);
}

void release_parser_tx(tx_parser *parser) {
  if (parser->stretch_fso != nullptr) rm_fsobject(parser->stretch_fso);
  if (parser->cleaned != nullptr) rm_fsobject(parser->cleaned);
  if (parser->to_lattice != nullptr) free_dl_tab(parser->to_lattice);
  if (parser->to_stretch != nullptr) free_dl_tab(parser->to_stretch);
  *parser = tx_parser{};
}

std::vector<uint32_t> level_patterns_tx(const tx_data *data, uint32_t level, uint32_t type) {
  std::vector<uint32_t> out;
  if (level >= data->nb_levels || data->level_index == nullptr || data->level_lists == nullptr ||
      data->level_index_count == nullptr || data->level_lists_len == nullptr)
    return out;
  const int32_t *index = data->level_index[level];
  const int32_t *lists = data->level_lists[level];
  const uint32_t lists_len = data->level_lists_len[level];
  if (index == nullptr || lists == nullptr || type == 0 || type >= data->level_index_count[level])
    return out;
  for (uint32_t at = static_cast<uint32_t>(index[type]);
       at < lists_len && static_cast<uint32_t>(lists[at]) != kEnd; ++at)
    if (static_cast<uint32_t>(lists[at]) < data->nb_patterns)
      out.push_back(static_cast<uint32_t>(lists[at]));
  return out;
}
