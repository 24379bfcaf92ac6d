// The universal tokenizer readers and the byte tokenizers built over saved
// Unicode tokenizers.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cutf8_fixtures.h"
#include "encodings/chmap.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "segment/chinese_tkzo.h"
#include "segment/chinese_tkzo_build.h"
#include "segment/u_tokenizer_loader.h"
#include "segment/universal_tokenizer.h"
#include "support/recording_hook.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

std::string bytes_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> words(tokenizer_o *tk, const char *text) {
  std::vector<std::string> out;
  token *t = tk->getToken(tk);
  for (token *r = tk->first_token(tk, t, text); r != nullptr; r = tk->next_token(tk, t, text))
    out.emplace_back(r->word->buffer, r->word->length);
  tk->rmToken(tk, t, 0);
  return out;
}

class Universal : public ::testing::Test {
 protected:
  cutf8_test::work_dir dir;
  // A saved Chinese UTF-8 dictionary tokenizer file.
  std::string utkzo() {
    chinese_utf8_dictionary *dic = cutf8_test::build(dir, {"中国,ns\n人民,n\n", "", ""});
    std::string path = dir.path + "/zh.utf8.utkzo";
    EXPECT_EQ(save_utkzo_chinese_utf8_dictionary(path.c_str(), dic), 1);
    rm_chinese_utf8_dictionary(dic, 0);
    return path;
  }
  std::string file(const std::vector<int32_t> &words) {
    std::string path = dir.path + "/words.bin";
    FILE *f = std::fopen(path.c_str(), "wb");
    for (int32_t w : words) kx_write_int32_t(f, w);
    std::fclose(f);
    return path;
  }
};

TEST_F(Universal, SavedChineseTokenizerLoadsBack) {
  chinese_tkzo *c = init_chinese_tkzo();
  u_tokenizer_o *u = load_u_tokenizer_o(utkzo().c_str());
  set_u_tokenizer_o_chinese_tkzo(c, u);
  set_chmap_chinese_tkzo(c, init_chmap());
  tokenizer_o *tk = chinese_tkzo_to_tokenizer_o(c);
  std::string path = dir.path + "/zh.tkzo";
  ASSERT_EQ(save_tokenizer_o(path.c_str(), tk), 1);
  tokenizer_o *loaded = universal_load_tokenizer_o(path.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->kind, CHINESE_TKZO_KIND);
  EXPECT_EQ(words(loaded, "中国abc人民"), (std::vector<std::string>{"中国", "abc", "人民"}));
  rm_tokenizer_o(loaded, 0);
  rm_tokenizer_o(tk, 0);
}

TEST_F(Universal, TokenizersOfTheTokenizerFolderLoad) {
  tokenizer_o *tk = universal_load_tokenizer_o(cutf8_test::latin_tkz().c_str());
  ASSERT_NE(tk, nullptr);
  EXPECT_EQ(words(tk, "abc def"), (std::vector<std::string>{"abc", "def"}));
  rm_tokenizer_o(tk, tk->owner);
}

// The byte tokenizers the build makes over this folder's tokenizers load
// through the one loader and cut a text of their language.
struct resource_case {
  const char *file;
  int32_t kind;
  const char *text;
  std::vector<std::string> words;
};

TEST_F(Universal, BuiltByteTokenizersLoad) {
  const resource_case cases[] = {
      {"unitok.tkzo", UNITOK_KIND, "abc 中国", {"abc", " ", "中", "国"}},
      {"vi.tkzo", VIETNAMESE_TKZO_KIND, "Việt Nam", {"Việt Nam"}},  // a country name, one word
      {"th.tkzo", CHINESE_TKZO_KIND, "ภาษาไทย", {"ภาษา", "ไทย"}},
  };
  for (const resource_case &c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + c.file;
    tokenizer_o *tk = universal_load_tokenizer_o(path.c_str());
    ASSERT_NE(tk, nullptr);
    EXPECT_EQ(tk->kind, c.kind);
    EXPECT_EQ(words(tk, c.text), c.words);
    rm_tokenizer_o(tk, tk->owner);
  }
}

