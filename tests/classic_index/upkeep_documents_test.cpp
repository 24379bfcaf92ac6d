// Disabling, deleting and reversing documents of a saved index: deletion
// gives the postings a rebuild of the kept documents gives and moves every
// per-document table; reversal turns documents and postings around and
// twice gives the first postings back; a pass never truncates the postings
// it reads; documents are found by id and by address; the information
// strings are coded and read back; the two per-term statistics.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/classic_fixture.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/postings.h"
#include "classic_index/test_support.h"
#include "classic_index/upkeep_context.h"
#include "classic_index/upkeep_documents.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;
using classic_test::info;
using classic_test::postings_of;
using classic_test::set_infos;
using classic_test::Bytes;
using classic_test::ReportLog;

Bytes file_bytes(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<int32_t> cells(const dl_tab *t, uint32_t n) {
  std::vector<int32_t> v;
  for (uint32_t i = 0; i < n; ++i) v.push_back(get_at_dl_tab(t, i));
  return v;
}

int32_t three_fields(const collection_context *) { return 3; }

class Upkeep : public classic_test::FolderIndexes {
 protected:
  void SetUp() override { open_folder("classic_upkeep_", "[a-z]"); }
  void TearDown() override {
    kx_upkeep_context_service_table() = saved_services_;
    FolderIndexes::TearDown();
  }
  // The texts built, saved under the name and loaded again.
  kx_index *saved(const std::vector<std::string> &texts, const std::string &name) {
    return keep(classic_test::saved_and_loaded(classic_test::build_from_texts(dir_, texts, tk_, name + "_"), at(name)));
  }
  std::string list(const std::string &name, const std::string &text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  kx_upkeep_context_services saved_services_ = kx_upkeep_context_service_table();
};

TEST_F(Upkeep, DeletingNothingRewritesTheSamePostings) {
  kx_index *x = saved({"the sea and the sky", "sky blue", "sea"}, "p");
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(delete_disabled_documents_kx_index(x, at("q").c_str()), 1);
  EXPECT_EQ(get_nb_doc_kx_index(x), 3u);
  EXPECT_EQ(file_bytes(at("q") + ".td"), file_bytes(at("p") + ".td"));
  EXPECT_EQ(file_bytes(at("q") + ".tocc"), file_bytes(at("p") + ".tocc"));
  EXPECT_EQ(postings_of(x, "sky"), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 1}}));
}

// The kept documents' postings and positions are those of an index built
// from them alone (the terms only the removed documents held keep their ids
// with empty lists, which take no bytes); every per-document table follows.
TEST_F(Upkeep, DeletionGivesTheRebuildOfTheKeptDocuments) {
  const std::vector<std::string> texts = {"a b c", "b x", "c a b y", "x x"};
  kx_index *x = saved(texts, "p");
  kx_index *kept = saved({texts[0], texts[2]}, "r");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(kept, nullptr);
  set_infos(x, {"url=zero", "url=one", "url=two", "url=three"});
  x->docs->norms_flag = 1;
  for (uint32_t i = 0; i < 4; ++i) x->docs->norms[i] = 0.5f + static_cast<float>(i);
  set_at_dl_tab(x->docs->bt_owners, 3, 2);  // document 3's lists are document 2's
  set_at_dl_tab(x->docs->bt_owners, 2, 1);  // and document 2's those of a removed one
  disable_document_with_id_kx_index(x, nullptr, list("ids", "1\n3\n").c_str(), nullptr);
  ASSERT_EQ(delete_disabled_documents_kx_index(x, at("q").c_str()), 1);
  EXPECT_EQ(file_bytes(at("q") + ".td"), file_bytes(at("r") + ".td"));
  EXPECT_EQ(file_bytes(at("q") + ".tocc"), file_bytes(at("r") + ".tocc"));
  ASSERT_EQ(get_nb_doc_kx_index(x), 2u);
  EXPECT_EQ(postings_of(x, "x"), (std::vector<std::pair<int32_t, int32_t>>{}));
  const uint32_t tx = x->alph->inString(x->alph, "x", nullptr);
  EXPECT_EQ(get_at_dl_tab(x->ft, tx), 0);
  EXPECT_EQ(get_at_dl_tab(x->lastdoc, tx), 0);
  EXPECT_EQ(get_at_dl_tab(x->lastdoc, x->alph->inString(x->alph, "y", nullptr)), 1);
  EXPECT_EQ(get_internal_id_kx_index(2, x), 1u);
  EXPECT_EQ(get_internal_id_kx_index(0, x), 0u);
  EXPECT_EQ(info(x, 0), "url=zero");
  EXPECT_EQ(info(x, 1), "url=two");
  EXPECT_EQ(cells(x->docs->token_counts, 2), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(cells(x->docs->parent_ids, 2), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(cells(x->docs->bt_owners, 2), (std::vector<int32_t>{0, 1}));
  EXPECT_FLOAT_EQ(x->docs->norms[1], 2.5f);
  EXPECT_EQ(is_disabled_kx_index_docs(0, x) | is_disabled_kx_index_docs(1, x), 0);
  // Saved and loaded again, the index reads its new files.
  ASSERT_EQ(save_index_kx_index(at("s").c_str(), x), 1);
  kx_index *again = load_kx_index(at("s").c_str());
  ASSERT_NE(again, nullptr);
  indexes_.push_back(again);
  EXPECT_EQ(postings_of(again, "b"), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 1}}));
}

