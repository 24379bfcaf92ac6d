#include "categories/mcatrules/driver.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "categories/category_services.h"
#include "categories/mcatrules/driver_internal.h"
#include "categories/mcatrules/concept_matcher.h"
#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/relevancy.h"
#include "categories/mcatrules/rule_eval.h"
#include "categories/mcatrules/term_match.h"
#include "categories/mcatrules/text_prep.h"
#include "categories/mcatrules/tree_text.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "readers/doc_xml.h"
#include "readers/nxml.h"
#include "tokenize/ltk_engine.h"
#include "tokenize/sentence_tkzo.h"

namespace {

constexpr int32_t kAbsent = 100000000;

}  // namespace

mcat_driver_scratch *init_mcat_driver_scratch() {
  auto *s = new (std::nothrow) mcat_driver_scratch();
  if (!s) return nullptr;
  s->ltk = init_ltk_engine();
  for (d_string **p : {&s->field_text, &s->rewritten, &s->segment, &s->source, &s->name,
                       &s->global_text, &s->key, &s->strings, &s->concept_strings})
    *p = init_d_string(1000);
  for (dl_tab **p : {&s->rewrite_map, &s->field_map, &s->tree_map, &s->global_map,
                     &s->xml_word_spans, &s->reverse, &s->words, &s->offsets, &s->concept_words,
                     &s->concept_offsets})
    *p = init_dl_tab(1000);
  s->limit_keys = init_hash_string(1000, 0);
  bool ok = s->ltk && s->limit_keys;
  for (d_string *p : {s->field_text, s->rewritten, s->segment, s->source, s->name, s->global_text,
                      s->key, s->strings, s->concept_strings})
    ok = ok && p;
  for (dl_tab *p : {s->rewrite_map, s->field_map, s->tree_map, s->global_map, s->xml_word_spans,
                    s->reverse, s->words, s->offsets, s->concept_words, s->concept_offsets})
    ok = ok && p;
  if (!ok) {
    rm_mcat_driver_scratch(s);
    return nullptr;
  }
  return s;
}

void rm_mcat_driver_scratch(mcat_driver_scratch *s) {
  if (!s) return;
  if (s->ltk) rm_ltk_engine(s->ltk, 0);
  for (d_string *p : {s->field_text, s->rewritten, s->segment, s->source, s->name, s->global_text,
                      s->key, s->strings, s->concept_strings})
    if (p) free_d_string(p);
  for (dl_tab *p : {s->rewrite_map, s->field_map, s->tree_map, s->global_map, s->xml_word_spans,
                    s->reverse, s->words, s->offsets, s->concept_words, s->concept_offsets})
    if (p) free_dl_tab(p);
  if (s->limit_keys) free_hash_string(s->limit_keys);
  delete s;
}

int32_t add_actions_for_field_mcatrules(mcat_internal *list, uint32_t field_instance,
                                        int32_t present, const mcatrules *rules,
                                        const mcatrules_context *context, mcat_engine *engine) {
  const int32_t *sets = present ? rules->field_exist_sets : rules->field_absent_sets;
  // The tables hold a cell per field slot and ten more.
  if (!sets || field_instance >= rules->matcher_count + 10) return 1;
  const int32_t set = sets[field_instance];
  if (set == kAbsent) return 1;
  int32_t record[MCAT_RECORD_SIZE];
  for_each_set_term(rules, set, [&](int32_t t) {
    const int32_t cells[MCAT_RECORD_SIZE] = {t, 0, 0, 0, 0, static_cast<int32_t>(field_instance),
                                             1, t, kAbsent};
    std::memcpy(record, cells, sizeof record);
    add_action_mcat_internal(list, t, 1, record, context, rules, engine);
  });
  return 1;
}

int compare_by_weight(const float *a, const float *b) {
  if (a[1] > b[1]) return -1;
  if (a[1] < b[1]) return 1;
  return 0;
}

int32_t rule_has_matches_mcatrules(const mcatrules *rules, int32_t rule) {
  if (!rules->rule_positional || rule < 0 || static_cast<uint32_t>(rule) >= rules->rule_count)
    return 0;
  return rules->rule_positional[rule];
}

