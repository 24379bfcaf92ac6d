// Images that a configuration maps (a ".ss" thread speller on a key,
// special-speller or language line, a ".srs" ranked speller, a ".sqs"
// query speller) go with the object the configuration made: its release
// unmaps each mapping once and gives back the region its records lie in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/images.h"
#include "foundation/plmr.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_fixtures.h"
#include "spell/query_speller/query_speller_image.h"
#include "spell/rspeller/rspeller.h"
#include "spell/speller/image_fixtures.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/speller_image.h"
#include "spell/speller/thread_speller.h"

namespace {

namespace fs = std::filesystem;
using qs_test::parts;
using qs_test::write_file;

// How many mappings of the file the process holds.
int mappings_of(const std::string &file) {
  std::ifstream maps("/proc/self/maps");
  const std::string name = fs::canonical(file).string();
  int n = 0;
  for (std::string line; std::getline(maps, line);)
    if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
      ++n;
  return n;
}

// The loaders of the three kinds of image, as the default ones but with
// the region taken before the relocation: the heap parts a relocation
// keeps until the process ends are left out of the leak check, the region
// is not, so a mapping that is never given back shows as a leak.
template <class T, class Map>
T *mapped_with_region(const char *path, Map map) {
  plmr *region = am_image_region();
  T *object = image_test::kept([&] { return map(path, region); });
  if (object == nullptr) {
    am_free_image_region(region);
    return nullptr;
  }
  object->image_region = am_bits(region);
  object->ref_count = 0;
  return object;
}

thread_speller *thread_image(const char *path, uint32_t) {
  return mapped_with_region<thread_speller>(path, get_mmap_thread_speller_with_plmr);
}
rspeller *ranked_image(const char *path) {
  return mapped_with_region<rspeller>(path, get_mmap_rspeller_with_plmr);
}
query_speller *query_image(const char *path) {
  return mapped_with_region<query_speller>(path, get_mmap_query_speller_with_plmr);
}

// The image files of the small English speller and a query speller file
// and image without key spellers, made once.
struct images {
  std::string ss, srs, qsp, sqs;
  static const images &get() {
    static const images i = make();
    return i;
  }

