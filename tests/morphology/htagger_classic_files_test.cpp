// The classic tagger's files: every stream version read back, the writer's
// versions by date, damaged and inconsistent bodies, the builder's inputs,
// the syntax and pattern texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "htagger_classic_fixture.h"

namespace {

std::string file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string le32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
  return s;
}

class ClassicFiles : public ClassicTaggerTest {
 protected:
  void start_with_patterns() {
    ClassicTexts t;
    t.patterns = "dT/inc$DT/N$2\n";
    start(t);
  }
  // The body parts of a stream of version 1 or 2 (no tag map), or with
  // damaged parts.
  std::string body(int32_t version, const std::function<void(FILE *)> &rules_writer = nullptr,
                   const std::function<void(FILE *)> &syntax_writer = nullptr) {
    return bytes_of([&](FILE *f) {
      kx_write_int32_t(f, HTAGGER_TYPE);
      kx_write_int32_t(f, version);
      write_mdic(f, tagger->dictionary);
      write_fsobject(tagger->patterns, f);
      write_tokenizer_o(tagger->tokenizer, f);
      write_classifier(f, tagger->classifier);
      if (rules_writer) {
        rules_writer(f);
      } else {
        write_rules(f, tagger->rules);
      }
      if (version < 2) return;
      if (syntax_writer) {
        syntax_writer(f);
        return;
      }
      write_alph_o(f, tagger->syntax_alph);
      write_dl_tab(f, tagger->syntax_index);
      write_dl_tab(f, tagger->syntax_lists);
    });
  }
  htagger *read_bytes(const std::string &bytes) {
    mem_stream m(bytes);
    htagger *h = read_htagger(m.f);
    return h;
  }
};

struct VersionCase {
  const char *name;
  int32_t date;
  int32_t version;
};

class ClassicVersions : public ClassicFiles, public testing::WithParamInterface<VersionCase> {};

TEST_P(ClassicVersions, WriteDateChoosesTheVersionAndTheBodyReadsBack) {
  const VersionCase &c = GetParam();
  start_with_patterns();
  const std::string path = (dir / "c.htagger").string();
  set_kx_write_time_stamp(c.date);
  ASSERT_EQ(save_htagger(path.c_str(), tagger), 1);
  set_kx_write_time_stamp(0);
  const std::string b = file_bytes(path);
  ASSERT_GE(b.size(), 20u);
  EXPECT_EQ(b.substr(8, 8), le32(HTAGGER_TYPE) + le32(c.version));
  if (c.version == 4) {
    EXPECT_EQ(b.substr(16, 4), le32(HTAGGER_CLASSIC_MARK));
  } else if (c.version == 5) {
    EXPECT_EQ(b.substr(16, 12), le32(1) + le32(0) + le32(HTAGGER_CLASSIC_MARK));
  }
  htagger *back = load_htagger(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_internal_encoding_htagger(back), c.version >= 4 ? 3 : 0);
  EXPECT_EQ(run(back, "the blorf dogs"), "the:DT/the blorf:N/blorf dogs:N/dog");
  rm_htagger(back, 0);
}

INSTANTIATE_TEST_SUITE_P(Dates, ClassicVersions,
                         testing::Values(VersionCase{"day20030603", 20030603, 3},
                                         VersionCase{"day20030604", 20030604, 4},
                                         VersionCase{"dateZero", 0, 5}),
                         [](const testing::TestParamInfo<VersionCase> &i) { return i.param.name; });

TEST_F(ClassicFiles, OlderVersionsRead) {
  start_with_patterns();
  htagger *one = read_bytes(body(1));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(run(one, "the blorf"), "the:DT/the blorf:N/blorf");
  EXPECT_EQ(one->syntax_alph, nullptr);
  // Written again, it carries an empty syntax.
  htagger *again = read_bytes(bytes_of([&](FILE *f) { EXPECT_EQ(write_htagger(f, one), 1); }));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(run(again, "the blorf"), "the:DT/the blorf:N/blorf");
  rm_htagger(again, 0);
  rm_htagger(one, 0);
  htagger *two = read_bytes(body(2));
  ASSERT_NE(two, nullptr);
  dl_tab *symbols = init_dl_tab(4);
  get_pps_syntax_htagger(symbols, "digit", two);
  EXPECT_EQ(symbols->cells[1], 100000001);
  EXPECT_NE(symbols->cells[0], 100000001);
  free_dl_tab(symbols);
  rm_htagger(two, 0);
}

TEST_F(ClassicFiles, SecondWriteIsAReference) {
  start_with_patterns();
  const std::string bytes = bytes_of([&](FILE *f) {
    ASSERT_EQ(write_htagger(f, tagger), 1);
    ASSERT_EQ(write_htagger(f, tagger), 1);
  });
  const std::string tail = bytes.substr(bytes.size() - 16);
  EXPECT_EQ(tail, le32(HTAGGER_TYPE) + le32(5) + le32(0) + le32(0));
  mem_stream m(bytes);
  htagger *a = read_htagger(m.f);
  htagger *b = read_htagger(m.f);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  rm_htagger(b, 0);
  rm_htagger(a, 0);
}

