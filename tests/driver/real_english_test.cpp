// The English callbacks over the real tagger and dictionary files of the
// build's installation tree.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "driver/byte_callbacks.h"
#include "driver/engine_load.h"
#include "driver/engine_state.h"
#include "driver/term_arena.h"
#include "host/host.h"
#include "foundation/binio.h"
#include "lexorine/parse_options.h"
#include "morphology/hntagger.h"
#include "morphology/htagger.h"
#include "tokenize/sentence_tkzo.h"
#include "quvhost/session.h"
#include "real_files.h"

namespace {

using quv_test::misc;

class RealEnglish : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = quv_test::missingEnglishFile(false);
    if (!missing.empty()) GTEST_SKIP() << missing << " is not built";
    files_.attach("english", PO_TAGGING | PO_STEMMING, false);
    ASSERT_EQ(KXload(&provider_, &options_), 0);
  }
  void TearDown() override {
    KXrelease(0);
    files_.detach();
  }

  quv_test::RealEnglishFiles files_;
  std::string &tagger_ = files_.tagger;
  parseOptions &options_ = files_.options;
  engineProvider &provider_ = files_.provider;
};

struct Expected {
  const char *term, *role, *stem;
};

std::vector<termNode *> nodesOf(termNode *first) {
  std::vector<termNode *> out;
  for (termNode *n = first; n; n = n->next) out.push_back(n);
  return out;
}

const termNode *find(const std::vector<termNode *> &nodes, const char *term) {
  for (const termNode *n : nodes)
    if (n->term && std::strcmp(n->term, term) == 0) return n;
  return nullptr;
}

// Each expected word is a node with its role and stem.
void expectWords(const std::vector<termNode *> &nodes, std::initializer_list<Expected> words) {
  for (const Expected &e : words) {
    const termNode *n = find(nodes, e.term);
    ASSERT_NE(n, nullptr) << e.term;
    EXPECT_STREQ(n->tag, e.role) << e.term;
    EXPECT_STREQ(n->stem, e.stem) << e.term;
  }
}

TEST_F(RealEnglish, TagsAndStemsAFewSentences) {
  const std::string text =
      "The cats were sleeping in the garden. Dogs barked loudly at 3 cars.\n"
      "She has written two books about the mountains.";
  termNode *first = provider_.stemTagSentence(text.data(), static_cast<int32_t>(text.size()),
                                              "english", "UTF-8", PO_TAGGING | PO_STEMMING);
  const std::vector<termNode *> nodes = nodesOf(first);
  ASSERT_GE(nodes.size(), 20u);
  // Every word stands where its offset says.
  for (const termNode *n : nodes) {
    if (std::strcmp(n->term, "<EOL>") == 0) continue;
    ASSERT_GE(n->offset, 0);
    EXPECT_EQ(text.substr(static_cast<size_t>(n->offset), static_cast<size_t>(n->termLength)),
              n->term);
    EXPECT_EQ(n->attribute, 32u);
  }
  expectWords(nodes, {{"cats", "Noun", "cat"}, {"were", "Aux", "be"},
                      {"sleeping", "Verb", "sleep"}, {"the", "Det", "the"},
                      {"Dogs", "Noun", "dog"}, {"cars", "Noun", "car"},
                      {"3", "Num", "3"}, {"books", "Noun", "book"},
                      {"mountains", "Noun", "mountain"}});
  KXfreeList(first);
}

// Inflected words the tagger knows only through WordNet's forms, plurals
// that are WordNet lemmas of their own, and irregular forms of the
// exception lists get their lemma as stem rather than themselves.
TEST_F(RealEnglish, InflectedWordsStemToWordNetsLemmas) {
  const std::string text =
      "The aberrations of the adventurers covered many acres. "
      "Their affairs were the anecdotes of the alumni, who ambled along.";
  termNode *first = provider_.stemTagSentence(text.data(), static_cast<int32_t>(text.size()),
                                              "english", "UTF-8", PO_TAGGING | PO_STEMMING);
  const std::vector<termNode *> nodes = nodesOf(first);
  expectWords(nodes, {{"aberrations", "Noun", "aberration"},
                      {"adventurers", "Noun", "adventurer"},
                      {"acres", "Noun", "acre"},
                      {"affairs", "Noun", "affair"},
                      {"anecdotes", "Noun", "anecdote"},
                      {"alumni", "Noun", "alumnus"},
                      {"ambled", "Verb", "amble"}});
  KXfreeList(first);
}

