// classictool: the classic inverted index from the command line
// (docs/classic-index.md).
//
//   classictool build [-c CLASS] PREFIX FILE...
//   classictool build [-c CLASS] -l LIST PREFIX
//   classictool postings PREFIX WORD
//   classictool query PREFIX TEXT      ranked lookup, its text answer
//   classictool or PREFIX TEXT         documents of any word or "quoted phrase"
//   classictool bool PREFIX TEXT       ranked terms, then AND groups to meet
//   classictool related PREFIX FILE    the terms a related-documents query uses
//   classictool fsearch PREFIX [-all] WORD...   one fielded sub-query of the words
//
// Errors print "ERROR: " and their message on the standard error stream and
// end with status 1 (usage errors with 2). A build in which a file could not
// be read (or a named path that is a folder) still saves the index of the
// others, and ends with status 1.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/documents.h"
#include "classic_index/file_collection.h"
#include "classic_index/gf_document_adapter.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/postings.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_fsearch.h"
#include "classic_index/query_lists.h"
#include "classic_index/query_result.h"
#include "classic_index/query_ranked.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"
#include "tool_report.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: classictool build [-c CLASS] PREFIX FILE...\n"
               "       classictool build [-c CLASS] -l LIST PREFIX\n"
               "       classictool postings PREFIX WORD\n"
               "       classictool query|or|bool PREFIX TEXT\n"
               "       classictool related PREFIX FILE\n"
               "       classictool fsearch PREFIX [-all] WORD...\n");
  return 2;
}

int build(int argc, char **argv) {
  std::string charset = latin1_word_class();
  const char *list = nullptr;
  int i = 0;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != 0; ++i) {
    if (std::strcmp(argv[i], "-c") == 0 && i + 1 < argc) {
      charset = argv[++i];
    } else if (std::strcmp(argv[i], "-l") == 0 && i + 1 < argc) {
      list = argv[++i];
    } else {
      return usage();
    }
  }
  if (i >= argc) return usage();
  const char *prefix = argv[i++];
  if (list == nullptr && i >= argc) return usage();
  if (list != nullptr && i != argc) return usage();

  charset_tkize *set = init_from_regset_charset_tkize(charset.c_str());
  if (set == nullptr) return tool_report::fail("bad character class " + charset);
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(set);
  add_count_tokenizer_o(tk);
  file_collection *files = nullptr;
  if (list != nullptr) {
    FILE *f = std::fopen(list, "rb");
    if (f == nullptr) {
      rm_tokenizer_o(tk, 0);
      return tool_report::fail(std::string(list) + ": cannot open file");
    }
    files = build_file_collection_from_filespec(f, tk);
    p_fclose(f);
  } else {
    std::vector<const char *> paths(argv + i, argv + argc);
    paths.push_back(nullptr);
    files = build_file_collection_from_paths(paths.data(), tk);
  }
  if (files == nullptr) {
    rm_tokenizer_o(tk, 0);
    return tool_report::fail("no collection made");
  }
  collection_o *c = file_collection_to_collection_o(files);
  kx_index *index = c != nullptr ? mem_build_from_collection_o_kx_index(c, nullptr, 0) : nullptr;
  // Named paths passed over (folders, files that cannot be opened), then
  // files the walk could not read.
  const int32_t unreadable =
      (list != nullptr ? 0 : (argc - i) - files->nb_files) + files->nb_unreadable;
  if (c != nullptr && c->rmO != nullptr) c->rmO(c, 0);
  rm_tokenizer_o(tk, 0);
  if (index == nullptr) return tool_report::fail("no index built");
  const int saved = save_index_kx_index(prefix, index);
  rm_kx_index(index, 0);
  if (saved != 1) return tool_report::fail(std::string("cannot save the index under ") + prefix);
  if (unreadable > 0) return tool_report::fail(std::to_string(unreadable) + " file(s) could not be read");
  return tool_report::failed() ? 1 : 0;
}

int postings(int argc, char **argv) {
  if (argc != 2) return usage();
  kx_index *index = load_kx_index(argv[0]);
  if (index == nullptr) return tool_report::fail(std::string("no index under ") + argv[0]);
  int status = 0;
  const uint32_t term = index->alph != nullptr && index->alph->inString != nullptr
                            ? index->alph->inString(index->alph, argv[1], nullptr)
                            : 100000000u;
  if (term != 100000000u) {
    dl_tab *out = init_dl_tab(16);
    const uint32_t n = get_td_kx_index(out, term, index);
    const uint32_t w = index->posting_width;
    for (uint32_t k = 0; k < n; ++k)
      std::printf("%d %d\n", out->cells[static_cast<uint64_t>(k) * w], out->cells[static_cast<uint64_t>(k) * w + 1]);
    free_dl_tab(out);
  }
  std::fflush(stdout);
  if (tool_report::failed()) status = 1;
  rm_kx_index(index, 0);
  return status;
}

