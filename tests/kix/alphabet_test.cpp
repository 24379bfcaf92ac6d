// Term alphabet: ids and strings, chains, lower-casing, type words, the
// P.alph file, frozen alphabets and the generic view.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "encodings/character_normalizer.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "kix/kix_alph.h"
#include "kix/kix_image.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

uint32_t add(kix_alph *a, std::string term) { return get_id_kix_alph(a, term.data(), 1, 0, 1, nullptr); }
uint32_t find(kix_alph *a, std::string term) { return get_id_kix_alph(a, term.data(), 0, 0, 0, nullptr); }

std::vector<unsigned char> bytes_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string path_in(const std::filesystem::path &dir, const char *name) { return (dir / name).string(); }

TEST(KixAlph, FirstTermsGetIdsOffsetsAndTypes) {
  kix_alph *a = init_kix_alph();
  EXPECT_EQ(add(a, "apple"), 0u);
  EXPECT_EQ(add(a, "ORG_"), 1u);
  EXPECT_EQ(add(a, "apple"), 0u);  // the same id, the string stored once
  EXPECT_EQ(get_at_dl_tab(a->offsets, 0), 1);
  EXPECT_EQ(get_at_dl_tab(a->offsets, 1), 7);
  EXPECT_EQ(a->buffer_length, 12u);
  EXPECT_EQ(a->nb_ids, 2u);
  EXPECT_EQ(get_id_word_type_kix_alph(a, 0), 0);
  EXPECT_EQ(get_id_word_type_kix_alph(a, 1), 1);
  EXPECT_STREQ(get_string_kix_alph(a, 1), "ORG_");
  EXPECT_EQ(get_string_kix_alph(a, 2), nullptr);
  EXPECT_EQ(find(a, "pear"), KIX_ABSENT);
  rm_kix_alph(a, 0);
}

TEST(KixAlph, FileStartsWithItsCountAndTheHashAndHasItsSize) {
  auto dir = quv_test::scratch_dir("kix_alph_");
  kix_alph *a = init_kix_alph();
  add(a, "apple");
  add(a, "ORG_");
  std::string path = path_in(dir, "a.alph");
  ASSERT_EQ(save_kix_alph(a, path.c_str()), 1);
  std::vector<unsigned char> b = bytes_of(path);
  const std::vector<unsigned char> head = {0x02, 0, 0, 0, 0x99, 0x02, 0x80, 0, 0x03, 0, 0, 0, 0x02, 0, 0, 0};
  ASSERT_GE(b.size(), head.size());
  EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.begin() + 16), head);
  EXPECT_EQ(b.size(), file_size_hash_string(a->terms) + 34);
  EXPECT_EQ(file_size_kix_alph(a), b.size());
  // The word types close the file.
  EXPECT_EQ(b[b.size() - 2], 0);
  EXPECT_EQ(b[b.size() - 1], 1);

  kix_alph *back = load_kix_alph(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ref_count, 1);
  EXPECT_EQ(find(back, "apple"), 0u);
  EXPECT_EQ(find(back, "ORG_"), 1u);
  EXPECT_STREQ(get_string_kix_alph(back, 0), "apple");
  EXPECT_EQ(get_id_word_type_kix_alph(back, 1), 1);
  // It keeps growing where the saved one stopped.
  EXPECT_EQ(add(back, "pear"), 2u);
  rm_kix_alph(back, 0);
  rm_kix_alph(a, 0);
  std::filesystem::remove_all(dir);
}

TEST(KixAlph, ChainedAlphabetNumbersAfterTheOlderOne) {
  kix_alph *older = init_kix_alph();
  for (int i = 0; i < 1000; ++i) add(older, "t" + std::to_string(i));
  kix_alph *a = init_kix_alph();
  a->older = older;
  EXPECT_EQ(add(a, "fresh"), 1000u);
  EXPECT_EQ(add(a, "t999"), 999u);  // found in the older alphabet
  EXPECT_STREQ(get_string_kix_alph(a, 999), "t999");
  EXPECT_STREQ(get_string_kix_alph(a, 1000), "fresh");
  EXPECT_EQ(a->nb_ids, 1u);
  ALPH_O *view = kix_alph_to_alph_o(a);
  EXPECT_EQ(view->nbStrings(view), 1u);  // its own ids only
  rm_alph_o(view, 0);
  rm_kix_alph(a, 0);  // releases the older alphabet too
}

TEST(KixAlph, ThreeLevelChainsGiveEachLevelARangeOfItsOwn) {
  kix_alph *a = init_kix_alph();
  for (const char *t : {"a0", "a1", "a2"}) add(a, t);
  kix_alph *b = init_kix_alph();
  b->older = a;
  EXPECT_EQ(add(b, "b0"), 3u);
  EXPECT_EQ(add(b, "b1"), 4u);
  kix_alph *c = init_kix_alph();
  c->older = b;
  EXPECT_EQ(add(c, "c0"), 5u);
  EXPECT_EQ(id_space_kix_alph(c), 6u);
  const char *expected[] = {"a0", "a1", "a2", "b0", "b1", "c0"};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_STREQ(get_string_kix_alph(c, i), expected[i]) << i;
  rm_kix_alph(c, 0);
}

