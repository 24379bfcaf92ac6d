// The category file compiler: a category file of `<number>:<name>:<body>`
// lines and its side files into a category object. Each category's lines
// combine into one rule, written to "<file>.3.tmp" as "R<index>:<rule>" (and,
// with references between categories resolved, to "<file>.4.tmp"); the rule
// set built from it gets the categories' names and numbers, rule texts,
// weights and cutoffs ("<file>.wt"), metadata, tokenizers, a thesaurus part
// and a weighted-term categorizer. The work files stay next to the file.
#pragma once

#include <cstdint>

struct concepts;
struct d_strings;
struct mcat_concept_info;
struct mcatobj;

// None when the category file cannot be read or the rule set not built.
mcatobj *build_from_config_mcatobj(
    const char *category_file, const char *tokenizer_path, const char *sentence_tokenizer_path,
    const char *case_semantic_path, const char *concept_path, const char *paragraph_pattern_path,
    const char *paragraph_separators, const char *default_fields, const char *ignored_fields,
    int32_t anchor_fields, int32_t weight_mode, int32_t pattern_sets,
    const char *language_package_path, const char *language_context_path,
    const char *thesaurus_path, const char *custom_expansion_path, int32_t keep_expansions,
    const char *case_mapping_path, mcat_concept_info *concept_info, concepts *concepts_obj,
    const char *wildcard, int32_t concept_case, const char *punctuation_mapping_path,
    const d_strings *metadata_paths, const d_strings *metadata_kinds, int32_t metadata_count,
    const char *weighted_terms_path);

// The separators of a paragraph separator list: ',' between them; "\a",
// "\b", "\f", "\n", "\r", "\t" control characters; a backslash before any
// other character kept with it (so "\," does not split); a final backslash
// stands for itself.
d_strings *split_paragraph_separators_mcatobj(const char *list, uint32_t *count);
