// File collections: building from paths and list files, the document walk
// and its tokens, files that cannot be read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classic_index/documents.h"
#include "classic_index/file_collection.h"
#include "classic_index/test_support.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;
using classic_test::ReportLog;

class FileCollections : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("classic_files_");
    old_ = fs::current_path();
    fs::current_path(dir_);
    write("a.txt", "alpha beta\n");
    write("b.txt", "gamma\n");
    fs::create_directory("docs");
    tk_ = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
    add_count_tokenizer_o(tk_);  // the fixture's own holding
  }
  void TearDown() override {
    rm_tokenizer_o(tk_, 0);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void write(const std::string &name, const std::string &text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  std::vector<std::string> paths_of(const file_collection *c) {
    std::vector<std::string> v;
    for (int32_t i = 0; i < c->nb_files; ++i) v.push_back(c->paths->buffer + c->offsets->cells[i]);
    return v;
  }
  fs::path dir_, old_;
  tokenizer_o *tk_ = nullptr;
};

TEST_F(FileCollections, KeepReadableFilesAndReportTheRest) {
  const char *paths[] = {"a.txt", "docs", "b*.txt", "missing.txt", "b.txt", nullptr};
  ::testing::internal::CaptureStdout();
  file_collection *c = build_file_collection_from_paths(paths, tk_);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "docs: is a directory\nmissing.txt: cannot open file\n");
  EXPECT_EQ(paths_of(c), (std::vector<std::string>{"a.txt", "b.txt"}));
  rm_file_collection(c, 0);
}

TEST_F(FileCollections, AListFileNamesOneFilePerNonEmptyLine) {
  FILE *list = std::tmpfile();
  std::fputs("a.txt\n\nb.txt\n", list);
  std::rewind(list);
  file_collection *c = build_file_collection_from_filespec(list, tk_);
  std::fclose(list);
  EXPECT_EQ(paths_of(c), (std::vector<std::string>{"a.txt", "b.txt"}));
  rm_file_collection(c, 0);
}

TEST_F(FileCollections, WalkTheDocumentsAndTheirTokens) {
  const char *paths[] = {"a.txt", "b.txt", nullptr};
  collection_o *o = local_files_to_collection_o(paths, tk_);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->type_id, 387283);
  EXPECT_EQ(o->getTokenizer(o), tk_);
  document_o *d = o->initDocument_o(o);
  EXPECT_EQ(d->type_id, 39823);
  for (int k : {5, 6, 13, 14, 17, 20, 21}) EXPECT_EQ(slot_document_o(d, k), nullptr) << k;
  index_token *it = init_index_token();
  std::vector<std::string> words;
  std::vector<int32_t> numbers;
  int docs = 0;
  for (document_o *at = o->firstDoc(o, d); at != nullptr; at = o->nextDoc(o, d), ++docs) {
    EXPECT_EQ(std::string(at->getTitle(at)), docs == 0 ? "a.txt" : "b.txt");
    for (index_token *t = at->first_token(at, it); t != nullptr; t = at->next_token(at, it)) {
      words.push_back(t->text->buffer);
      numbers.push_back(t->doc_number);
    }
  }
  EXPECT_EQ(docs, 2);
  EXPECT_EQ(o->nextDoc(o, d), nullptr) << "the walk stays at its end";
  EXPECT_EQ(words, (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(numbers, (std::vector<int32_t>{0, 0, 1}));
  rm_index_token(it);
  o->rmDocO(o, d);
  o->rmO(o, 0);
}

TEST_F(FileCollections, AnEmptyCollectionReleasesItsTokenizerOnce) {
  const int32_t before = tk_->ref_count;
  const char *paths[] = {"missing.txt", nullptr};
  ::testing::internal::CaptureStdout();
  collection_o *o = local_files_to_collection_o(paths, tk_);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(tk_->ref_count, before + 1);
  document_o *d = o->initDocument_o(o);
  EXPECT_EQ(o->firstDoc(o, d), nullptr);
  o->rmDocO(o, d);
  o->rmO(o, 0);
  EXPECT_EQ(tk_->ref_count, before);
}

TEST_F(FileCollections, AFileUnreadableInTheWalkIsReportedAndPassedOver) {
  const char *paths[] = {"a.txt", "gone.txt", "b.txt", nullptr};
  write("gone.txt", "lost\n");
  file_collection *c = build_file_collection_from_paths(paths, tk_);
  ASSERT_EQ(c->nb_files, 3);
  fs::remove("gone.txt");
  collection_o *o = file_collection_to_collection_o(c);
  document_o *d = o->initDocument_o(o);
  ReportLog log;
  std::vector<std::string> titles;
  for (document_o *at = o->firstDoc(o, d); at != nullptr; at = o->nextDoc(o, d))
    titles.push_back(at->getTitle(at));
  EXPECT_EQ(titles, (std::vector<std::string>{"a.txt", "b.txt"}));
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_EQ(log.reports()[0].level, 1);
  EXPECT_EQ(log.reports()[0].text, "can't open gone.txt");
  EXPECT_EQ(c->nb_unreadable, 1);
  o->rmDocO(o, d);
  o->rmO(o, 0);
}

}  // namespace
