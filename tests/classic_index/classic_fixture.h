// Small indexes for the classic index suites: a counting tokenizer of a
// character class, texts written to files and built into an index in
// order, and an index saved and loaded again.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/postings.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_result.h"
#include "classic_index/upkeep_context.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace classic_test {

// A tokenizer of the runs of a character class ("[a-z]"), counting its
// tokens as the builder needs. The caller frees it with rm_tokenizer_o.
inline tokenizer_o *counting_tokenizer(const char *charset) {
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(charset));
  add_count_tokenizer_o(tk);
  return tk;
}

// Writes text i to dir/<stem>i<suffix>; gives the file names in order.
inline std::vector<std::string> write_texts(const std::filesystem::path &dir, const std::vector<std::string> &texts,
                                            const std::string &stem = "d", const std::string &suffix = "") {
  std::vector<std::string> names;
  for (size_t i = 0; i < texts.size(); ++i) {
    names.push_back((dir / (stem + std::to_string(i) + suffix)).string());
    std::ofstream(names.back(), std::ios::binary) << texts[i];
  }
  return names;
}

// The index of the files, one document each in order, built with the
// builder's progress on stderr kept out of the test output; null when the
// build fails. The caller owns the index.
inline kx_index *build_from_files(const std::vector<std::string> &names, tokenizer_o *tk) {
  std::vector<const char *> paths;
  for (const auto &n : names) paths.push_back(n.c_str());
  paths.push_back(nullptr);
  ::testing::internal::CaptureStderr();
  kx_index *index = build_from_local_files_kx_index(paths.data(), tk, nullptr);
  ::testing::internal::GetCapturedStderr();
  return index;
}

// write_texts then build_from_files.
inline kx_index *build_from_texts(const std::filesystem::path &dir, const std::vector<std::string> &texts,
                                  tokenizer_o *tk, const std::string &stem = "d", const std::string &suffix = "") {
  return build_from_files(write_texts(dir, texts, stem, suffix), tk);
}

// Saves the built index under the prefix (a failed save fails the test),
// frees it and gives the prefix loaded again, or null.
inline kx_index *saved_and_loaded(kx_index *built, const std::string &prefix) {
  EXPECT_EQ(save_index_kx_index(prefix.c_str(), built), 1);
  rm_kx_index(built, 0);
  return load_kx_index(prefix.c_str());
}

// The term id of a word in the index's alphabet (100000000 when absent).
inline uint32_t term_id(const kx_index *index, const char *word) {
  return index->alph->inString(index->alph, word, nullptr);
}

// The (document, frequency) postings of a word, read whole; empty when the
// word is not in the alphabet.
inline std::vector<std::pair<int32_t, int32_t>> postings_of(const kx_index *x, const std::string &word) {
  const uint32_t t = term_id(x, word.c_str());
  std::vector<std::pair<int32_t, int32_t>> v;
  if (t == 100000000u) return v;
  dl_tab *out = init_dl_tab(16);
  const uint32_t n = get_td_kx_index(out, t, x);
  for (uint32_t k = 0; k < n; ++k)
    v.emplace_back(out->cells[k * x->posting_width], out->cells[k * x->posting_width + 1]);
  free_dl_tab(out);
  return v;
}

// The boolean-term list of a document.
inline std::vector<int32_t> list_of(const kx_index *x, uint32_t doc) {
  dl_tab *out = init_dl_tab(8);
  const int32_t n = get_bt_kx_index_docs(out, doc, x->docs);
  std::vector<int32_t> v(out->cells, out->cells + n);
  free_dl_tab(out);
  return v;
}

// The information string of a document.
inline std::string info(const kx_index *x, uint32_t i) {
  d_string *s = init_d_string(16);
  get_string_info_kx_index(s, x, i);
  std::string r(s->buffer, s->length);
  free_d_string(s);
  return r;
}

