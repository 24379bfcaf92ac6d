// classictool: the classic inverted index from the command line
// (docs/classic-index.md).
//
//   classictool build [-c CLASS] PREFIX FILE...
//   classictool build [-c CLASS] -l LIST PREFIX
//   classictool query PREFIX TEXT      ranked lookup, its text answer
//   classictool or PREFIX TEXT         documents of any word or "quoted phrase"
//   classictool bool PREFIX TEXT       ranked terms, then AND groups to meet
//   classictool related PREFIX FILE    the terms a related-documents query uses
//   classictool fsearch PREFIX [-all] WORD...   one fielded sub-query of the words
//   classictool postings [-m] PREFIX WORD
//   classictool image [-w] PREFIX
//   classictool disable [-u] PREFIX LIST
//   classictool delete PREFIX NEW
//   classictool reverse PREFIX NEW
//   classictool bool-update PREFIX FILE | bool-url PREFIX FILE | bool-delete PREFIX FILE
//   classictool bool-url-docs PREFIX ADD REMOVE
//   classictool td-delete PREFIX NEW FILE
//   classictool patch PREFIX TERMS [TYPES]
//   classictool apply-patch PREFIX
//   classictool mip PREFIX DELETIONS ADDITIONS REMOVALS
//   classictool apply-mip PREFIX
//   classictool check PREFIX | repair PREFIX | display PREFIX
//   classictool texts CONFIG FILE      a general document's field texts and information
//   classictool disable-files PREFIX CONFIG LIST   documents named by their files disabled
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
#include "classic_index/collection_context.h"
#include "classic_index/general_document.h"
#include "classic_index/documents.h"
#include "classic_index/file_collection.h"
#include "classic_index/gf_document_adapter.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_image.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/postings.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_fsearch.h"
#include "classic_index/query_lists.h"
#include "classic_index/query_result.h"
#include "classic_index/query_ranked.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/d_strings.h"
#include "readers/doc_xml.h"
#include "classic_index/kx_index_patch.h"
#include "classic_index/upkeep_bool.h"
#include "classic_index/upkeep_check.h"
#include "classic_index/upkeep_documents.h"
#include "classic_index/upkeep_mip.h"
#include "classic_index/upkeep_patch.h"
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
               "       classictool postings [-m] PREFIX WORD\n"
               "       classictool query|or|bool PREFIX TEXT\n"
               "       classictool related PREFIX FILE\n"
               "       classictool fsearch PREFIX [-all] WORD...\n"
               "       classictool image [-w] PREFIX\n"
               "       classictool disable [-u] PREFIX LIST\n"
               "       classictool delete PREFIX NEW\n"
               "       classictool reverse PREFIX NEW\n"
               "       classictool bool-update|bool-url|bool-delete PREFIX FILE\n"
               "       classictool bool-url-docs PREFIX ADD REMOVE\n"
               "       classictool td-delete PREFIX NEW FILE\n"
               "       classictool patch PREFIX TERMS [TYPES]\n"
               "       classictool apply-patch PREFIX\n"
               "       classictool mip PREFIX DELETIONS ADDITIONS REMOVALS\n"
               "       classictool apply-mip PREFIX\n"
               "       classictool check|repair|display PREFIX\n"
               "       classictool texts CONFIG FILE\n"
               "       classictool disable-files PREFIX CONFIG LIST\n");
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
  const bool mapped = argc == 3 && std::strcmp(argv[0], "-m") == 0;
  if (mapped) ++argv, --argc;
  if (argc != 2) return usage();
  kx_index *index = mapped ? load_mmap_kx_index(argv[0]) : load_kx_index(argv[0]);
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
  if (mapped)
    free_mmap_kx_index(index);
  else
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

// P.sidx: the memory image of the index under PREFIX, written piece by
// piece, or (-w) built whole in memory first.
int image(int argc, char **argv) {
  const bool whole = argc == 2 && std::strcmp(argv[0], "-w") == 0;
  if (whole) ++argv, --argc;
  if (argc != 1) return usage();
  kx_index *index = load_kx_index(argv[0]);
  if (index == nullptr) return tool_report::fail(std::string("no index under ") + argv[0]);
  const std::string path = std::string(argv[0]) + ".sidx";
  // Written beside its name and put in place when whole.
  const std::string part = path + ".part";
  const int ok = whole ? create_mmapfile_kx_index(index, part.c_str(), nullptr)
                       : create_mmapfile_direct_kx_index(index, part.c_str());
  rm_kx_index(index, 0);
  if (ok != 1 || std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    return tool_report::fail(path + ": cannot write the image");
  }
  return tool_report::failed() ? 1 : 0;
}