TEST_F(RealEnglish, RolesWithoutStemsAndNeither) {
  const std::string text = "The cats were sleeping.";
  termNode *roles = provider_.tagSentence(text.data(), static_cast<int32_t>(text.size()),
                                          "english", "UTF-8", PO_TAGGING);
  termNode *plain = provider_.plainSentence(text.data(), static_cast<int32_t>(text.size()),
                                            "english", "UTF-8", 0);
  ASSERT_NE(roles, nullptr);
  ASSERT_NE(plain, nullptr);
  const std::vector<termNode *> r = nodesOf(roles), p = nodesOf(plain);
  ASSERT_EQ(r.size(), p.size());
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_STREQ(r[i]->term, p[i]->term);
    EXPECT_EQ(r[i]->offset, p[i]->offset);
    EXPECT_EQ(r[i]->stem, nullptr);
    EXPECT_GT(r[i]->tagLength, 0) << r[i]->term;
    EXPECT_EQ(p[i]->tagLength, 0) << p[i]->term;
  }
  KXfreeList(roles);
  KXfreeList(plain);
}

TEST_F(RealEnglish, AnHtmlPageIsTaggedAsItsText) {
  const std::string page =
      "<!DOCTYPE html><html><head><title>Cats</title></head><body><p>The cats were "
      "sleeping.</p><script>var x = 1;</script></body></html>";
  termNode *first = provider_.stemTagSentence(page.data(), static_cast<int32_t>(page.size()),
                                              "english", "UTF-8", PO_TAGGING | PO_STEMMING);
  const std::vector<termNode *> nodes = nodesOf(first);
  ASSERT_FALSE(nodes.empty());
  for (const termNode *n : nodes) {
    EXPECT_EQ(std::strchr(n->term, '<'), nullptr) << n->term;
    EXPECT_EQ(std::strstr(n->term, "var"), nullptr) << "script text is no text";
  }
  const termNode *cats = find(nodes, "cats");
  ASSERT_NE(cats, nullptr);
  EXPECT_STREQ(cats->stem, "cat");
  KXfreeList(first);
}

// Several workers tagging at once share the loaded tagger and dictionary,
// each with its own scratch, and give what one thread gives.
TEST_F(RealEnglish, WorkersTagAtOnceAsOneThreadDoes) {
  const std::vector<std::string> texts = {
      "The cats were sleeping in the garden.", "Dogs barked loudly at 3 cars.",
      "She has written two books about the mountains.", "<html><p>Rain fell all day.</p></html>"};
  auto run = [&](const std::string &text) {
    std::string out;
    termNode *first = provider_.tagSentence(text.data(), static_cast<int32_t>(text.size()),
                                            "english", "UTF-8", PO_TAGGING);
    for (const termNode *n = first; n; n = n->next)
      out += std::string(n->term) + "/" + (n->tag ? n->tag : "") + "@" +
             std::to_string(n->offset) + " ";
    return out;
  };
  std::vector<std::string> serial;
  for (const std::string &t : texts) {
    kxArena arena;
    kxWorkerContext context{&arena, nullptr, nullptr};
    kxSetWorker(&context);
    serial.push_back(run(t));
    kxSetWorker(nullptr);
  }
  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> workers;
  for (size_t w = 0; w < got.size(); ++w)
    workers.emplace_back([&, w] {
      kxArena arena;
      kxWorkerContext context{&arena, nullptr, nullptr};
      kxSetWorker(&context);
      for (int round = 0; round < 5; ++round)
        for (const std::string &t : texts) {
          got[w].push_back(run(t));
          arena.reset();
        }
      kxSetWorker(nullptr);
    });
  for (std::thread &t : workers) t.join();
  for (const std::vector<std::string> &g : got)
    for (size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i], serial[i % texts.size()]);
}

