// The thesaurus over each of its sources (the store in memory and on file,
// the classifier), user additions, the filters, case folding, files and
// their refusals, and the indexed-text objects it reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "categories/language_services.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/layouts/dicnum.h"
#include "support/recording_hook.h"
#include "support/saver_checks.h"
#include "support/scratch_dir.h"
#include "thesaurus/thesaurus/hf_text.h"
#include "thesaurus/thesaurus/index_pf.h"
#include "thesaurus/thesaurus/itext.h"
#include "thesaurus/thesaurus/thesaurus.h"
#include "thesaurus_fixtures.h"

namespace {

namespace fs = std::filesystem;

struct Quiet {
  Quiet() { set_no_dicnum_trace(1); }
};
const Quiet quiet;

std::string long_list() {
  std::string s;
  for (int i = 0; i < 60; ++i) s += (i ? "," : "") + std::string("alternative") + std::to_string(i);
  return s;
}

const std::string kList = "car\tautomobile,motorcar\n"
                          "dog\tcanine,hound,domestic dog\n"
                          "ice cream\tfrozen dessert\n"
                          "many\t" + long_list() + "\n"
                          "empty\t\n"
                          "car\tsecond entry\n";

struct Answer {
  int32_t count;
  std::string list;
};

Answer ask(const thesaurus *t, const std::string &word) {
  d_string *out = init_d_string(8);
  strcpy_d_string(out, "untouched");
  const int32_t n = lookup_word_thesaurus(out, word.c_str(), t);
  Answer a{n, std::string(out->buffer, out->length)};
  free_d_string(out);
  return a;
}

class ThesaurusFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = quv_test::scratch_dir("quv_thesaurus_", true); }
  void TearDown() override {
    set_hf_text_onfile(0);
    fs::remove_all(dir_);
  }
  std::string file(const std::string &name, const std::string &text) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string path(const std::string &name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// ---------------------------------------------------------------------------
// One behaviour suite over every source.

enum class Source { StoreBuilt, StoreInMemory, StoreOnFile, Classifier };

class EverySource : public ThesaurusFiles, public ::testing::WithParamInterface<Source> {
 protected:
  thesaurus *make() {
    const std::string list = file("list.txt", kList);
    const Source s = GetParam();
    if (s == Source::StoreBuilt) return thesaurus_from_list(list.c_str());
    thesaurus *built = s == Source::Classifier ? classifier_thesaurus_from_list(list.c_str())
                                               : thesaurus_from_list(list.c_str());
    EXPECT_NE(built, nullptr);
    if (built == nullptr) return nullptr;
    EXPECT_EQ(save_thesaurus(path("t.ths").c_str(), built), 1);
    rm_thesaurus(built);
    set_hf_text_onfile(s == Source::StoreOnFile);
    thesaurus *t = load_thesaurus(path("t.ths").c_str());
    set_hf_text_onfile(0);
    return t;
  }
};

struct Lookup {
  const char *word;
  Answer store, classifier;
};

TEST_P(EverySource, AnswersEachWord) {
  thesaurus *t = make();
  ASSERT_NE(t, nullptr);
  const bool cl = GetParam() == Source::Classifier;
  const Lookup cases[] = {
      {"car", {2, "automobile,motorcar"}, {2, "automobile,motorcar"}},
      {"dog", {3, "canine,hound,domestic dog"}, {3, "canine,hound,domestic dog"}},
      {"ice cream", {1, "frozen dessert"}, {1, "frozen dessert"}},
      {"many", {60, long_list()}, {60, long_list()}},
      {"cat", {0, "untouched"}, {0, "untouched"}},
      {"ca", {0, "untouched"}, {0, "untouched"}},
      {"Car", {0, "untouched"}, {0, "untouched"}},
  };
  for (const Lookup &c : cases) {
    const Answer a = ask(t, c.word);
    const Answer &e = cl ? c.classifier : c.store;
    EXPECT_EQ(a.count, e.count) << c.word;
    EXPECT_EQ(a.list, e.list) << c.word;
  }
  if (!cl) {
    // A separator directly followed by the end: an empty list, count 1.
    const Answer a = ask(t, "empty");
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.list, "");
  }
  rm_thesaurus(t);
}