// Documents of LIST disabled (ids, or addresses with -u); the index saved
// again under its prefix.
int disable(int argc, char **argv) {
  const bool by_address = argc == 3 && std::strcmp(argv[0], "-u") == 0;
  if (by_address) ++argv, --argc;
  if (argc != 2) return usage();
  kx_index *index = load_kx_index(argv[0]);
  if (index == nullptr) return tool_report::fail(std::string("no index under ") + argv[0]);
  std::FILE *list = std::fopen(argv[1], "rb");
  if (list == nullptr) {
    rm_kx_index(index, 0);
    return tool_report::fail(std::string(argv[1]) + ": cannot open file");
  }
  std::fclose(list);
  if (by_address)
    disable_document_kx_index(index, nullptr, argv[1], nullptr);
  else
    disable_document_with_id_kx_index(index, nullptr, argv[1], nullptr);
  const int saved = save_index_kx_index(argv[0], index);
  rm_kx_index(index, 0);
  return saved == 1 && !tool_report::failed() ? 0 : 1;
}

// The disabled documents deleted, or the documents reversed, into a new
// index under NEW; the index under PREFIX stays as it was.
int rewrite(int argc, char **argv, bool reversal) {
  if (argc != 2) return usage();
  kx_index *index = load_kx_index(argv[0]);
  if (index == nullptr) return tool_report::fail(std::string("no index under ") + argv[0]);
  const int done = reversal ? reverse_kx_index(index, argv[1]) : delete_disabled_documents_kx_index(index, argv[1]);
  const int saved = done == 1 ? save_index_kx_index(argv[1], index) : 0;
  rm_kx_index(index, 0);
  return saved == 1 && !tool_report::failed() ? 0 : 1;
}

