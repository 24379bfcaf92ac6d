// The string classifier: which part answers, percentage and text
// information, multi-word matches, the body in its versions, the file, the
// builders' hook and log, and the UCS-2 front end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "support/recording_hook.h"
#include "tokenize/classifier.h"
#include "tokenize/hash_match.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/lexicon_files.h"
#include "tokenize/tokenize_helpers.h"
#include "tokenize/u_classifier.h"

namespace {

struct Quiet {
  Quiet() { set_trace_build_classifier(0); }
};

struct Source : Quiet {
  TempFile file;
  explicit Source(const std::string &text) : file(text) {}
  const char *path() const { return file.path.c_str(); }
};

struct Held {
  classifier *cl;
  explicit Held(classifier *c) : cl(c) {}
  ~Held() { rm_classifier(cl, 0); }
};

std::vector<std::pair<int, int>> pairs_of(const classifier *cl, const char *text) {
  int32_t out[64];
  classifier_engine *e = init_classifier_engine();
  const int n = lookup_percent_entry_classifier(out, 0, text, 0, cl, e);
  rm_classifier_engine(e, 0);
  std::vector<std::pair<int, int>> v;
  for (int i = 0; i < n; ++i) v.emplace_back(out[2 * i], out[2 * i + 1]);
  return v;
}

std::string text_of(const classifier *cl, const char *key) {
  d_string *out = init_d_string(16);
  strcpy_d_string(out, "untouched");
  lookup_string_entry_classifier(out, key, 0, cl, nullptr);
  std::string s = get_buff_d_string(out);
  free_d_string(out);
  return s;
}

const char *kPercentages = "alpha,3-50,12-30\nbeta,1-150\ngamma,7-10,7-10,2-90\n";

TEST(Classifier, PercentagesDecodeToTheirPairs) {
  Source s(kPercentages);
  Held h(build_classifier_with_percentages(s.path(), 0, ','));
  ASSERT_NE(h.cl, nullptr);
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(pairs_of(h.cl, "alpha"), (P{{3, 50}, {12, 30}}));
  EXPECT_EQ(pairs_of(h.cl, "beta"), (P{{1, 100}}));  // 150 counts as 100
  EXPECT_EQ(pairs_of(h.cl, "gamma"), (P{{7, 10}, {7, 10}, {2, 90}}));
  EXPECT_EQ(pairs_of(h.cl, "delta"), P{});
  EXPECT_EQ(h.cl->percent_info->end_value, 13);
  EXPECT_EQ(h.cl->percent_info->code_width, 4);
}

TEST(Classifier, StoredPairsCompareWithPercentagesCappedAt100) {
  Source s(kPercentages);
  Held h(build_classifier_with_percentages(s.path(), 0, ','));
  bit_vector *bv = nullptr;
  const uint32_t at = get_bv_pos(&bv, "beta", h.cl->strings);
  ASSERT_NE(at, 100000000u);
  void *info = h.cl->percent_info;
  EXPECT_TRUE(isinfo_equal_pcl(bv, at, "1-150", info, nullptr));
  EXPECT_TRUE(isinfo_equal_pcl(bv, at, "1-100", info, nullptr));
  EXPECT_FALSE(isinfo_equal_pcl(bv, at, "1-99", info, nullptr));
  EXPECT_FALSE(isinfo_equal_pcl(bv, at, "1-100,2-5", info, nullptr));
  EXPECT_FALSE(isinfo_equal_pcl(bv, at, "", info, nullptr));
}

TEST(Classifier, RepeatedKeyWithOtherPairsKeepsTheLaterPairs) {
  Source s("alpha,3-50\nalpha,4-60\n");
  Held h(build_classifier_with_percentages(s.path(), 0, ','));
  EXPECT_EQ(pairs_of(h.cl, "alpha"), (std::vector<std::pair<int, int>>{{4, 60}}));
}

TEST(Classifier, StringHashAnswersAloneBesideAnAutomaton) {
  Source words("cat,4\ndog,6\n");
  Held h(build_classifier_charsequ(words.path(), 0));
  ASSERT_NE(h.cl, nullptr);
  EXPECT_EQ(lookup_entry_classifier("dog", ',', h.cl), 7);  // the automaton: number + 1
  Source hashed("cat,4\n");
  classifier *other = build_classifier_compounds3(hashed.path());
  h.cl->strings = other->strings;
  other->strings = nullptr;
  rm_classifier(other, 0);
  EXPECT_EQ(lookup_entry_classifier("cat", ',', h.cl), 5);
  EXPECT_EQ(lookup_entry_classifier("dog", ',', h.cl), 0);  // the automaton is not consulted
}

TEST(Classifier, TextsOfEntriesAndOfMatches) {
  Source s("new/york,city of New York\nyork,a city\nlos/angeles,LA\n");
  Held h(build_classifier_with_strings(s.path(), 0, ',', 1));
  ASSERT_NE(h.cl, nullptr);
  EXPECT_EQ(text_of(h.cl, "new/york"), "city of New York");
  EXPECT_EQ(text_of(h.cl, "boston"), "untouched");
  dl_tab *w = init_dl_tab(4), *o = init_dl_tab(4);
  d_string *out = init_d_string(16);
  std::string text = "from/new/york/to/los/angeles";
  EXPECT_EQ(match_pattern_with_string_classifier(w, o, out, text.data(), '/', h.cl, 0, 0, nullptr), 2);
  EXPECT_EQ(std::string(out->buffer, out->length), std::string("city of New York\0LA\0", 20));
  EXPECT_EQ(get_at_dl_tab(w, 2), 4);
  free_dl_tab(w);
  free_dl_tab(o);
  free_d_string(out);
}

TEST(Classifier, WithoutCoderTextLookUpsLeaveTheOutputAlone) {
  Source s("cat,4\n");
  Held h(build_classifier_compounds3(s.path()));
  EXPECT_EQ(text_of(h.cl, "cat"), "untouched");
  int32_t out[2] = {-1, -1};
  EXPECT_EQ(lookup_percent_entry_classifier(out, 0, "cat", 0, h.cl, nullptr), 0);
  EXPECT_EQ(out[0], -1);
}

TEST(Classifier, CompoundsAndSparseNumbers) {
  Source c("haus-tuer,3\n");
  ::testing::internal::CaptureStderr();
  Held compounds(build_classifier_compounds2(c.path(), '-', ','));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(lookup_entry_classifier("haus-tuer", '-', compounds.cl), 3);
  Source n("abcdefghijkl,1\nabcdefXYiZZl,2\n");
  Held sparse(build_classifier_compounds4(n.path()));
  EXPECT_EQ(lookup_entry_classifier("abcdefXYiZZl", ',', sparse.cl), 3);
}

// ---------------------------------------------------------------------------
// Files

classifier *round_trip(const classifier *cl) {
  return fst_test::read_from_bytes(fst_test::written_bytes(cl, write_classifier), read_classifier);
}

TEST(ClassifierFile, EveryKindRoundTrips) {
  Source pct(kPercentages), str("new/york,NY\nyork,Y\n"), num("cat,4\n");
  Held a(build_classifier_with_percentages(pct.path(), 0, ','));
  Held b(build_classifier_with_strings(str.path(), 0, ',', 1));
  Held c(build_classifier_compounds3(num.path()));
  Held d(build_classifier_charsequ(num.path(), 0));
  Held a2(round_trip(a.cl)), b2(round_trip(b.cl)), c2(round_trip(c.cl)), d2(round_trip(d.cl));
  ASSERT_TRUE(a2.cl && b2.cl && c2.cl && d2.cl);
  EXPECT_EQ(pairs_of(a2.cl, "alpha"), pairs_of(a.cl, "alpha"));
  EXPECT_EQ(text_of(b2.cl, "new/york"), "NY");
  EXPECT_EQ(lookup_entry_classifier("cat", ',', c2.cl), 5);
  EXPECT_EQ(lookup_entry_classifier("cat", ',', d2.cl), 5);
}

TEST(ClassifierFile, VersionOneBodyIsAnAutomatonAlone) {
  Source num("cat,4\n");
  Held d(build_classifier_charsequ(num.path(), 0));
  FILE *f = tmpfile();
  kx_write_int32_t(f, CLASSIFIER_TYPE);
  kx_write_int32_t(f, 1);
  write_fsobject(d.cl->automaton, f);
  rewind(f);
  Held back(read_classifier(f));
  fclose(f);
  ASSERT_NE(back.cl, nullptr);
  EXPECT_EQ(lookup_entry_classifier("cat", ',', back.cl), 5);
  EXPECT_EQ(back.cl->strings, nullptr);
}

TEST(ClassifierFile, SavedFileLoadsAndBadFilesAreRefused) {
  Source num("cat,4\n");
  Held c(build_classifier_compounds3(num.path()));
  TempFile saved;
  ASSERT_EQ(save_classifier(saved.path.c_str(), c.cl), 1);
  Held loaded(load_classifier(saved.path.c_str()));
  ASSERT_NE(loaded.cl, nullptr);
  EXPECT_EQ(lookup_entry_classifier("cat", ',', loaded.cl), 5);
  RecordingHooks hooks;
  EXPECT_EQ(load_classifier("/nonexistent/c.bin"), nullptr);
  EXPECT_TRUE(hooks.saw("Cannot open /nonexistent/c.bin.\n"));
  TempFile other("\x6a\0\0\0\x18\0\0\0");
  EXPECT_EQ(load_classifier(other.path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown file type in " + other.path + ".\n"));
  EXPECT_EQ(save_classifier("/nonexistent/dir/c.bin", c.cl), 0);
  EXPECT_TRUE(hooks.saw("/nonexistent/dir/c.bin: cannot open file for writing\n"));
  const std::vector<unsigned char> good = fst_test::written_bytes(c.cl, write_classifier);
  expect_refused(good,
                 {{"type", 0, 7, "incorrect file type (7)\n"},
                  {"version", 4, 7, "Unknown file version.\n"},
                  {"string hash body", 16, 5, "Bad classifier in file."},
                  {"truncated", kCutEnd, 30, "Bad classifier in file."}},
                 read_classifier, [](classifier *x) { rm_classifier(x, 0); });
}

// ---------------------------------------------------------------------------
// Builders' hook and log

void outer_hook(int32_t level, const char *text) { recording_hook(level, text); }

TEST(ClassifierBuilders, PutBackTheHookThatWasThere) {
  hook_reports().clear();
  set_pcatch(outer_hook);
  Source pct(kPercentages), num("a,1\na,2\n");
  ::testing::internal::CaptureStderr();
  rm_classifier(build_classifier_with_percentages(pct.path(), 0, ','), 0);
  EXPECT_EQ(pup_catch, &outer_hook);
  rm_classifier(build_classifier_compounds4(num.path()), 0);
  EXPECT_EQ(pup_catch, &outer_hook);
  rm_classifier(build_classifier_with_strings(num.path(), 0, ',', 1), 0);
  EXPECT_EQ(pup_catch, &outer_hook);
  ::testing::internal::GetCapturedStderr();
  unset_pcatch();
}

TEST(ClassifierBuilders, LogKeepsExceptionAutomataInReportedTemporaryFiles) {
  hook_reports().clear();
  set_pcatch(outer_hook);
  set_log_classifier(1);
  Source num("k,1\nk,2\nk,3\n");  // a third answer: the automaton's conflict
  ::testing::internal::CaptureStderr();
  classifier *cl = build_classifier_compounds4(num.path());
  const std::string err = ::testing::internal::GetCapturedStderr();
  set_log_classifier(0);
  unset_pcatch();
  rm_classifier(cl, 0);
  EXPECT_FALSE(std::filesystem::exists("log0"));
  // The classifier's exception automata (type 24), reported to the outer
  // hook, and the string hash's exception log (type 181818), which the
  // builder's own hook prints: every reported file is the test's to remove,
  // the log too, which was once left in the temporary folder.
  std::vector<std::pair<std::string, int32_t>> paths;
  const std::string automaton_head = "Exception automaton of the classifier: ";
  for (const auto &r : hook_reports())
    if (r.level == 4 && r.text.rfind(automaton_head, 0) == 0)
      paths.push_back({r.text.substr(automaton_head.size(), r.text.size() - automaton_head.size() - 1), 24});
  const std::string log_head = "Exception log of the string hash: ";
  for (size_t at = err.find(log_head); at != std::string::npos; at = err.find(log_head, at + 1)) {
    const size_t from = at + log_head.size();
    paths.push_back({err.substr(from, err.find('\n', from) - from), 181818});
  }
  int32_t automata = 0, logs = 0;
  for (const auto &[p, type] : paths) {
    FILE *f = fopen(p.c_str(), "rb");
    EXPECT_NE(f, nullptr) << p;
    if (f != nullptr) {
      EXPECT_EQ(kx_read_int32_t(f), 106);
      EXPECT_EQ(kx_read_int32_t(f), type);
      fclose(f);
    }
    std::filesystem::remove(p);
    ++(type == 24 ? automata : logs);
  }
  EXPECT_GT(automata, 0) << err;
  EXPECT_GT(logs, 0) << err;
}

// ---------------------------------------------------------------------------
// UCS-2 front end

std::vector<uint16_t> ucs2(const char16_t *s) {
  std::vector<uint16_t> v;
  for (; *s; ++s) v.push_back(static_cast<uint16_t>(*s));
  v.push_back(0);
  return v;
}

TEST(UClassifier, NumbersAndTextsOfKeys) {
  Source s("cl\xc3\xa9,42\nbig,100000000\nword,none\n");
  Held h(build_classifier_with_strings(s.path(), 0, ',', 0));
  FILE *f = tmpfile();
  write_classifier(f, h.cl);
  rewind(f);
  u_classifier *front = read_u_classifier(f);
  fclose(f);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(lookup_num_entry_u_classifier(ucs2(u"cl\u00e9").data(), ',', front), 42);
  EXPECT_EQ(lookup_num_entry_u_classifier(ucs2(u"absent").data(), ',', front), 100000000);
  EXPECT_EQ(lookup_num_entry_u_classifier(ucs2(u"word").data(), ',', front), 0);
  d_ustring *out = init_d_ustring(8);
  EXPECT_EQ(lookup_string_entry_u_classifier(out, ucs2(u"absent").data(), ',', front), 0);
  EXPECT_EQ(out->length, 0u);
  EXPECT_EQ(lookup_string_entry_u_classifier(out, ucs2(u"word").data(), ',', front), 1);
  EXPECT_EQ(std::vector<uint16_t>(out->units, out->units + out->length + 1), ucs2(u"none"));
  free_d_ustring(out);
  rm_u_classifier(front, 0);
}

}  // namespace