// Saves went through the fixed name "<path>.partial", which two writers share.
TEST_P(EverySource, FailedSaveKeepsTheEarlierFile) {
  thesaurus *t = make();
  ASSERT_NE(t, nullptr);
  quv_test::expect_saver_keeps_earlier_files(dir_, [t](const char *p) { return save_thesaurus(p, t); });
  rm_thesaurus(t);
}

TEST_P(EverySource, UserLinesAnswerFirst) {
  thesaurus *t = make();
  ASSERT_NE(t, nullptr);
  add_word_user_thesaurus(t, "car,auto,automobile");
  EXPECT_EQ(ask(t, "car").count, 2);
  EXPECT_EQ(ask(t, "car").list, "auto,automobile");
  EXPECT_EQ(ask(t, "dog").list, "canine,hound,domestic dog");
  rm_thesaurus(t);
}

TEST_P(EverySource, FiltersShapeTheAnswer) {
  thesaurus *t = make();
  ASSERT_NE(t, nullptr);
  add_word_remove_list_thesaurus(t, "hound");
  add_word_remove_list_thesaurus(t, "");
  EXPECT_EQ(ask(t, "dog").count, 2);
  EXPECT_EQ(ask(t, "dog").list, "canine,domestic dog");
  add_word_restrict_output_list_thesaurus(t, "domestic dog");
  EXPECT_EQ(ask(t, "dog").count, 1);
  EXPECT_EQ(ask(t, "dog").list, "domestic dog");
  // None of the alternatives allowed: count 0, the list empty.
  EXPECT_EQ(ask(t, "car").count, 0);
  EXPECT_EQ(ask(t, "car").list, "");
  rm_thesaurus(t);
}

INSTANTIATE_TEST_SUITE_P(Sources, EverySource,
                         ::testing::Values(Source::StoreBuilt, Source::StoreInMemory,
                                           Source::StoreOnFile, Source::Classifier),
                         [](const auto &info) {
                           switch (info.param) {
                             case Source::StoreBuilt: return "store_built";
                             case Source::StoreInMemory: return "store_in_memory";
                             case Source::StoreOnFile: return "store_on_file";
                             default: return "classifier";
                           }
                         });

// ---------------------------------------------------------------------------
// User additions

struct UserCase {
  const char *name;
  std::vector<const char *> lines;
  const char *word;
  Answer expected;
};

class UserLines : public ::testing::TestWithParam<UserCase> {};

