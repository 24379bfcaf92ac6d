// The matches of one text, their getters and printed form.
#include "concepts/tx/tx_result.h"

#include <cstring>

#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "morphology/mdic.h"
#include "morphology/sent_info_tags.h"
#include "tokenize/sent_info.h"

namespace {

// Appends text and a NUL at *length in a buffer of NUL-ended strings and
// answers where it starts. With unescape, each backslash + "c" pair is
// stored as one comma.
int32_t append_block(d_string *buffer, uint32_t *length, const char *text, bool unescape) {
  const uint32_t start = *length;
  const uint64_t n = text ? std::strlen(text) : 0;
  d_string_adjust_size(buffer, start + n + 1);
  char *out = buffer->buffer + start;
  uint64_t w = 0;
  for (uint64_t r = 0; r < n; ++r) {
    if (unescape && text[r] == '\\' && text[r + 1] == 'c') {
      out[w++] = ',';
      ++r;
    } else {
      out[w++] = text[r];
    }
  }
  out[w] = 0;
  *length = static_cast<uint32_t>(start + w + 1);
  buffer->length = *length;
  return static_cast<int32_t>(start);
}

const char *block_at(const d_string *buffer, const dl_tab *offsets, uint32_t i) {
  return buffer->buffer + get_at_dl_tab(offsets, i);
}

uint32_t pattern_names(d_string *out, uint32_t i, const tx_result *result, const tx_data *data,
                       bool full) {
  clear_d_string(out);
  const auto start = static_cast<uint32_t>(get_at_dl_tab(result->pattern_list_index, i));
  if (start == TX_NO_PATTERN) return 0;
  uint32_t count = 0;
  for (uint32_t k = start;; ++k) {
    const auto id = static_cast<uint32_t>(get_at_dl_tab(result->pattern_lists, k));
    if (id == TX_END_OF_LIST || k >= static_cast<uint32_t>(result->pattern_lists_length)) break;
    const char *name = nullptr;
    if (id < data->nb_patterns) {
      name = full ? get_full_pattern_name_from_id_tx_data(id, data) : nullptr;
      if (name == nullptr) name = get_pattern_name_from_id_tx_data(id, data);
    }
    if (name == nullptr) name = "";
    memcat_d_string(out, name, std::strlen(name) + 1);
    ++count;
  }
  return count;
}

}  // namespace

tx_result *init_tx_result() {
  auto *result = static_cast<tx_result *>(kx_alloc0(sizeof(tx_result)));
  if (result == nullptr) return nullptr;
  result->text = init_d_string(10000);
  result->sentence = init_sent_info();
  result->sentence_tags = init_sent_info_tags();
  result->word_spans = init_dl_tab(1000);
  result->char_spans = init_dl_tab(1000);
  result->string_offsets = init_dl_tab(1000);
  result->strings = init_d_string(1000);
  result->pattern_lists = init_dl_tab(1000);
  result->pattern_list_index = init_dl_tab(100);
  result->analysis_offsets = init_dl_tab(1000);
  result->analyses = init_d_string(1000);
  result->info_offsets = init_dl_tab(1000);
  result->infos = init_d_string(1000);
  result->pps = init_d_strings(1000);
  return result;
}

void rm_tx_result(tx_result *result, uint32_t owner) {
  if (result == nullptr || result->owner != owner) return;
  if (result->ref_count > 1) {
    --result->ref_count;
    return;
  }
  // Members were made with owner tag 0 and are released with it, whoever
  // owns the record.
  const int32_t tag = 0;
  free_d_string(result->text);
  if (result->sentence) rm_sent_info(result->sentence, result->tokenizer, tag);
  if (result->sentence_tags) rm_sent_info_tags(result->sentence_tags, tag);
  free_dl_tab(result->word_spans);
  free_dl_tab(result->char_spans);
  free_dl_tab(result->string_offsets);
  free_d_string(result->strings);
  free_dl_tab(result->pattern_lists);
  free_dl_tab(result->pattern_list_index);
  free_dl_tab(result->analysis_offsets);
  free_d_string(result->analyses);
  free_dl_tab(result->info_offsets);
  free_d_string(result->infos);
  if (result->pps) rm_d_strings(result->pps, tag);
  kx_free(result);
}