TEST_F(ClassicFiles, EveryCutBodyIsRefused) {
  start_with_patterns();
  const std::string whole = bytes_of([&](FILE *f) { write_htagger(f, tagger); });
  // Cuts at a spread of places; each gives none with a message.
  for (size_t cut = 8; cut < whole.size(); cut += 1 + whole.size() / 97) {
    SCOPED_TRACE(cut);
    hooks.clear();
    EXPECT_EQ(read_bytes(whole.substr(0, cut)), nullptr);
    EXPECT_TRUE(hooks.saw("Bad htagger in file."));
  }
}

struct DamageCase {
  const char *name;
  std::function<void(FILE *)> rules;   // null: the tagger's
  std::function<void(FILE *)> syntax;  // null: the tagger's
};

void PrintTo(const DamageCase &c, std::ostream *os) { *os << c.name; }

class ClassicDamage : public ClassicFiles, public testing::WithParamInterface<DamageCase> {};

TEST_P(ClassicDamage, InconsistentPartsAreRefused) {
  start_with_patterns();
  EXPECT_EQ(read_bytes(body(2, GetParam().rules, GetParam().syntax)), nullptr);
  EXPECT_TRUE(hooks.saw("Bad htagger in file."));
}

void strings(FILE *f, std::initializer_list<const char *> texts) {
  d_strings *t = init_d_strings(4);
  uint32_t i = 0;
  for (const char *s : texts) set_at_d_strings(t, i++, s);
  write_d_strings(f, t);
  rm_d_strings(t, 0);
}

void cells(FILE *f, std::initializer_list<int32_t> values) {
  dl_tab *t = init_dl_tab(static_cast<uint32_t>(values.size()));
  uint32_t i = 0;
  for (int32_t v : values) set_at_dl_tab(t, i++, v);
  t->size = static_cast<uint32_t>(values.size());
  write_dl_tab(f, t);
  free_dl_tab(t);
}

// A syntax alphabet of one name, "##", with the index and lists given.
void one_name_syntax(FILE *f, std::initializer_list<int32_t> index,
                     std::initializer_list<int32_t> lists) {
  ALPH_O *a = init_default_alph_o(10);
  inAddString_alph_o(a, "##");
  write_alph_o(f, a);
  rm_alph_o(a, 0);
  cells(f, index);
  cells(f, lists);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ClassicDamage,
    testing::Values(
        DamageCase{"fewerOutputsThanPatterns",
                   [](FILE *f) {
                     strings(f, {"dT/inc"});
                     strings(f, {});
                     cells(f, {2});
                   },
                   nullptr},
        DamageCase{"fewerWeightsThanPatterns",
                   [](FILE *f) {
                     strings(f, {"dT/inc"});
                     strings(f, {"DT/N"});
                     cells(f, {});
                   },
                   nullptr},
        // The automaton's final value 1 names pattern 0, which is missing.
        DamageCase{"finalValueBeyondPatterns",
                   [](FILE *f) {
                     strings(f, {});
                     strings(f, {});
                     cells(f, {});
                   },
                   nullptr},
        DamageCase{"indexBeyondLists", nullptr, [](FILE *f) { one_name_syntax(f, {0, 5}, {0}); }},
        DamageCase{"symbolBeyondAlphabet", nullptr, [](FILE *f) { one_name_syntax(f, {0, 1}, {7}); }}),
    [](const testing::TestParamInfo<DamageCase> &i) { return i.param.name; });

TEST_F(ClassicFiles, AnIncompleteTaggerIsNotWritten) {
  start_with_patterns();
  FSOBJECT *patterns = tagger->patterns;
  tagger->patterns = nullptr;
  EXPECT_EQ(bytes_of([&](FILE *f) { EXPECT_EQ(write_htagger(f, tagger), 0); }), "");
  tagger->patterns = patterns;
}

