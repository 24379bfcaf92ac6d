// User dictionaries on a thread speller read from its file and on one
// mapped from its image: the image is shared and read-only, the user
// dictionaries are the process's own, so both kinds take the same words
// and answer alike, and the mapping is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/images.h"
#include "foundation/tables.h"
#include "spell/speller/image_fixtures.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_image.h"
#include "spell/speller/speller_user.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/user_dic.h"
#include "spell/speller/word_check.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kZxine = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";

using image_test::answers;

bool accepts(thread_speller *ts, const std::string &w) {
  thread_speller_engine *engine = init_thread_speller_engine();
  std::string word = w;
  const bool ok = is_word_correct_thread_speller(word.data(), ts, engine) != 0;
  rm_thread_speller_engine(engine, 0);
  return ok;
}

std::string bytes_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The two ways to a thread speller: its file read, its image mapped.
enum class kind { loaded, mapped };

struct source {
  std::string file, image;  // the thread speller file and its image
};

thread_speller *open(kind k, const source &s) {
  if (k == kind::loaded) return load_thread_speller(s.file.c_str(), 0);
  return get_mmap_thread_speller(s.image.c_str());
}

void close(kind k, thread_speller *ts) {
  if (k == kind::loaded)
    rm_thread_speller(ts, 0);
  else
    free_mmap_thread_speller(ts);
}

// Words added to a new active dictionary, then what the words answer.
std::string with_words(thread_speller *ts, const std::vector<std::string> &added,
                       const std::vector<std::string> &probes) {
  speller *sp = get_sp_thread_speller(ts);
  const uint32_t k = new_user_dic_speller(sp);
  EXPECT_EQ(k, nb_user_dic_speller(sp) - 1);
  EXPECT_EQ(activate_user_dic_speller(sp, k), 1u);
  for (const std::string &w : added) {
    std::string word = w;
    EXPECT_EQ(add_word_user_dic_speller(k, sp, word.data()), 1u);
  }
  return answers(ts, probes);
}

struct case_ {
  const char *name;
  kind k;
};

class SmallSpeller : public ::testing::TestWithParam<case_> {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("mapped_udic_", true);
    thread_speller *ts = init_thread_speller(image_test::image_speller(image_test::image_words()), nullptr);
    src_.file = (dir_ / "t.tspeller").string();
    src_.image = (dir_ / "t.ss").string();
    ASSERT_EQ(save_thread_speller(src_.file.c_str(), ts), 1);
    ASSERT_EQ(create_mmapfile_thread_speller(ts, src_.image.c_str(), nullptr), 1);
    rm_thread_speller(ts, 0);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  source src_;
};

const std::vector<std::string> kAdded = {"quvine", "zxutil"};
const std::vector<std::string> kProbes = {"quvine", "quvin", "zxutl", "zxutil", "cat", "hous", "dgo"};

TEST_P(SmallSpeller, AddedWordsAreAcceptedAndSuggested) {
  thread_speller *ts = open(GetParam().k, src_);
  ASSERT_NE(ts, nullptr);
  EXPECT_FALSE(accepts(ts, "quvine"));
  const std::string got = with_words(ts, kAdded, kProbes);
  EXPECT_TRUE(accepts(ts, "quvine"));
  EXPECT_TRUE(accepts(ts, "zxutil"));
  EXPECT_NE(got.find("quvin no:quvine"), std::string::npos) << got;
  close(GetParam().k, ts);
}

TEST_P(SmallSpeller, FirstWordOfTheCurrentDictionaryAndRemoval) {
  thread_speller *ts = open(GetParam().k, src_);
  ASSERT_NE(ts, nullptr);
  speller *sp = get_sp_thread_speller(ts);
  const std::string before = answers(ts, kProbes);
  std::string word = "quvine";
  add_word_current_user_dic_speller(sp, word.data());
  EXPECT_EQ(nb_user_dic_speller(sp), 1u);
  EXPECT_EQ(current_user_dic_speller(sp), 0u);
  EXPECT_TRUE(accepts(ts, "quvine"));
  EXPECT_EQ(rm_user_dic_speller(sp, 0, 0), 1u);
  EXPECT_FALSE(accepts(ts, "quvine"));
  EXPECT_EQ(answers(ts, kProbes), before);
  close(GetParam().k, ts);
}

