// The Chinese and Japanese tagger resources of the ready tree: the wrapped
// taggers' tags and roots for the words of each language (dictionary words,
// numbers, punctuation, Latin words), the byte spans a sentence's words get
// through the Unicode tokenizer, and the drivers' dictionaries.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "foundation/d_string.h"
#include "morphology/htagger.h"
#include "morphology/htagger_run.h"
#include "morphology/mdic.h"
#include "unicode_path.h"

namespace fs = std::filesystem;

namespace {

const std::string kMisc = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";

struct TagCase {
  const char *name;
  const char *lang;
  const char *words;     // joined by blanks, as the Unicode tagger hands them on
  const char *expected;  // word/TAG/root, blank-separated
};

class CjkTaggers : public ::testing::TestWithParam<TagCase> {};

TEST_P(CjkTaggers, TagTheBlankJoinedWords) {
  const TagCase &c = GetParam();
  const std::string path = kMisc + c.lang + ".utf8.std.htagger";
  if (!fs::exists(path)) GTEST_SKIP() << "needs " << path;
  htagger *tagger = load_htagger(path.c_str());
  ASSERT_NE(tagger, nullptr);
  htagger_result *r = init_htagger_result(tagger);
  htagger_engine *e = init_htagger_engine();
  d_string *root = init_d_string(64);
  const uint32_t n = tag_string_htagger(r, c.words, nullptr, tagger, e, nullptr, nullptr);
  std::ostringstream got;
  for (uint32_t i = 0; i < n; ++i) {
    get_root_htagger_result(root, r, i);
    got << (i ? " " : "") << get_word_htagger_result(r, i) << "/" << get_tagname_htagger_result(r, i)
        << "/" << std::string(root->buffer, root->length);
  }
  EXPECT_EQ(got.str(), c.expected);
  free_d_string(root);
  rm_htagger_engine(e, 0);
  rm_htagger_result(r, 0);
  rm_htagger(tagger, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, CjkTaggers,
    ::testing::Values(
        // Chinese: jieba's tags through the written table, the word as root.
        TagCase{"zh_dictionary_words", "zh", "规模 的 项目 北京", "规模/N/规模 的/U/的 项目/N/项目 北京/NS/北京"},
        // Particles are "U" (jieba's uj, ul, y, k), which the mapper reads
        // as particles; place words and set phrases nouns.
        TagCase{"zh_particles_are_U", "zh", "了 着 吗 们 窗口 文件系统",
                "了/U/了 着/U/着 吗/U/吗 们/U/们 窗口/N/窗口 文件系统/N/文件系统"},
        TagCase{"zh_punctuation_is_W", "zh", "， 。 ─ , ~ —", "，/W/， 。/W/。 ─/W/─ ,/W/, ~/W/~ —/W/—"},
        // The marks of a quotation carry the tag the Unicode tagger reads.
        TagCase{"zh_quotation_marks_are_PUC", "zh", "《 规模 》 “ ”",
                "《/PUC/《 规模/N/规模 》/PUC/》 “/PUC/“ ”/PUC/”"},
        // A dot run is punctuation, each dot a token.
        TagCase{"zh_numbers_are_M", "zh", "12 3.14 1 ...", "12/M/12 3.14/M/3.14 1/M/1 ./W/. ./W/. ./W/."},
        // Latin words are nouns, proper nouns when capitalised, a single
        // letter too.
        TagCase{"zh_latin_words_are_nouns", "zh", "Debian abc X a x86",
                "Debian/NX/Debian abc/N/abc X/NX/X a/N/a x86/N/x86"},
        // Beyond ASCII, a character's Unicode category decides: letters of
        // any script stay words, digits are numbers, punctuation and
        // symbols punctuation.
        TagCase{"zh_characters_by_category", "zh", "αβ １２ Ａ ¿ € ←",
                "αβ/N/αβ １２/M/１２ Ａ/N/Ａ ¿/W/¿ €/W/€ ←/W/←"},
        // Japanese: the table's tags, the base form as root, the likeliest
        // reading first.
        TagCase{"jp_base_form_root", "jp", "書い た", "書い/V/書く た/AX/た"},
        TagCase{"jp_likeliest_reading", "jp", "は 東京 この", "は/P/は 東京/K/東京 この/DN/この"},
        // A contracted verb form (点る's 点, before ん) is no reading of a
        // word that has others, cheaper as it may be.
        TagCase{"jp_contracted_verb_form_left_out", "jp", "点 を 分", "点/N/点 を/P/を 分/N/分"},
        // Context decides between readings.
        TagCase{"jp_context_rules", "jp", "書か ない 実行 さ れる で ある 必要 な し た",
                "書か/V/書く ない/AX/ない 実行/N/実行 さ/V/する れる/V/れる で/AX/だ ある/AX/ある "
                "必要/N/必要 な/AX/だ し/V/する た/AX/た"},
        TagCase{"jp_verb_stem_before_verb_endings", "jp", "設定 を 行い ます 記録 し まし た",
                "設定/N/設定 を/P/を 行い/V/行う ます/AX/ます 記録/N/記録 し/V/する まし/AX/ます た/AX/た"},
        TagCase{"jp_suru_before_passive_and_beki", "jp", "表示 さ れる 注意 す べき 得 られる",
                "表示/N/表示 さ/V/する れる/V/れる 注意/N/注意 す/V/する べき/AX/べし 得/V/得る られる/V/られる"},
        // The progressive's root is おりる, the cheaper verb reading: a rule
        // chooses a tag, not one of the tag's roots.
        TagCase{"jp_progressive_oru", "jp", "記録 し て おり", "記録/N/記録 し/V/する て/P/て おり/V/おりる"},
        TagCase{"jp_negative_after_adjective", "jp", "正しく ない いずれ か",
                "正しく/AJ/正しい ない/AX/ない いずれ/DM/いずれ か/P/か"},
        TagCase{"jp_negative_copula", "jp", "そう で ない 可能 で は なく 有効 では ない",
                "そう/AV/そう で/AX/だ ない/AX/ない 可能/N/可能 で/P/で は/P/は なく/AX/ない 有効/N/有効 では/CN/では "
                "ない/AX/ない"},
        TagCase{"jp_negative_after_teiru", "jp", "使用 し てい ない", "使用/N/使用 し/V/する てい/N/てい ない/AX/ない"},
        TagCase{"jp_volitional_after_auxiliary", "jp", "だろ う", "だろ/AX/だ う/AX/う"},
        TagCase{"jp_copula_conditional", "jp", "可能 で あれ ば", "可能/N/可能 で/AX/だ あれ/AX/ある ば/P/ば"},
        // の nominalises after a verb's dictionary form; after a noun or a
        // particle with a rare verb reading (へ, 経る) it stays the particle.
        TagCase{"jp_nominaliser_or_particle", "jp", "する の は へ の アクセス",
                "する/V/する の/N/の は/P/は へ/P/へ の/P/の アクセス/N/アクセス"},
        TagCase{"jp_prefix_before_particle_is_noun", "jp", "元 に 毎 の 元 ファイル",
                "元/N/元 に/P/に 毎/N/毎 の/P/の 元/PF/元 ファイル/N/ファイル"},
        TagCase{"jp_verb_after_object_particle", "jp", "設定 を 行い 、 マニュアル を 見よ",
                "設定/N/設定 を/P/を 行い/V/行う 、/S/、 マニュアル/N/マニュアル を/P/を 見よ/V/見る"},
        // A number is the tagger's digit class to the rules.
        TagCase{"jp_comparison_yori_and_base_suffix", "jp", "それ より も 16 進 10 より",
                "それ/DM/それ より/P/より も/P/も 16/NN/16 進/N/進 10/NN/10 より/P/より"},
        TagCase{"jp_conditional_verbs", "jp", "必要 が あれ ば 可能 で あれ ば なら ず",
                "必要/N/必要 が/P/が あれ/V/ある ば/P/ば 可能/N/可能 で/AX/だ あれ/AX/ある ば/P/ば なら/V/なる ず/AX/ぬ"},
        TagCase{"jp_suffix_nouns", "jp", "長 さ 定義 済み 開発 向け 固定 長 の 長 さ",
                "長/AJ/長い さ/N/さ 定義/N/定義 済み/N/済み 開発/N/開発 向け/N/向け 固定/N/固定 長/N/長 の/P/の "
                "長/AJ/長い さ/N/さ"},
        TagCase{"jp_number_of_after_noun", "jp", "ファイル 数 の 数", "ファイル/N/ファイル 数/N/数 の/P/の 数/N/数"},
        TagCase{"jp_numbers_are_NN", "jp", "3 12", "3/NN/3 12/NN/12"},
        // Words the dictionary lacks take the cheapest part of speech its
        // unknown-word table gives their characters: a common noun, and a
        // proper noun when capitalised.
        TagCase{"jp_latin_words_are_N_or_K", "jp", "file Linux", "file/N/file Linux/K/Linux"},
        TagCase{"jp_unknown_kana_ideographs_greek_are_N", "jp", "ヂュヴァ ぽぽぬ 鬱鬱鬱 αβγ",
                "ヂュヴァ/N/ヂュヴァ ぽぽぬ/N/ぽぽぬ 鬱鬱鬱/N/鬱鬱鬱 αβγ/N/αβγ"},
        TagCase{"jp_punctuation_is_S", "jp", "。 ( - 「", "。/S/。 (/S/( -/S/- 「/S/「"},
        TagCase{"jp_quotation_marks_are_PUC", "jp", "《 東京 》", "《/PUC/《 東京/K/東京 》/PUC/》"}),
    [](const ::testing::TestParamInfo<TagCase> &i) { return std::string(i.param.name); });

struct SpanCase {
  const char *name;
  const char *lang;
  const char *sentence;
  const char *expected;  // word:start-end, blank-separated
};

class CjkSentences : public ::testing::TestWithParam<SpanCase> {};

TEST_P(CjkSentences, GiveEachWordItsBytesInTheSentence) {
  const SpanCase &c = GetParam();
  const std::string tokenizer = kMisc + c.lang + ".utkzo", tagger = kMisc + c.lang + ".utf8.std.htagger";
  if (!fs::exists(tokenizer) || !fs::exists(tagger)) GTEST_SKIP() << "needs the built resources";
  unicode_path::tagging t(tokenizer, tagger);
  ASSERT_TRUE(t.ready());
  std::ostringstream got;
  bool first = true;
  for (const unicode_path::tagged_word &w : t.tag(c.sentence)) {
    got << (first ? "" : " ") << w.word << ":" << w.start << "-" << w.end;
    first = false;
  }
  EXPECT_EQ(got.str(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, CjkSentences,
    ::testing::Values(
        SpanCase{"zh_mixed_scripts", "zh", "在Debian中，规模", "在:0-2 Debian:3-8 中:9-11 ，:12-14 规模:15-20"},
        SpanCase{"zh_ideographic_space_dropped", "zh", "项目\xe3\x80\x80规模", "项目:0-5 规模:9-14"},
        SpanCase{"jp_verb_and_auxiliary", "jp", "書いた。", "書い:0-5 た:6-8 。:9-11"}),
    [](const ::testing::TestParamInfo<SpanCase> &i) { return std::string(i.param.name); });

struct LookupCase {
  const char *name;
  const char *lang;
  const char *word;
  const char *analyses;
};

class CjkDictionaries : public ::testing::TestWithParam<LookupCase> {};

TEST_P(CjkDictionaries, HoldTheTaggersReadings) {
  const LookupCase &c = GetParam();
  const std::string path = kMisc + c.lang + ".utf8.AnaInfTagFas.mdic";
  if (!fs::exists(path)) GTEST_SKIP() << "needs " << path;
  mdic *md = load_mdic(path.c_str());
  ASSERT_NE(md, nullptr);
  d_string *out = init_d_string(256);
  const int32_t n = lookup_word_mdic(out, c.word, md);
  EXPECT_EQ(n > 0 ? std::string(out->buffer, out->length) : "", c.analyses);
  free_d_string(out);
  rm_mdic(md, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, CjkDictionaries,
    ::testing::Values(LookupCase{"zh_word", "zh", "规模", "规模:N"},
                      LookupCase{"zh_unknown", "zh", "qqqq", ""},
                      LookupCase{"jp_base_forms", "jp", "書い", "書く:V"},
                      LookupCase{"jp_every_reading", "jp", "は", "は:P,はる:V"}),
    [](const ::testing::TestParamInfo<LookupCase> &i) { return std::string(i.param.name); });

}  // namespace
