#include "concepts/tx/tx.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "categories/mcatobj/mcatobj.h"
#include "categories/mcatobj/mcatobj_match.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_input.h"
#include "concepts/tx/tx_lattice.h"
#include "concepts/tx/tx_match_internal.h"
#include "concepts/tx/tx_result.h"
#include "concepts/tx/tx_select.h"
#include "encodings/chmap_conv.h"
#include "encodings/kx_encoding.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/utoken.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "fst/alph_kind_rows.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44_fso.h"
#include "morphology/hntagger.h"
#include "morphology/htagger.h"
#include "morphology/mrph_dic.h"
#include "morphology/mrph_engine.h"
#include "morphology/u_htagger.h"
#include "morphology/wdic.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_engine.h"
#include "readers/nxml.h"
#include "thesaurus/tlp/tlp_lattice.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kNone = 100000000;

mrph_engine *pools(tx_engine *e) { return e->tag_engine != nullptr ? e->tag_engine->mrph : nullptr; }

// Scratch borrowed for one matching and given back at its end.
struct scratch {
  tx_engine *engine;
  mrph_engine *m;
  explicit scratch(tx_engine *e) : engine(e), m(pools(e)) {}
  std::vector<d_string *> strings;
  std::vector<dl_tab *> tables;
  d_string *ds() {
    d_string *s = m != nullptr ? get_ds_mrph_engine(m) : init_d_string(100);
    clear_d_string(s);
    strings.push_back(s);
    return s;
  }
  dl_tab *dl() {
    dl_tab *t = m != nullptr ? get_dl_mrph_engine(m) : init_dl_tab(100);
    tables.push_back(t);
    return t;
  }
  ~scratch() {
    for (d_string *s : strings) {
      if (m != nullptr) release_ds_mrph_engine(m, s);
      else free_d_string(s);
    }
    for (dl_tab *t : tables) {
      if (m != nullptr) release_dl_mrph_engine(m, t);
      else free_dl_tab(t);
    }
  }
};

int32_t internal_encoding_of(const tx_data *data) {
  if (data->htagger != nullptr) {
    if (data->htagger->hntagger != nullptr) return data->htagger->hntagger->internal_encoding;
    return data->htagger->internal_encoding;
  }
  if (data->hntagger != nullptr) return data->hntagger->internal_encoding;
  return 0;
}

// Lower-cases by the pattern data's own rule: its accent table, its case
// mapping (UTF-8 text), else the standard byte rule.
void lower(d_string *out, const char *text, const tx_data *data) {
  if (data->case_semantic != nullptr && data->case_semantic->accents != nullptr)
    tolower_all_brute_acc_char(out, text, data->case_semantic->accents);
  else if (data->case_mapping != nullptr)
    tolower_all_utf8_char_case_mapping(out, text, data->case_mapping);
  else
    tolower_all_brute_std(out, text);
}

bool has_levels(const tx_data *data) {
  if (data->level_fso == nullptr) return false;
  for (uint32_t i = 0; i < data->nb_levels; ++i)
    if (data->level_fso[i] != nullptr) return true;
  return false;
}

void frame(d_string *out, const char *flat) {
  strcpy_d_string(out, "/");
  strcat_d_string(out, flat);
  d_string_add_char(out, '/');
}

// Appends one word to the flat string and its maps (see
// tokenize_to_flat_string_maps); *assigned is the last flat byte mapped.
void add_flat_word(d_string *flat, dl_tab *flat_map, int64_t *assigned, const char *word,
                   uint32_t j) {
  if (j > 0) d_string_add_char(flat, '/');
  for (const char *p = word; *p; ++p) {
    if (*p == '/') {
      d_string_add_char(flat, ' ');
      d_string_add_char(flat, 's');
    } else {
      d_string_add_char(flat, *p);
    }
  }
  if (flat_map != nullptr)
    for (int64_t b = *assigned + 1; b <= static_cast<int64_t>(flat->length); ++b)
      set_at_dl_tab(flat_map, static_cast<uint32_t>(b), static_cast<int32_t>(j));
  *assigned = static_cast<int64_t>(flat->length);
}