TEST_P(SmallSpeller, DeactivationTakesTheWordsAwayAndActivationBack) {
  thread_speller *ts = open(GetParam().k, src_);
  ASSERT_NE(ts, nullptr);
  speller *sp = get_sp_thread_speller(ts);
  const std::string before = answers(ts, kProbes);
  const std::string with = with_words(ts, kAdded, kProbes);
  const uint32_t second = new_user_dic_speller(sp);
  std::string word = "lexorine";
  EXPECT_EQ(add_word_user_dic_speller(second, sp, word.data()), 1u);
  EXPECT_FALSE(accepts(ts, "lexorine"));  // inactive
  EXPECT_EQ(set_current_user_dic_speller(sp, second), 1u);
  EXPECT_TRUE(accepts(ts, "lexorine"));
  EXPECT_TRUE(accepts(ts, "quvine"));
  EXPECT_EQ(deactivate_user_dic_speller(sp, 0, 0), 1u);
  EXPECT_EQ(deactivate_user_dic_speller(sp, second, 0), 1u);
  EXPECT_EQ(answers(ts, kProbes), before);
  EXPECT_EQ(activate_user_dic_speller(sp, 0), 1u);
  EXPECT_EQ(answers(ts, kProbes), with);
  close(GetParam().k, ts);
}