TEST_F(ClassicFiles, BuilderInputs) {
  const Paths good = save_parts(ClassicTexts{});
  const std::string missing = (dir / "missing").string();
  // A missing pattern automaton: no patterns, after the message.
  htagger *h = build_htagger(good.tokenizer.c_str(), good.dictionary.c_str(), good.classifier.c_str(),
                             good.patterns.c_str(), missing.c_str(), good.syntax.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open " + missing + "."));
  EXPECT_TRUE(is_complete_classic_htagger(h));
  rm_htagger(h, 0);
  // A missing pattern text: an empty table.
  h = build_htagger(good.tokenizer.c_str(), good.dictionary.c_str(), good.classifier.c_str(),
                    missing.c_str(), good.automaton.c_str(), good.syntax.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->rules->nb_patterns, 0);
  rm_htagger(h, 0);
  // A missing syntax text: an empty syntax.
  h = build_htagger(good.tokenizer.c_str(), good.dictionary.c_str(), good.classifier.c_str(),
                    good.patterns.c_str(), good.automaton.c_str(), missing.c_str());
  ASSERT_NE(h, nullptr);
  dl_tab *symbols = init_dl_tab(4);
  get_pps_syntax_htagger(symbols, "N", h);
  EXPECT_EQ(symbols->cells[0], 100000001);
  free_dl_tab(symbols);
  rm_htagger(h, 0);
  // What cannot be loaded or does not fit gives none.
  const std::string not_automaton = good.dictionary;
  const std::string fewer = write("fewer.txt", "");
  ClassicTexts with;
  with.patterns = "dT/inc$DT/N$2\n";
  const Paths patterned = save_parts(with);
  struct {
    const char *name;
    std::string tokenizer, dictionary, classifier, patterns, automaton, syntax;
  } bad[] = {
      {"tokenizer", missing, good.dictionary, good.classifier, good.patterns, good.automaton, good.syntax},
      {"dictionary", good.tokenizer, missing, good.classifier, good.patterns, good.automaton, good.syntax},
      {"classifier", good.tokenizer, good.dictionary, missing, good.patterns, good.automaton, good.syntax},
      {"automatonType", good.tokenizer, good.dictionary, good.classifier, good.patterns, not_automaton,
       good.syntax},
      {"patternsMissingForAutomaton", good.tokenizer, good.dictionary, good.classifier, fewer,
       patterned.automaton, good.syntax},
      {"syntaxRedefined", good.tokenizer, good.dictionary, good.classifier, good.patterns, good.automaton,
       write("twice.txt", "N CAN\nN WORD\n")},
  };
  for (const auto &c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(build_htagger(c.tokenizer.c_str(), c.dictionary.c_str(), c.classifier.c_str(),
                            c.patterns.c_str(), c.automaton.c_str(), c.syntax.c_str()),
              nullptr);
  }
}

TEST_F(ClassicFiles, SyntaxText) {
  start(ClassicTexts{});
  auto symbols_of = [&](const char *name) {
    dl_tab *t = init_dl_tab(4);
    get_pps_syntax_htagger(t, name, tagger);
    std::string out;
    d_string *text = init_d_string(8);
    for (uint32_t i = 0; t->cells[i] != 100000001; ++i) {
      getDString_alph_o(tagger->syntax_alph, text, static_cast<uint32_t>(t->cells[i]));
      out += (out.empty() ? "" : "/") + std::string(text->buffer, text->length);
    }
    free_d_string(text);
    free_dl_tab(t);
    return out;
  };
  ASSERT_EQ(set_syntax_htagger(tagger, write("s.txt", "N CAN/WORD\n\nV\tWORD//verb\ninc other\n").c_str()), 1);
  EXPECT_EQ(symbols_of("N"), "CAN/WORD");
  EXPECT_EQ(symbols_of("V"), "WORD/verb");
  EXPECT_EQ(symbols_of(""), "other");  // an empty name counts as "inc"
  EXPECT_EQ(symbols_of("unknown"), "");
  // A name defined twice: refused, the syntax stays.
  EXPECT_EQ(set_syntax_htagger(tagger, write("t.txt", "A x\nA y\n").c_str()), 0);
  EXPECT_TRUE(hooks.saw("A redefined."));
  EXPECT_EQ(symbols_of("N"), "CAN/WORD");
  EXPECT_EQ(set_syntax_htagger(tagger, write("u.txt", "WORD x\n").c_str()), 0);
  EXPECT_TRUE(hooks.saw("WORD redefined."));
  // A text that cannot be opened: an empty syntax.
  EXPECT_EQ(set_syntax_htagger(tagger, (dir / "none").c_str()), 0);
  EXPECT_EQ(symbols_of("N"), "");
}

TEST_F(ClassicFiles, PatternText) {
  const std::string path =
      write("p.txt", "dT/n $ DT/N $ 10\na/b$X/Y$7 c$Z$3\n\nno weight$X$\nlast$Q$12");
  htag_rules *r = load_rules(path.c_str());
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->nb_patterns, 4);
  const char *texts[] = {"dT/n", "a/b", "c", "last"};
  const char *outputs[] = {"DT/N", "X/Y", "Z", "Q"};
  const int32_t weights[] = {10, 7, 3, 12};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(get_at_d_strings(nullptr, r->texts, static_cast<uint32_t>(i)), texts[i]);
    EXPECT_STREQ(get_at_d_strings(nullptr, r->outputs, static_cast<uint32_t>(i)), outputs[i]);
    EXPECT_EQ(get_at_dl_tab(r->weights, static_cast<uint32_t>(i)), weights[i]);
  }
  EXPECT_TRUE(hooks.saw("Incomplete pattern in " + path + ": no weight$X$"));
  rm_htag_rules(r, 0);
  EXPECT_EQ(load_rules((dir / "none").c_str()), nullptr);
}

}  // namespace
