// The ZXUTIL statement grammar: its terminal list and the records the
// host's parser leaves for each statement and option.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

#include "quvhost/datasets_literal.h"
#include "zxutil/zx_session.h"
#include "zxutil_host.h"

namespace {

const char kKeywords[] =
    "ACT ACTIVATE ACTIVATION ADDTAGS ALLTERMS AUTO BIN BINARY BINFREQ BSEARCH BUILD$ C CAT "
    "CATALOG CELLWGT CENTERDOCS$ CHI CHILDLIST CODE COMP COMPLEMENT CONFIG CONTROL DATA DEFAULT "
    "DISTANCE$ DIVERGENCE DOC DOCDATA DOCLIST DOCS DOCSWGT DOCUMENTS DROP DROPDATA DROPLIST DUM "
    "DUMMIES DUMMY ENTROPY ERR ERROR ERRORS EUCLIDEAN FACTOR FILE FILTER FILTERVAR$ FORMAT FROM$ "
    "GFIDF GLOBALWGT GROUP HIGH IDF IG INDEXNAME INDEXPATH INDOCS INIT INITIAL IN_DB IN_H IN_S "
    "IN_TB IN_U IN_V IN_W IN_WEIGHT ITER K KEEP KEEPDATA KEEPLIST KEEPONLY KEY KEYFORMAT LANG "
    "LANGUAGE LAPLACIAN$ LINEAR LINESIZE LINFREQ LOAD LOCALWGT LOG LOGDOCSWGT LOOK LOOKUP LOW LS$ "
    "MAXTOPICS MED MEMLOC METABASE MI NAME NMF NODUM NODUMMIES NODUMMY NOERR NOERROR NOERRORS "
    "NONE NORES NORESIDUAL NORESIDUALS NORMAL NORMALL NORMCOL NORMDOC NORMROW NORMTERM NORMWORD "
    "NOSCALE NOSNIPPET$ ONDOC ONKEY OUT OUTCHILD OUTPUT OUT_DB OUT_H OUT_S OUT_TB OUT_U OUT_V "
    "OUT_W P PARENT PARENTID PARENTTERM PMML$ PREFIX PROTECT QUERYDATA READ REDUCEF REDUCEN "
    "REDUCENSQR REDUCEP REDUCEW REINDEX RELEASE RES RESIDUAL RESIDUALS RESOURCES$ S SAMPLE "
    "SCALEALL SCALECOL SCALEDOC SCALEROW SCALETERM SCALEWORD SCORE SEARCH SEED SELECT SIGMOID "
    "SIMPLE SPSVD SQRTDOCSWGT SSEARCH STARTNUM STOBSEARCH STOP STOPLIST SVD SVDTOL SYN SYNDATA "
    "SYNLIST SYNONYM TANH TARGET TERM TERMDATA TERMLIST TERMS TERMWGT TEXT TIME$ TO TOPIC "
    "TOPICDATA TOPICS TOPNMETHOD TOPNTERMS TYPE UNDO UNDOALL UNSET UNWEIGHTED VAR VARIABLE W WCOS$ "
    "WDENS$ WEIGHT WFRESH$ WGT WPOS$ WPROX$ WRITETERMS XML ZEROTOL ZSVD ZXSCORE ZXUTIL";

std::map<int, std::string> terminalNames() {
  const auto &g = zxutil_grammar_image;
  std::map<int, std::string> names;
  for (uint32_t i = 0; i < g.sizes[QUV_GT_SYMNDX]; ++i) {
    int off = quv_gt_u16(g.tables[QUV_GT_SYMNDX], i);
    int len = g.tables[QUV_GT_SYMTBL][off];
    names[quv_gt_u16(g.tables[QUV_GT_SYMMAP], i)] =
        std::string(reinterpret_cast<const char *>(g.tables[QUV_GT_SYMTBL] + off + 1), len);
  }
  return names;
}

TEST(ZxutilGrammar, Has235TerminalsWithTheKeywordsInByteOrder) {
  std::map<int, std::string> names = terminalNames();
  ASSERT_EQ(names.size(), 235u);
  const char *classes[] = {"ENDJB",    "NAMEX",     "QS",        "INT",       "NBR",
                           "COMPOUND", "FMT",       "DATE",      "TIME",      "DATETIME",
                           "MISSING",  "CONSTANT",  "CATNAME",   "QUVDS",     "RESERVED1",
                           "RESERVED2", "RESERVED3", "RESERVED4", "RESERVED5"};
  for (int i = 0; i < 19; ++i) EXPECT_EQ(names[i + 1], classes[i]) << "class " << i + 1;
  EXPECT_EQ(names[20], "(");
  EXPECT_EQ(names[21], ")");
  EXPECT_EQ(names[22], "=");
  std::istringstream in(kKeywords);
  std::string keyword, previous;
  int symbol = 23;
  while (in >> keyword) {
    EXPECT_EQ(names[symbol], keyword) << "terminal " << symbol;
    EXPECT_LT(previous, keyword) << "ascending byte order";
    previous = keyword;
    ++symbol;
  }
  EXPECT_EQ(symbol, 235) << "212 keywords";
  EXPECT_EQ(names[235], "$$$");
}

TEST(ZxutilGrammar, HeaderDescribesTheTables) {
  const unsigned char *h = zxutil_grammar_image.header;
  EXPECT_EQ(quv_gt_u16(h, 0), 1);
  EXPECT_EQ(quv_gt_u16(h, 1), 236) << "first nonterminal";
  EXPECT_EQ(quv_gt_u16(h, 2), 235) << "terminals";
  EXPECT_EQ(quv_gt_u16(h, 3), zxutil_grammar_image.sizes[QUV_GT_PRSLST]);
  EXPECT_EQ(quv_gt_u16(h, 64), 127);
  EXPECT_EQ(quv_gt_u16(h, 65), 63);
  EXPECT_EQ(quv_gt_u16(h, 66), zxutil_grammar_image.sizes[QUV_GT_INSTBL]);
  EXPECT_EQ(quv_gt_u16(h, 96), 19) << "host token classes";
}

class Statements : public ZxutilHost {};

TEST_F(Statements, AProcedureStatementAloneParses) {
  ASSERT_EQ(parse("proc zxutil;"), 0);
  ASSERT_NE(first(), nullptr);
  EXPECT_TRUE(quv_stmt_is(first(), "ZXUTIL"));
  EXPECT_EQ(first()->nslots, 16);
  EXPECT_EQ(first()->next, nullptr);
}

TEST_F(Statements, ControlAddsToTheProcedureRecord) {
  ASSERT_EQ(parse("proc zxutil key=work.key; control init memloc='zs' release;"), 0);
  const quv_stmt *p = first();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(quv_stmt_is(p, "ZXUTIL"));
  EXPECT_EQ(p->next, nullptr) << "CONTROL opens no record of its own";
  EXPECT_TRUE(quv_stmt_flag(p, ZX_CONTROL_INIT));
  EXPECT_TRUE(quv_stmt_flag(p, ZX_CONTROL_RELEASE));
  const quv_stmt_slot *m = quv_stmt_get_slot(p, ZX_CONTROL_MEMLOC);
  ASSERT_TRUE(m && m->given);
  EXPECT_STREQ(m->text, "zs");
  EXPECT_TRUE(quv_stmt_given(p, ZX_PROC_KEY));
}

TEST_F(Statements, EachStatementHasItsRecordSize) {
  ASSERT_EQ(parse("proc zxutil; syn unset; select keep=1; factor k=2; output reindex;"
                  "score docs; weight termwgt=idf; topic allterms; filter undo; code;"
                  "search load;"),
            0);
  const std::pair<const char *, int> sizes[] = {
      {"ZXUTIL", 16}, {"SYN", 6},    {"SELECT", 9}, {"FACTOR", 17}, {"OUTPUT", 16}, {"SCORE", 12},
      {"WEIGHT", 3},  {"TOPIC", 13}, {"FILTER", 13}, {"CODE", 20},  {"SEARCH", 24}};
  const quv_stmt *s = first();
  for (const auto &[name, slots] : sizes) {
    ASSERT_NE(s, nullptr) << name;
    EXPECT_TRUE(quv_stmt_is(s, name)) << name;
    EXPECT_EQ(s->nslots, slots) << name;
    s = s->next;
  }
  EXPECT_EQ(s, nullptr);
}

struct RangeCase {
  const char *name;
  const char *statements;
  bool accepted;
  int message;  // 175/n when refused
};

class Ranges : public ZxutilHost, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(Ranges, AreEnforcedByTheParser) {
  const RangeCase &c = GetParam();
  int32_t errors = parse(std::string("proc zxutil; ") + c.statements);
  if (c.accepted) {
    EXPECT_EQ(errors, 0) << c.statements;
  } else {
    EXPECT_GT(errors, 0) << c.statements;
    EXPECT_TRUE(saw(175, c.message)) << c.statements;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Zxutil, Ranges,
    ::testing::Values(RangeCase{"K0", "factor k=0;", false, 27},
                      RangeCase{"K1", "factor k=1;", true, 0},
                      RangeCase{"K100000", "factor k=100000;", true, 0},
                      RangeCase{"P3", "factor p=3;", false, 27},
                      RangeCase{"P4", "factor p=4;", true, 0},
                      RangeCase{"ReduceP101", "select reducep=101;", false, 23},
                      RangeCase{"ReduceP100", "select reducep=100;", true, 0},
                      RangeCase{"FilterReduceP101", "filter reducep=101;", false, 23},
                      RangeCase{"Sample15", "factor sample=1.5;", false, 28},
                      RangeCase{"SampleHalf", "factor sample=0.5;", true, 0},
                      RangeCase{"SampleOne", "factor sample=1;", true, 0},
                      RangeCase{"LineSize300", "code linesize=300;", false, 23},
                      RangeCase{"LineSize63", "code ls$=63;", false, 23},
                      RangeCase{"LineSize254", "code linesize=254;", true, 0},
                      RangeCase{"SvdTolReal", "factor svdtol=0.001;", true, 0},
                      RangeCase{"FilterReduceN0", "filter reducen=0;", true, 0},
                      RangeCase{"SelectReduceN0", "select reducen=0;", false, 27},
                      RangeCase{"KReal", "factor k=2.5;", false, 21}),
    [](const ::testing::TestParamInfo<RangeCase> &info) { return info.param.name; });

// The flags each option sets, and no other.
struct FlagCase {
  const char *name;
  const char *statement;  // its record is the second
  std::vector<int> flags;
};

class Flags : public ZxutilHost, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(Flags, SetExactlyTheirBits) {
  const FlagCase &c = GetParam();
  ASSERT_EQ(parse(std::string("proc zxutil; ") + c.statement), 0) << c.statement;
  const quv_stmt *s = first()->next;
  ASSERT_NE(s, nullptr);
  for (int f = 0; f < 32; ++f) {
    bool want = std::find(c.flags.begin(), c.flags.end(), f) != c.flags.end();
    EXPECT_EQ(quv_stmt_flag(s, f), want) << c.statement << " flag " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Zxutil, Flags,
    ::testing::Values(FlagCase{"NormAll", "score normall;", {3, 4}},
                      FlagCase{"ScaleAll", "score scaleall;", {5, 6}},
                      FlagCase{"NormColScaleRow", "score normcol scalerow;", {3, 6}},
                      FlagCase{"AddTags", "topic addtags=;", {6}},
                      FlagCase{"Centerdocs", "factor centerdocs$ onkey;", {13, 16}},
                      FlagCase{"FilterVar", "output filtervar$ keeponly;", {7, 8}},
                      FlagCase{"CodeFlags", "code res noerr dummy xml;", {11, 14, 15, 17}},
                      FlagCase{"SearchFlags", "search build$ load comp nosnippet$;", {10, 16, 21, 24}},
                      FlagCase{"FilterFlags", "filter comp undo undoall indocs;", {3, 4, 5, 12}}),
    [](const ::testing::TestParamInfo<FlagCase> &info) { return info.param.name; });

TEST_F(Statements, AddtagsWithoutEqualsIsASyntaxError) {
  EXPECT_GT(parse("proc zxutil; topic addtags;"), 0);
  EXPECT_TRUE(saw(175, 21)) << "the \"=\" is missing";
}

TEST_F(Statements, DollarKeywordsAreWrittenAsTheyStand) {
  ASSERT_EQ(parse("proc zxutil TIME$; search WPROX$=2 wcos$=3 from$=5; code ls$=100;"), 0);
  EXPECT_TRUE(quv_stmt_flag(first(), ZX_PROC_TIME));
  const quv_stmt *search = statement("SEARCH");
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(quv_stmt_get_slot(search, ZX_SEARCH_WPROX)->value.number, 2);
  EXPECT_EQ(quv_stmt_get_slot(search, ZX_SEARCH_WCOS)->value.number, 3);
  EXPECT_EQ(quv_stmt_get_slot(search, ZX_SEARCH_FROM)->value.number, 5);
  EXPECT_EQ(quv_stmt_get_slot(statement("CODE"), ZX_CODE_LINESIZE)->value.number, 100);
  // Without the "$" these are not keywords of the grammar.
  EXPECT_GT(parse("proc zxutil time;"), 0);
}

TEST_F(Statements, ChoicesStoreTheirNumbers) {
  ASSERT_EQ(parse("proc zxutil; factor type=laplacian$ res=med; weight globalwgt=chi "
                  "localwgt=binary; output keyformat=zxscore; score act=tanh distance$=divergence;"
                  "topic topnmethod=sqrtdocswgt; code look=binfreq;"),
            0);
  EXPECT_EQ(quv_stmt_get_slot(statement("FACTOR"), ZX_FACTOR_TYPE)->value.number, 5);
  EXPECT_EQ(quv_stmt_get_slot(statement("FACTOR"), ZX_FACTOR_RES)->value.number, 1);
  EXPECT_EQ(quv_stmt_get_slot(statement("WEIGHT"), ZX_WEIGHT_TERMWGT)->value.number, 7);
  EXPECT_EQ(quv_stmt_get_slot(statement("WEIGHT"), ZX_WEIGHT_CELLWGT)->value.number, 1);
  EXPECT_EQ(quv_stmt_get_slot(statement("OUTPUT"), ZX_OUTPUT_KEYFORMAT)->value.number, 2);
  EXPECT_EQ(quv_stmt_get_slot(statement("SCORE"), ZX_SCORE_ACTIVATION)->value.number, 2);
  EXPECT_EQ(quv_stmt_get_slot(statement("SCORE"), ZX_SCORE_DISTANCE)->value.number, 2);
  EXPECT_EQ(quv_stmt_get_slot(statement("TOPIC"), ZX_TOPIC_TOPNMETHOD)->value.number, 3);
  EXPECT_EQ(quv_stmt_get_slot(statement("CODE"), ZX_CODE_LOOKUP)->value.number, 5);
}

// Every option that lists its values names them when given another: the
// same rule as LEXORINE's, from the grammar.
struct RefusedChoice {
  const char *name;
  const char *statement;
  const char *error;  // the one 175 line
};
void PrintTo(const RefusedChoice &c, std::ostream *os) { *os << c.statement; }

class RefusedChoices : public ZxutilHost, public ::testing::WithParamInterface<RefusedChoice> {};

TEST_P(RefusedChoices, NameTheOptionAndItsValues) {
  const RefusedChoice &c = GetParam();
  EXPECT_EQ(parse(std::string("proc zxutil;\n") + c.statement), 1) << c.statement;
  std::vector<std::string> seen;
  for (const auto &r : session_->log.records())
    if (r.set == 175) seen.push_back(r.text);
  EXPECT_EQ(seen, std::vector<std::string>{c.error});
}

INSTANTIATE_TEST_SUITE_P(
    Zxutil, RefusedChoices,
    ::testing::Values(
        RefusedChoice{"TermWeight", "weight termwgt=entropyy;",
                      "ERROR: Line 2: TERMWGT= takes NONE, NORMAL, GFIDF, IDF, ENTROPY, MI, IG or CHI; "
                      "\"entropyy\" is not one of them."},
        RefusedChoice{"AliasNamesItself", "weight localwgt=idf;",
                      "ERROR: Line 2: LOCALWGT= takes NONE, BIN, BINARY or LOG; \"idf\" is not one of them."},
        RefusedChoice{"DollarKeyword", "factor type=laplacian;",
                      "ERROR: Line 2: TYPE= takes SVD, NMF, ZSVD, SPSVD or LAPLACIAN$; \"laplacian\" is "
                      "not one of them."},
        RefusedChoice{"Number", "factor res=2;",
                      "ERROR: Line 2: RES= takes LOW, MED or HIGH; \"2\" is not one of them."},
        RefusedChoice{"Lookup", "code lookup=hash;",
                      "ERROR: Line 2: LOOKUP= takes AUTO, SELECT, LINEAR, LINFREQ, BINARY or BINFREQ; "
                      "\"hash\" is not one of them."},
        RefusedChoice{"KeyFormat", "output keyformat=;",
                      "ERROR: Line 2: KEYFORMAT= takes DEFAULT, SIMPLE or ZXSCORE; no value was given."},
        RefusedChoice{"TopicMethod", "topic topnmethod=docs topnterms=3;",
                      "ERROR: Line 2: TOPNMETHOD= takes WGT, DOCSWGT, LOGDOCSWGT or SQRTDOCSWGT; "
                      "\"docs\" is not one of them."},
        RefusedChoice{"Activation", "score act=relu;",
                      "ERROR: Line 2: ACT= takes SIGMOID or TANH; \"relu\" is not one of them."}),
    [](const ::testing::TestParamInfo<RefusedChoice> &info) { return info.param.name; });

TEST_F(Statements, IntegerListsKeepTheLaterList) {
  ASSERT_EQ(parse("proc zxutil; filter doclist=1 2 3; select keep=4 5 keep=6;"), 0);
  const quv_stmt_slot *docs = quv_stmt_get_slot(statement("FILTER"), ZX_FILTER_DOCLIST);
  ASSERT_TRUE(docs && docs->given);
  EXPECT_EQ(docs->kind, QUV_SLOT_NUMLIST);
  ASSERT_EQ(docs->value.count, 3);
  EXPECT_EQ(docs->numbers[0], 1);
  EXPECT_EQ(docs->numbers[2], 3);
  const quv_stmt_slot *keep = quv_stmt_get_slot(statement("SELECT"), ZX_SELECT_KEEP);
  ASSERT_EQ(keep->value.count, 1);
  EXPECT_EQ(keep->numbers[0], 6);
  EXPECT_GT(parse("proc zxutil; select keep=;"), 0) << "a list has at least one number";
}

TEST_F(Statements, DataSetsKeepTheirNamesAndOptions) {
  ASSERT_EQ(parse("proc zxutil key=work.key(obs=3) data=out; output doc=lib.docs;"), 0);
  const quv_stmt_slot *key = quv_stmt_get_slot(first(), ZX_PROC_KEY);
  ASSERT_TRUE(key && key->given && key->kind == QUV_SLOT_DATASET);
  EXPECT_STREQ(key->value.dataset->libref, "WORK");
  EXPECT_STREQ(key->value.dataset->member, "KEY");
  ASSERT_NE(key->value.dataset->options, nullptr);
  EXPECT_STREQ(key->value.dataset->options, "obs = 3");
  EXPECT_EQ(key->value.dataset->mode, 1);
  const quv_stmt_slot *data = quv_stmt_get_slot(first(), ZX_PROC_DATA);
  EXPECT_STREQ(data->value.dataset->member, "OUT");
  const quv_stmt_slot *doc = quv_stmt_get_slot(statement("OUTPUT"), ZX_OUTPUT_DOC);
  EXPECT_STREQ(doc->value.dataset->libref, "LIB");
  EXPECT_EQ(doc->value.dataset->mode, 2) << "written, not read";
}

struct CatalogCase {
  const char *name;
  const char *value;
  bool accepted;
  int message;                 // 175/n when refused
  const char *fields[4];       // library, catalogue, entry, type
};

class Catalogs : public ZxutilHost, public ::testing::WithParamInterface<CatalogCase> {};

TEST_P(Catalogs, AreScreenedIntoTheirFields) {
  const CatalogCase &c = GetParam();
  int32_t errors = parse(std::string("proc zxutil; code catalog=") + c.value + ";");
  if (!c.accepted) {
    EXPECT_GT(errors, 0) << c.value;
    EXPECT_TRUE(saw(175, c.message)) << c.value;
    return;
  }
  ASSERT_EQ(errors, 0) << c.value;
  const quv_stmt_slot *slot = quv_stmt_get_slot(statement("CODE"), ZX_CODE_CATALOG);
  ASSERT_TRUE(slot && slot->given && slot->names);
  EXPECT_EQ(slot->kind, QUV_SLOT_NAMES);
  for (int f = 0; f < 4; ++f) {
    const quv_name_part &p = slot->names->part[f];
    EXPECT_EQ(std::string(p.text, p.length), c.fields[f]) << c.value << " field " << f + 1;
    EXPECT_EQ(std::string(p.text + p.length, QUV_NAME_PART_LENGTH - p.length),
              std::string(QUV_NAME_PART_LENGTH - p.length, ' '))
        << "blank-padded";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Zxutil, Catalogs,
    ::testing::Values(CatalogCase{"FourParts", "a.b.c.d", true, 0, {"A", "B", "C", "D"}},
                      CatalogCase{"ThreeParts", "lib.cat.entry", true, 0, {"LIB", "CAT", "ENTRY", ""}},
                      CatalogCase{"TwoParts", "lib.cat", true, 0, {"LIB", "CAT", "", ""}},
                      CatalogCase{"OnePart", "x", true, 0, {"", "X", "", ""}},
                      CatalogCase{"FiveParts", "a.b.c.d.e", false, 1, {}},
                      CatalogCase{"LongPart", "verylongname", false, 2, {}},
                      CatalogCase{"LongSecondPart", "a.longername1", false, 2, {}}),
    [](const ::testing::TestParamInfo<CatalogCase> &info) { return info.param.name; });

TEST_F(Statements, PasswordsGoToTheirFieldsAndNeverToTheLog) {
  ASSERT_EQ(parse("proc zxutil; code metabase=lib.cat (read=Rsecret1 protect=Psecret2);"), 0);
  const quv_stmt_slot *slot = quv_stmt_get_slot(statement("CODE"), ZX_CODE_CATALOG);
  ASSERT_TRUE(slot && slot->names);
  const quv_name_part &read = slot->names->part[ZX_NAME_READ];
  const quv_name_part &protect = slot->names->part[ZX_NAME_PROTECT];
  EXPECT_EQ(std::string(read.text, read.length), "Rsecret1") << "as written";
  EXPECT_EQ(std::string(protect.text, protect.length), "Psecret2");
  // A statement in error around the passwords: the repair messages name
  // every other token but not them.
  EXPECT_GT(parse("proc zxutil; code c=lib.cat (read=Rsecret1 protect=Psecret2 ) ) xyz;"), 0);
  EXPECT_GT(parse("proc zxutil; code c=lib.cat (read=Rsecret1 = protect=Psecret2 );"), 0);
  EXPECT_GT(parse("proc zxutil; code c=lib.cat (protect=Psecret2 Psecret2 );"), 0);
  EXPECT_TRUE(session_->log.contains("a password"));
  EXPECT_FALSE(session_->log.contains("secret"));
}

TEST_F(Statements, FileIsAPathOrAFileReference) {
  ASSERT_EQ(parse("proc zxutil; code file='/tmp/score.txt';"), 0);
  const quv_stmt_slot *f = quv_stmt_get_slot(statement("CODE"), ZX_CODE_FILE);
  EXPECT_EQ(f->kind, QUV_SLOT_STRING);
  EXPECT_STREQ(f->text, "/tmp/score.txt");
  ASSERT_EQ(parse("proc zxutil; code file=myref;"), 0);
  f = quv_stmt_get_slot(statement("CODE"), ZX_CODE_FILE);
  EXPECT_EQ(f->kind, QUV_SLOT_FILEREF);
  EXPECT_STREQ(f->text, "MYREF");
}

TEST_F(Statements, VariablesAreLookedUpInDoc) {
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.docs", "id num, category char(8), text char(40)",
                                  {{"1", "a", "the river"}}),
            0);
  // TARGET= may come before DOC=; the numbers are those of WORK.DOCS.
  ASSERT_EQ(parse("proc zxutil target=category text=text doc=work.docs;"), 0);
  const quv_stmt_slot *target = quv_stmt_get_slot(first(), ZX_PROC_TARGET);
  ASSERT_TRUE(target && target->given);
  EXPECT_EQ(target->kind, QUV_SLOT_VARNUM);
  EXPECT_EQ(target->value.number, 2);
  EXPECT_STREQ(target->text, "category");
  EXPECT_EQ(quv_stmt_get_slot(first(), ZX_PROC_TEXT)->value.number, 3);
  // A numeric target is fine; a numeric text variable is not.
  ASSERT_EQ(parse("proc zxutil doc=work.docs target=id;"), 0);
  EXPECT_EQ(quv_stmt_get_slot(first(), ZX_PROC_TARGET)->value.number, 1);
  EXPECT_GT(parse("proc zxutil doc=work.docs var=id;"), 0);
  EXPECT_TRUE(saw(175, 29));
  // No such variable, no DOC=, or a DOC= that does not exist: number 0.
  for (const char *p : {"proc zxutil doc=work.docs target=nosuch;", "proc zxutil target=category;",
                        "proc zxutil doc=work.absent target=category;"}) {
    ASSERT_EQ(parse(p), 0) << p;
    EXPECT_EQ(quv_stmt_get_slot(first(), ZX_PROC_TARGET)->value.number, 0) << p;
  }
}

// The entry's statement loop over the records: a statement present writes
// all its fields, and of two statements of one name the later wins.
TEST_F(Statements, TheLaterOfTwoStatementsWins) {
  ASSERT_EQ(parse("proc zxutil; select reducen=5 keep=1 2; select reducef=3; "
                  "factor type=svd k=4 svdtol=0.01; factor seed=7;"),
            0);
  zxuSession *z = newSession();
  ASSERT_NE(z, nullptr);
  everyTimeInit(z);
  copyStatements(z, first());
  EXPECT_EQ(z->select.reduceN, 0) << "not given by the later SELECT";
  EXPECT_EQ(z->select.reduceF, 3);
  EXPECT_EQ(z->select.keepCount, 0);
  EXPECT_EQ(z->factors.factorMethod, 0);
  EXPECT_EQ(z->factors.numFactors, 0);
  EXPECT_EQ(z->factors.seed, 7);
  EXPECT_DOUBLE_EQ(z->factors.svdTolerance, 0.000001) << "the default again";
  EXPECT_TRUE(z->seen.select && z->seen.factor);
  EXPECT_FALSE(z->seen.filter);
  releaseResources(z);
}

TEST_F(Statements, KeptOptionsOutliveTheStepThatGaveThem) {
  ASSERT_EQ(parse("proc zxutil key=work.key; search bsearch='river' indexname='ix' wprox$=2;"
                  "topic name='first' childlist=4 5;"),
            0);
  zxuSession *z = newSession();
  ASSERT_NE(z, nullptr);
  everyTimeInit(z);
  zxuKeepDataSet(z, &z->proc.keyData, first(), ZX_PROC_KEY);
  copyStatements(z, first());
  endParse();  // the step's records are gone
  ASSERT_EQ(parse("proc zxutil; output key=work.k2;"), 0);
  everyTimeInit(z);
  copyStatements(z, first());
  EXPECT_STREQ(z->proc.keyData.spec, "WORK.KEY");
  EXPECT_EQ(std::string(z->search.bsearchText, z->search.bsearchLength), "river");
  EXPECT_EQ(std::string(z->search.indexName, z->search.indexNameLength), "ix");
  EXPECT_EQ(z->search.relevanceWeights[1], 2);
  EXPECT_EQ(std::string(z->topics.name, z->topics.nameLength), "first");
  ASSERT_EQ(z->topics.childCount, 2);
  EXPECT_EQ(z->topics.childList[1], 5);
  EXPECT_STREQ(z->output.termData.spec, "WORK.K2");
  releaseResources(z);
}

}  // namespace
