// The Unicode tagger: its files of versions 1 to 3 and the streams it
// refuses, the word information its tokenizer kinds give, positions for
// UTF-8 and other encodings, noun phrases (patterns, quotations, one
// character), the Vietnamese direct path, and the tagger-object modes.
// Mode 0 runs over the ready tree's Chinese parts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "encodings/chmap.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/utoken.h"
#include "htagger_classic_fixture.h"
#include "language_tagger_fixture.h"
#include "morphology/htagger.h"
#include "morphology/tagger_o.h"
#include "morphology/tagger_results.h"
#include "morphology/u_htagger.h"
#include "segment/c_mdic.h"
#include "segment/cutf8.h"
#include "segment/j_mdic.h"
#include "segment/jp_sp_tokenizer.h"
#include "segment/k_mdic.h"
#include "segment/u_tokenizer_loader.h"
#include "support/recording_hook.h"
#include "tokenize/fpat.h"

namespace {

const std::string kMisc = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";

bool have(const std::vector<std::string> &names) {
  for (const auto &n : names)
    if (!std::filesystem::exists(kMisc + n)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Word information by tokenizer kind

struct InfoCase {
  const char *name;
  uint32_t kind;
  const char *word, *info, *stored;
};

class WordInformation : public ::testing::TestWithParam<InfoCase> {};

TEST_P(WordInformation, IsStoredAsRootAndTagItems) {
  const InfoCase &c = GetParam();
  EXPECT_EQ(word_info_u_htagger(c.word, c.info, c.kind), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WordInformation,
    ::testing::Values(
        InfoCase{"ChineseTwoTagsByBlank", CMDIC_FILE_TYPE, "W", "N V", "W:N,W:V"},
        InfoCase{"ChineseTwoTagsByComma", CUTF8_KIND, "W", "N,V", "W:N,W:V"},
        InfoCase{"ChineseOneTag", CMDIC_FILE_TYPE, "W", "N", "W:N"},
        InfoCase{"KoreanCutAtBar", KMDIC_TYPE, "W", "r;N|x;V", "r:N"},
        InfoCase{"KoreanBarWithoutRoot", KMDIC_TYPE, "W", "N|V", "W:N"},
        InfoCase{"KoreanItemsKeepTheirBar", KMDIC_TYPE, "W", "r;N,s;V|x", "r:N,s:V|x"},
        InfoCase{"JapaneseRootAndTag", JMDIC_FILE_TYPE, "W", "r;V", "r:V"},
        InfoCase{"JapaneseTagOnly", JMDIC_FILE_TYPE, "W", "N", "W:N"},
        InfoCase{"EmptyInformation", JMDIC_FILE_TYPE, "W", "", "W:"}),
    [](const auto &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Mode 0 over the Chinese parts

struct word {
  std::string text, tag;
  int32_t start, end;
  bool operator==(const word &o) const {
    return text == o.text && tag == o.tag && start == o.start && end == o.end;
  }
};

class ChineseUnicodeTagger : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!have({"zh.utf8.std.htagger", "zh.utkzo", "chmap.bin", "zh.np.fpat"})) return;
    tagger_ = wrap_u_htagger(load_htagger((kMisc + "zh.utf8.std.htagger").c_str()),
                             (kMisc + "zh.utkzo").c_str(), (kMisc + "chmap.bin").c_str(),
                             (kMisc + "zh.np.fpat").c_str());
  }
  static void TearDownTestSuite() {
    rm_u_htagger(tagger_, 0);
    tagger_ = nullptr;
  }
  void SetUp() override {
    if (tagger_ == nullptr) GTEST_SKIP() << "needs the built Chinese parts";
    result = init_u_htagger_result(tagger_);
    engine = init_u_htagger_engine();
  }
  void TearDown() override {
    rm_u_htagger_result(result, 0);
    rm_u_htagger_engine(engine, 0);
    for (u_htagger *t : others) rm_u_htagger(t, 0);
  }
  static std::vector<word> words(u_htagger_result *r, int32_t n) {
    std::vector<word> out;
    for (int32_t i = 0; i < n; ++i) {
      const char *w = get_word_u_htagger_result(r, i), *t = get_tagname_u_htagger_result(r, i);
      out.push_back({w ? w : "", t ? t : "", get_start_u_htagger_result(r, i), get_end_u_htagger_result(r, i)});
    }
    return out;
  }
  std::vector<word> tag(u_htagger *t, const char *text, int32_t encoding = 85) {
    u_htagger_result *r = init_u_htagger_result(t);
    std::vector<word> out = words(r, tag_string_u_htagger(r, text, encoding, t, engine, nullptr));
    rm_u_htagger_result(r, 0);
    return out;
  }
  // "text@start-end[first,last]" per noun phrase.
  std::vector<std::string> phrases(u_htagger *t, const char *text) {
    const int32_t n = extract_np_string_u_htagger(result, text, 85, t, engine, nullptr);
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i)
      out.push_back(std::string(get_np_u_htagger_result(result, i)) + "@" +
                    std::to_string(get_start_u_htagger_result(result, i)) + "-" +
                    std::to_string(get_end_u_htagger_result(result, i)) + "[" +
                    std::to_string(get_word_pos_start_u_htagger_result(result, i)) + "," +
                    std::to_string(get_word_pos_end_u_htagger_result(result, i)) + "]");
    return out;
  }
  static std::string stream_of(const std::function<void(FILE *)> &writer) { return bytes_of(writer); }
  static u_htagger *read(const std::string &bytes) {
    mem_stream s(bytes);
    return read_u_htagger(s.f);
  }
  // A stream of the given version over the Chinese parts: version 1 without
  // a pattern-set field, version 2 without the mode.
  static std::string old_stream(int32_t version, int32_t kind) {
    return stream_of([&](FILE *f) {
      kx_write_int32_t(f, U_HTAGGER_TYPE);
      kx_write_int32_t(f, version);
      write_htagger(f, tagger_->wrapped);
      kx_write_int32_t(f, kind);
      tagger_->tokenizer->write(tagger_->tokenizer, f);
      write_chmap(f, tagger_->map);
      if (version == 2) {
        kx_write_int32_t(f, 1);
        write_fpat(f, tagger_->patterns);
      }
    });
  }

  static u_htagger *tagger_;
  u_htagger_result *result = nullptr;
  u_htagger_engine *engine = nullptr;
  std::vector<u_htagger *> others;
};

u_htagger *ChineseUnicodeTagger::tagger_ = nullptr;

const char *kSentence = "我们在北京大学学习中文。";

TEST_F(ChineseUnicodeTagger, UtfEightPositionsAreBytesOfTheTextEndingAtTheLastByte) {
  const std::vector<word> w = tag(tagger_, "我是学生");
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w[0], (word{"我", "R", 0, 2}));
  // Every word's span holds its own bytes.
  const std::string text = kSentence;
  for (const word &x : tag(tagger_, kSentence))
    EXPECT_EQ(text.substr(x.start, x.end - x.start + 1), x.text);
}

TEST_F(ChineseUnicodeTagger, OtherEncodingsGivePositionsInTheJoinedWords) {
  const std::vector<word> w = tag(tagger_, "a b", 4);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[1].start, 2);
  EXPECT_EQ(w[1].end, 2);
}