void clear_tx_result(tx_result *result) {
  result->match_count = 0;
  result->strings_length = 0;
  result->pattern_lists_length = 0;
  result->analysis_length = 0;
  result->info_length = 0;
  result->pps_count = 0;
  result->sentence_filled = 0;
  result->word_count = 0;
  result->conditional_seen = 0;
  clear_d_strings(result->pps);
}

uint32_t get_nb_matches_tx_result(const tx_result *result) { return result->match_count; }
int32_t get_word_start_tx_result(uint32_t i, const tx_result *result) {
  return get_at_dl_tab(result->word_spans, 2 * i);
}
int32_t get_word_end_tx_result(uint32_t i, const tx_result *result) {
  return get_at_dl_tab(result->word_spans, 2 * i + 1);
}
int32_t get_char_start_tx_result(uint32_t i, const tx_result *result) {
  return get_at_dl_tab(result->char_spans, 2 * i);
}
int32_t get_char_end_tx_result(uint32_t i, const tx_result *result) {
  return get_at_dl_tab(result->char_spans, 2 * i + 1);
}

int32_t get_match_string_tx_result(d_string *out, uint32_t i, const tx_result *result) {
  strcpy_d_string(out, block_at(result->strings, result->string_offsets, i));
  return 1;
}
int32_t get_string_analysis_tx_result(d_string *out, uint32_t i, const tx_result *result) {
  strcpy_d_string(out, block_at(result->analyses, result->analysis_offsets, i));
  return 1;
}
int32_t get_string_info_tx_result(d_string *out, uint32_t i, const tx_result *result) {
  strcpy_d_string(out, block_at(result->infos, result->info_offsets, i));
  return 1;
}

uint32_t get_pattern_names_tx_result(d_string *out, uint32_t i, const tx_result *result,
                                     const tx_data *data) {
  return pattern_names(out, i, result, data, false);
}
uint32_t get_full_pattern_names_tx_result(d_string *out, uint32_t i, const tx_result *result,
                                          const tx_data *data) {
  return pattern_names(out, i, result, data, true);
}

int32_t get_normalized_string_tx_result(d_string *out, uint32_t i, const tx_result *result,
                                        const tx_context *context, const tx_data *data) {
  const char *matched = block_at(result->strings, result->string_offsets, i);
  bool rooted = false;
  if (data && data->mdic && context && context->stemming &&
      get_word_start_tx_result(i, result) == get_word_end_tx_result(i, result)) {
    rooted = get_single_root_mdic(out, matched, data->mdic) > 0 && out->length > 0;
  }
  if (!rooted) strcpy_d_string(out, matched);
  for (uint64_t k = 0; k < out->length; ++k)
    if (out->buffer[k] >= 'A' && out->buffer[k] <= 'Z') out->buffer[k] += 'a' - 'A';
  return 1;
}

uint32_t add_match_tx_result(tx_result *result, int32_t first_word, int32_t last_word,
                             int32_t first_byte, int32_t last_byte, uint32_t pattern,
                             const char *string, const char *analysis, const char *info,
                             const tx_data *) {
  const uint32_t i = result->match_count;
  set_at_dl_tab(result->word_spans, 2 * i, first_word);
  set_at_dl_tab(result->word_spans, 2 * i + 1, last_word);
  set_at_dl_tab(result->char_spans, 2 * i, first_byte);
  set_at_dl_tab(result->char_spans, 2 * i + 1, last_byte);
  auto strings_length = static_cast<uint32_t>(result->strings_length);
  set_at_dl_tab(result->string_offsets, i,
                append_block(result->strings, &strings_length, string, false));
  result->strings_length = static_cast<int32_t>(strings_length);
  if (pattern != TX_NO_PATTERN) {
    const uint32_t start = static_cast<uint32_t>(result->pattern_lists_length);
    set_at_dl_tab(result->pattern_list_index, i, static_cast<int32_t>(start));
    set_at_dl_tab(result->pattern_lists, start, static_cast<int32_t>(pattern));
    set_at_dl_tab(result->pattern_lists, start + 1, static_cast<int32_t>(TX_END_OF_LIST));
    result->pattern_lists_length += 2;
  } else {
    set_at_dl_tab(result->pattern_list_index, i, static_cast<int32_t>(TX_NO_PATTERN));
  }
  set_at_dl_tab(result->analysis_offsets, i,
                append_block(result->analyses, &result->analysis_length, analysis, false));
  set_at_dl_tab(result->info_offsets, i,
                append_block(result->infos, &result->info_length, info, true));
  result->match_count = i + 1;
  return i;
}