 private:
  static images make() {
    const parts &p = parts::get();
    images i;
    thread_speller *ts = load_thread_speller(p.english.c_str(), 0);
    i.ss = (p.dir / "mapped_en.ss").string();
    if (create_mmapfile_thread_speller(ts, i.ss.c_str(), nullptr) != 1) i.ss.clear();
    rspeller *rs = init_rspeller();
    rs->speller = ts;
    i.srs = (p.dir / "mapped_en.srs").string();
    if (create_mmapfile_rspeller(rs, i.srs.c_str(), nullptr) != 1) i.srs.clear();
    rm_rspeller(rs, rs->owner_tag);
    query_speller *qs = load_from_config_file_query_speller(p.special_config("mapped.cfg", {}).c_str());
    i.qsp = (p.dir / "mapped.qsp").string();
    if (qs == nullptr || save_query_speller(i.qsp.c_str(), qs) != 1) i.qsp.clear();
    i.sqs = (p.dir / "mapped.sqs").string();
    if (qs == nullptr || create_mmapfile_query_speller(qs, i.sqs.c_str(), nullptr) != 1) i.sqs.clear();
    rm_query_speller(qs, 0);
    return i;
  }
};

// A configuration's made object, released through its own operation.
struct made {
  std::function<void()> release;
  bool loaded = false;
};

made query_config(const std::string &text) {
  const std::string config = write_file(parts::get().dir, "mapped.qspeller", text);
  query_speller *qs = load_txt_query_speller(config.c_str());
  return {[qs] { rm_query_speller(qs, qs->owner_tag); }, qs != nullptr};
}

struct mapping_case {
  const char *name;
  // The configuration, loaded; and how many times it maps each image.
  std::function<made(const images &)> load;
  int ss, srs, sqs;
};
void PrintTo(const mapping_case &c, std::ostream *os) { *os << c.name; }

class ConfigurationMappings : public ::testing::TestWithParam<mapping_case> {
 protected:
  void SetUp() override {
    QS_REQUIRE_PARTS();
    const images &i = images::get();
    ASSERT_FALSE(i.ss.empty() || i.srs.empty() || i.qsp.empty() || i.sqs.empty());
    old_thread_ = set_thread_speller_image_hook(thread_image);
    old_ranked_ = set_rspeller_image_hook(ranked_image);
    old_query_ = set_query_speller_image_hook(query_image);
  }
  void TearDown() override {
    set_thread_speller_image_hook(old_thread_);
    set_rspeller_image_hook(old_ranked_);
    set_query_speller_image_hook(old_query_);
  }
  thread_speller_image_hook old_thread_ = nullptr;
  rspeller_image_hook old_ranked_ = nullptr;
  query_speller_image_hook old_query_ = nullptr;
};

TEST_P(ConfigurationMappings, GoWithWhatTheConfigurationMade) {
  const mapping_case &c = GetParam();
  const images &i = images::get();
  made m = c.load(i);
  ASSERT_TRUE(m.loaded);
  EXPECT_EQ(mappings_of(i.ss), c.ss);
  EXPECT_EQ(mappings_of(i.srs), c.srs);
  EXPECT_EQ(mappings_of(i.sqs), c.sqs);
  m.release();
  EXPECT_EQ(mappings_of(i.ss), 0);
  EXPECT_EQ(mappings_of(i.srs), 0);
  EXPECT_EQ(mappings_of(i.sqs), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigurationMappings,
    ::testing::Values(
        mapping_case{"key_line",
                     [](const images &i) { return query_config("BINDATA= " + i.qsp + "\nen: " + i.ss + "\n"); },
                     1, 0, 0},
        // Each line maps the file again; each mapping goes once.
        mapping_case{"two_key_lines_one_file",
                     [](const images &i) {
                       return query_config("BINDATA= " + i.qsp + "\nen: " + i.ss + "\nde: " + i.ss + "\n");
                     },
                     2, 0, 0},
        mapping_case{"key_line_with_items",
                     [](const images &i) {
                       const std::string words = write_file(parts::get().dir, "keep.words", "zxutil\n");
                       return query_config("BINDATA= " + i.qsp + "\nen: " + i.ss + ", EXCLUDED_WORDS=" + words +
                                           ", USER_DIC=" + words + "\n");
                     },
                     1, 0, 0},
        mapping_case{"ranked_line_of_a_thread_image",
                     [](const images &i) {
                       rspeller *rs = load_from_line_rspeller(("en: " + i.ss).c_str(), nullptr);
                       return made{[rs] { rm_rspeller(rs, rs->owner_tag); }, rs != nullptr};
                     },
                     1, 0, 0},
        mapping_case{"ranked_image_line",
                     [](const images &i) { return query_config("BINDATA= " + i.qsp + "\nen: " + i.srs + "\n"); },
                     0, 1, 0},
        mapping_case{"special_speller",
                     [](const images &i) {
                       const parts &p = parts::get();
                       const std::string config = p.special_config(
                           "mapped_special.cfg",
                           {"SPELLER:" + i.ss + "\nFIRST_WORDS_TRIGGER:" + p.first_trigger + "\n"});
                       query_speller *qs = load_from_config_file_query_speller(config.c_str());
                       return made{[qs] { rm_query_speller(qs, qs->owner_tag); }, qs != nullptr};
                     },
                     1, 0, 0},
        mapping_case{"language_line",
                     [](const images &i) {
                       const std::string config =
                           write_file(parts::get().dir, "mapped.multi", "en:" + i.ss + "\nde:" + parts::get().german + "\n");
                       multi_speller *ms = load_config_file_multi_speller(config.c_str());
                       return made{[ms] { rm_multi_speller(ms, ms->owner_tag); }, ms != nullptr};
                     },
                     1, 0, 0},
        // The query speller image, and the spellers its lines add: a
        // mapped one, a read one and a mapped ranked speller.
        mapping_case{"query_image_and_its_lines",
                     [](const images &i) {
                       return query_config("BINDATA= " + i.sqs + "\nen: " + i.ss + "\nde: " + parts::get().german +
                                           "\nfr: " + i.ss + "\nx: " + i.srs + "\n");
                     },
                     2, 1, 1}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
