// What the loop does with the term lists a provider hands back: a provider
// plugged in here stands for the linguistic engine, and the step's loop
// runs in-process over it.
#include <cstring>
#include <string>

#include "documents_fixture.h"
#include "foundation/hooks.h"
#include "lexorine/key_dataset.h"
#include "lexorine/observation_loop.h"

namespace {

// Pool node with a term, a tag and an offset, as the engine builds them.
termNode *node(const std::string &term, const std::string &tag, int32_t offset,
               uint32_t attribute = KX_ATTR_ALPHA) {
  auto copy = [](const std::string &s) {
    auto *p = static_cast<char *>(xmalloc(s.size() + 1, QUV_ALLOC_ZERO));
    std::memcpy(p, s.data(), s.size());
    return p;
  };
  auto *n = static_cast<termNode *>(xmalloc(sizeof(termNode), QUV_ALLOC_ZERO));
  n->term = copy(term);
  n->termLength = static_cast<int32_t>(term.size());
  n->tag = copy(tag);
  n->tagLength = static_cast<int32_t>(tag.size());
  n->offset = offset;
  n->attribute = attribute;
  return n;
}

// Words written "word/Role", separated by blanks.
termNode *taggedWords(const char *text, int32_t length, const char *, const char *, uint32_t) {
  std::string t(text, static_cast<size_t>(length));
  termNode *first = nullptr, **tail = &first;
  size_t pos = 0;
  while (pos < t.size()) {
    size_t end = t.find(' ', pos);
    if (end == std::string::npos) end = t.size();
    std::string w = t.substr(pos, end - pos);
    size_t slash = w.find('/');
    if (!w.empty() && slash != std::string::npos) {
      *tail = node(w.substr(0, slash), w.substr(slash + 1), static_cast<int32_t>(pos));
      tail = &(*tail)->next;
    }
    pos = end + 1;
  }
  return first;
}

// An entity and a noun group over the same words at the same offset, in the
// one group list the engine returns for these languages.
termNode *entityAndGroup(const char *, int32_t, const char *, const char *, uint32_t) {
  termNode *entity = node("John Smith", "PERSON", 0, KX_ATTR_ENTITY);
  entity->next = node("John Smith", "NOUN_GROUP", 0);
  return entity;
}

int32_t releases = 0;
int32_t lastReleaseFlag = -1;
int32_t countRelease(int32_t failure) {
  ++releases;
  lastReleaseFlag = failure;
  return 0;
}

int32_t taggingProvider(engineProvider *p) {
  p->stemTagSentence = p->stemSentence = p->tagSentence = p->plainSentence = taggedWords;
  p->freeList = KXfreeList;
  p->release = countRelease;
  return 0;
}
int32_t groupsProvider(engineProvider *p) {
  p->nounGroups = entityAndGroup;
  return 0;
}

class ProviderTerms : public Documents {
 protected:
  int32_t loop(const std::string &program, providerStart start) {
    releases = 0;
    lastReleaseFlag = -1;
    if (startup(program) != 0) return -1;
    rc_ = lexorineLoop(&st_, start);
    // What the step does after a loop that ended well, so that the outputs
    // can be read.
    if (rc_ == 0) {
      EXPECT_EQ(closeStepOutputs(&st_.data, true), 0);
    }
    return rc_;
  }
};

TEST_F(ProviderTerms, OneWordWithTwoRolesIsTwoTerms) {
  table("work.docs", "text char(60), id num", {{"walk/Verb walk/Noun walk/Noun", "1"}});
  ASSERT_EQ(loop("proc lexorine data=docs out=o key=k; var text;", {taggingProvider, nullptr}), 0);
  std::map<std::string, std::string> freq;
  for (auto &r : rows("work.k")) freq[r["Term"] + "/" + r["Role"]] = r["Freq"];
  EXPECT_EQ(freq, (std::map<std::string, std::string>{{"walk/Noun", "2"}, {"walk/Verb", "1"}}));
  EXPECT_EQ(layout("work.k")[1], "Role:c4@4") << "Role is as long as the longest role";
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(lastReleaseFlag, 0) << "a clean loop lets the provider keep what it built";
}

TEST_F(ProviderTerms, AnEntityAndANounGroupAtOneOffsetKeepOnlyTheEntity) {
  table("work.docs", "text char(60), id num", {{"John/Prop Smith/Prop", "1"}});
  ASSERT_EQ(loop("proc lexorine data=docs out=o key=k entities=yes; var text;",
                 {taggingProvider, groupsProvider}),
            0);
  std::map<std::string, std::string> attr;
  for (auto &r : rows("work.k")) attr[r["Term"] + "/" + r["Role"]] = r["Attribute"];
  EXPECT_EQ(attr, (std::map<std::string, std::string>{{"john smith/PERSON", "Entity"},
                                                      {"john/Prop", "Alpha"},
                                                      {"smith/Prop", "Alpha"}}));
}

TEST_F(ProviderTerms, WithoutRolesOnlyGroupsAndEntitiesAreParsed) {
  table("work.docs", "text char(60), id num", {{"John/Prop Smith/Prop", "1"}});
  ASSERT_EQ(loop("proc lexorine data=docs out=o key=k entities=yes nopos; var text;",
                 {taggingProvider, groupsProvider}),
            0);
  auto key = rows("work.k");
  ASSERT_EQ(key.size(), 1u);
  EXPECT_EQ(key[0]["Term"], "john smith");
}

TEST_F(ProviderTerms, AProviderThatCannotStartEndsTheStepAndDiscardsItsWork) {
  table("work.docs", "text char(60), id num", {{"a/Det", "1"}});
  auto failing = [](engineProvider *p) -> int32_t {
    p->release = countRelease;
    return 1;
  };
  EXPECT_EQ(loop("proc lexorine data=docs out=o key=k; var text;", {failing, nullptr}), kFailure);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(lastReleaseFlag, 1);
}

// The dictionary parser decodes the document by the name of the session's
// encoding, so it gets the document as the session holds it, not its UTF-8
// form: in a Latin-1 session the accented words stay whole.
TEST_F(ProviderTerms, TheDictionaryParserGetsTheDocumentInTheSessionsEncoding) {
  session_->set_encoding("latin1");
  table("work.docs", "text char(60), id num", {{"Caf\xE9 na\xEFve \xFC" "ber caf\xE9", "1"}});
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k; var text;"), 0);
  st_.options.providerNumber = PROVIDER_DICTIONARY;  // the step itself always runs the engine
  rc_ = lexorineLoop(&st_, engineProviderStart());
  ASSERT_EQ(rc_, 0);
  ASSERT_EQ(closeStepOutputs(&st_.data, true), 0);
  std::map<std::string, std::string> freq;
  for (auto &[term, row] : keyRows()) freq[term] = row["Freq"];
  EXPECT_EQ(freq, (std::map<std::string, std::string>{
                      {"caf\xE9", "2"}, {"na\xEFve", "1"}, {"\xFC" "ber", "1"}}));
}

}  // namespace