void add_raw_word(dl_tab *raw_map, int64_t *covered, int32_t start, int32_t end, uint32_t j) {
  if (raw_map == nullptr) return;
  for (int64_t b = *covered + 1; b < start; ++b)
    set_at_dl_tab(raw_map, static_cast<uint32_t>(b), static_cast<int32_t>(j) - 1);
  for (int64_t b = start; b <= end; ++b)
    set_at_dl_tab(raw_map, static_cast<uint32_t>(b), static_cast<int32_t>(j));
  if (end > *covered) *covered = end;
}

// Bytes after the last word belong to it, so that every byte of the text
// has a word (pooled tables keep cells of earlier texts otherwise).
void finish_raw(dl_tab *raw_map, int64_t covered, uint32_t words, const char *text) {
  if (raw_map == nullptr) return;
  const int64_t len = static_cast<int64_t>(std::strlen(text));
  for (int64_t b = covered + 1; b <= len; ++b)
    set_at_dl_tab(raw_map, static_cast<uint32_t>(b), static_cast<int32_t>(words) - 1);
}

}  // namespace

// The flat string and maps of a sentence record's words.
void flat_from_sentence_tx(d_string *flat, dl_tab *raw_map, dl_tab *flat_map, const sent_info *si,
                           const char *text) {
  clear_d_string(flat);
  int64_t assigned = -1, covered = -1;
  const uint32_t n = nb_words_sent_info(si);
  for (uint32_t j = 0; j < n; ++j) {
    add_flat_word(flat, flat_map, &assigned, si_word(si, j), j);
    add_raw_word(raw_map, &covered, si_start(si, j), si_end(si, j), j);
  }
  finish_raw(raw_map, covered, n, text);
}

namespace {

// Token spans over the segmented string read back over the text, and the
// text's byte-to-word map made from them.
void segment_spans_to_text(dl_tab *spans, dl_tab *raw_map, uint32_t words,
                           const dl_tab *position_map, const char *text) {
  auto back = [&](uint32_t i) {
    const int32_t b = i < spans->size ? spans->cells[i] : -1;
    return b >= 0 && static_cast<uint32_t>(b) < position_map->size ? position_map->cells[b] : b;
  };
  int64_t covered = -1;
  for (uint32_t j = 0; j < words; ++j) {
    const int32_t first = back(2 * j), last = back(2 * j + 1);
    set_at_dl_tab(spans, 2 * j, first);
    set_at_dl_tab(spans, 2 * j + 1, last);
    add_raw_word(raw_map, &covered, first, last, j);
  }
  finish_raw(raw_map, covered, words, text);
}

}  // namespace

uint32_t word_separator_tx(ALPH_O *labels, const tx_data *data) {
  const wtagger *wt = data->wtagger;
  if (wt != nullptr && wt->dic != nullptr && wt->dic->codes != nullptr &&
      wt->dic->codes->alph != nullptr) {
    ALPH_O *own = wt->dic->codes->alph;
    d_string *text = init_d_string(8);
    own->getDString(own, text, wt->dic->codes->word_sep);
    const uint32_t sep = labels->inString(labels, get_buff_d_string(text), nullptr);
    free_d_string(text);
    return sep;
  }
  return labels->inString(labels, "##", nullptr);
}

uint32_t tokenize_to_flat_string_maps(d_string *flat, dl_tab *raw_map, dl_tab *flat_map,
                                      dl_tab *spans, const char *text, tokenizer_o *tokenizer) {
  clear_d_string(flat);
  if (tokenizer == nullptr || text == nullptr) return 0;
  token *t = tokenizer->getToken(tokenizer);
  uint32_t j = 0;
  int64_t assigned = -1, covered = -1;
  for (token *k = tokenizer->first_token(tokenizer, t, text); k != nullptr;
       k = tokenizer->next_token(tokenizer, t, text), ++j) {
    add_flat_word(flat, flat_map, &assigned, get_buff_d_string(k->word), j);
    if (spans != nullptr) {
      set_at_dl_tab(spans, 2 * j, k->start);
      set_at_dl_tab(spans, 2 * j + 1, k->end);
    }
    add_raw_word(raw_map, &covered, k->start, k->end, j);
  }
  finish_raw(raw_map, covered, j, text);
  tokenizer->rmToken(tokenizer, t, 0);
  return j;
}