TEST_F(Upkeep, ReversalTurnsDocumentsAroundAndTwiceGivesThePostingsBack) {
  kx_index *x = saved({"a", "a", "b", "a a"}, "p");
  ASSERT_NE(x, nullptr);
  set_infos(x, {"url=0", "url=1", "url=2", "url=3"});
  set_at_dl_tab(x->docs->bt_owners, 3, 1);
  ASSERT_EQ(reverse_kx_index(x, at("q").c_str()), 1);
  EXPECT_EQ(postings_of(x, "a"), (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {2, 1}, {3, 1}}));
  EXPECT_EQ(postings_of(x, "b"), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
  const uint32_t ta = x->alph->inString(x->alph, "a", nullptr);
  EXPECT_EQ(get_at_dl_tab(x->lastdoc, ta), 3);  // the last posting's document
  EXPECT_EQ(x->doc_ft_flag, 1u);
  EXPECT_EQ(get_at_dl_tab(x->doc_ft, ta), 3);
  EXPECT_EQ(info(x, 0), "url=3");
  EXPECT_EQ(get_internal_id_kx_index(3, x), 0u);
  EXPECT_EQ(cells(x->docs->token_counts, 4), (std::vector<int32_t>{2, 1, 1, 1}));
  EXPECT_EQ(cells(x->docs->bt_owners, 4), (std::vector<int32_t>{2, 1, 2, 3}));
  EXPECT_EQ(x->docs->disabled_length, 5u);
  ASSERT_EQ(reverse_kx_index(x, at("r").c_str()), 1);
  EXPECT_EQ(file_bytes(at("r") + ".td"), file_bytes(at("p") + ".td"));
  EXPECT_EQ(file_bytes(at("r") + ".tocc"), file_bytes(at("p") + ".tocc"));
  EXPECT_EQ(cells(x->docs->bt_owners, 4), (std::vector<int32_t>{0, 1, 2, 1}));
  EXPECT_EQ(info(x, 3), "url=3");
}