TEST_F(ChineseUnicodeTagger, EmptyTextAndIdeographicSpaces) {
  ASSERT_GT(tag_string_u_htagger(result, kSentence, 85, tagger_, engine, nullptr), 0);
  const std::vector<word> before = words(result, nb_words_u_htagger_result(result));
  EXPECT_EQ(tag_string_u_htagger(result, "", 85, tagger_, engine, nullptr), 0);
  EXPECT_EQ(words(result, nb_words_u_htagger_result(result)), before);
  EXPECT_EQ(tag_string_u_htagger(result, "\u3000\u3000", 85, tagger_, engine, nullptr), 0);
  EXPECT_EQ(nb_words_u_htagger_result(result), 0);
}

TEST_F(ChineseUnicodeTagger, GettersPastTheWordsAnswerNothing) {
  const int32_t n = tag_string_u_htagger(result, kSentence, 85, tagger_, engine, nullptr);
  d_string *root = init_d_string(8);
  for (int32_t i : {n, n + 5, -1}) {
    EXPECT_EQ(get_word_u_htagger_result(result, i), nullptr) << i;
    EXPECT_EQ(get_tagname_u_htagger_result(result, i), nullptr) << i;
    EXPECT_EQ(get_start_u_htagger_result(result, i), 0) << i;
    EXPECT_EQ(get_end_u_htagger_result(result, i), 0) << i;
    EXPECT_EQ(get_np_u_htagger_result(result, i), nullptr) << i;
    EXPECT_EQ(ambiguous_u_htagger_result(result, i), 0) << i;
    get_ambiguous_u_htagger_result(root, result, i, '_');
    EXPECT_EQ(root->length, 0u) << i;
  }
  free_d_string(root);
}