void set_tx_result_tkzo(tx_result *result, const tx_data *data) {
  tokenizer_o *tk = nullptr;
  const htagger *h = data->htagger;
  if (data->utf8_tokenizer != nullptr && h != nullptr) tk = h->tokenizer;
  if (tk == nullptr) tk = data->tokenizer;
  if (tk == nullptr && data->wtagger != nullptr && data->wtagger->dic != nullptr)
    tk = data->wtagger->dic->tokenizer;
  if (tk == nullptr && h != nullptr)
    tk = h->hntagger != nullptr ? h->hntagger->tokenizer : h->tokenizer;
  if (tk == nullptr && data->hntagger != nullptr) tk = data->hntagger->tokenizer;
  if (tk == nullptr && data->u_htagger != nullptr && data->u_htagger->wrapped != nullptr)
    tk = data->u_htagger->wrapped->tokenizer;
  if (tk != nullptr) result->tokenizer = tk;
}

void get_mcat_match_hash_string(hash_string *table, const tx_data *data, tx_input *input) {
  clear_hash_string(table);
  if (input == nullptr) return;
  mcatobj_input *in = input->mcatobj_input;
  if (input->format == TX_INPUT_XML && input->parsed == 0) {
    nxml_doc *doc = get_nxml_data_mcatobj_input(in);
    clear_nxml_doc(doc);
    if (parse_doc_nxml(doc, get_buff_d_string(input->text),
                       get_nxml_engine_mcatobj_engine(input->mcatobj_engine)) == 1) {
      set_type_mcatobj_input(in, "xml");
      input->parsed = 1;
    } else {
      set_string_mcatobj_input(in, get_buff_d_string(input->text));
      set_type_mcatobj_input(in, "txt");
      input->parsed = 2;
    }
  } else if (input->format == TX_INPUT_XML && input->parsed == 1) {
    // The document parsed by an earlier matching still holds this text.
    set_type_mcatobj_input(in, "xml");
  } else {
    set_string_mcatobj_input(in, get_buff_d_string(input->text));
    set_type_mcatobj_input(in, "txt");
  }
  if (data->mcatobj == nullptr) return;
  const uint32_t n = match_mcatobj(input->mcatobj_result, in, data->mcatobj,
                                   input->mcatobj_context, input->mcatobj_engine);
  for (uint32_t i = 0; i < n; ++i) {
    const char *id = get_external_stringid_mcatobj_result(i, input->mcatobj_result);
    if (id != nullptr && *id != 0) add_elt_hash_string(table, id, i);
  }
}

void tx_patterns_to_hash_string(hash_string *table, const tx_data *data) {
  clear_hash_string(table);
  for (uint32_t i = 0; i < data->nb_patterns; ++i)
    add_elt_hash_string(table, get_pattern_name_from_id_tx_data(i, data), i);
}