TEST(KixAlph, LowercaseLooksUpTheLoweredTermInTheCallersBuffer) {
  ASSERT_EQ(get_global_character_normalizer(), nullptr);
  kix_alph *a = init_kix_alph();
  add(a, "apple");
  char term[] = "Apple";
  EXPECT_EQ(get_id_kix_alph(a, term, 0, 1, 0, nullptr), 0u);
  EXPECT_STREQ(term, "apple");
  rm_kix_alph(a, 0);
}

TEST(KixAlph, TypeWords) {
  for (const char *yes : {"ORG_", "_", "PERSON_", "A_B_"}) EXPECT_EQ(get_word_type_kix_alph(yes), 1) << yes;
  for (const char *no : {"ORG", "Org_", "ORG_X", "", "P\xC9_"}) EXPECT_EQ(get_word_type_kix_alph(no), 0) << no;
}

TEST(KixAlph, AddWithoutKeepEndsTheProcess) {
  kix_alph *a = init_kix_alph();
  char term[] = "x";
  EXPECT_EXIT(get_id_kix_alph(a, term, 1, 0, 0, nullptr), ::testing::ExitedWithCode(1),
              "lose round trip mapping");
  {
    RecordingHooks hooks;
    EXPECT_EQ(get_id_kix_alph(a, term, 1, 0, 0, nullptr), KIX_ABSENT);
    EXPECT_TRUE(hooks.saw("lose round trip mapping\n"));
    EXPECT_EQ(a->nb_ids, 0u);
  }
  rm_kix_alph(a, 0);
}

TEST(KixAlph, FrozenAlphabetAnswersAndRefusesNewTerms) {
  kix_alph *a = init_kix_alph();
  add(a, "apple");
  add(a, "pear");
  freeze_kix_alph(a);
  EXPECT_EQ(a->terms, nullptr);
  EXPECT_EQ(find(a, "pear"), 1u);
  EXPECT_EQ(add(a, "pear"), 1u);
  char fresh[] = "plum";
  EXPECT_EXIT(get_id_kix_alph(a, fresh, 1, 0, 1, nullptr), ::testing::ExitedWithCode(1), "");
  testing::internal::CaptureStdout();
  {
    RecordingHooks hooks;
    EXPECT_EQ(get_id_kix_alph(a, fresh, 1, 0, 1, nullptr), KIX_ABSENT);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "can't modify serialized alph\n");
  EXPECT_EQ(a->nb_ids, 2u);
  // A frozen alphabet has no P.alph form.
  FILE *f = std::tmpfile();
  EXPECT_EQ(write_kix_alph(a, f), 0);
  fclose(f);
  rm_kix_alph(a, 0);
}

TEST(KixAlph, ManyTermsOutgrowTheFirstHash) {
  kix_alph *a = init_kix_alph();
  const uint32_t first_buckets = a->terms->nb_buckets;
  const uint32_t n = first_buckets;  // well past 0.8 entries a bucket
  for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(add(a, "w" + std::to_string(i)), i);
  EXPECT_GT(a->terms->nb_buckets, first_buckets);
  for (uint32_t i = 0; i < n; i += 997) {
    EXPECT_EQ(find(a, "w" + std::to_string(i)), i);
    EXPECT_EQ(get_string_kix_alph(a, i), "w" + std::to_string(i));
  }
  rm_kix_alph(a, 0);
}

TEST(KixAlph, CopyCheckAndAppend) {
  kix_alph *main = init_kix_alph();
  for (const char *t : {"a", "b", "c"}) add(main, t);
  kix_alph *aux = init_kix_alph();
  aux->older = main;
  ++main->ref_count;
  EXPECT_EQ(add(aux, "d"), 3u);
  EXPECT_EQ(add(aux, "e"), 4u);

  kix_alph *copy = copy_kix_alph(aux);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->older, nullptr);
  EXPECT_EQ(copy->nb_ids, 5u);
  EXPECT_EQ(find(copy, "e"), 4u);
  EXPECT_EQ(inclusive_check_kix_alph(copy, aux, nullptr), 1);
  EXPECT_EQ(inclusive_check_kix_alph(main, aux, nullptr), 0);

  append_aux_to_main_kix_alph(main, aux);
  EXPECT_EQ(find(main, "d"), 3u);
  EXPECT_EQ(find(main, "e"), 4u);
  EXPECT_EQ(inclusive_check_kix_alph(main, copy, nullptr), 1);
  rm_kix_alph(copy, 0);
  rm_kix_alph(aux, 0);
  rm_kix_alph(main, 0);
}