// Files the loader refuses, with the one message each gives.
struct refused_case {
  const char *name;
  std::vector<int32_t> words;
  bool kind_message;  // else "Unknown file type in <path>."
};

const refused_case kRefused[] = {
    {"OtherHeaderType", {1, 8872394, CHINESE_TKZO_KIND}, false},
    {"ShortHeader", {1}, false},
    {"UnknownKind", {1, TKZ_FILE_TYPE, 12345}, true},
    {"NoKind", {1, TKZ_FILE_TYPE}, true},
};

void PrintTo(const refused_case &c, std::ostream *os) { *os << c.name; }

class UniversalRefuses : public Universal, public ::testing::WithParamInterface<refused_case> {};

TEST_P(UniversalRefuses, WithOneMessage) {
  std::string path = file(GetParam().words);
  RecordingHooks hooks;
  EXPECT_EQ(universal_load_tokenizer_o(path.c_str()), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  const std::string &text = hooks.reports()[0].text;
  if (GetParam().kind_message) {
    EXPECT_EQ(text.rfind("[", 0), 0u) << text;
    EXPECT_NE(text.find(",read_tokenizer_o] error 0.\nUnknown tokenizer type.\n"), std::string::npos) << text;
  } else {
    EXPECT_EQ(text, "Unknown file type in " + path + ".");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UniversalRefuses, ::testing::ValuesIn(kRefused),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Universal, MissingFileIsReported) {
  RecordingHooks hooks;
  std::string path = dir.path + "/none.tkzo";
  EXPECT_EQ(universal_load_tokenizer_o(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("I can't open " + path + "."));
}

TEST_F(Universal, DamagedChineseBodyGivesNull) {
  std::string path = file({1, TKZ_FILE_TYPE, CHINESE_TKZO_KIND, CHINESE_TKZO_KIND, CHINESE_TKZO_KIND, 1, 1, 0, 85,
                           89134133});
  RecordingHooks hooks;
  EXPECT_EQ(universal_load_tokenizer_o(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("utkzo file is not supported\n"));
}

// The byte tokenizer over a saved Unicode tokenizer does not depend on the
// Unicode kind; the Thai builder is checked over the Chinese UTF-8 one.
TEST_F(Universal, ByteTokenizerOverASavedUnicodeTokenizer) {
  chmap *map = init_chmap();
  std::string out = dir.path + "/th.tkzo";
  ASSERT_EQ(build_thai_tkzo_from_utkzo(out.c_str(), utkzo().c_str(), map), 1);
  EXPECT_EQ(map->ref_count, 0);
  rm_chmap(map, 0);
  std::string bytes = bytes_of(out);
  const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
  EXPECT_EQ(read_int32_t_from_buffer(b), 0);
  EXPECT_EQ(read_int32_t_from_buffer(b + 4), TKZ_FILE_TYPE);
  EXPECT_EQ(read_int32_t_from_buffer(b + 8), CHINESE_TKZO_KIND);
  EXPECT_EQ(read_int32_t_from_buffer(b + 12), CHINESE_TKZO_KIND);
  tokenizer_o *tk = universal_load_tokenizer_o(out.c_str());
  ASSERT_NE(tk, nullptr);
  auto *c = static_cast<chinese_tkzo *>(tk->impl);
  EXPECT_EQ(c->input_encoding, 85);
  EXPECT_EQ(c->u_tokenizer->kind, static_cast<uint32_t>(CUTF8_KIND));
  EXPECT_EQ(words(tk, "人民中国"), (std::vector<std::string>{"人民", "中国"}));
  rm_tokenizer_o(tk, 0);
}

TEST_F(Universal, ByteTokenizerBuilderReportsAnUnwritableOutput) {
  std::string in = utkzo();
  testing::internal::CaptureStderr();
  EXPECT_EQ(build_thai_tkzo_from_utkzo((dir.path + "/no/such/dir/th.tkzo").c_str(), in.c_str(), nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open tkzo to write\n");
}

}  // namespace