namespace {

using field_slot = mcat_driver_scratch::field_slot;

// The pieces of a field name "element\attribute="value"".
struct name_parts {
  const char *element = nullptr;
  const char *attribute = nullptr;
  const char *value = nullptr;
};

name_parts split_name(d_string *copy, const char *name) {
  name_parts out;
  strcpy_d_string(copy, name);
  char *s = copy->buffer;
  out.element = s;
  char *slash = std::strchr(s, '\\');
  if (!slash) return out;
  *slash = '\0';
  char *attribute = slash + 1;
  char *eq = std::strchr(attribute, '=');
  if (eq) {
    *eq = '\0';
    if (eq[1] == '"') {
      char *value = eq + 2;
      if (char *close = std::strchr(value, '"')) *close = '\0';
      out.value = value;
    }
  }
  out.attribute = attribute;
  return out;
}

// Cuts one field's text into segments and matches each, one behind the
// cut, so that the first and last carry their flags.
struct segmenter {
  const mcat_document_pass *pass;
  mcat_driver_scratch *d;
  const mcat_matcher *matcher;
  uint32_t *field_words;
  uint32_t base;
  uint32_t cursor[2] = {0, 0};
  uint32_t instance;
  int32_t field_weight_index;
  const char *text;          // what is cut: the field text or its rewrite
  const char *field;         // the field text
  bool mapped;               // segments map back to the field text
  uint32_t delivered = 0;
  bool pending = false;
  uint32_t pending_start = 0;
  int32_t pending_sentence = 0, pending_paragraph = 0;

  void deliver(int32_t last) {
    mcat_segment seg{d->segment->buffer, d->source->buffer, delivered == 0 ? 1 : 0, last,
                     pending_start, pending_sentence, pending_paragraph, instance,
                     field_weight_index};
    add_cm_actions_from_text_mcatrules(pass, &seg, matcher, field_words, base, cursor);
    ++delivered;
    pending = false;
  }

  // A segment of `length` bytes at `start` of the cut text.
  void found(const char *bytes, uint64_t length, uint32_t start, int32_t sentence,
             int32_t paragraph) {
    if (pending) deliver(0);
    memcpy_d_string(d->segment, bytes, length);
    source_of(start, length);
    pending = true;
    pending_start = start;
    pending_sentence = sentence;
    pending_paragraph = paragraph;
  }

  void source_of(uint32_t start, uint64_t length) {
    if (mapped) {
      const int32_t from = get_at_dl_tab(d->rewrite_map, start);
      const int32_t to = get_at_dl_tab(d->rewrite_map, static_cast<uint32_t>(start + length));
      if (from <= to && static_cast<uint64_t>(to) <= std::strlen(field)) {
        memcpy_d_string(d->source, field + from, static_cast<uint64_t>(to - from));
        return;
      }
      mapped = false;  // given up for the rest of the field
    }
    memcpy_d_string(d->source, d->segment->buffer, d->segment->length);
  }

  void finish() {
    if (pending) deliver(1);
  }

  // The non-empty sentences of bytes (at offset `at` of the cut text),
  // numbered on from *number.
  void sentences(sentence_tkzo *rec, const char *bytes, uint32_t at, int32_t *number,
                 int32_t paragraph) {
    sentence_token *s = get_token_sentence_tkzo(rec);
    if (!s) return;
    const uint64_t n = std::strlen(bytes);
    for (sentence_token *r = first_token_sentence_tkzo(s, bytes, rec, d->ltk); r;
         r = next_token_sentence_tkzo(s, bytes, rec, d->ltk)) {
      const char *piece = get_buff_sentence_token(s);
      const int32_t start = get_start_sentence_token(s);
      if (!piece || start < 0 || static_cast<uint64_t>(start) > n) continue;
      if (is_empty_sentence_mcatrules(piece)) continue;
      found(piece, std::strlen(piece), at + static_cast<uint32_t>(start), (*number)++, paragraph);
    }
    rm_token_sentence_tkzo(s, rec, 0);
  }