int32_t segment_utf8_string_map(d_string *out, dl_tab *position_map, const char *text,
                                int32_t encoding, u_tokenizer_o *utf8_tokenizer,
                                const chmap *character_map) {
  clear_d_string(out);
  if (position_map != nullptr) clear_dl_tab(position_map);
  if (text == nullptr || utf8_tokenizer == nullptr) return 0;
  const auto id = static_cast<kx_encoding>(encoding);
  const uint64_t len = std::strlen(text);
  d_ustring *units = init_d_ustring(len + 1);
  dl_tab *unit_bytes = init_dl_tab(len + 1);
  if (touni_map_chmap(units, unit_bytes, text, len, id, character_map) == 0) {
    free_dl_tab(unit_bytes);
    free_d_ustring(units);
    return 0;
  }
  const uint32_t count = static_cast<uint32_t>(units->length);
  // The first byte of unit u in the text: the conversion's map where it
  // gives one (UTF-8 text), else one byte a unit.
  const bool mapped = unit_bytes->size >= count;
  auto first_byte = [&](uint32_t u) -> int64_t {
    if (u >= count) return static_cast<int64_t>(len);
    return mapped ? unit_bytes->cells[u] : static_cast<int64_t>(u);
  };
  d_string *piece = init_d_string(32);
  utoken *t = get_token_u_tokenizer_o(utf8_tokenizer);
  const uint16_t *ucs = units->units;
  for (utoken *k = first_token_u_tokenizer_o(utf8_tokenizer, t, ucs); k != nullptr;
       k = next_token_u_tokenizer_o(utf8_tokenizer, t, ucs)) {
    clear_d_string(piece);
    if (k->text == nullptr || fromuni_chmap(piece, k->text->units, id, character_map) == 0 ||
        piece->length == 0)
      continue;
    const int64_t from = first_byte(k->start);
    const int64_t last = std::max<int64_t>(from, first_byte(k->end + 1) - 1);
    const uint64_t at = out->length;
    memcat_d_string(out, get_buff_d_string(piece), piece->length);
    d_string_add_char(out, ' ');
    if (position_map != nullptr) {
      for (uint64_t b = 0; b < piece->length; ++b)
        set_at_dl_tab(position_map, static_cast<uint32_t>(at + b),
                      static_cast<int32_t>(std::min<int64_t>(from + static_cast<int64_t>(b), last)));
      set_at_dl_tab(position_map, static_cast<uint32_t>(at + piece->length),
                    static_cast<int32_t>(last));
    }
  }
  rm_token_u_tokenizer_o(utf8_tokenizer, t, 0);
  free_d_string(piece);
  free_dl_tab(unit_bytes);
  free_d_ustring(units);
  return 1;
}

int32_t segment_utf8_string(d_string *out, const char *text, int32_t encoding,
                            u_tokenizer_o *utf8_tokenizer, const chmap *character_map) {
  return segment_utf8_string_map(out, nullptr, text, encoding, utf8_tokenizer, character_map);
}

const char *get_input_str_with_encoding(d_string *out, dl_tab *position_map,
                                        int32_t *internal_encoding, const tx_data *data,
                                        const tx_context *context, tx_engine * /*engine*/,
                                        const char *text) {
  const int32_t internal = internal_encoding_of(data);
  if (internal_encoding != nullptr) *internal_encoding = internal;
  if (data->utf8_tokenizer != nullptr) {
    // The words are the Unicode tokenizer's; spans over them are read back
    // over the text through the position map.
    if (segment_utf8_string_map(out, position_map, text, context->encoding, data->utf8_tokenizer,
                                data->chmap) == 0)
      return nullptr;
    return get_buff_d_string(out);
  }
  if (internal == 0 || internal == context->encoding)
    return text;
  if (data->chmap == nullptr) {
    d_string *a = init_d_string(16), *b = init_d_string(16);
    d_string *message = init_sprintf_d_string(
        TX_CHMAP_MESSAGE, id_to_iso_kx_encoding(a, static_cast<kx_encoding>(internal)),
        id_to_iso_kx_encoding(b, static_cast<kx_encoding>(context->encoding)));
    pup_exeption(KX_LEVEL_ERROR, get_buff_d_string(message));
    free_d_string(message);
    free_d_string(a);
    free_d_string(b);
    return nullptr;
  }
  // The combined map is made from the two scratch maps of the conversion.
  dl_tab *from = init_dl_tab(100), *to = init_dl_tab(100);
  const int converted =
      map_map_chmap(out, position_map, nullptr, text, static_cast<kx_encoding>(internal),
                    static_cast<kx_encoding>(context->encoding), data->chmap, from, to);
  free_dl_tab(from);
  free_dl_tab(to);
  return converted == 0 ? text : get_buff_d_string(out);
}