// The text commands: each loads the index, answers and prints.
int answer(const char *command, int argc, char **argv) {
  if (argc != 2) return usage();
  kx_index *index = load_kx_index(argv[0]);
  if (index == nullptr) return tool_report::fail(std::string("no index under ") + argv[0]);
  d_string *out = init_d_string(100);
  int status = 0;
  if (std::strcmp(command, "query") == 0) {
    query_standard_kx_index(out, argv[1], index, nullptr);
    std::printf("%s\n", out->buffer);
  } else if (std::strcmp(command, "or") == 0) {
    query_boolean_kx_index(out, argv[1], index);
    std::fputs(out->buffer, stdout);
  } else if (std::strcmp(command, "bool") == 0) {
    bool_standard_kx_index(out, argv[1], index, nullptr);
    std::printf("%s\n", out->buffer);
  } else {
    if (load_filename_d_string_2(out, argv[1]) == 0 && out->length == 0) {
      FILE *probe = std::fopen(argv[1], "rb");
      if (probe == nullptr) status = tool_report::fail(std::string(argv[1]) + ": cannot open file");
      else std::fclose(probe);
    }
    if (status == 0) {
      dl_tab *ids = init_dl_tab(20);
      dd_string *tokens = init_dd_string(20);
      const uint32_t n = text_analysis_reldoc_kx_index(tokens, ids, out->buffer, index->alph, index, 1);
      for (uint32_t i = 0; i < n; ++i) {
        const char *word = get_at_dd_string(tokens, i);
        std::printf("%s\n", word != nullptr ? word : "");
      }
      rm_dd_string(tokens, 0);
      free_dl_tab(ids);
    }
  }
  std::fflush(stdout);
  free_d_string(out);
  rm_kx_index(index, 0);
  if (tool_report::failed()) status = 1;
  return status;
}

// One sub-query whose ranking terms are the words the index knows (every
// one of them required with -all); prints the total and one line per entry.
int fsearch(int argc, char **argv) {
  if (argc < 1) return usage();
  kx_index *index = load_kx_index(argv[0]);
  if (index == nullptr) return tool_report::fail(std::string("no index under ") + argv[0]);
  fsearch_parsed_query *parsed = init_fsearch_parsed_query();
  int i = 1;
  if (i < argc && std::strcmp(argv[i], "-all") == 0) {
    parsed->match_mode = 2;
    ++i;
  }
  int32_t n = 0;
  for (; i < argc; ++i) {
    const uint32_t id = index->alph != nullptr ? index->alph->inString(index->alph, argv[i], nullptr) : 100000000u;
    // A word the index does not know ranks as an absent term.
    set_at_dl_tab(parsed->rank_terms, static_cast<uint32_t>(n++), static_cast<int32_t>(id));
  }
  parsed->nb_fields = 1;
  set_at_dl_tab(parsed->field_rank_counts, 0, n);
  set_at_df_tab(parsed->field_weights, 0, 1.0f);
  query_result *result = init_query_result();
  query_context *context = init_query_context();
  query_engine *engine = init_query_engine();
  const int32_t entries = fsearch_query_kx_index(result, parsed, index, context, engine);
  std::printf("Total: %d\n", result->total_hits);
  for (int32_t e = 0; e < entries; ++e) {
    float rel = 0;
    get_doc_cosine_query_result(result, static_cast<uint32_t>(e), &rel);
    std::printf("Doc: %d\t%f\n", get_external_doc_id_query_result(result, static_cast<uint32_t>(e)),
                static_cast<double>(rel));
  }
  std::fflush(stdout);
  rm_query_engine(engine, nullptr, 0);
  rm_query_context(context, 0);
  rm_query_result(result, 0);
  rm_fsearch_parsed_query(parsed);
  rm_kx_index(index, 0);
  return tool_report::failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  tool_report::install();
  if (std::strcmp(argv[1], "build") == 0) return build(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "postings") == 0) return postings(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "fsearch") == 0) return fsearch(argc - 2, argv + 2);
  for (const char *c : {"query", "or", "bool", "related"})
    if (std::strcmp(argv[1], c) == 0) return answer(c, argc - 2, argv + 2);
  return usage();
}