TEST_P(UserLines, AsAdded) {
  const UserCase c = GetParam();
  thesaurus *t = init_thesaurus();
  for (const char *line : c.lines) add_word_user_thesaurus(t, line);
  const Answer a = ask(t, c.word);
  EXPECT_EQ(a.count, c.expected.count);
  EXPECT_EQ(a.list, c.expected.list);
  rm_thesaurus(t);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UserLines,
    ::testing::Values(
        UserCase{"empty_thesaurus", {}, "car", {0, "untouched"}},
        UserCase{"comma_line", {"car,auto,automobile"}, "car", {2, "auto,automobile"}},
        // An item is compared whole: "auto" is not "automobile".
        UserCase{"substring_item_added", {"car,automobile", "car,auto"}, "car",
                 {2, "automobile,auto"}},
        UserCase{"known_item_not_repeated", {"car,auto", "car,auto,van"}, "car",
                 {2, "auto,van"}},
        UserCase{"colon_line_first", {"a:b:c"}, "a", {2, "b,c"}},
        UserCase{"colon_line_middle", {"a:b:c"}, "b", {2, "a,c"}},
        UserCase{"colon_line_last", {"a:b:c"}, "c", {2, "a,b"}},
        UserCase{"comma_before_colon", {"k,x:y"}, "k", {1, "x:y"}},
        UserCase{"neither_ignored", {"plain words"}, "plain words", {0, "untouched"}},
        UserCase{"keys_as_they_stand", {"Car,auto"}, "car", {0, "untouched"}},
        UserCase{"trailing_comma_counted", {"k,a,"}, "k", {2, "a,"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UserLines, TrailingCommaDroppedByTheFilter) {
  thesaurus *t = init_thesaurus();
  add_word_user_thesaurus(t, "k,a,b,");
  add_word_remove_list_thesaurus(t, "b");
  EXPECT_EQ(ask(t, "k").count, 1);
  EXPECT_EQ(ask(t, "k").list, "a");
  rm_thesaurus(t);
}

// ---------------------------------------------------------------------------
// Case folding

using thesaurus_fixtures::lower_casing;

TEST_F(ThesaurusFiles, CaseSemanticFoldsWordsAndUserKeys) {
  thesaurus *built = thesaurus_from_list(file("list.txt", kList).c_str());
  ASSERT_NE(built, nullptr);
  case_semantic *cs = lower_casing();
  ASSERT_NE(cs, nullptr);
  thesaurus *t = build_thesaurus(built->store, 0, '\t', 0, '\n', built->window_length, cs);
  rm_case_semantic(cs, 0);
  rm_thesaurus(built);
  EXPECT_EQ(ask(t, "Car").list, ask(t, "car").list);
  EXPECT_EQ(ask(t, "CAR").count, 2);
  add_word_user_thesaurus(t, "Van,lorry");
  EXPECT_EQ(ask(t, "van").list, "lorry");
  EXPECT_EQ(ask(t, "VAN").list, "lorry");
  // The case semantic travels in the file.
  ASSERT_EQ(save_thesaurus(path("cs.ths").c_str(), t), 1);
  thesaurus *back = load_thesaurus(path("cs.ths").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->cs, nullptr);
  EXPECT_EQ(ask(back, "Dog").count, 3);
  rm_thesaurus(back);
  rm_thesaurus(t);
}

// ---------------------------------------------------------------------------
// The store's window

TEST_F(ThesaurusFiles, WindowBoundsTheEntry) {
  thesaurus *built = thesaurus_from_list(file("list.txt", "longkey\tx,y\nk\tabcdefgh\n").c_str());
  ASSERT_NE(built, nullptr);
  struct Window {
    int32_t length;
    const char *word;
    Answer expected;
  };
  const Window windows[] = {
      {7, "longkey", {0, "untouched"}},  // the separator lies beyond the window
      {8, "longkey", {1, ""}},
      {10, "longkey", {2, "x,"}},
      {12, "longkey", {2, "x,y"}},
      {100, "k", {1, "abcdefgh"}},  // the next line is never read
      {0, "k", {0, "untouched"}},
  };
  for (const Window &w : windows) {
    thesaurus *t = build_thesaurus(built->store, 0, '\t', 0, '\n', w.length, nullptr);
    const Answer a = ask(t, w.word);
    EXPECT_EQ(a.count, w.expected.count) << w.length;
    EXPECT_EQ(a.list, w.expected.list) << w.length;
    rm_thesaurus(t);
  }
  rm_thesaurus(built);
}

// ---------------------------------------------------------------------------
// Files

TEST_F(ThesaurusFiles, ExtendedFileAddsUserLines) {
  thesaurus *built = thesaurus_from_list(file("list.txt", kList).c_str());
  ASSERT_EQ(save_thesaurus(path("t.ths").c_str(), built), 1);
  rm_thesaurus(built);
  const std::string extended = file("user.txt", "car,auto\nx:y\n");
  thesaurus *t = load_extended_thesaurus(path("t.ths").c_str(), extended.c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ask(t, "car").list, "auto");
  EXPECT_EQ(ask(t, "dog").count, 3);
  EXPECT_EQ(ask(t, "y").list, "x");
  rm_thesaurus(t);
  thesaurus *only = load_extended_thesaurus(nullptr, extended.c_str());
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->store, nullptr);
  EXPECT_EQ(ask(only, "x").list, "y");
  rm_thesaurus(only);
  EXPECT_EQ(load_extended_thesaurus(nullptr, nullptr), nullptr);
}

TEST_F(ThesaurusFiles, LanguageServicesReachTheThesaurus) {
  thesaurus *built = thesaurus_from_list(file("list.txt", kList).c_str());
  ASSERT_EQ(save_thesaurus(path("t.ths").c_str(), built), 1);
  rm_thesaurus(built);
  register_thesaurus_language_services();
  const mcat_language_services *s = get_mcat_language_services();
  ASSERT_NE(s->load_extended_thesaurus, nullptr);
  thesaurus *t = s->load_extended_thesaurus(path("t.ths").c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  d_string *out = init_d_string(8);
  EXPECT_EQ(s->lookup_word_thesaurus(out, "car", t), 2);
  EXPECT_STREQ(out->buffer, "automobile,motorcar");
  free_d_string(out);
  s->rm_thesaurus(t);
}

TEST_F(ThesaurusFiles, LookupFileListsAnswers) {
  thesaurus *t = thesaurus_from_list(file("list.txt", kList).c_str());
  std::string words = "car\nnothing\nice cream\n";
  FILE *in = fmemopen(words.data(), words.size(), "r");
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  lookup_file_thesaurus(out, in, t);
  fclose(out);
  fclose(in);
  EXPECT_EQ(std::string(buffer, size), "-> automobile,motorcar\nOUT\n-> frozen dessert\n");
  free(buffer);
  rm_thesaurus(t);
}

TEST_F(ThesaurusFiles, FailuresAreReported) {
  thesaurus *built = thesaurus_from_list(file("list.txt", kList).c_str());
  ASSERT_EQ(save_thesaurus(path("t.ths").c_str(), built), 1);
  std::ifstream in(path("t.ths"), std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto with_word = [&](size_t index, int32_t value) {
    std::string bytes = good;
    kx_put_le32(reinterpret_cast<unsigned char *>(&bytes[4 * index]), static_cast<uint32_t>(value));
    return file("damaged" + std::to_string(index) + ".ths", bytes);
  };
  struct Failure {
    const char *name;
    std::string path;
    const char *message;
  };
  const std::string missing = path("missing.ths");
  const Failure failures[] = {
      {"missing_file", missing, "I can't open "},
      {"other_type", with_word(1, 4711), "Unknown file type."},
      {"version", with_word(3, 3), "Unknown version."},
      {"store_kind", with_word(4, 5), "Unknown object type."},
      {"combo_type_word", with_word(5, 7), "Unknown type."},
      {"combo_version", with_word(6, 2), "Incorrect version."},
      {"text_kind", with_word(7, 30294),
       "Unknown object type: the link between read_fsobject andfso->read might be missing. You "
       "should probably update thefunction read_fsobject"},
      {"text_type_word", with_word(8, 1), "Incorrect file type."},
      {"cut_file", file("cut.ths", good.substr(0, good.size() - 2)), "Bad thesaurus in file."},
  };
  for (const Failure &f : failures) {
    RecordingHooks hooks;
    EXPECT_EQ(load_thesaurus(f.path.c_str()), nullptr) << f.name;
    bool seen = false;
    for (const auto &r : hooks.reports()) seen = seen || r.text.rfind(f.message, 0) == 0;
    EXPECT_TRUE(seen) << f.name;
  }
  {
    RecordingHooks hooks;
    EXPECT_EQ(load_extended_thesaurus(path("t.ths").c_str(), missing.c_str()), nullptr);
    EXPECT_TRUE(hooks.saw("Unable to open " + missing + "."));
  }
  {
    // A thesaurus of user additions alone is not written; an earlier file stays.
    RecordingHooks hooks;
    thesaurus *user_only = init_thesaurus();
    add_word_user_thesaurus(user_only, "a,b");
    EXPECT_EQ(save_thesaurus(path("t.ths").c_str(), user_only), 0);
    EXPECT_TRUE(hooks.saw("A thesaurus without a store cannot be written."));
    EXPECT_EQ(fs::file_size(path("t.ths")), good.size());
    EXPECT_FALSE(fs::exists(path("t.ths.partial")));
    rm_thesaurus(user_only);
  }
  {
    RecordingHooks hooks;
    EXPECT_EQ(thesaurus_from_list(file("bad.txt", "car\tauto\nno tab here\n").c_str()), nullptr);
    EXPECT_TRUE(hooks.saw("Line 2 of " + path("bad.txt") + " has no tab."));
  }
  rm_thesaurus(built);
}

// ---------------------------------------------------------------------------
// Indexed text objects

// The stored store read twice from a stream that stays open, with the
// on-file switch off and on: the same characters for the same requests.
TEST_F(ThesaurusFiles, StoreReadInMemoryAndOnFileAgrees) {
  thesaurus *built = thesaurus_from_list(file("list.txt", kList).c_str());
  FILE *f = tmpfile();
  built->store->writeO(built->store, f);
  rm_thesaurus(built);
  rewind(f);
  itext_o *memory = read_itext_o(f);
  rewind(f);
  set_hf_text_onfile(1);
  itext_o *on_file = read_itext_o(f);
  set_hf_text_onfile(0);
  ASSERT_NE(memory, nullptr);
  ASSERT_NE(on_file, nullptr);
  EXPECT_EQ(static_cast<t_i_combo *>(on_file->impl)->text->kind, TEXT_KIND_HF_FILE);
  for (const char *key : {"car", "dog", "many", "empty", "absent"}) {
    dl_tab *pa = init_dl_tab(4), *pb = init_dl_tab(4);
    const int32_t n = memory->positionsO(memory, pa, key);
    ASSERT_EQ(n, on_file->positionsO(on_file, pb, key)) << key;
    EXPECT_EQ(n, memory->nbPositionsO(memory, key));
    for (int32_t i = 0; i < n; ++i) {
      d_string *a = init_d_string(8), *b = init_d_string(8);
      EXPECT_EQ(memory->getDsAtPosO(memory, a, get_at_dl_tab(pa, i), 700),
                on_file->getDsAtPosO(on_file, b, get_at_dl_tab(pb, i), 700));
      EXPECT_STREQ(a->buffer, b->buffer);
      free_d_string(a);
      free_d_string(b);
    }
    free_dl_tab(pa);
    free_dl_tab(pb);
  }
  // A store holding an on-file text writes the same bytes as the one in memory.
  char *first = nullptr, *second = nullptr;
  size_t first_size = 0, second_size = 0;
  FILE *a = open_memstream(&first, &first_size);
  FILE *b = open_memstream(&second, &second_size);
  memory->writeO(memory, a);
  on_file->writeO(on_file, b);
  fclose(a);
  fclose(b);
  EXPECT_EQ(std::string(first, first_size), std::string(second, second_size));
  free(first);
  free(second);
  memory->rmO(memory);
  on_file->rmO(on_file);
  fclose(f);
}

TEST_F(ThesaurusFiles, ReaderHooksReceiveEveryObject) {
  static int calls = 0;
  calls = 0;
  external_read_text_o = [](FILE *, int32_t kind) -> text_o * {
    ++calls;
    EXPECT_EQ(kind, TEXT_KIND_HF);
    return nullptr;
  };
  thesaurus *built = thesaurus_from_list(file("list.txt", kList).c_str());
  FILE *f = tmpfile();
  built->store->writeO(built->store, f);
  rewind(f);
  EXPECT_EQ(read_itext_o(f), nullptr);
  external_read_text_o = nullptr;
  EXPECT_EQ(calls, 1);
  fclose(f);
  rm_thesaurus(built);
}

TEST_F(ThesaurusFiles, TextViewPrintsCharactersAtPositions) {
  thesaurus *t = thesaurus_from_list(file("list.txt", "car\tauto\ndog\tcanine\n").c_str());
  text_o *text = static_cast<t_i_combo *>(t->store->impl)->text;
  dl_tab *at = init_dl_tab(2);
  ASSERT_EQ(t->store->positionsO(t->store, at, "dog"), 1);
  std::string positions = "0\nnot a number\n" + std::to_string(get_at_dl_tab(at, 0)) + "\n";
  free_dl_tab(at);
  FILE *in = fmemopen(positions.data(), positions.size(), "r");
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  view_pos_from_file_text_o(out, in, 3, text);
  fclose(out);
  fclose(in);
  EXPECT_EQ(std::string(buffer, size), "car\ndog\n");
  free(buffer);
  rm_thesaurus(t);
}

TEST(IndexedTexts, ImagesAreNotMade) {
  RecordingHooks hooks;
  EXPECT_EQ(serialize_to_file_itext_o(nullptr, nullptr), 0u);
  EXPECT_TRUE(hooks.saw("NOT IMPLEMENTED"));
}

}  // namespace