  void paragraphs(sentence_tkzo *rec, sentence_tkzo *inner) {
    sentence_token *s = get_token_sentence_tkzo(rec);
    if (!s) return;
    const uint64_t n = std::strlen(text);
    int32_t index = 0, sentence = 0;
    std::string &piece = d->paragraph;
    for (sentence_token *r = first_token_sentence_tkzo(s, text, rec, d->ltk); r;
         r = next_token_sentence_tkzo(s, text, rec, d->ltk), ++index) {
      const char *bytes = get_buff_sentence_token(s);
      const int32_t start = get_start_sentence_token(s);
      if (!bytes || start < 0 || static_cast<uint64_t>(start) > n) continue;
      if (inner) {
        piece.assign(bytes);
        sentences(inner, piece.c_str(), static_cast<uint32_t>(start), &sentence, index);
      } else {
        found(bytes, std::strlen(bytes), static_cast<uint32_t>(start), 0, index);
      }
    }
    rm_token_sentence_tkzo(s, rec, 0);
  }
};

void join_phrases(mcat_result *result, const mcat_internal *list) {
  clear_d_string(result->phrases);
  uint64_t at = 0;
  const d_string *p = list->phrases;
  for (uint64_t i = 0; i < p->length; ++i) {
    const char c = p->buffer[i];
    if (c != '\0') {
      d_string_add_char_pos(result->phrases, c, at++);
    } else if (i + 1 < p->length) {
      d_string_add_char_pos(result->phrases, ',', at++);
    }
  }
  d_string_add_char_pos(result->phrases, '\0', at);
  set_last_char_pos_d_string(result->phrases, at);
}

}  // namespace

