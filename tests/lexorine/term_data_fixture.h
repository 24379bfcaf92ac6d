// An in-process host (SQLite data sets, the tkbplus trees) with the step
// pieces that fold documents into the term table and write the OUT and KEY
// data sets: term nodes are built like a provider builds them, documents
// are folded as the observation loop folds them, and the data sets are
// dumped back for the checks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/term_node.h"
#include "host/dataset_routines.h"
#include "host/host.h"
#include "host/tkbplus_routines.h"
#include "lexorine/key_dataset.h"
#include "lexorine/out_dataset.h"
#include "lexorine/parents.h"
#include "lexorine/parse_options.h"
#include "lexorine/step_state.h"
#include "lexorine/term_table.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/session.h"
#include "support/scratch_dir.h"

namespace lxtest {

// One term of a document as a provider hands it over.
struct Term {
  Term(std::string t, std::string g = "", int32_t o = 0, uint32_t a = KX_ATTR_ALPHA,
       std::string s = "", uint32_t sent = 0, uint32_t para = 0)
      : term(std::move(t)), tag(std::move(g)), offset(o), attribute(a), stem(std::move(s)),
        sentence(sent), paragraph(para) {}
  std::string term;
  std::string tag;  // empty: no role
  int32_t offset;
  uint32_t attribute;
  std::string stem;  // empty: none
  uint32_t sentence;
  uint32_t paragraph;
};

inline char *poolText(const std::string &s) {
  auto *p = static_cast<char *>(xmalloc(s.size() + 1, QUV_ALLOC_ZERO));
  std::memcpy(p, s.data(), s.size());
  return p;
}

// A zero-filled node with pool texts, as the providers build them.
inline termNode *makeNode(const Term &t) {
  auto *n = static_cast<termNode *>(xmalloc(sizeof(termNode), QUV_ALLOC_ZERO));
  n->term = poolText(t.term);
  n->termLength = static_cast<int32_t>(t.term.size());
  if (!t.tag.empty()) {
    n->tag = poolText(t.tag);
    n->tagLength = static_cast<int32_t>(t.tag.size());
  } else {
    n->tagLength = -1;
  }
  if (!t.stem.empty()) {
    n->stem = poolText(t.stem);
    n->stemLength = static_cast<int32_t>(t.stem.size());
  }
  n->attribute = t.attribute;
  n->offset = t.offset;
  n->sentence = t.sentence;
  n->paragraph = t.paragraph;
  return n;
}

inline termNode *makeList(const std::vector<Term> &terms) {
  termNode *first = nullptr, **tail = &first;
  for (const Term &t : terms) {
    *tail = makeNode(t);
    tail = &(*tail)->next;
  }
  return first;
}

inline std::vector<std::string> termsOf(const termNode *n) {
  std::vector<std::string> out;
  for (; n; n = n->next) out.emplace_back(n->term, static_cast<size_t>(n->termLength));
  return out;
}

class TermData : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("lxterm", true);
    s_ = std::make_unique<quvhost::Session>();
    s_->log.set_stderr(false);
    s_->make_current();
    s_->librefs["WORK"] = (dir_ / "work.db").string();
    quv_host_attach(&s_->anchor1, &s_->anchor2);
    ASSERT_EQ(tkb_load("tkbplus", -1, &ext_), 0);
    initParseOptions(&options_);
    std::memset(&state_, 0, sizeof state_);
    std::memset(&sets_, 0, sizeof sets_);
    std::memset(&lists_, 0, sizeof lists_);
  }
  void TearDown() override {
    for (quv_dataset *ds : {sets_.out, sets_.outoffset, sets_.key, sets_.newkey, sets_.inkey})
      if (ds) xoclose(ds, QUV_DS_CLOSE_KEEP);
    quv_host_attach(nullptr, nullptr);
    s_.reset();
    std::filesystem::remove_all(dir_);
  }

  quv_tkb_tree *tree(int32_t kind = QUV_TKB_KEY_STRING, bool dups = false, int32_t width = 0) {
    quv_tkb_params p{kind, width, nullptr, dups ? 1 : 0, 1, 0};
    quv_tkb_tree *t = nullptr;
    EXPECT_EQ(tkb_create(ext_, &p, &t), 0);
    return t;
  }
  quv_dataset *open(const std::string &name, int32_t mode) {
    quv_dataset *ds = nullptr;
    EXPECT_EQ(xoopen(name.c_str(), -1, mode, &ds), 0) << name;
    return ds;
  }
  std::string dump(const std::string &name) { return quvhost::dump_dataset(*s_, name); }

  // Opens the step's trees and OUT= (with OUTOFFSET= when asked) as the
  // loop does before the first document.
  void begin(bool withOutoffset = false) {
    terms_ = tree();
    const bool dups = (options_.flags & PO_OFFSETS) || withOutoffset;
    rows_ = tree(QUV_TKB_KEY_STRING, dups);
    dupTree_ = tree();
    if (withOutoffset) {
      sets_.outoffset = open("work.offs", QUV_DS_OUTPUT);
      ASSERT_EQ(openOut(sets_.outoffset, &options_, &sets_), 0);
    }
    sets_.out = open("work.out", QUV_DS_OUTPUT);
    ASSERT_EQ(openOut(sets_.out, &options_, &sets_), 0);
  }

  // One document: duplicates dropped, stems linked, lists folded, rows
  // written, as the observation loop runs them.
  void document(const std::vector<Term> &mainTerms, const std::vector<Term> &groups = {},
                const std::vector<Term> &entities = {}) {
    ++state_.documentNumber;
    termNode *main = makeList(mainTerms);
    termNode *grp = makeList(groups);
    termNode *ent = makeList(entities);
    ASSERT_EQ(removeDups(ent, &grp, &main, nullptr, dupTree_), 0);
    if ((options_.flags & PO_STEMMING) && lists_.parents)
      for (termNode *n = main; n; n = n->next) {
        if (termSelected(n, &state_, &lists_, &options_, true)) {
          ASSERT_EQ(InsertChild(n, &state_, &record_, lists_.parents, &options_, 0, 0, nullptr), 0);
        }
      }
    for (termNode *l : {ent, grp, main}) {
      ASSERT_EQ(processList(l, &state_, &lists_, &options_, terms_, rows_, &sets_), 0);
    }
    ASSERT_EQ(appendOut(rows_, sets_.out, &options_, &sets_), 0);
    if (sets_.outoffset) {
      ASSERT_EQ(appendOut(rows_, sets_.outoffset, &options_, &sets_), 0);
    }
    ASSERT_EQ(tkb_empty(rows_), 0);
    KXfreeList(main);
    KXfreeList(grp);
    KXfreeList(ent);
  }

  // The end of the step: parents normalised when a parent table exists,
  // then KEY= written.
  int32_t finish(quv_tkb_tree *start = nullptr, quv_tkb_tree *stop = nullptr) {
    quv_tkb_tree *c2p = nullptr, *p2c = nullptr;
    if (lists_.parents) {
      int32_t rc = normalizeParentTree(ext_, terms_, lists_.parents, state_.distinctTerms + 1,
                                       &c2p, &p2c);
      if (rc != 0) return rc;
    }
    if (!sets_.key) sets_.key = open("work.key", QUV_DS_OUTPUT);
    int32_t rc = makeKey(ext_, &sets_, terms_, c2p, p2c, state_.longestTerm, state_.longestRole,
                         start, stop, &options_);
    // The step keeps KEY= at its very end; here at once, to be read back.
    if (rc == 0 && sets_.key) {
      rc = xoclose(sets_.key, QUV_DS_CLOSE_KEEP);
      sets_.key = nullptr;
    }
    return rc;
  }

  // Closes OUT= (and OUTOFFSET=) so that they can be dumped.
  void closeOut() {
    for (quv_dataset **ds : {&sets_.out, &sets_.outoffset})
      if (*ds) {
        ASSERT_EQ(xoclose(*ds, QUV_DS_CLOSE_KEEP), 0);
        *ds = nullptr;
      }
  }

  // The stored term record of a key.
  bool record(const std::string &key, termRecord *out) {
    void *d = nullptr;
    int32_t dl = 0;
    if (tkb_find(terms_, key.c_str(), static_cast<int32_t>(key.size()), &d, &dl) != 0) return false;
    std::memcpy(out, d, sizeof *out);
    return true;
  }

  // Adds a parent-table entry child -> parent (source 1), as the synonym
  // list does.
  void synonym(const std::string &child, const std::string &parent) {
    if (!lists_.parents) lists_.parents = tree();
    char rec[256];
    int32_t len = buildParentRecord(rec, sizeof rec, 1, parent.c_str(),
                                    static_cast<int32_t>(parent.size()), nullptr, 0);
    ASSERT_GT(len, 0);
    ASSERT_EQ(tkb_insert(lists_.parents, child.c_str(), static_cast<int32_t>(child.size()), rec,
                         len, 0, nullptr, nullptr),
              0);
    state_.longestTerm = std::max<int32_t>(state_.longestTerm, static_cast<int32_t>(parent.size()));
  }

  // A list tree of fixed keys as the term lists make them.
  quv_tkb_tree *listTree(int32_t width, const std::vector<std::string> &keys) {
    quv_tkb_tree *t = tree(QUV_TKB_KEY_FIXED, false, width);
    for (const std::string &k : keys) {
      std::string padded = k;
      padded.resize(static_cast<size_t>(width), ' ');
      EXPECT_EQ(tkb_insert(t, padded.data(), width, nullptr, 0, 0, nullptr, nullptr), 0);
    }
    return t;
  }

  std::filesystem::path dir_;
  std::unique_ptr<quvhost::Session> s_;
  quv_tkb_ext *ext_ = nullptr;
  parseOptions options_{};
  docState state_{};
  stepDataSets sets_{};
  stepLists lists_{};
  quv_tkb_tree *terms_ = nullptr, *rows_ = nullptr, *dupTree_ = nullptr;
  char *record_ = nullptr;
};

}  // namespace lxtest
