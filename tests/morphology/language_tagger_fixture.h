// Files of our own for the language-tagger suites: a word tokenizer made
// from token rules (types 4 to 10 among them, and a run of non-ASCII bytes
// as type 3), and dictionaries of the default dictionary kind, whose
// "word,root/tag,..." lines give each word its candidates in sorted line
// order.
#pragma once

#include <filesystem>
#include <string>

#include "foundation/d_string.h"
#include "morphology/arabic_tagger.h"
#include "morphology/korean_tagger.h"
#include "morphology/kr_tagger.h"
#include "morphology/mdic.h"
#include "morphology/mdic_o.h"
#include "morphology/tagger_o.h"
#include "morphology/thai_tagger.h"
#include "morphology/mdic_def.h"
#include "morphology/tagger_results.h"
#include "tagger_fixtures.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

inline const char *kWordRules =
    "[A-Za-z]+,2\n"
    "[0-9]+,4\n"
    "[0-9]+:[0-9]+,10\n"
    "[0-9]+-[0-9]+-[0-9]+,9\n"
    "https?://[a-z./]+,8\n"
    "~[a-z/]+,7\n"
    "[,;:],5\n"
    "[.!?],13\n"
    "[\\r\\n]+,6\n"
    "[ \\t]+,1\n"
    "[\\x80-\\xf4]+,3\n";

class LanguageTaggerTest : public TaggerFilesTest {
 protected:
  void SetUp() override {
    TaggerFilesTest::SetUp();
    build_dir = dir / "build";
    fs::create_directories(build_dir);
  }
  void TearDown() override {
    if (result != nullptr) free_tagger_result_o(result);
    TaggerFilesTest::TearDown();
  }
  // A saved word tokenizer of the rules.
  std::string tokenizer_file(const std::string &rules = kWordRules) {
    tokenizer_o *tk = aut_tokenizer_to_tokenizer_o(
        build_aut_tokenizer(nullptr, write("rules.txt", rules).c_str()));
    EXPECT_NE(tk, nullptr);
    const std::string path = (dir / "words.tkz").string();
    EXPECT_EQ(save_tokenizer_o(path.c_str(), tk), 1);
    rm_tokenizer_o(tk, 0);
    return path;
  }
  // A saved sentence tokenizer over a tokenizer of the same rules.
  std::string sentence_file() {
    tokenizer_o *tk = aut_tokenizer_to_tokenizer_o(
        build_aut_tokenizer(nullptr, write("srules.txt", kWordRules).c_str()));
    sentence_tkzo *rec = build_sentence_tkzo(tk);
    const std::string path = (dir / "sentences.stkz").string();
    FILE *f = std::fopen(path.c_str(), "wb");
    write_file_type(f, 1, SENTENCE_TKZO_TYPE);
    write_sentence_tkzo(f, rec);
    p_fclose(f);
    rm_sentence_tkzo(rec, 0);
    return path;
  }
  // A saved dictionary over a default-kind object built from the lines.
  std::string dictionary_file(const std::string &lines, const std::string &name = "dic") {
    def_mdic *o = build_def_mdic(write(name + ".txt", lines).c_str(), nullptr, nullptr,
                                 build_dir.c_str());
    EXPECT_NE(o, nullptr);
    mdic *md = init_mdic_def_mdic(o);
    const std::string path = (dir / (name + ".mdic")).string();
    EXPECT_EQ(save_mdic(path.c_str(), md), 1);
    rm_mdic(md, 0);
    free_def_mdic(o);
    return path;
  }
  // "word:root/tag" per entry, blank-separated.
  std::string entries() const {
    std::string out;
    for (int32_t i = 0; i < get_nb_results_tagger_result_o(result); ++i) {
      if (i > 0) out += " ";
      out += std::string(get_word_tagger_result_o(result, i)) + ":" +
             get_root_tagger_result_o(result, i) + "/" + get_tag_name_tagger_result_o(result, i);
    }
    return out;
  }
  std::string text_form() const {
    d_string *out = init_d_string(16);
    to_string_tagger_result_o(out, result);
    std::string s(out->buffer, out->length);
    free_d_string(out);
    return s;
  }
  // A tagger object of the kind over a three-word dictionary ("a" and "b"
  // nouns, "w" of root x and tag y); 0 gives the default kind.
  tagger_o *build_tagger_o(int32_t kind) {
    const std::string dic = dictionary_file("a,a/N\nb,b/N\nw,x/y\n");
    const std::string tkz = tokenizer_file();
    switch (kind) {
      case 1:
        return reinterpret_cast<tagger_o *>(build_arabic_tagger(
            dic.c_str(), tkz.c_str(), write("expr.txt", "a b,aa/X /Y\n").c_str(),
            build_dir.c_str()));
      case 2:
        return reinterpret_cast<tagger_o *>(
            build_korean_tagger(dic.c_str(), tkz.c_str(), nullptr,
                                write("np.txt", "/N//N/\n").c_str(), nullptr, build_dir.c_str()));
      case 3: {
        mdic *md = load_mdic(dic.c_str());
        const std::string object = (dir / "thai.mdic_o").string();
        FILE *f = std::fopen(object.c_str(), "wb");
        fwrite_mdic_o(md->mdic_o, f);
        std::fclose(f);
        rm_mdic(md, 0);
        return reinterpret_cast<tagger_o *>(build_thai_tagger(object.c_str(), tkz.c_str(), nullptr));
      }
      case 4:
        return reinterpret_cast<tagger_o *>(
            build_kr_tagger(dic.c_str(), tkz.c_str(), sentence_file().c_str(),
                            write("grammar.txt", "x:y \n").c_str(),
                            write("krnp.txt", " N N \n").c_str()));
      default:
        return reinterpret_cast<tagger_o *>(build_def_tagger(
            dic.c_str(), tkz.c_str(), sentence_file().c_str(), write("rules.re", "N+\n").c_str()));
    }
  }
  fs::path build_dir;
  tagger_result_o *result = nullptr;
};