TEST(KixAlph, BooleanTermToItsSearchableForm) {
  kix_alph *a = init_kix_alph();
  uint32_t shown = add(a, "xybt-topic-x97");
  uint32_t searchable = add(a, "stbt-topic-x97");
  EXPECT_EQ(boolean_term_to_std_boolean_term(a, shown, nullptr), searchable);
  uint32_t lone = add(a, "xybt-other-x98");
  EXPECT_EQ(boolean_term_to_std_boolean_term(a, lone, nullptr), KIX_ABSENT);
  EXPECT_EQ(boolean_term_to_std_boolean_term(a, 99, nullptr), KIX_ABSENT);
  rm_kix_alph(a, 0);
}

TEST(KixAlph, ReaderRefusesBodiesThatDisagree) {
  kix_alph *a = init_kix_alph();
  add(a, "apple");
  add(a, "ORG_");
  FILE *f = std::tmpfile();
  ASSERT_EQ(write_kix_alph(a, f), 1);
  long size = ftell(f);
  std::vector<unsigned char> good(size);
  rewind(f);
  ASSERT_EQ(fread(good.data(), 1, size, f), static_cast<size_t>(size));
  fclose(f);
  const size_t hash_end = 4 + file_size_hash_string(a->terms);
  auto read_bytes = [](const std::vector<unsigned char> &b) {
    FILE *g = std::tmpfile();
    fwrite(b.data(), 1, b.size(), g);
    rewind(g);
    testing::internal::CaptureStderr();
    kix_alph *r = read_kix_alph(g);
    std::string err = testing::internal::GetCapturedStderr();
    fclose(g);
    bool refused = r == nullptr;
    rm_kix_alph(r, 0);
    return std::make_pair(refused, err);
  };
  EXPECT_FALSE(read_bytes(good).first);
  // Cut short anywhere after the hash.
  for (size_t cut = hash_end; cut < good.size(); ++cut) {
    auto r = read_bytes(std::vector<unsigned char>(good.begin(), good.begin() + cut));
    EXPECT_TRUE(r.first) << cut;
    EXPECT_EQ(r.second, "corrupted alph file\n") << cut;
  }
  // An offset past the buffer, and more offsets than ids.
  std::vector<unsigned char> bad = good;
  bad[hash_end + 4 + 4] = 0xFF;
  EXPECT_TRUE(read_bytes(bad).first);
  bad = good;
  bad[hash_end] = 3;
  EXPECT_TRUE(read_bytes(bad).first);
  // A negative count.
  bad = good;
  bad[3] = 0x80;
  EXPECT_TRUE(read_bytes(bad).first);
  rm_kix_alph(a, 0);
}

TEST(KixAlph, SavingToAnUnwritablePathIsAnEngineError) {
  kix_alph *a = init_kix_alph();
  RecordingHooks hooks;
  EXPECT_EQ(save_kix_alph(a, "/nonexistent-folder/x.alph"), 0);
  EXPECT_TRUE(hooks.saw("can't write alph file\n"));
  rm_kix_alph(a, 0);
}

TEST(KixAlph, ImageAnswersAsTheAlphabetAndTheViewKeepsItsCount) {
  auto dir = quv_test::scratch_dir("kix_salph_");
  kix_alph *a = init_kix_alph();
  for (const char *t : {"apple", "ORG_", "pear"}) add(a, t);
  ASSERT_EQ(save_kix_alph(a, path_in(dir, "p.alph").c_str()), 1);
  std::string prefix = path_in(dir, "p");
  uint64_t size = convert_to_mmapfile_kix_alph(prefix.c_str());
  EXPECT_GT(size, 0u);
  EXPECT_EQ(std::filesystem::file_size(prefix + ".salph"), size);

  for (bool own_region : {true, false}) {
    kix_alph *m = own_region ? get_mmap_kix_alph((prefix + ".salph").c_str())
                             : get_mmap_kix_alph_with_plmr((prefix + ".salph").c_str(), nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->owner_tag, -1);
    EXPECT_EQ(find(m, "pear"), 2u);
    EXPECT_STREQ(get_string_kix_alph(m, 1), "ORG_");
    EXPECT_EQ(get_id_word_type_kix_alph(m, 1), 1);
    // The view takes its own reference, so its release leaves the image
    // to its holder.
    ALPH_O *view = kix_alph_to_alph_o(m);
    EXPECT_EQ(m->ref_count, 2);
    rm_alph_o(view, 0);
    EXPECT_EQ(m->ref_count, 1);
    EXPECT_EQ(find(m, "apple"), 0u);
    rm_kix_alph(m, 0);
  }

  // Buffer and direct writers make the same image but for the base.
  freeze_kix_alph(a);
  std::string direct = path_in(dir, "d.salph");
  ASSERT_EQ(create_mmapfile_direct_kix_alph(a, direct.c_str()), 1);
  std::vector<unsigned char> x = bytes_of(prefix + ".salph"), y = bytes_of(direct);
  ASSERT_EQ(x.size(), y.size());
  kix_alph *d = get_mmap_kix_alph(direct.c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(find(d, "ORG_"), 1u);
  rm_kix_alph(d, 0);
  rm_kix_alph(a, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