// A pass whose target is the postings file it reads would truncate it.
TEST_F(Upkeep, OwnPostingsAreNeverTheTarget) {
  kx_index *x = saved({"a b", "b"}, "p");
  ASSERT_NE(x, nullptr);
  const Bytes td = file_bytes(at("p") + ".td"), tocc = file_bytes(at("p") + ".tocc");
  disable_doc_kx_index_docs(0, x);
  for (int reversal = 0; reversal < 2; ++reversal) {
    ReportLog log;
    EXPECT_EQ(reversal ? reverse_kx_index(x, at("p").c_str()) : delete_disabled_documents_kx_index(x, at("p").c_str()), 0);
    EXPECT_EQ(log.text(), at("p") + ".td: cannot open file for writing\n");
  }
  EXPECT_EQ(get_nb_doc_kx_index(x), 2u);
  EXPECT_EQ(file_bytes(at("p") + ".td"), td);
  EXPECT_EQ(file_bytes(at("p") + ".tocc"), tocc);
  EXPECT_EQ(postings_of(x, "b"), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 1}}));
  // A target in a folder that does not exist: refused, nothing changed.
  ReportLog log;
  EXPECT_EQ(delete_disabled_documents_kx_index(x, at("none/q").c_str()), 0);
  EXPECT_EQ(log.text(), at("none/q") + ".td: cannot open file for writing\n");
  EXPECT_EQ(get_nb_doc_kx_index(x), 2u);
  EXPECT_EQ(postings_of(x, "b"), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 1}}));
}