void set_string_analysis_tx_result(tx_result *result, uint32_t i, const char *text) {
  set_at_dl_tab(result->analysis_offsets, i,
                append_block(result->analyses, &result->analysis_length, text, false));
}

void set_pattern_types_tx_result(tx_result *result, uint32_t i, const uint32_t *patterns) {
  auto k = static_cast<uint32_t>(result->pattern_lists_length);
  set_at_dl_tab(result->pattern_list_index, i, static_cast<int32_t>(k));
  for (uint32_t j = 0;; ++j) {
    set_at_dl_tab(result->pattern_lists, k++, static_cast<int32_t>(patterns[j]));
    if (patterns[j] == TX_END_OF_LIST) break;
  }
  result->pattern_lists_length = static_cast<int32_t>(k);
}

void add_pps_info_tx_result(tx_result *result, const char *root, const char *tag_name) {
  set_at_d_strings(result->pps, 2 * result->pps_count, root ? root : "");
  set_at_d_strings(result->pps, 2 * result->pps_count + 1, tag_name ? tag_name : "");
  ++result->pps_count;
}

int32_t get_pps_info_tx_result(d_string *root, d_string *tag_name, tx_result *result,
                               uint32_t k) {
  if (k >= result->pps_count) return 0;
  get_at_d_strings(root, result->pps, 2 * k);
  get_at_d_strings(tag_name, result->pps, 2 * k + 1);
  return 1;
}

void display_tx_result(FILE *stream, const tx_result *result, const tx_context *context,
                       const tx_data *data) {
  std::fprintf(stream, "%s\n", result->text->buffer);
  if (context->show_count) std::fprintf(stream, "RESULT: %d matches.\n", result->match_count);
  for (uint32_t i = 0; i < result->match_count; ++i) {
    if (context->show_pattern_names) {
      const auto start = static_cast<uint32_t>(get_at_dl_tab(result->pattern_list_index, i));
      const char *name = "";
      if (start != TX_NO_PATTERN) {
        const auto id = static_cast<uint32_t>(get_at_dl_tab(result->pattern_lists, start));
        if (data && id < data->nb_patterns) name = get_pattern_name_from_id_tx_data(id, data);
      }
      std::fprintf(stream, "<%s>", name);
    }
    if (context->show_positions)
      std::fprintf(stream, "[%d(%d)-%d(%d)] ", get_word_start_tx_result(i, result),
                   get_char_start_tx_result(i, result), get_word_end_tx_result(i, result),
                   get_char_end_tx_result(i, result));
    if (context->show_string)
      std::fprintf(stream, "/%s/ ", block_at(result->strings, result->string_offsets, i));
    if (context->show_analysis)
      std::fprintf(stream, "ANALYSIS={%s}",
                   block_at(result->analyses, result->analysis_offsets, i));
    std::fprintf(stream, " INFO={%s}\n", block_at(result->infos, result->info_offsets, i));
  }
}

void display_tx_result_std(const tx_result *result, const tx_context *context,
                           const tx_data *data) {
  display_tx_result(stdout, result, context, data);
}

void display_graph_tx_result() {}
