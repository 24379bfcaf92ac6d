// Numeric comparisons: building from a term file, matching the number that
// starts a text, and the stored form with its checks.
#include "categories/mcatrules/numeric_matcher.h"

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "mcat_fixtures.h"

namespace {

struct Built {
  uint32_t count = 0, pool_size = 0;
  dl_tab *starts = init_dl_tab(4), *pool = init_dl_tab(4);
  mcat_numeric_matcher *m = nullptr;
  ~Built() {
    rm_mcat_numeric_matcher(m, 0);
    free_dl_tab(starts);
    free_dl_tab(pool);
  }
};

struct Match {
  int32_t w0, w1, b0, b1;
  std::string set;
  bool operator==(const Match &o) const {
    return w0 == o.w0 && w1 == o.w1 && b0 == o.b0 && b1 == o.b1 && set == o.set;
  }
};

std::vector<Match> matches(const mcat_numeric_matcher *m, const char *text) {
  dl_tab *words = init_dl_tab(4), *offsets = init_dl_tab(4);
  d_string *strings = init_d_string(16);
  const int32_t n = match_string_mcat_numeric_matcher(words, offsets, strings, text, m, nullptr);
  std::vector<Match> out;
  const char *s = strings->buffer;
  for (int32_t k = 0; k < n; ++k) {
    out.push_back({get_at_dl_tab(words, 2 * k), get_at_dl_tab(words, 2 * k + 1),
                   get_at_dl_tab(offsets, 2 * k), get_at_dl_tab(offsets, 2 * k + 1), s});
    s += std::strlen(s) + 1;
  }
  free_dl_tab(words);
  free_dl_tab(offsets);
  free_d_string(strings);
  return out;
}

class NumericMatcher : public ScratchTest {
 protected:
  void build(Built &b, const std::string &terms) {
    b.m = build_mcat_numeric_matcher(file("terms", terms).c_str(), nullptr, nullptr, &b.count,
                                     b.starts, &b.pool_size, b.pool, 10);
  }
};

TEST_F(NumericMatcher, LeadingNumberAgainstEveryEntry) {
  Built b;
  build(b, "KXNUMGT10,0\nKXNUMLT100,1\nKXNUMGT42,2\n");
  ASSERT_EQ(b.m->entry_count, 3u);
  // Sorted lines: GT10, GT42, LT100: sets 0, 1, 2.
  EXPECT_EQ(matches(b.m, "  42 word"),
            (std::vector<Match>{{0, 0, 2, 3, "0"}, {0, 0, 2, 3, "2"}}));
  EXPECT_EQ(matches(b.m, "word 42"), std::vector<Match>{});
  EXPECT_EQ(matches(b.m, "1e3"), (std::vector<Match>{{0, 0, 0, 2, "0"}, {0, 0, 0, 2, "1"}}));
}

TEST_F(NumericMatcher, SetFileLinesWithoutCommaOrNumber) {
  Built b;
  // Through the action-set step every line gains its set number, so the
  // cases are the set file's own: read directly.
  build(b, "kxnumgt,4\n");
  ASSERT_EQ(b.m->entry_count, 1u);
  EXPECT_EQ(b.m->kinds[0], 1);
  EXPECT_EQ(b.m->thresholds[0], 0.0f);
}

TEST(NumericMatcherFile, RoundTripAndMessages) {
  mcat_numeric_matcher *m = init_mcat_numeric_matcher();
  const int32_t kinds[] = {1, 2};
  const float thresholds[] = {10.0f, 100.0f};
  const int32_t sets[] = {4, 5};
  m->entry_count = 2;
  m->kinds = static_cast<int32_t *>(kx_alloc(8));
  m->thresholds = static_cast<float *>(kx_alloc(8));
  m->action_sets = static_cast<int32_t *>(kx_alloc(8));
  std::memcpy(m->kinds, kinds, 8);
  std::memcpy(m->thresholds, thresholds, 8);
  std::memcpy(m->action_sets, sets, 8);
  const std::string bytes = written([&](FILE *f) { write_mcat_numeric_matcher(f, m); });
  EXPECT_EQ(words_of(bytes).size(), 9u);
  FILE *f = stream_of(bytes);
  mcat_numeric_matcher *back = read_mcat_numeric_matcher(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(matches(back, "50"), (std::vector<Match>{{0, 0, 0, 1, "4"}, {0, 0, 0, 1, "5"}}));
  EXPECT_EQ(matches(back, "10"), (std::vector<Match>{{0, 0, 0, 1, "5"}}));
  rm_mcat_numeric_matcher(back, 0);
  rm_mcat_numeric_matcher(m, 0);

  struct Bad {
    std::string bytes;
    std::string message;
  };
  std::string wrong_type = bytes, wrong_version = bytes, bad_kind = bytes;
  wrong_type[0] = 1;
  wrong_version[4] = 2;
  bad_kind[12] = 7;
  RecordingHooks hooks;
  for (const Bad &c : {Bad{wrong_type, "Incorrect file type (456449)\n"},
                       Bad{wrong_version, "Unknown MCAT_NUMERIC_MATCHER version (2)\n"},
                       Bad{bad_kind, ""}, Bad{bytes.substr(0, 30), ""}}) {
    hooks.clear();
    FILE *s = stream_of(c.bytes);
    EXPECT_EQ(read_mcat_numeric_matcher(s), nullptr);
    fclose(s);
    if (!c.message.empty()) {
      EXPECT_TRUE(hooks.saw(c.message)) << c.message;
    }
  }
}

}  // namespace