// A sentence tokenizer file over the English tagger's own word tokenizer
// (the word route); the English language (KXsentence) and a
// language of the English tagger's road without KXsentence (KXStemTag, the
// whole text with the sentence tokenizer handed to the tagger).
class RealEnglishSentences : public RealEnglish {
 protected:
  void SetUp() override {
    RealEnglish::SetUp();
    if (IsSkipped()) return;
    KXrelease(0);
    htagger *h = load_htagger(tagger_.c_str());
    ASSERT_NE(h, nullptr);
    hntagger *inner = get_hntagger_htagger(h);
    ASSERT_NE(inner, nullptr);
    sentence_tkzo *rec = build_sentence_tkzo(inner->tokenizer);
    ASSERT_NE(rec, nullptr);
    char path[] = "/tmp/stkzoXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    stkzo_ = path;
    FILE *f = std::fopen(path, "wb");
    write_file_type(f, KX_FAMILY_ENGINE, SENTENCE_TKZO_TYPE);
    write_sentence_tkzo(f, rec);
    std::fclose(f);
    rm_sentence_tkzo(rec, rec->owner);
    rm_htagger(h, h->owner);
    provider_.sentenceTokenizerPath = stkzo_.data();
  }
  void TearDown() override {
    RealEnglish::TearDown();
    if (!stkzo_.empty()) std::remove(stkzo_.c_str());
  }
  int32_t loadAs(const char *language) {
    std::memset(options_.language, ' ', sizeof options_.language);
    std::memcpy(options_.language, language, std::strlen(language));
    return KXload(&provider_, &options_);
  }
  std::string stkzo_;
};

const std::string kThree =
    "The cats were sleeping in the garden. Dogs barked loudly at the cars! Did she write "
    "two books?";

// (This word tokenizer marks no sentence ends, so its sentences are whole
// texts; the numbering itself is shown over a stand-in.)
TEST_F(RealEnglishSentences, KXsentenceGoesThroughTheSentenceTokenizer) {
  ASSERT_EQ(loadAs("english"), 0);
  termNode *first = provider_.stemTagSentence(kThree.data(), static_cast<int32_t>(kThree.size()),
                                              "english", "UTF-8",
                                              PO_TAGGING | PO_STEMMING | PO_SENTENCES);
  const std::vector<termNode *> nodes = nodesOf(first);
  ASSERT_FALSE(nodes.empty());
  uint32_t last = 1;
  for (const termNode *n : nodes) {
    EXPECT_EQ(kThree.substr(static_cast<size_t>(n->offset), static_cast<size_t>(n->termLength)),
              n->term);
    EXPECT_GE(n->sentence, last) << n->term;
    last = n->sentence;
  }
  EXPECT_EQ(nodes.front()->sentence, 1u);
  const termNode *books = find(nodes, "books");
  ASSERT_NE(books, nullptr);
  EXPECT_STREQ(books->stem, "book");
  KXfreeList(first);
}

TEST_F(RealEnglishSentences, KXStemTagTagsTheWholeTextWithTheSentenceTokenizer) {
  ASSERT_EQ(loadAs("elvish"), 0);
  ASSERT_EQ(provider_.stemTagSentence, KXStemTag);
  termNode *first = provider_.stemTagSentence(kThree.data(), static_cast<int32_t>(kThree.size()),
                                              "elvish", "UTF-8", PO_TAGGING | PO_STEMMING);
  const std::vector<termNode *> nodes = nodesOf(first);
  ASSERT_FALSE(nodes.empty());
  for (const termNode *n : nodes) {
    EXPECT_EQ(kThree.substr(static_cast<size_t>(n->offset), static_cast<size_t>(n->termLength)),
              n->term);
    EXPECT_EQ(n->sentence, 0u);
  }
  const termNode *cars = find(nodes, "cars");
  ASSERT_NE(cars, nullptr);
  EXPECT_STREQ(cars->stem, "car");
  KXfreeList(first);
}

}  // namespace
