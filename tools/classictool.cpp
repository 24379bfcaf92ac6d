// classictool: the classic inverted index from the command line
// (docs/classic-index.md).
//
//   classictool build [-c CLASS] PREFIX FILE...
//   classictool build [-c CLASS] -l LIST PREFIX
//   classictool postings [-m] PREFIX WORD
//   classictool image [-w] PREFIX
//   classictool disable [-u] PREFIX LIST
//   classictool delete PREFIX NEW
//   classictool reverse PREFIX NEW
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
#include "classic_index/kx_index_image.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/postings.h"
#include "classic_index/upkeep_documents.h"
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
               "       classictool image [-w] PREFIX\n"
               "       classictool disable [-u] PREFIX LIST\n"
               "       classictool delete PREFIX NEW\n"
               "       classictool reverse PREFIX NEW\n");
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

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  tool_report::install();
  if (std::strcmp(argv[1], "build") == 0) return build(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "postings") == 0) return postings(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "image") == 0) return image(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "disable") == 0) return disable(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "delete") == 0) return rewrite(argc - 2, argv + 2, false);
  if (std::strcmp(argv[1], "reverse") == 0) return rewrite(argc - 2, argv + 2, true);
  return usage();
}