// The way the configurations' user dictionary option goes: a word list
// read into a new dictionary, activated by an eager union.
TEST_P(SmallSpeller, WordListThenHardwiredActivation) {
  thread_speller *ts = open(GetParam().k, src_);
  ASSERT_NE(ts, nullptr);
  speller *sp = get_sp_thread_speller(ts);
  const fs::path list = dir_ / "words.txt";
  {
    std::ofstream out(list);
    out << "quvine\n\nzxutil\n";
  }
  FILE *in = std::fopen(list.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  const uint32_t k = load_user_dic_speller(sp, in);
  std::fclose(in);
  ASSERT_EQ(k, 0u);
  EXPECT_EQ(sp->user_dics->dics[k]->nb_words, 2u);
  EXPECT_EQ(hardwire_activate_user_dic_speller(sp, k), 1u);
  EXPECT_TRUE(accepts(ts, "quvine"));
  EXPECT_TRUE(accepts(ts, "zxutil"));
  EXPECT_NE(answers(ts, kProbes).find("zxutl no:zxutil"), std::string::npos);
  close(GetParam().k, ts);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SmallSpeller,
                         ::testing::Values(case_{"loaded", kind::loaded}, case_{"mapped", kind::mapped}),
                         [](const auto &info) { return std::string(info.param.name); });

// The answers after adding words are the same from the object the image
// was made of and from the image, and neither the image file nor another
// mapping of it sees them. (The thread speller file of this small speller
// does not carry its identity cost, so the file is compared on the real
// speller below.)
TEST(MappedUserDics, AnswerAsTheObjectAndLeaveTheMappingAlone) {
  const fs::path dir = quv_test::scratch_dir("mapped_udic_", true);
  thread_speller *made =
      init_thread_speller(image_test::image_speller(image_test::image_words()), nullptr);
  const source s{"", (dir / "t.ss").string()};
  ASSERT_EQ(create_mmapfile_thread_speller(made, s.image.c_str(), nullptr), 1);
  const std::string image_bytes = bytes_of(s.image);

  thread_speller *mapped = open(kind::mapped, s);
  thread_speller *other = open(kind::mapped, s);
  ASSERT_NE(mapped, nullptr);
  ASSERT_NE(other, nullptr);
  const std::string before = answers(other, kProbes);
  EXPECT_EQ(answers(made, kProbes), before);
  const std::string from_object = with_words(made, kAdded, kProbes);
  EXPECT_NE(from_object, before);
  EXPECT_EQ(with_words(mapped, kAdded, kProbes), from_object);
  EXPECT_EQ(answers(other, kProbes), before);
  EXPECT_EQ(nb_user_dic_speller(get_sp_thread_speller(other)), 0u);
  close(kind::mapped, mapped);
  EXPECT_EQ(answers(other, kProbes), before);
  close(kind::mapped, other);
  rm_thread_speller(made, 0);
  EXPECT_EQ(bytes_of(s.image), image_bytes);
  thread_speller *again = open(kind::mapped, s);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(answers(again, kProbes), before);
  close(kind::mapped, again);
  fs::remove_all(dir);
}

// The English speller read from its file and mapped from its image take
// the same words and then answer alike.
TEST(MappedUserDics, RealSpellerFromItsFileAndItsImageAnswerAlike) {
  const source s{kZxine + "en.latin1.tspeller", kZxine + "en.latin1.ss"};
  if (!fs::exists(s.file) || !fs::exists(s.image)) GTEST_SKIP() << "needs the built English spellers";
  const std::vector<std::string> added = {"quvhost", "zxutil", "lexorine"};
  const std::vector<std::string> probes = {"quvhost", "quvhots", "zxutl", "lexorin",
                                           "lexorine", "house",  "huose", "weather"};
  thread_speller *loaded = open(kind::loaded, s);
  thread_speller *mapped = open(kind::mapped, s);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(mapped, nullptr);
  const std::string before = answers(loaded, probes);
  EXPECT_EQ(answers(mapped, probes), before);
  const std::string from_file = with_words(loaded, added, probes);
  EXPECT_NE(from_file, before);
  EXPECT_EQ(with_words(mapped, added, probes), from_file);
  EXPECT_TRUE(accepts(mapped, "quvhost"));
  close(kind::mapped, mapped);
  close(kind::loaded, loaded);
  thread_speller *again = open(kind::mapped, s);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(accepts(again, "quvhost"));
  close(kind::mapped, again);
}

// An image that carries a user dictionary of its own (packed, inactive):
// the mapped speller activates it and joins a dictionary of the process's
// to it; the image's dictionary takes no words, and the mapping is left as
// it was.
TEST(MappedUserDics, ImagesDictionaryJoinsTheProcesssOwn) {
  const fs::path dir = quv_test::scratch_dir("mapped_udic_", true);
  speller *sp = image_test::image_speller(image_test::image_words());
  add_dic_user_dic_set(sp->user_dics,
                       init_user_dic_with_fso(image_test::packed_dictionary({"qdscore", "quvine"})));
  thread_speller *made = init_thread_speller(sp, nullptr);
  const source s{"", (dir / "t.ss").string()};
  ASSERT_EQ(create_mmapfile_thread_speller(made, s.image.c_str(), nullptr), 1);
  rm_thread_speller(made, 0);
  const std::string image_bytes = bytes_of(s.image);

  thread_speller *ts = open(kind::mapped, s);
  ASSERT_NE(ts, nullptr);
  speller *msp = get_sp_thread_speller(ts);
  ASSERT_EQ(nb_user_dic_speller(msp), 1u);
  EXPECT_FALSE(accepts(ts, "qdscore"));
  EXPECT_EQ(activate_user_dic_speller(msp, 0), 1u);
  EXPECT_TRUE(accepts(ts, "qdscore"));
  {
    RecordingHooks hooks;
    std::string word = "zxutil";
    EXPECT_EQ(add_word_user_dic_speller(0, msp, word.data()), 1u);
    EXPECT_TRUE(hooks.saw("A user dictionary in a memory image cannot take words."));
    EXPECT_EQ(msp->user_dics->dics[0]->nb_words, 0u);
  }
  const uint32_t own = new_user_dic_speller(msp);
  EXPECT_EQ(own, 1u);
  std::string word = "zxutil";
  EXPECT_EQ(add_word_user_dic_speller(own, msp, word.data()), 1u);
  EXPECT_EQ(activate_user_dic_speller(msp, own), 1u);
  for (const char *w : {"qdscore", "quvine", "zxutil", "cat"}) EXPECT_TRUE(accepts(ts, w)) << w;
  EXPECT_EQ(deactivate_user_dic_speller(msp, 0, 0), 1u);
  EXPECT_FALSE(accepts(ts, "qdscore"));
  EXPECT_TRUE(accepts(ts, "zxutil"));
  close(kind::mapped, ts);

  EXPECT_EQ(bytes_of(s.image), image_bytes);
  thread_speller *again = open(kind::mapped, s);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(nb_user_dic_speller(get_sp_thread_speller(again)), 1u);
  EXPECT_EQ(is_user_dic_active_speller(0, get_sp_thread_speller(again)), 0);
  EXPECT_FALSE(accepts(again, "zxutil"));
  close(kind::mapped, again);
  fs::remove_all(dir);
}

// A set relocated on its own has no speller to take a set of its own for
// it: every change is refused with the message and the set stays as it
// lies.
TEST(MappedUserDics, RelocatedSetRefusesChanges) {
  user_dic_set *set = init_user_dic_set();
  add_dic_user_dic_set(set, init_user_dic_with_fso(image_test::packed_dictionary({"quv"})));
  add_dic_user_dic_set(set, init_user_dic_with_fso(image_test::packed_dictionary({"zxine"})));
  activate_udic_user_dic_set(set, 0);
  const uint64_t size = mem_user_dic_set(set);
  std::vector<uint64_t> b(size / 8, 0);
  ASSERT_EQ(serialize_user_dic_set(b.data(), set), size);
  std::vector<uint64_t> moved = b;
  uint64_t delta = 0;
  int sign = 0;
  am_delta_sign(moved.data(), am_bits(b.data()), &delta, &sign);
  user_dic_set *back =
      image_test::kept([&] { return offset_pointers_user_dic_set(moved.data(), delta, sign); });
  ASSERT_NE(back, nullptr);
  const std::vector<uint64_t> relocated = moved;

  struct change {
    const char *what;
    uint32_t (*apply)(user_dic_set *);
    uint32_t refused;
  };
  const change changes[] = {
      {"add", [](user_dic_set *t) { return add_dic_user_dic_set(t, nullptr); }, 100000000u},
      {"activate", [](user_dic_set *t) { return uint32_t(activate_udic_user_dic_set(t, 1)); }, 0u},
      {"deactivate",
       [](user_dic_set *t) { return uint32_t(deactivate_user_dic_user_dic_set(t, 0, 0)); }, 0u},
      {"remove", [](user_dic_set *t) { return uint32_t(rm_user_dic_user_dic_set(t, 0, 0)); }, 0u},
  };
  for (const change &c : changes) {
    RecordingHooks hooks;
    EXPECT_EQ(c.apply(back), c.refused) << c.what;
    EXPECT_TRUE(hooks.saw("A user dictionary set in a memory image cannot be changed.")) << c.what;
    EXPECT_EQ(back->nb_dics, 2u) << c.what;
    EXPECT_EQ(back->nb_active, 1u) << c.what;
    EXPECT_EQ(back->dics[0]->active, 1) << c.what;
    EXPECT_EQ(back->dics[1]->active, 0) << c.what;
  }
  EXPECT_EQ(moved, relocated);
  deactivate_user_dic_user_dic_set(set, 0, 0);
  free_user_dic_set(set);
}

}  // namespace