bool readable(const char *path) {
  std::FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// The index under PREFIX loaded, the files checked, the change made, the
// index saved again under `save_as` (none: not saved).
template <class Change>
int with_index(const char *prefix, std::vector<const char *> files, const char *save_as, Change change) {
  for (const char *f : files)
    if (!readable(f)) return tool_report::fail(std::string(f) + ": cannot open file");
  kx_index *index = load_kx_index(prefix);
  if (index == nullptr) return tool_report::fail(std::string("no index under ") + prefix);
  int ok = change(index) ? 1 : 0;
  if (ok && save_as != nullptr) ok = save_index_kx_index(save_as, index);
  rm_kx_index(index, 0);
  return ok == 1 && !tool_report::failed() ? 0 : 1;
}

int bool_update(const char *command, int argc, char **argv) {
  const std::string c(command);
  if (c == "bool-url-docs") {
    if (argc != 3) return usage();
    return with_index(argv[0], {argv[1], argv[2]}, argv[0], [&](kx_index *x) {
      update_bool_with_url_kx_index_docs(x, argv[1], argv[2]);
      return true;
    });
  }
  if (c == "td-delete") {
    if (argc != 3) return usage();
    return with_index(argv[0], {argv[2]}, argv[1],
                      [&](kx_index *x) { return delete_td_with_url_kx_index(x, argv[1], nullptr, argv[2]) == 1; });
  }
  if (argc != 2) return usage();
  return with_index(argv[0], {argv[1]}, argv[0], [&](kx_index *x) {
    if (c == "bool-update") update_bool_kx_index(x, argv[1]);
    if (c == "bool-url") update_bool_with_url_kx_index(x, argv[1]);
    if (c == "bool-delete") delete_bool_kx_index_docs(x, argv[1]);
    return true;
  });
}

// P.patch built from the term lines (and type lines).
int patch(int argc, char **argv) {
  if (argc != 2 && argc != 3) return usage();
  std::vector<const char *> files(argv + 1, argv + argc);
  return with_index(argv[0], files, nullptr, [&](kx_index *x) {
    kx_index_patch *p = init_kx_index_patch();
    std::FILE *terms = std::fopen(argv[1], "rb");
    bool ok = p != nullptr && terms != nullptr && build_kx_index_patch(p, terms, x) == 1;
    if (terms != nullptr) std::fclose(terms);
    if (ok && argc == 3) {
      std::FILE *types = std::fopen(argv[2], "rb");
      ok = types != nullptr && apply_type_to_kx_index_patch(p, types, x) == 1;
      if (types != nullptr) std::fclose(types);
    }
    if (ok) {
      const std::string path = std::string(argv[0]) + ".patch", part = path + ".part";
      std::FILE *out = std::fopen(part.c_str(), "wb");
      ok = out != nullptr && write_kx_index_patch(out, p) == 1;
      if (out != nullptr && std::fclose(out) != 0) ok = false;
      ok = ok && std::rename(part.c_str(), path.c_str()) == 0;
      if (!ok) {
        std::remove(part.c_str());
        tool_report::fail(path + ": cannot open file for writing");
      }
    }
    rm_kx_index_patch(p);
    return ok;
  });
}

// P.mip built from the three address files ("-" for none).
int mip(int argc, char **argv) {
  if (argc != 4) return usage();
  std::vector<const char *> named;
  const char *files[3];
  for (int k = 0; k < 3; ++k) {
    files[k] = std::strcmp(argv[1 + k], "-") == 0 ? nullptr : argv[1 + k];
    if (files[k] != nullptr) named.push_back(files[k]);
  }
  return with_index(argv[0], named, nullptr, [&](kx_index *x) {
    kx_index_main_index_patch *p = init_kx_index_main_index_patch();
    bool ok = p != nullptr && build_kx_index_main_index_patch(p, files[0], files[1], files[2], x, nullptr) == 1;
    if (ok) {
      const std::string path = std::string(argv[0]) + ".mip", part = path + ".part";
      std::FILE *out = std::fopen(part.c_str(), "wb");
      ok = out != nullptr && write_kx_index_main_index_patch(out, p) == 1;
      if (out != nullptr && std::fclose(out) != 0) ok = false;
      ok = ok && std::rename(part.c_str(), path.c_str()) == 0;
      if (!ok) {
        std::remove(part.c_str());
        tool_report::fail(path + ": cannot open file for writing");
      }
    }
    rm_kx_index_main_index_patch(p);
    return ok;
  });
}

// The patch folded into the index, which is saved; the patch file is then
// removed (its changes are the index's own).
int fold(const char *command, int argc, char **argv) {
  if (argc != 1) return usage();
  const bool index_patch = std::strcmp(command, "apply-patch") == 0;
  const std::string path = std::string(argv[0]) + (index_patch ? ".patch" : ".mip");
  const int status = with_index(argv[0], {path.c_str()}, argv[0], [&](kx_index *x) {
    if (index_patch) {
      if (x->patch == nullptr || apply_patch_kx_index(x, x->patch) != 1) return false;
      // Folded in: no longer overlaid.
      kx_index_patch_service_table().rm(x->patch);
      x->patch = nullptr;
      return true;
    }
    if (load_kx_index_main_index_patch_kx_index(x, argv[0]) != 1) return false;
    apply_patch_kx_index_main_index_patch(x, nullptr, static_cast<kx_index_main_index_patch *>(x->main_index_patch));
    return true;
  });
  if (status == 0) std::remove(path.c_str());
  return status;
}

int inspect(const char *command, int argc, char **argv) {
  if (argc != 1) return usage();
  const std::string c(command);
  return with_index(argv[0], {}, c == "repair" ? argv[0] : nullptr, [&](kx_index *x) {
    if (c == "check") check_kx_index(x);
    if (c == "repair") repair_kx_index(x);
    if (c == "display") display_kx_index_std(x);
    std::fflush(stdout);
    return true;
  });
}

// The content types the tool gives a configuration that names none: the
// HTML, XML, PDF and text extensions.
void default_content_types(collection_context *c, options_xml *options) {
  if (c->extension_count > 0) return;
  d_strings *types = init_d_strings(8), *extensions = init_d_strings(8);
  const char *pairs[][2] = {{"HTML", "html"}, {"HTML", "htm"}, {"XML", "xml"}, {"PDF", "pdf"}, {"TEXT", "txt"}};
  for (const auto &p : pairs) {
    d_strings_add_str(types, p[0]);
    d_strings_add_str(extensions, p[1]);
  }
  set_content_type_collection_context(types, extensions, options, c);
  rm_d_strings(types, 0);
  rm_d_strings(extensions, 0);
}

// A general document's text per index field, then its information text.
int texts(int argc, char **argv) {
  if (argc != 2) return usage();
  collection_context *c = load_config_collection_context(argv[0]);
  if (c == nullptr) return 1;
  options_xml *options = init_options_xml();
  default_content_types(c, options);
  std::FILE *probe = std::fopen(argv[1], "rb");
  if (probe == nullptr) {
    rm_collection_context(c, 0);
    free_options_xml(options);
    return tool_report::fail(std::string(argv[1]) + ": cannot open file");
  }
  std::fclose(probe);
  int32_t entry = -1;
  general_document_parser parser = text_parser_general_document;
  if (check_file_type_collection_context(&entry, nullptr, argv[1], c) == 1 && get_at_dp_tab(c->parsers, entry) != nullptr)
    parser = reinterpret_cast<general_document_parser>(get_at_dp_tab(c->parsers, entry));
  general_document *d = init_general_document(nullptr);
  int status = 1;
  if (d != nullptr) {
    d->context = c;
    if (parser(d, argv[1], nullptr, options) != 1) {
      tool_report::fail(std::string(argv[1]) + ": not read as XML");
    } else {
      const int32_t fields = get_nb_index_field_collection_context(c);
      d_string *name = init_d_string(64);
      for (int32_t i = 0; i < (fields > 0 ? fields : 1); ++i) {
        setType_general_document(d, i);
        update_current_text_general_document(d);
        if (fields <= 0 || !get_index_field_collection_context(name, i, c)) clear_d_string(name);
        std::printf("field %s: %.*s\n", name->buffer, static_cast<int>(d->current->length), d->current->buffer);
      }
      free_d_string(name);
      putInfo_general_document(d, argv[1]);
      std::printf("info:\n%.*s", static_cast<int>(d->info->length), d->info->buffer);
      status = tool_report::failed() ? 1 : 0;
    }
    rm_general_document(d, 0);
  }
  rm_collection_context(c, 0);
  free_options_xml(options);
  return status;
}

// Each file of LIST read as a general document; its id's units disabled.
int disable_files(int argc, char **argv) {
  if (argc != 3) return usage();
  collection_context *c = load_config_collection_context(argv[1]);
  if (c == nullptr) return 1;
  options_xml *options = init_options_xml();
  default_content_types(c, options);
  kx_index *index = load_kx_index(argv[0]);
  int status = 1;
  std::FILE *list = index != nullptr ? std::fopen(argv[2], "rb") : nullptr;
  if (index == nullptr) {
    tool_report::fail(std::string("no index under ") + argv[0]);
  } else if (list == nullptr) {
    tool_report::fail(std::string(argv[2]) + ": cannot open file");
  } else {
    std::fclose(list);
    disable_document_kx_index_old(index, nullptr, argv[2], c);
    status = save_index_kx_index(argv[0], index) == 1 && !tool_report::failed() ? 0 : 1;
  }
  if (index != nullptr) rm_kx_index(index, 0);
  rm_collection_context(c, 0);
  free_options_xml(options);
  return status;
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
  if (std::strcmp(argv[1], "image") == 0) return image(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "disable") == 0) return disable(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "delete") == 0) return rewrite(argc - 2, argv + 2, false);
  if (std::strcmp(argv[1], "reverse") == 0) return rewrite(argc - 2, argv + 2, true);
  for (const char *c : {"bool-update", "bool-url", "bool-delete", "bool-url-docs", "td-delete"})
    if (std::strcmp(argv[1], c) == 0) return bool_update(c, argc - 2, argv + 2);
  if (std::strcmp(argv[1], "patch") == 0) return patch(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "mip") == 0) return mip(argc - 2, argv + 2);
  for (const char *c : {"apply-patch", "apply-mip"})
    if (std::strcmp(argv[1], c) == 0) return fold(c, argc - 2, argv + 2);
  for (const char *c : {"check", "repair", "display"})
    if (std::strcmp(argv[1], c) == 0) return inspect(c, argc - 2, argv + 2);
  if (std::strcmp(argv[1], "texts") == 0) return texts(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "disable-files") == 0) return disable_files(argc - 2, argv + 2);
  return usage();
}