uint32_t match_analyze_tx_with_conditional(tx_result *result, const char *text, tx_input *input,
                                           tx_data *data, const tx_context *context,
                                           tx_engine *engine) {
  clear_tx_result(result);
  if (text == nullptr) return 0;
  strcpy_d_string(result->text, text);
  scratch pool(engine);
  mrph_engine *m = pool.m;
  set_tx_result_tkzo(result, data);
  // Tagged matching keeps one integer alphabet for the word tagger's
  // weights, made once and held by the engine.
  if (context->tagging && engine->tag_alphabet == nullptr)
    engine->tag_alphabet = alp_int_to_alph_o(init_alp_int(1));

  // Working texts.
  const bool unicode = data->utf8_tokenizer != nullptr || data->u_htagger != nullptr;
  d_string *working = pool.ds(), *lowered = nullptr;
  if (!unicode && (context->case_insensitive || data->iregex_fpat != nullptr)) {
    lowered = pool.ds();
    lower(lowered, text, data);
  }
  if (context->case_insensitive && lowered != nullptr) strcpy_d_string(working, get_buff_d_string(lowered));
  else strcpy_d_string(working, text);
  const char *lowered_text = lowered != nullptr ? get_buff_d_string(lowered) : text;

  // The label alphabet: a copy of the word alphabet, or one of the call's
  // own when the data has no lexical syntax.
  const bool levels = has_levels(data);
  ALPH_O *base = data->lex_syntax != nullptr ? data->lex_syntax->getAlph(data->lex_syntax, 0) : nullptr;
  ALPH_O *labels = nullptr, *own = nullptr;
  FSOBJECT *lattice = nullptr;
  if (levels) {
    if (base != nullptr && m != nullptr) {
      labels = get_alph_cp_mrph_engine(m, base);
      ALPH_O *bands[1] = {labels};
      lattice = get_fso_mrph_engine(m, 1, bands);
    } else {
      // The lattice of the call holds the alphabet of the call.
      lattice = init_shape_at_l44(100, 1, nullptr);
      labels = own = create_string_alph();
      lattice->setAlph(lattice, 0, own);
      if (own->ref_count > 1) own->rmO(own, own->owner_tag);
    }
  }
  auto finish = [&]() {
    if (own != nullptr) rm_fsobject(lattice);
    else if (lattice != nullptr) release_fso_mrph_engine(m, lattice);
    if (labels != nullptr && own == nullptr) release_alph_cp_mrph_engine(m, labels);
    return result->match_count;
  };

  d_string *converted = pool.ds();
  dl_tab *position_map = pool.dl();
  int32_t internal = 0;
  const char *analysed = get_input_str_with_encoding(converted, position_map, &internal, data,
                                                     context, engine, get_buff_d_string(working));
  // Spans read over text of another encoding would be wrong: no matches.
  if (analysed == nullptr) return finish();

  const bool regex_sets = data->regex_fpat != nullptr || data->iregex_fpat != nullptr;
  const bool word_sets = data->classifier_fpat != nullptr || data->iclassifier_fpat != nullptr;
  const bool word_stages = word_sets || data->classifier != nullptr ||
                           data->iclassifier != nullptr || data->precompiled_classifier != nullptr;
  d_string *flat = pool.ds();
  dl_tab *raw_map = pool.dl(), *flat_map = pool.dl(), *spans = pool.dl();
  dl_tab *word_states = pool.dl(), *state_words = pool.dl();
  bool token_spans = false;
  if (lattice != nullptr) {
    add_tagging_results_to_fso_tx(lattice, result, analysed, labels, data, context, engine,
                                  internal, position_map);
    result->sentence_filled = 1;
    result->word_count = static_cast<int32_t>(nb_words_sent_info(result->sentence));
    flat_from_sentence_tx(flat, regex_sets || word_sets ? raw_map : nullptr,
                       regex_sets || word_sets ? flat_map : nullptr, result->sentence, text);
    const uint32_t sep = word_separator_tx(labels, data);
    if (nbStates_fsobject(lattice) > 1 && sep != kNone) {
      dl_tab *work = pool.dl();
      lstack *stack = init_lstack(16);
      state_to_word_pos_fso_buff(state_words, word_states, lattice, sep, work, stack,
                                 engine->dt_engine);
      free_lstack(stack);
      add_simple_words(lattice, word_states->cells, state_words, result->sentence);
    }
    for (const classifier *cl : {data->semantic_classifier, data->extra_classifier})
      match_w_semdic_and_add_to_fso(lattice, get_buff_d_string(flat), '/', cl,
                                    context->longest_match, word_states, nullptr, engine);
  } else {
    const bool segmented = analysed != get_buff_d_string(working) && data->utf8_tokenizer;
    result->word_count = static_cast<int32_t>(tokenize_to_flat_string_maps(
        flat, regex_sets && !segmented ? raw_map : nullptr, word_sets ? flat_map : nullptr,
        word_stages || segmented ? spans : nullptr, analysed, result->tokenizer));
    if (segmented)
      segment_spans_to_text(spans, regex_sets ? raw_map : nullptr,
                            static_cast<uint32_t>(result->word_count), position_map, text);
    result->sentence_filled = 0;
    token_spans = word_stages;
  }

  hash_string *categories = nullptr;
  if (input != nullptr && data->mcatobj != nullptr) {
    categories = m != nullptr && m->dt_pool != nullptr ? get_hash_string_dt_engine(m->dt_pool)
                                                    : init_hash_string(64, 0);
    get_mcat_match_hash_string(categories, data, input);
  }

  dl_tab *records = pool.dl(), *info_offsets = pool.dl(), *analysis_offsets = pool.dl();
  dl_tab *regex_spans = pool.dl();
  d_string *infos = pool.ds(), *analyses = pool.ds(), *framed = pool.ds();
  uint32_t c = 0, regex_count = 0;
  engine->conditional_seen = 0;
  const dl_tab *ws = lattice != nullptr ? word_states : nullptr;
  auto word_string = [&](const classifier *cl, fpat *f, char *words, int32_t kind,
                         const hash_string *cats) {
    if (cl != nullptr) {
      match_w_classifier_and_add_to_fso(lattice, records, &c, infos, info_offsets, words, '/', cl,
                                        kind, cats, ws, data, engine);
    } else if (f != nullptr) {
      frame(framed, words);
      match_w_fpat_and_add_to_fso(lattice, records, &c, nullptr, nullptr, infos, info_offsets,
                                  get_buff_d_string(framed), flat_map, f, TX_FPAT_FRAMED, cats,
                                  ws, data, engine);
    }
  };
  word_string(data->classifier, data->classifier_fpat, get_buff_d_string(flat), TX_ENTRY_NUMBERED,
              categories);
  if (data->iclassifier != nullptr || data->iclassifier_fpat != nullptr) {
    d_string *lflat = pool.ds();
    if (context->case_insensitive || unicode) strcpy_d_string(lflat, get_buff_d_string(flat));
    else lower(lflat, get_buff_d_string(flat), data);
    word_string(data->iclassifier, data->iclassifier_fpat, get_buff_d_string(lflat),
                TX_ENTRY_NUMBERED, categories);
  }
  word_string(data->precompiled_classifier, nullptr, get_buff_d_string(flat), TX_ENTRY_NAMED,
              nullptr);
  const uint32_t b = c;
  match_w_fpat_and_add_to_fso(lattice, records, &c, &regex_count, regex_spans, infos, info_offsets,
                              text, raw_map, data->regex_fpat, TX_FPAT_TEXT, categories, ws, data,
                              engine);
  match_w_fpat_and_add_to_fso(lattice, records, &c, &regex_count, regex_spans, infos, info_offsets,
                              lowered_text, raw_map, data->iregex_fpat, TX_FPAT_TEXT, categories,
                              ws, data, engine);
  result->conditional_seen = engine->conditional_seen;
  const uint32_t a = c;
  if (lattice != nullptr)
    match_w_tx_fso(records, &c, analyses, analysis_offsets, lattice, labels, result->sentence,
                   state_words, data, context, engine);

  if (c > 0) prune_matches_new(records, c, data->nb_patterns, context, engine);
  add_valid_matches_to_result(result, records, c, a, b, regex_spans, token_spans ? spans : nullptr,
                              infos, info_offsets, analyses, analysis_offsets, 0, 0, context,
                              engine, data, internal, position_map);
  if (categories != nullptr) {
    if (m != nullptr && m->dt_pool != nullptr) release_hash_string_dt_engine(m->dt_pool, categories);
    else free_hash_string(categories);
  }
  return finish();
}

uint32_t match_analyze_tx(tx_result *result, const char *text, tx_data *data,
                          const tx_context *context, tx_engine *engine) {
  return match_analyze_tx_with_conditional(result, text, nullptr, data, context, engine);
}

uint32_t match_analyze_tx_new(tx_result *result, const char *text, tx_data *data,
                              const tx_context *context, tx_engine *engine) {
  return match_analyze_tx_with_conditional(result, text, nullptr, data, context, engine);
}