struct PhraseCase {
  const char *name;
  const char *text;
  std::vector<std::string> phrases;
};

class ChinesePhrases : public ChineseUnicodeTagger, public ::testing::WithParamInterface<PhraseCase> {};

TEST_P(ChinesePhrases, ComeFromPatternsAndQuotations) {
  EXPECT_EQ(phrases(tagger_, GetParam().text), GetParam().phrases);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ChinesePhrases,
    ::testing::Values(
        // 中国/NS 人民/N make a phrase; a quotation is one of its own.
        PhraseCase{"Pattern", "中国人民很好。", {"中国人民@0-11[0,1]"}},
        PhraseCase{"Quotation", "《红楼梦》是一本书。", {"红楼梦@3-11[1,1]"}},
        // Inside the quotation the pattern's match is dropped for the
        // quotation itself.
        PhraseCase{"PatternInsideQuotation", "《中国人民》很好。", {"中国人民@3-14[1,2]"}},
        PhraseCase{"CurlyQuotation", "“红楼梦”是一本书。", {"红楼梦@3-11[1,1]"}},
        // A closing mark with no opening one before it quotes nothing.
        PhraseCase{"ClosingBeforeOpening", "红楼梦》是一本书。", {}},
        PhraseCase{"NoWords", "", {}}),
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(ChineseUnicodeTagger, APhraseOfOneCharacterIsDropped) {
  // Each noun on its own is a phrase here.
  fpat *nouns = build_regex_fpat("/N/");
  ASSERT_NE(nouns, nullptr);
  u_htagger *t = assemble_u_htagger(tagger_->wrapped, tagger_->tokenizer, tagger_->map, nouns);
  ASSERT_NE(t, nullptr);
  // 书 and 人民 are nouns; only the two-character one is kept.
  EXPECT_EQ(phrases(t, "书和人民"), (std::vector<std::string>{"人民@6-11[2,2]"}));
  t->wrapped = nullptr;  // the shared parts stay with the suite's tagger
  t->map = nullptr;
  --t->tokenizer->ref_count;
  t->tokenizer = nullptr;
  others.push_back(t);
}

TEST_F(ChineseUnicodeTagger, WithoutAPatternSetThereAreNoPhrases) {
  u_htagger *t = assemble_u_htagger(tagger_->wrapped, tagger_->tokenizer, tagger_->map, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(phrases(t, "《红楼梦》是中国人民的书。").empty());
  t->wrapped = nullptr;
  t->map = nullptr;
  --t->tokenizer->ref_count;
  t->tokenizer = nullptr;
  others.push_back(t);
}

// The Japanese tokenizer's words without their information: the same
// words, each with an empty information text, and the information back once
// it is wanted again; another kind's token is left alone.
TEST(JapaneseTokenizerInformation, CanBeLeftOutAndTakenBack) {
  if (!have({"jp.utkzo", "zh.utkzo"})) GTEST_SKIP() << "needs the built Japanese and Chinese tokenizers";
  u_tokenizer_o *tk = load_u_tokenizer_o((kMisc + "jp.utkzo").c_str());
  ASSERT_NE(tk, nullptr);
  utoken *token = get_token_u_tokenizer_o(tk);
  // "東京に行く ls" in UCS-2: dictionary words and an ASCII run.
  const std::u16string text = u"東京に行く ls";
  std::vector<uint16_t> units(text.begin(), text.end());
  units.push_back(0);
  auto cut = [&] {
    std::vector<std::pair<std::u16string, size_t>> out;
    for (utoken *x = first_token_u_tokenizer_o(tk, token, units.data()); x != nullptr;
         x = next_token_u_tokenizer_o(tk, token, units.data()))
      out.emplace_back(std::u16string(x->text->units, x->text->units + x->text->length), x->info->length);
    return out;
  };
  const auto with = cut();
  ASSERT_GE(with.size(), 4u);
  for (const auto &[word, info] : with) EXPECT_GT(info, 0u);
  EXPECT_EQ(set_information_spjmdic_token(tk, token, 0), 1);
  const auto without = cut();
  ASSERT_EQ(without.size(), with.size());
  for (size_t i = 0; i < with.size(); ++i) {
    EXPECT_TRUE(without[i].first == with[i].first) << i;
    EXPECT_EQ(without[i].second, 0u) << i;
  }
  EXPECT_EQ(set_information_spjmdic_token(tk, token, 1), 1);
  EXPECT_EQ(cut(), with);
  u_tokenizer_o *zh = load_u_tokenizer_o((kMisc + "zh.utkzo").c_str());
  ASSERT_NE(zh, nullptr);
  utoken *zh_token = get_token_u_tokenizer_o(zh);
  EXPECT_EQ(set_information_spjmdic_token(zh, zh_token, 0), 0);
  rm_token_u_tokenizer_o(zh, zh_token, 0);
  rm_u_tokenizer_o(zh, zh->owner);
  rm_token_u_tokenizer_o(tk, token, 0);
  rm_u_tokenizer_o(tk, tk->owner);
}

// A classic wrapped tagger reads each word's information from the Unicode
// tokenizer; a dictionary that knows no Chinese word leaves the tags to it.
class ClassicWrappedUnicodeTagger : public ClassicTaggerTest {};

TEST_F(ClassicWrappedUnicodeTagger, TakesTheTokenizersInformationAsItsLexicon) {
  if (!have({"zh.utkzo", "chmap.bin"})) GTEST_SKIP() << "needs the built Chinese parts";
  ClassicTexts texts;
  texts.tokens += "[^ \\t\\r\\n]+,2\n";
  u_htagger *t = wrap_u_htagger(build(save_parts(texts)), (kMisc + "zh.utkzo").c_str(),
                                (kMisc + "chmap.bin").c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  u_htagger_result *r = init_u_htagger_result(t);
  u_htagger_engine *e = init_u_htagger_engine();
  const int32_t n = tag_string_u_htagger(r, "北京大学", 85, t, e, nullptr);
  std::vector<std::string> got;
  for (int32_t i = 0; i < n; ++i) {
    const char *w = get_word_u_htagger_result(r, i), *tag = get_tagname_u_htagger_result(r, i);
    got.push_back(std::string(w ? w : "") + "/" + (tag ? tag : "?"));
  }
  EXPECT_EQ(got, std::vector<std::string>{"北京大学/nt"});
  rm_u_htagger_engine(e, 0);
  rm_u_htagger_result(r, 0);
  rm_u_htagger(t, 0);
}

TEST_F(ChineseUnicodeTagger, VietnameseTakesTheDirectPathOnlyForUtfEight) {
  if (!have({"vi.utkzo"})) GTEST_SKIP() << "needs vi.utkzo";
  u_tokenizer_o *vi = load_u_tokenizer_o((kMisc + "vi.utkzo").c_str());
  ASSERT_NE(vi, nullptr);
  u_htagger *t = assemble_u_htagger(tagger_->wrapped, vi, tagger_->map, nullptr);
  ASSERT_NE(t, nullptr);
  u_htagger_result *r = init_u_htagger_result(t);
  // The tokenizer's own tokens, the blank among them, in the text's bytes.
  EXPECT_EQ(tag_string_u_htagger(r, "xin chào", 85, t, engine, nullptr), 3);
  EXPECT_EQ(r->direct, 1);
  EXPECT_STREQ(get_word_u_htagger_result(r, 2), "chào");
  EXPECT_EQ(get_start_u_htagger_result(r, 2), 4);
  EXPECT_EQ(get_end_u_htagger_result(r, 2), 8);
  // Another encoding goes through the wrapped tagger: its words, with
  // positions in the blank-joined tokens "xin" " " "chao".
  EXPECT_EQ(tag_string_u_htagger(r, "xin chao", 4, t, engine, nullptr), 2);
  EXPECT_EQ(r->direct, 0);
  EXPECT_STREQ(get_word_u_htagger_result(r, 1), "chao");
  EXPECT_EQ(get_start_u_htagger_result(r, 1), 6);
  rm_u_htagger_result(r, 0);
  t->wrapped = nullptr;
  t->map = nullptr;
  others.push_back(t);
}

TEST_F(ChineseUnicodeTagger, AWrittenTaggerReadsBackAndWritesTheSameBytes) {
  const std::string bytes = stream_of([](FILE *f) { EXPECT_EQ(write_u_htagger(f, tagger_), 1); });
  u_htagger *back = read(bytes);
  ASSERT_NE(back, nullptr);
  others.push_back(back);
  EXPECT_EQ(stream_of([&](FILE *f) { write_u_htagger(f, back); }), bytes);
  EXPECT_EQ(tag(back, kSentence), tag(tagger_, kSentence));
}

struct VersionCase {
  const char *name;
  int32_t version;
  bool patterns;
};

class ChineseVersions : public ChineseUnicodeTagger, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ChineseVersions, ReadAsMode0) {
  const VersionCase &c = GetParam();
  u_htagger *t = c.version == 3 ? read(stream_of([](FILE *f) { write_u_htagger(f, tagger_); }))
                                : read(old_stream(c.version, CMDIC_FILE_TYPE));
  ASSERT_NE(t, nullptr);
  others.push_back(t);
  EXPECT_EQ(t->mode, 0);
  EXPECT_EQ(t->patterns != nullptr, c.patterns);
  EXPECT_EQ(tag(t, kSentence), tag(tagger_, kSentence));
}

INSTANTIATE_TEST_SUITE_P(Versions, ChineseVersions,
                         ::testing::Values(VersionCase{"One", 1, false}, VersionCase{"Two", 2, true},
                                           VersionCase{"Three", 3, true}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(ChineseUnicodeTagger, RefusedStreamsGiveTheirMessageAndNoTagger) {
  const std::string good = stream_of([](FILE *f) { write_u_htagger(f, tagger_); });
  auto with = [&](size_t at, int32_t value) {
    std::string b = good;
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
    return b;
  };
  struct Refused {
    const char *name;
    std::string bytes;
    const char *message;
  };
  const std::vector<Refused> cases = {
      {"type", with(0, 304544), "Incorrect file type"},
      {"version 0", with(4, 0), "Unknown version"},
      {"version 4", with(4, 4), "Unknown version"},
      {"mode 3", with(8, 3), "Incorrect file type"},
      {"Korean kind in version 1", old_stream(1, KMDIC_TYPE), "Unknown version"},
      {"unknown kind", old_stream(2, 12345), "Unknown version"},
      {"empty", "", "Incorrect file type"},
      {"cut after the header", good.substr(0, 12), "Incorrect file type"},
      {"cut in the tokenizer", good.substr(0, good.size() / 3), "Incorrect file type"},
      {"cut in the patterns", good.substr(0, good.size() - 8), "Incorrect file type"},
  };
  for (const Refused &c : cases) {
    RecordingHooks hooks;
    EXPECT_EQ(read(c.bytes), nullptr) << c.name;
    EXPECT_TRUE(hooks.saw(c.message)) << c.name;
  }
}

TEST(UnicodeTaggerFiles, LoadReportsMissingFilesAndOtherTypes) {
  RecordingHooks hooks;
  const std::string missing = testing::TempDir() + "/no_such.uhtagger";
  EXPECT_EQ(load_u_htagger(missing.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open " + missing + ".\n"));
  const std::string other = testing::TempDir() + "/other_type.uhtagger";
  FILE *f = std::fopen(other.c_str(), "wb");
  write_file_type(f, 1, 430240);
  p_fclose(f);
  EXPECT_EQ(load_u_htagger(other.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown file type in " + other + ".\n"));
  std::remove(other.c_str());
}

// ---------------------------------------------------------------------------
// Over tagger objects

struct ObjectCase {
  const char *name;
  int32_t kind;
  int32_t mode;  // -1: refused
};

class UnicodeTaggerOverObjects : public LanguageTaggerTest,
                                 public ::testing::WithParamInterface<ObjectCase> {};

TEST_P(UnicodeTaggerOverObjects, TakeTheModeOfTheKind) {
  const ObjectCase &c = GetParam();
  tagger_o *o = build_tagger_o(c.kind);
  ASSERT_NE(o, nullptr);
  const std::string path = (dir / "tagger.tgo").string();
  save_tagger_o(o, path.c_str());
  free_tagger_o(o);
  RecordingHooks hooks;
  u_htagger *t = build_from_tagger_o_u_htagger(path.c_str());
  if (c.mode < 0) {
    EXPECT_EQ(t, nullptr);
    EXPECT_TRUE(hooks.saw("Invalid object type"));
    return;
  }
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->mode, c.mode);
  // The file keeps the mode and the object.
  const std::string bytes = bytes_of([&](FILE *f) { EXPECT_EQ(write_u_htagger(f, t), 1); });
  rm_u_htagger(t, 0);
  mem_stream s(bytes);
  t = read_u_htagger(s.f);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->mode, c.mode);
  EXPECT_NE(get_mdic_o_u_htagger(t), nullptr);
  EXPECT_EQ(get_chmap_u_htagger(t), nullptr);
  u_htagger_result *r = init_u_htagger_result(t);
  u_htagger_engine *e = init_u_htagger_engine();
  EXPECT_EQ(tag_string_u_htagger(r, "a b w", 85, t, e, nullptr), 3);
  EXPECT_EQ(nb_words_u_htagger_result(r), 3);
  // The getters answer the object's result.
  EXPECT_STREQ(get_word_u_htagger_result(r, 2), get_word_tagger_result_o(r->tagger_result, 2));
  EXPECT_STREQ(get_tagname_u_htagger_result(r, 2), get_tag_name_tagger_result_o(r->tagger_result, 2));
  EXPECT_EQ(get_end_u_htagger_result(r, 2), 4);
  d_string *root = init_d_string(8);
  EXPECT_EQ(get_root_u_htagger_result(root, r, 2), 1);
  EXPECT_STREQ(root->buffer, get_root_tagger_result_o(r->tagger_result, 2));
  free_d_string(root);
  const int32_t n = extract_np_string_u_htagger(r, "a b w", 85, t, e, nullptr);
  if (c.mode == 1) {
    EXPECT_EQ(get_np_u_htagger_result(r, 0), nullptr);
  } else if (c.kind == 4) {
    ASSERT_EQ(n, 1);
    EXPECT_NE(get_np_u_htagger_result(r, 0), nullptr);
  }
  rm_u_htagger_engine(e, 0);
  rm_u_htagger_result(r, 0);
  rm_u_htagger(t, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnicodeTaggerOverObjects,
                         ::testing::Values(ObjectCase{"Arabic", 1, 1}, ObjectCase{"Korean", 2, 2},
                                           ObjectCase{"Kr", 4, 2}, ObjectCase{"Thai", 3, -1},
                                           ObjectCase{"Default", 0, -1}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(LanguageTaggerTest, AModeWhoseObjectIsOfAnotherKindIsRefused) {
  tagger_o *o = build_tagger_o(2);
  ASSERT_NE(o, nullptr);
  const std::string bytes = bytes_of([&](FILE *f) {
    kx_write_int32_t(f, U_HTAGGER_TYPE);
    kx_write_int32_t(f, 3);
    kx_write_int32_t(f, 1);  // Arabic mode over a Korean object
    fwrite_tagger_o(o, f);
  });
  free_tagger_o(o);
  RecordingHooks hooks;
  mem_stream s(bytes);
  EXPECT_EQ(read_u_htagger(s.f), nullptr);
  EXPECT_TRUE(hooks.saw("Invalid object type"));
}

}  // namespace
