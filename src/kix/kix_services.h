// The entry points through which the index reaches objects of the index
// query (src/kix/query) and of the servers and question answering
// (src/kix/servers): the index sits below both and includes nothing of
// theirs, so those folders fill this one table when they are loaded.
//
// An empty entry is an absent member or service: the workspace leaves the
// member null, a snippet request without query settings writes nothing and
// answers 0, pattern application and concept extraction without their
// entries record nothing. Filling is done once, before any workspace is
// made, and is not locked.
#pragma once

#include <cstdint>

struct kix;
struct kix_query;
struct kix_result;
struct tis_engine;
struct cont_result;
struct trie;

// The workspace's members that belong to the query side (made by
// init_kix_engine, released by rm_kix_engine in reverse order).
enum kix_member : uint32_t {
  KIX_MEMBER_PARSED_REQUEST = 0,        // kix_protocol_parsed_obj
  KIX_MEMBER_RESULT,                    // kix_result: the current search, the result sets
  KIX_MEMBER_QUERY_STAT,                // kix_query_stat
  KIX_MEMBER_BSEARCH_RESULT_ENGINE,     // bsearch_result_engine
  KIX_MEMBER_BSEARCH_PARSER,            // bsearch_query_expr_parser_engine
  KIX_MEMBER_SIMPLE_PARSER,             // simple_query_expr_parser_engine
  KIX_MEMBER_BOOLEAN_CONSTRAINTS_PARSER,  // boolean_constraints_expr_parser_engine
  KIX_MEMBER_INT_CONSTRAINT_ENGINE,     // kix_int_constraint_engine
  KIX_MEMBER_INT_CONSTRAINTS_PARSER,    // int_constraints_expr_parser_engine, made over the engine
  KIX_MEMBER_TIS_ENGINE,                // tis_engine (question answering)
  KIX_MEMBER_QA_QUERY,                  // kix_hquery (0, 0, 0, 0)
  KIX_MEMBER_QA_RESULT,                 // qa_result (10)
  KIX_MEMBER_QUERY,                     // kix_query: the second query
  KIX_MEMBER_GLOBAL_INFO_RESULT,        // kix_global_info_result
  KIX_MEMBER_PROXIMITY,                 // proximity record (1000); made on first use
  KIX_MEMBER_COUNT
};

struct kix_member_entry {
  // A new object; `base` is the integer-constraint engine for the
  // integer-constraints parser, null for every other member.
  void *(*make)(void *base);
  void (*release)(void *object, int32_t owner);
  // Empties the object for reuse (the proximity record).
  void (*clear)(void *object);
};

// What a snippet request reads of its query (the concordance's display
// settings and the terms to mark).
struct kix_snippet_settings {
  int32_t display;             // CCD_DISP: 0 none, 1 one-line snippets, 2 lines
  int32_t line_width;          // CCD_LINE_WIDTH
  int32_t prev_words;          // CCD_PREV_WORDS
  int32_t next_words;          // CCD_NEXT_WORDS
  int32_t nb_shown;            // CCD_NB_SHOWN (0: no limit)
  int32_t max_lines;           // CCD_MAX_LINES (0: no limit)
  int32_t max_lines_per_word;  // CCD_MAX_LINES_PER_WORD
  int32_t fsearch;             // 1: fields are taken by the field-type mask
  const unsigned char *field_mask;  // byte per field type
  uint32_t field_mask_length;
  const trie *terms;           // the query's term sequences (ids, word by word)
  uint32_t nb_terms;           // the query's term count
};

struct kix_services {
  kix_member_entry members[KIX_MEMBER_COUNT];

  // Fills the snippet settings of a query; 0 when it has none.
  int32_t (*snippet_settings)(const kix_query *query, kix_snippet_settings *out);

  // Question answering: the trace flag of the engine's question record,
  // and its trace, analysis result and analysis engine (which 0, 1, 2).
  void (*set_question_trace)(tis_engine *engine, int32_t value);
  void *(*question_part)(tis_engine *engine, int32_t which);

  // Pattern application: the engine's continuation result, cleared and
  // placed at a document and context; its matches; the hand-over to the
  // answer result.
  cont_result *(*continuation_result)(tis_engine *engine);
  void (*start_cont_result)(cont_result *result, uint32_t document, uint32_t context);
  void (*add_match_cont_result)(cont_result *result, int32_t score, int32_t flag,
                                const int32_t *ids);
  void (*flush_cont_result_qa_result)(void *answer, cont_result *result, void *question,
                                      const kix *index);

  // Concept extraction: what the question asks for, and one mention.
  void (*question_concepts)(const void *question, int32_t *all, const unsigned char **mask,
                            uint32_t *mask_length);
  void (*add_concept_match_qa_result_concepts)(void *concepts, uint32_t symbol,
                                               const char *symbol_string, const int32_t *ids,
                                               uint32_t document, uint32_t context,
                                               void *question);

  // The question router's switch for inexact matches (indexer option
  // "-tis_allow_inexact_matches"); without the entry the option does nothing.
  void (*set_allow_inexact_matches_tis_router)(int32_t value);
};

// The process-wide table; zero until the query side fills it.
kix_services *get_kix_services();
