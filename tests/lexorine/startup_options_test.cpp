// The options a step's start-up builds from its statements, looked at in
// the parseOptions record and the provider record it leaves.
#include <cstring>

#include "lexorine_fixture.h"
#include "support/test_names.h"

namespace {

class StartUp : public LexorineHost {
 protected:
  void SetUp() override {
    LexorineHost::SetUp();
    docs();
  }
  // Runs the start-up with extra options and statements.
  int32_t with(const std::string &options, const std::string &statements = "") {
    return startup("proc lexorine data=docs out=o key=k " + options + "; var text; " + statements);
  }
  std::string language() const { return std::string(opts().language, opts().languageLength); }
  std::string listText(const selectionList &l) const {
    return l.text ? std::string(l.text, l.textLength) : std::string();
  }
};

TEST_F(StartUp, Defaults) {
  ASSERT_EQ(with(""), 0);
  EXPECT_EQ(opts().flags, PO_ROLES | PO_MULTIWORD);
  EXPECT_EQ(language(), "english");
  EXPECT_EQ(std::string(opts().language, 32), "english" + std::string(25, ' '));
  EXPECT_EQ(std::string(opts().providerName, 12), "Vantrelo    ");
  EXPECT_EQ(opts().providerNumber, PROVIDER_ENGINE);
  EXPECT_EQ(opts().entityList.mode, SEL_NONE);
  EXPECT_EQ(opts().posList.mode, SEL_ALL);
  EXPECT_EQ(opts().attributeList.mode, SEL_ALL);
  EXPECT_EQ(opts().provider, &st_.provider);
  EXPECT_EQ(st_.provider.options, &st_.options);
  EXPECT_EQ(st_.data.textVar, 1);
  EXPECT_EQ(st_.data.docIdVar, 0);
  EXPECT_EQ(st_.doc.documentNumber, 0);
}

struct FlagCase {
  const char *options;
  uint32_t set;    // bits that must be on
  uint32_t clear;  // bits that must be off
};

class StatementFlags : public StartUp, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(StatementFlags, SetTheirBits) {
  const FlagCase &c = GetParam();
  ASSERT_EQ(with(c.options), 0) << c.options;
  EXPECT_EQ(opts().flags & c.set, c.set) << c.options;
  EXPECT_EQ(opts().flags & c.clear, 0u) << c.options;
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, StatementFlags,
    ::testing::Values(
        // Sentence and paragraph numbers bring the offsets into OUT only
        // when no OUTOFFSET= data set takes them.
        FlagCase{"addsentence outoffset=off", PO_SENTENCES, PO_OFFSETS},
        FlagCase{"addsentence", PO_SENTENCES | PO_OFFSETS, 0},
        FlagCase{"addparagraph outoffset=off", PO_PARAGRAPHS, PO_OFFSETS},
        FlagCase{"addparagraph", PO_PARAGRAPHS | PO_OFFSETS, 0},
        FlagCase{"addoffset outoffset=off", PO_OFFSETS, 0},
        FlagCase{"rawtags addterm", PO_RAWTAGS | PO_TERM_COLUMN, 0},
        FlagCase{"addtag", 0, PO_TAG_COLUMN}, FlagCase{"tagging=yes addtag", PO_TAG_COLUMN, 0},
        FlagCase{"addparent", 0, PO_PARENT_COLUMN},
        FlagCase{"stemming=yes addparent", PO_PARENT_COLUMN | PO_STEMMING, 0},
        FlagCase{"ng=max", PO_NG_MAX | PO_NOUN_GROUPS, PO_NG_SUB | PO_NG_STD},
        FlagCase{"ng=2", PO_NG_SUB | PO_NOUN_GROUPS, PO_NG_MAX | PO_NG_STD},
        FlagCase{"noungroups=std", PO_NG_STD | PO_NOUN_GROUPS, PO_NG_MAX | PO_NG_SUB},
        FlagCase{"ng=off", 0, PO_NOUN_GROUPS | PO_NG_MAX | PO_NG_SUB | PO_NG_STD},
        FlagCase{"nomulti", 0, PO_MULTIWORD}, FlagCase{"namedfile verbose", PO_NAMEDFILE | PO_VERBOSE, 0},
        FlagCase{"buildindex=yes forceindex", PO_BUILD_INDEX | PO_FORCE_INDEX, 0},
        FlagCase{"buildindex=no", 0, PO_BUILD_INDEX},
        FlagCase{"entities=yes nopos", PO_ENTITIES, PO_ROLES},
        FlagCase{"tagging=yes stemming=yes", PO_TAGGING | PO_STEMMING, 0}),
    quv_test::named_by<&FlagCase::options>);

TEST_F(StartUp, EntitiesAndNoposSetTheirListModes) {
  ASSERT_EQ(with("entities=yes nopos"), 0);
  EXPECT_EQ(opts().entityList.mode, SEL_ALL);
  EXPECT_EQ(opts().posList.mode, SEL_NONE);
}

TEST_F(StartUp, FilterOfEntitiesLosesItsBlanks) {
  ASSERT_EQ(with("", "filter 'PERSON LOCATION' / group='entities' keep;"), 0);
  EXPECT_EQ(opts().entityList.mode, SEL_KEEP);
  ASSERT_EQ(opts().entityList.count, 1);
  EXPECT_EQ(listText(opts().entityList), "PERSONLOCATION");
  EXPECT_EQ(opts().entityList.entries[0].start, 0);
  EXPECT_EQ(opts().entityList.entries[0].length, 14);
  EXPECT_TRUE(opts().flags & PO_ENTITIES);
}

TEST_F(StartUp, SelectListsByGroup) {
  ASSERT_EQ(with("", "select 'Noun' 'Verb' ' ' / drop;\n"
                     "select 'Alpha' / group='attr' keep;"),
            0);
  EXPECT_EQ(opts().posList.mode, SEL_DROP);
  EXPECT_EQ(listText(opts().posList), "Noun Verb");
  ASSERT_EQ(opts().posList.count, 2);
  EXPECT_EQ(opts().posList.entries[1].start, 5);
  EXPECT_EQ(opts().posList.entries[1].length, 4);
  EXPECT_TRUE(opts().flags & PO_ROLE_FILTER) << "a role list without GROUP=";
  EXPECT_EQ(opts().attributeList.mode, SEL_KEEP);
  EXPECT_EQ(listText(opts().attributeList), "Alpha");
  EXPECT_EQ(opts().entityList.mode, SEL_NONE);
}

TEST_F(StartUp, ALaterSelectReplacesTheList) {
  ASSERT_EQ(with("", "select 'Noun' / group='POS' keep; select 'Adj' / group='pos' drop;"), 0);
  EXPECT_EQ(opts().posList.mode, SEL_DROP);
  EXPECT_EQ(listText(opts().posList), "Adj");
  EXPECT_TRUE(opts().flags & PO_ROLE_FILTER);
}

TEST_F(StartUp, ChineseRunsWithoutStemming) {
  ASSERT_EQ(with("language='Chinese' stemming=yes"), 0);
  EXPECT_FALSE(opts().flags & PO_STEMMING);
  EXPECT_EQ(language(), "chinese");
  EXPECT_TRUE(saw(710, 961));
}

TEST_F(StartUp, ALanguageThatBeginsWithASupportedNameIsAccepted) {
  ASSERT_EQ(with("language=englishx"), 0);
  EXPECT_EQ(language(), "englishx");
  EXPECT_FALSE(saw(842, 119));
}

TEST_F(StartUp, ALanguageShorterThanTheNameIsNot) {
  EXPECT_EQ(with("language=eng"), kFailure);
  EXPECT_TRUE(saw(842, 119));
}

TEST_F(StartUp, EncodingAndLanguageTexts) {
  ASSERT_EQ(with("encoding='latin1' lang=German"), 0);
  EXPECT_EQ(std::string(opts().encoding, opts().encodingLength), "latin1");
  EXPECT_EQ(language(), "german");
}

TEST_F(StartUp, DocumentIdAndSecondVariable) {
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k doc_id=5; var text id;"), 0);
  EXPECT_EQ(st_.doc.documentNumber, 4);
  EXPECT_EQ(st_.data.docIdVar, 2);
}

TEST_F(StartUp, MultitermKeepsTheStringAndResolvesItsPath) {
  std::string file = (dir_ / "compounds.txt").string();
  ASSERT_EQ(with("multiterm='" + file + "'"), 0);
  ASSERT_NE(st_.provider.compoundsPath, nullptr);
  EXPECT_STREQ(st_.provider.compoundsPath, file.c_str());
  ASSERT_NE(opts().compoundFile, nullptr);
  EXPECT_EQ(std::string(opts().compoundFile, opts().compoundLength), file);
  EXPECT_NE(st_.multitermRef[0], 0) << "the temporary reference lives until the step ends";
}

TEST_F(StartUp, MultitermByReferenceKeepsNoString) {
  session_->filerefs["MT"] = "/tmp/m.txt";
  ASSERT_EQ(with("multiterm=mt"), 0);
  ASSERT_NE(st_.provider.compoundsPath, nullptr);
  EXPECT_STREQ(st_.provider.compoundsPath, "/tmp/m.txt");
  EXPECT_EQ(opts().compoundLength, 0);
}

TEST_F(StartUp, IndexPathAndName) {
  ASSERT_EQ(with("indexpath='" + dir_.string() + "' indexname='myidx'"), 0);
  ASSERT_NE(opts().indexPath, nullptr);
  EXPECT_STREQ(opts().indexPath, dir_.string().c_str());
  ASSERT_NE(opts().indexName, nullptr);
  EXPECT_STREQ(opts().indexName, "myidx");
}

TEST_F(StartUp, AnIndexReferenceWithoutPathKeepsTheHostsCode) {
  int32_t rc = with("indexname=noref");
  EXPECT_LT(rc, 0);
  EXPECT_NE(rc, kFailure);
  EXPECT_TRUE(logged("xxinfo failes line 312 of lexorine"));
  EXPECT_EQ(sys(), quvhost::return_code_text(rc));
}

TEST_F(StartUp, DefaultResourceFilesOfTheLanguage) {
  ASSERT_EQ(with("language=german ng=std"), 0);
  std::string dir = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";
  const engineProvider &p = st_.provider;
  ASSERT_NE(p.taggerPath, nullptr);
  EXPECT_EQ(std::string(p.sentenceTokenizerPath), dir + "de.utf8.stkzo");
  EXPECT_EQ(std::string(p.taggerPath), dir + "de.utf8.std.htagger");
  EXPECT_EQ(std::string(p.dictionaryPath), dir + "de.utf8.AnaInfTagFas.mdic");
  ASSERT_NE(p.oxlePath, nullptr) << "noun groups ask for the rule file";
  EXPECT_EQ(std::string(p.oxlePath), dir + "de-oxle-ne.ox");
  EXPECT_EQ(std::string(p.tokenizerPath), dir + "de.utf8.tkzo");
  EXPECT_EQ(std::string(p.indexConfigPath), dir + "kix.config");
  EXPECT_EQ(std::string(p.caseMappingPath), dir + "case_mapping.bin");
  EXPECT_EQ(p.oxleList, nullptr);
  EXPECT_EQ(p.compoundsPath, nullptr);
}

TEST_F(StartUp, WithoutGroupsOrEntitiesNoRuleFileIsResolved) {
  ASSERT_EQ(with(""), 0);
  EXPECT_EQ(st_.provider.oxlePath, nullptr);
  EXPECT_EQ(opts().oxleText, nullptr);
}

TEST_F(StartUp, OxleListIsJoinedIntoTheOptions) {
  ASSERT_EQ(with("entities=yes oxlelist=('a.ox' 'b.ox')"), 0);
  ASSERT_NE(opts().oxleText, nullptr);
  // The list runs from the last item given to the first.
  EXPECT_EQ(std::string(opts().oxleText, opts().oxleTextLength), "b.ox;a.ox");
  EXPECT_EQ(st_.provider.oxlePath, nullptr) << "a list replaces the single rule file";
}

}  // namespace