TEST_F(Upkeep, DocumentsFoundByIdAndByAddress) {
  kx_index *x = saved({"a", "b", "c", "d", "e", "f"}, "p");
  ASSERT_NE(x, nullptr);
  set_infos(x, {"url=http://a\nsize=1", "url=http://b", "url=http://a", "no address", "url=", "url=http://f"});
  EXPECT_EQ(calc_url_hash_value_kx_index("ab", 1000), (97u * 128 + 98) % 1000);
  EXPECT_EQ(find_document_by_url_kx_index(x, "http://a"), 0u);
  EXPECT_EQ(find_document_by_url_kx_index(x, "http://a\nsize=1"), 100000000u);
  struct Case {
    const char *what;
    int fields;
    bool by_address;
    std::string lines;
    std::vector<int> disabled;
    std::string warnings;
  };
  const std::vector<Case> cases = {
      {"ids", 1, false, "4\n\n1\n", {1, 4}, ""},
      {"ids of three units", 3, false, "1\n", {3, 4, 5}, ""},
      {"bad ids", 1, false, "2x\n-1\n123456789012\n9\n", {}, "L:1: not a document id\nL:2: not a document id\nL:3: not a document id\n"},
      {"first of two addresses", 1, true, "http://a\n", {0}, ""},
      {"address of three units", 3, true, "http://b\n", {1, 2, 3}, ""},
      {"unknown address", 1, true, "http://zz\r\nhttp://f\r\n", {5}, "L:1: no document has this address\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    kx_upkeep_context_service_table().index_field_count = c.fields == 3 ? three_fields : nullptr;
    const std::string path = list("L", c.lines);
    set_is_doc_disabled_kx_index(x, reinterpret_cast<const unsigned char *>("\0\0\0\0\0\0"), 6);
    ReportLog log;
    const auto *context = reinterpret_cast<const collection_context *>(&c);
    if (c.by_address)
      disable_document_kx_index(x, nullptr, path.c_str(), context);
    else
      disable_document_with_id_kx_index(x, nullptr, path.c_str(), context);
    std::vector<int> got;
    for (uint32_t i = 0; i < 6; ++i)
      if (is_disabled_kx_index_docs(i, x)) got.push_back(static_cast<int>(i));
    EXPECT_EQ(got, c.disabled);
    std::string expected = c.warnings;
    for (size_t p = expected.find("L:"); p != std::string::npos; p = expected.find("L:", p + path.size()))
      expected.replace(p, 1, path);
    EXPECT_EQ(log.text(), expected);
  }
  // A missing list file changes nothing.
  set_is_doc_disabled_kx_index(x, reinterpret_cast<const unsigned char *>("\0\0\0\0\0\0"), 6);
  disable_document_kx_index(x, nullptr, at("missing").c_str(), nullptr);
  disable_document_with_id_kx_index(x, nullptr, at("missing").c_str(), nullptr);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(is_disabled_kx_index_docs(i, x), 0);
}

TEST_F(Upkeep, IndexWithoutDocumentsHasNoAddresses) {
  kx_index *x = saved({"a"}, "p");
  ASSERT_NE(x, nullptr);
  x->docs->n = 0;
  EXPECT_EQ(find_document_by_url_kx_index(x, ""), 100000000u);
  {
    ReportLog log;
    disable_document_kx_index(x, nullptr, list("L", "url=\n\n").c_str(), nullptr);
  }
  EXPECT_EQ(x->docs->disabled_length == 0 || x->docs->disabled->buffer[0] == 0, true);
  x->docs->n = 1;
}

TEST_F(Upkeep, CodedInformationStringsReadBackAndSurviveDeletion) {
  kx_index *x = saved({"a", "b", "c"}, "p");
  ASSERT_NE(x, nullptr);
  const std::vector<std::string> infos = {"url=http://x\ntitle=one", "", "url=http://y"};
  set_infos(x, infos);
  d_string *empty = compress_kx_index(x);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(x->docs->info, empty);
  EXPECT_EQ(x->docs->info_length, 9u);
  EXPECT_EQ(x->docs->info_compressed, 1u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(info(x, i), infos[i]);
  EXPECT_EQ(compress_kx_index(x), nullptr);  // already coded
  EXPECT_EQ(find_document_by_url_kx_index(x, "http://y"), 2u);
  disable_doc_kx_index_docs(0, x);
  ASSERT_EQ(delete_disabled_documents_kx_index(x, at("q").c_str()), 1);
  EXPECT_EQ(x->docs->info_compressed, 0u);
  EXPECT_EQ(info(x, 0), "");
  EXPECT_EQ(info(x, 1), "url=http://y");
}

TEST_F(Upkeep, EmptyInformationStringsCodeToOneEndCharacterEach) {
  kx_index *x = saved({"a", "b", "c", "d"}, "p");
  ASSERT_NE(x, nullptr);
  set_infos(x, {"", "", "", ""});
  ASSERT_NE(compress_kx_index(x), nullptr);
  const std::vector<int32_t> bits = cells(x->docs->info_offsets, 5);
  ASSERT_GT(bits[1], 0);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(bits[i] - bits[i - 1], bits[1]) << i;
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(info(x, i), "");
}

TEST_F(Upkeep, PerTermStatistics) {
  kx_index *x = saved({"a", "a b", "b", "a"}, "p");
  ASSERT_NE(x, nullptr);
  const uint32_t ta = x->alph->inString(x->alph, "a", nullptr), tb = x->alph->inString(x->alph, "b", nullptr);
  for (uint32_t i = 0; i < 4; ++i) set_at_dl_tab(x->docs->parent_ids, i, i < 2 ? 7 : 9);
  free_dl_tab(x->doc_ft);
  x->doc_ft = nullptr;
  EXPECT_EQ(get_doc_ft_kx_index(x, ta, 0), 0u);
  EXPECT_EQ(get_doc_ft_kx_index(x, ta, 1), 2u);  // parents 7, 7, 9
  EXPECT_EQ(get_doc_ft_kx_index(x, tb, 1), 2u);  // parents 7, 9
  ASSERT_NE(x->doc_ft, nullptr);
  EXPECT_EQ(get_at_dl_tab(x->doc_ft, ta), 0);  // answered, not stored
  set_at_dl_tab(x->doc_ft, ta, 5);
  EXPECT_EQ(get_doc_ft_kx_index(x, ta, 1), 5u);
  EXPECT_EQ(get_doc_ft_kx_index(x, x->highest_term_id + 1, 1), 0u);
  // Boolean terms: ft counts the documents whose lists carry them.
  const int32_t with_b[] = {static_cast<int32_t>(tb), 100000000};
  add_bt_kx_index_docs(with_b, 2, 0, x->docs);
  add_bt_kx_index_docs(with_b, 2, 3, x->docs);
  set_bool_term_flag_kx_index_docs(x->docs, tb);
  compute_boolean_term_ft_kx_index(x);
  EXPECT_EQ(get_at_dl_tab(x->ft, tb), 2);
  EXPECT_EQ(get_at_dl_tab(x->ft, ta), 3);
}

}  // namespace
