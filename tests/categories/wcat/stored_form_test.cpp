// The stored categorizer: versions by write date, stand-alone files, and
// cut or damaged bytes.
#include "wcat_fixture.h"

#include <cstring>

#include "foundation/hooks.h"
#include "foundation/static_hash.h"

namespace {

std::string stored(const wcat *w) {
  return written([&](FILE *f) { write_wcat(f, w); });
}

wcat *read_back(const std::string &bytes, long *consumed = nullptr) {
  FILE *f = stream_of(bytes);
  wcat *w = read_wcat(f);
  if (consumed) *consumed = ftell(f);
  fclose(f);
  return w;
}

class StoredForm : public WcatTest {
 protected:
  wcat *sample() {
    wcat *w = build("__threshold,Fruit:1\nApple_C,x:1\n__threshold,Any:2\npear,x:1\nfig,x:1\n");
    w->category_ids = static_cast<int32_t *>(kx_alloc0(8));
    w->category_ids[0] = 3;
    w->category_ids[1] = 5;
    w->nb_category_ids = 2;
    return w;
  }
};

TEST_F(StoredForm, Version2RoundTripsByteForByteAndMatchesAlike) {
  wcat *w = sample();
  const std::string bytes = stored(w);
  EXPECT_EQ(words_of(bytes)[0], WCAT_TYPE);
  EXPECT_EQ(words_of(bytes)[1], 2);
  long consumed = 0;
  wcat *back = read_back(bytes + "tail", &consumed);
  ASSERT_NE(back, nullptr);
  built.push_back(back);
  EXPECT_EQ(consumed, static_cast<long>(bytes.size()));
  EXPECT_EQ(stored(back), bytes);
  EXPECT_EQ(match(back, "Apple fig pear"), match(w, "Apple fig pear"));
  EXPECT_EQ(match(back, "Apple fig pear").size(), 2u);
}

TEST_F(StoredForm, Version1DropsTheCaseSensitiveSet) {
  wcat *w = sample();
  std::string bytes;
  {
    WriteDate date(20061206);
    bytes = stored(w);
  }
  EXPECT_EQ(words_of(bytes)[1], 1);
  wcat *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  built.push_back(back);
  EXPECT_EQ(back->cs_patterns, nullptr);
  EXPECT_EQ(match(back, "Apple"), std::vector<Reported>{});
  WriteDate later(20061207);
  EXPECT_EQ(words_of(stored(w))[1], 2);
}

TEST_F(StoredForm, EveryCutOrWrongHeadReadsAsNone) {
  const std::string bytes = stored(sample());
  RecordingHooks hooks;  // the nested readers report what they cannot read
  for (size_t n = 0; n < bytes.size(); ++n) {
    wcat *w = read_back(bytes.substr(0, n));
    EXPECT_EQ(w, nullptr) << n;
    if (w) rm_wcat(w, 0);
  }
  for (auto [at, value] : {std::pair{0, 23984739}, std::pair{1, 3}, std::pair{1, 0}}) {
    std::string bad = bytes;
    const int32_t v = value;
    std::memcpy(&bad[4 * static_cast<size_t>(at)], &v, 4);
    EXPECT_EQ(read_back(bad), nullptr) << at << " " << value;
  }
}

TEST_F(StoredForm, IndexValuesBeyondTheirTablesReadAsNone) {
  wcat *w = sample();
  std::string bytes = stored(w);
  const size_t index_end =
      12 + written([&](FILE *f) { write_static_hash_string(f, w->category_index); }).size();
  RecordingHooks hooks;
  // One category and one threshold, but the index names category 1 too.
  std::string bad = bytes;
  const int32_t one = 1;
  std::memcpy(&bad[8], &one, 4);
  bad.erase(index_end + 4, 4);
  EXPECT_EQ(read_back(bad), nullptr);
  // Without the index check the same bytes read: the counts agree with the
  // file, only the index does not.
  w->nb_cats = 1;
  EXPECT_EQ(stored(w), bad);
  w->nb_cats = 2;
}

TEST_F(StoredForm, LoadChecksTheFileAndItsHeader) {
  wcat *w = sample();
  const std::string body = stored(w);
  const std::string good = file("good.wcat", std::string("\x01\0\0\0", 4) + body.substr(0, 4) + body);
  wcat *back = load_wcat(good.c_str());
  ASSERT_NE(back, nullptr);
  built.push_back(back);
  EXPECT_EQ(stored(back), body);

  RecordingHooks hooks;
  EXPECT_EQ(load_wcat(path("missing").c_str()), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, 0);
  EXPECT_NE(hooks.reports()[0].text.find(",load_wcat] error 0.\nUnable to open " + path("missing") + ".\n"),
            std::string::npos);
  EXPECT_EQ(hooks.reports()[0].text.rfind("[wcat/wcat,", 0), 0u);
  hooks.clear();
  // The stored form alone: its first eight bytes are no file header.
  const std::string bare = file("bare.wcat", body);
  EXPECT_EQ(load_wcat(bare.c_str()), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_NE(hooks.reports()[0].text.find("Unknown file type in " + bare + ".\n"), std::string::npos);
  hooks.clear();
  const std::string cut = file("cut.wcat", std::string("\x01\0\0\0", 4) + body.substr(0, 4) + body.substr(0, 40));
  EXPECT_EQ(load_wcat(cut.c_str()), nullptr);
}

}  // namespace