uint32_t match_mcatrules_2(mcat_result *result, mcat_input *input, const mcatrules *rules,
                           mcatrules_context *context, mcat_engine *engine,
                           const case_mapping *case_map, int32_t ignore,
                           const uni_punc_mapping *punctuation,
                           const static_hash_string *factors) {
  if (!result || !input || !rules || !context || !engine) return 0;
  if (!engine->driver) engine->driver = init_mcat_driver_scratch();
  mcat_driver_scratch *d = engine->driver;
  if (!d) return 0;
  mcat_internal *list = engine->actions;
  const mcat_field_manager *fm = rules->field_manager;

  // 1. What the rule set sets in the caller's context.
  if (fm && fm->ignore_tag_count > 0 && fm->ignore_tags) {
    context->ignore_tags = 1;
    for (int32_t i = 0; i < fm->ignore_tag_count; ++i)
      if (const char *name = get_at_static_d_strings(static_cast<uint32_t>(i), fm->ignore_tags))
        add_ignore_tag_mcatrules_context(context, name);
  }
  if (context->anchor_field_instances == 0 && fm)
    context->anchor_field_instances = fm->anchor_individual_field_instances;
  const int32_t mode = context->compute_weight;
  if (mode == 3) context->match_positions = context->match_each_rule = 1;
  const int32_t positions = context->match_positions, each = context->match_each_rule;
  if (rules->paragraph_tokenizer && !context->paragraph_markers_added)
    add_paragraph_markers_to_ignore_tag_mcatrules_context(context, rules);
  const hash_string *ignored = context->ignore_tags ? context->ignored_names : nullptr;

  // 2. A fresh action list and result.
  const bool multi = rules->macro_level_count > 1;
  clear_mcat_internal(list, rules);
  clear_mcat_result(result);
  list->phrase_count = 0;
  clear_d_string(list->phrases);
  list->xml_input = input->xml;
  const bool xml = input->xml != 0;
  const bool tree = xml && input->tree && input->tree->tree && input->tree->tree->nb_nodes > 0;
  list->word_positions_only = tree ? 1 : 0;
  const char *raw = input->text && input->text->buffer ? input->text->buffer : "";

  mcat_document_pass pass{list, rules, context, engine, input, case_map, ignore, punctuation,
                          factors, 0, 0};
  int32_t xml_words = 0;
  int32_t byte_count = 0;
  d->triples.clear();

  // 3. Global concepts, found once over the whole document.
  if (rules->global_concepts) {
    clear_hash_string(d->limit_keys);
    if (xml && tree) {
      get_element_data_with_char_pos_doc_xml_mcatrules(d->global_text, d->global_map, input->tree,
                                                       "all", " ");
    } else if (xml) {
      get_field_data_with_char_pos_and_separator_nxml(
          d->global_text, input->doc, "all", nullptr, nullptr, &xml_words, d->xml_word_spans,
          &byte_count, d->global_map, rules->global_concepts->tokenizer, ignored, 1, ".");
    } else {
      strcpy_d_string(d->global_text, raw);
      if (input->html) cleanup_html_mcatrules(d->global_text->buffer, 1);
    }
    uint32_t n = 0;
    int32_t counted = 0;
    const int32_t m = match_string_mcat_matcher(
        d->concept_words, d->concept_offsets, d->concept_strings, &n, d->global_text->buffer,
        nullptr, 0, 0, 0, nullptr, engine, case_map, ignore, context, punctuation, &counted,
        rules->global_concepts, 0);
    pass.global_done = 1;
    pass.global_count = m > 0 ? static_cast<uint32_t>(m) : 0;
    xml_words = 0;
  }

  // 4. The field slots.
  std::vector<field_slot> &slots = d->slots;
  slots.clear();
  const bool defaults = fm && fm->default_name_count > 0;
  if (xml && fm) {
    for (int32_t k = 0; defaults && k < fm->default_name_count; ++k)
      slots.push_back({get_at_d_strings(nullptr, fm->default_names, static_cast<uint32_t>(k)),
                       false, fm->default_field_id,
                       k == 0 ? static_cast<uint32_t>(fm->default_field_id)
                              : fm->field_count + static_cast<uint32_t>(k)});
    for (uint32_t j = 0; j < fm->field_count; ++j) {
      const int32_t id = defaults && static_cast<int32_t>(j) >= fm->default_field_id
                             ? static_cast<int32_t>(j) + 1
                             : static_cast<int32_t>(j);
      slots.push_back({get_field_name_mcat_field_manager(id, fm), true, id,
                       static_cast<uint32_t>(id)});
    }
  } else if (!xml) {
    if (defaults) {
      slots.push_back({nullptr, false, fm->default_field_id,
                       static_cast<uint32_t>(fm->default_field_id)});
    } else {
      int32_t id = fm ? get_field_id_mcat_field_manager("all", fm) : kAbsent;
      if (id == kAbsent) id = 0;
      slots.push_back({nullptr, fm != nullptr && id < static_cast<int32_t>(nb_slots_field_manager(fm)),
                       id, static_cast<uint32_t>(id)});
    }
  }

  uint32_t wcat_total = 0;
  uint32_t document_words = 0;
  mcat_services *services = get_mcat_services();
  for (const field_slot &slot : slots) {
    // 5.1 to 5.3: the slot's state, weight index and text.
    reset_term_limits_mcatrules(engine);
    uint32_t field_words = 0;
    uint32_t base = xml && !tree ? static_cast<uint32_t>(xml_words) : document_words;
    int32_t weight_index = kAbsent;
    if (slot.name && context->field_weight_names) {
      const uint32_t v = get_info_hash_string(slot.name, context->field_weight_names);
      if (v != static_cast<uint32_t>(kAbsent)) weight_index = static_cast<int32_t>(v);
    }
    const name_parts parts = split_name(d->name, slot.name ? slot.name : "");
    const mcat_matcher *matcher = get_matcher_mcatrules(rules, slot.field_id);
    const bool skipped = xml && !tree && slot.named && fm->skip_flags &&
                         fm->skip_flags[slot.field_id] != 0;
    clear_d_string(d->field_text);
    if (!xml) {
      strcpy_d_string(d->field_text, raw);
    } else if (tree) {
      get_element_data_with_char_pos_doc_xml_mcatrules(d->field_text, d->tree_map, input->tree,
                                                       parts.element, " ");
    } else if (!skipped && matcher) {
      if (context->anchor_field_instances)
        get_field_data_with_char_pos_and_anchors_nxml(
            d->field_text, input->doc, parts.element, parts.attribute, parts.value, &xml_words,
            d->xml_word_spans, &byte_count, d->field_map, matcher->tokenizer, ignored, 1,
            "\xBC\xBD", "\xBD\xBC.");
      else
        get_field_data_with_char_pos_and_separator_nxml(
            d->field_text, input->doc, parts.element, parts.attribute, parts.value, &xml_words,
            d->xml_word_spans, &byte_count, d->field_map, matcher->tokenizer, ignored, 1, ".");
    }
    // 5.4, 5.5: HTML is blanked in place; an empty text only fires the
    // field's existence sets.
    if (input->html && !xml) cleanup_html_mcatrules(d->field_text->buffer, 1);
    if (d->field_text->length == 0 || d->field_text->buffer[0] == '\0') {
      if (xml && slot.named) {
        const int32_t present =
            tree ? 0 : is_field_exists_nxml(input->doc, parts.element, parts.attribute, parts.value);
        add_actions_for_field_mcatrules(list, slot.instance, present, rules, context, engine);
        if (skipped)
          set_field_words_mcat_internal(list, slot.instance, 0, static_cast<int32_t>(base),
                                        base ? static_cast<int32_t>(base) - 1 : 0);
      }
      continue;
    }
    // 5.6: the categorizer, the field's existence, then its segments.
    if (rules->wcat_obj && services && services->match_wcat)
      wcat_total += services->match_wcat(result, d->field_text->buffer, xml ? 1 : 0,
                                         rules->wcat_obj, engine, wcat_total);
    if (slot.named) add_actions_for_field_mcatrules(list, slot.instance, 1, rules, context, engine);
    if (matcher) {
      segmenter cut{&pass,       d,           matcher, &field_words, base, {0, 0},
                    slot.instance, weight_index, d->field_text->buffer, d->field_text->buffer,
                    false};
      const uint64_t t = std::strlen(cut.field);
      if (tree) {
        remove_special_xml_characters(d->rewritten, cut.field, context->keep_special_characters,
                                      d->rewrite_map);
        const uint32_t r = static_cast<uint32_t>(d->rewritten->length);
        set_at_dl_tab(d->rewrite_map, r, r ? get_at_dl_tab(d->rewrite_map, r - 1) + 1 : 1);
        // Rewritten byte -> field byte -> document position: character
        // spans and the placing of global concept matches in document
        // positions, as for a parsed document.
        for (uint32_t i = 0; i <= r; ++i)
          set_at_dl_tab(d->field_map, i,
                        get_at_dl_tab(d->tree_map, static_cast<uint32_t>(get_at_dl_tab(d->rewrite_map, i))));
        cut.text = d->rewritten->buffer;
        cut.mapped = true;
      }
      sentence_tkzo *sentences = rules->sentence_tokenizer;
      sentence_tkzo *paragraphs = rules->paragraph_tokenizer;
      int32_t number = 0;
      if (t > MCAT_SEGMENT_LIMIT && sentences)
        cut.sentences(sentences, cut.text, 0, &number, 0);
      else if (t <= MCAT_SEGMENT_LIMIT && rules->paragraph_flag && paragraphs)
        cut.paragraphs(paragraphs, rules->sentence_flag ? sentences : nullptr);
      else if (t <= MCAT_SEGMENT_LIMIT && rules->sentence_flag && sentences)
        cut.sentences(sentences, cut.text, 0, &number, 0);
      else
        cut.found(cut.text, std::strlen(cut.text), 0, 0, 0);
      cut.finish();
    }
    // 5.8: the field instance's words.
    const uint32_t first = base;
    base += field_words;
    set_field_words_mcat_internal(list, slot.instance, static_cast<int32_t>(field_words),
                                  static_cast<int32_t>(first),
                                  base ? static_cast<int32_t>(base) - 1 : 0);
    if (!(xml && !tree)) document_words = base;
  }
  if (xml && !tree) document_words = static_cast<uint32_t>(xml_words);

  // 6. Rules, macro level by macro level.
  uint32_t c = 0;
  uint32_t relevancy_rows = 0;
  const uint32_t levels = rules->macro_level_count > 1 ? rules->macro_level_count : 1;
  for (uint32_t level = 0; level < levels; ++level) {
    if (level == 0) c += wcat_total;
    if (mode != 0 && d->triples.size() < c) d->triples.resize(c);
    const uint32_t group = multi ? level : 0;
    for (int32_t k = 0; group < list->group_count && k < list->group_sizes[group]; ++k) {
      const int32_t slot = list->group_slots[group][k];
      const int32_t r = list->slot_rules[slot];
      mcat_rule_outcome out{};
      static const int32_t zero_record[MCAT_RECORD_SIZE] = {};
      if (mode == 0) {
        if (!positions && !context->rule_term_positions && rules->rule_all_or &&
            static_cast<uint32_t>(r) < rules->rule_count && rules->rule_all_or[r] == 1) {
          out.record_count = 1;
          out.records = zero_record;
        } else if (!evaluate_rule_mcatrules_2(r, slot, list, &out, 0, rules, context, engine,
                                              result)) {
          continue;
        }
        const uint32_t reported = result->rule_count;
        if (positions && !is_secondary_rule_mcatrules_context(r, context))
          add_match_pos_result(result, static_cast<int32_t>(out.record_count), out.records, each,
                               r, static_cast<int32_t>(reported), list, rules, context,
                               static_cast<int32_t>(out.group_count), out.group_sizes,
                               out.group_records);
        report_rule_mcat_result(result, r, out.weight, reported, each);
      } else {
        out.weight = 1.0f;
        if (!evaluate_rule_mcatrules_2(r, slot, list, &out, mode, rules, context, engine, result))
          continue;
        float weight = out.weight;
        if (mode == 2) {
          const float threshold =
              context->count_threshold_set ? context->count_threshold : rules->default_cutoff;
          if (threshold != 0.0f && threshold > weight) continue;
        }
        if (mode == 3)
          weight = rule_relevancy_mcatrules(result, relevancy_rows++, out.records,
                                            out.record_count, document_words, rules, context,
                                            engine);
        if (d->triples.size() < c + 1) d->triples.resize(c + 1);
        d->triples[c] = {{static_cast<float>(r), weight, static_cast<float>(c)}};
        if (positions && !is_secondary_rule_mcatrules_context(r, context))
          add_match_pos_result(result, static_cast<int32_t>(out.record_count), out.records, each,
                               r, static_cast<int32_t>(c), list, rules, context,
                               static_cast<int32_t>(out.group_count), out.group_sizes,
                               out.group_records);
      }
      // A kept rule is a term of the rules above it.
      if (multi && rules->rule_macro_sets && static_cast<uint32_t>(r) < rules->rule_count &&
          rules->rule_macro_sets[r] != kAbsent)
        for_each_set_term(rules, rules->rule_macro_sets[r], [&](int32_t t) {
          add_action_mcat_internal(list, t, static_cast<int32_t>(out.record_count), out.records,
                                   context, rules, engine);
        });
      ++c;
    }
  }

  // 7. Weighed rules by decreasing weight.
  if (mode != 0 && c > 0) {
    using triple = mcat_driver_scratch::weight_triple;
    triple *t = d->triples.data();
    std::sort(t, t + c, [](const triple &a, const triple &b) {
      return compare_by_weight(a.cells, b.cells) < 0;
    });
    if (rules->wcat_obj) result->rule_count = 0;
    for (uint32_t k = 0; k < c; ++k)
      report_rule_mcat_result(result, static_cast<int32_t>(t[k].cells[0]), t[k].cells[1],
                              static_cast<uint32_t>(t[k].cells[2]), each);
    if (each) exchange_reported_tables_mcat_result(result);
  }

  // 8. Phrases.
  if (context->matching_phrases) join_phrases(result, list);
  result->phrase_count = list->phrase_count;
  return c;
}