// Replaces the information strings of the first documents, one each.
inline void set_infos(kx_index *x, const std::vector<std::string> &infos) {
  std::string buffer;
  kx_index_docs *d = x->docs;
  for (size_t i = 0; i < infos.size(); ++i) {
    set_at_dl_tab(d->info_offsets, static_cast<uint32_t>(i), static_cast<int32_t>(buffer.size()));
    buffer += infos[i];
    buffer.push_back('\0');
  }
  set_at_dl_tab(d->info_offsets, static_cast<uint32_t>(infos.size()), static_cast<int32_t>(buffer.size()));
  free_d_string(d->info);
  d->info = init_d_string(buffer.size() + 1);
  memcpy_d_string(d->info, buffer.data(), buffer.size());
  d->info_length = static_cast<uint32_t>(buffer.size());
}

// A suite over one saved and loaded index in a scratch folder, document i
// holding the information string "url=u<i>"; the upkeep services a test
// sets are put back after it.
class UpkeepIndex : public ::testing::Test {
 protected:
  // Call from SetUp under ASSERT_NO_FATAL_FAILURE.
  void load(const char *scratch, const std::vector<std::string> &texts) {
    dir_ = quv_test::scratch_dir(scratch);
    tk_ = counting_tokenizer("[a-z]");
    x_ = saved_and_loaded(build_from_texts(dir_, texts, tk_), at("p"));
    ASSERT_NE(x_, nullptr);
    std::vector<std::string> infos;
    for (size_t i = 0; i < texts.size(); ++i) infos.push_back("url=u" + std::to_string(i));
    set_infos(x_, infos);
  }
  void TearDown() override {
    rm_kx_index(x_, 0);
    rm_tokenizer_o(tk_, 0);
    kx_upkeep_context_service_table() = saved_services_;
    std::filesystem::remove_all(dir_);
  }
  std::string at(const std::string &name) const { return (dir_ / name).string(); }
  // The text written to the named file in the folder; gives its path.
  std::string file(const std::string &name, const std::string &text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return at(name);
  }
  kx_upkeep_context_services saved_services_ = kx_upkeep_context_service_table();
  std::filesystem::path dir_;
  tokenizer_o *tk_ = nullptr;
  kx_index *x_ = nullptr;
};

// A suite over indexes it builds in a scratch folder with a counting
// tokenizer; the indexes kept, the tokenizer and the folder are freed
// after each test.
class FolderIndexes : public ::testing::Test {
 protected:
  void open_folder(const char *scratch, const char *charset) {
    dir_ = quv_test::scratch_dir(scratch);
    tk_ = counting_tokenizer(charset);
  }
  void TearDown() override {
    for (kx_index *i : indexes_) rm_kx_index(i, 0);
    rm_tokenizer_o(tk_, 0);
    std::filesystem::remove_all(dir_);
  }
  // The index, kept until the test ends (null passes through).
  kx_index *keep(kx_index *index) {
    if (index != nullptr) indexes_.push_back(index);
    return index;
  }
  std::string at(const std::string &name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
  tokenizer_o *tk_ = nullptr;
  std::vector<kx_index *> indexes_;
};

// A suite of query evaluations over indexes it builds in a scratch folder:
// the engine, context and result each test takes, freed after it before
// the indexes.
class QueryIndexes : public FolderIndexes {
 protected:
  void open(const char *scratch, const char *charset) {
    open_folder(scratch, charset);
    engine_ = init_query_engine();
    context_ = init_query_context();
    result_ = init_query_result();
  }
  void TearDown() override {
    rm_query_result(result_, 0);
    rm_query_context(context_, 0);
    rm_query_engine(engine_, nullptr, 0);
    FolderIndexes::TearDown();
  }
  // The index of the texts (files d0.txt, d1.txt, ...), kept until the
  // test ends; null when the build fails.
  kx_index *build_kept(const std::vector<std::string> &texts) {
    return keep(build_from_texts(dir_, texts, tk_, "d", ".txt"));
  }
  query_engine *engine_ = nullptr;
  query_context *context_ = nullptr;
  query_result *result_ = nullptr;
};

}  // namespace classic_test
