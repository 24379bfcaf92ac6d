// The configuration text's line forms, shared by the builders and the
// checks of the configuration reader.
#pragma once

#include <cstdint>
#include <string>

namespace tx_build {

enum class config_key {
  none,
  paragraph_fpat,
  individual_anchors,
  tagger,
  lex_syntax,
  case_semantic,
  case_mapping,
  nb_patterns,
  nb_levels,
  nb_semantic_dictionaries,
  semantic_dictionary,
  pattern,
  level,
  priority,
  matcher,
  normalizer,
  text,
  name,
  root,
  no_analysis,
  precompiled_data,
  precompiled_patterns,
  character_map,
  utf8_tokenizer,
  tokenizer,
  full_fpat,
  sent_tok,
};

// The first key, in the table's order, that starts the line (case
// sensitive, long or short form); *value is the rest of the line.
config_key key_of_line(const char *line, const char **value);

// Signed decimal: blanks skipped, up to the first non-digit, 0 without
// digits; saturates above 10^10 so that overlong numbers stay out of range.
int64_t read_decimal(const char *text);

// The kind of a kind word compared with the whole word; 0 for any other.
int32_t kind_of_word(const char *word);

// Reports the text at level 0 through the error hook.
void report(const std::string &text);

}  // namespace tx_build
