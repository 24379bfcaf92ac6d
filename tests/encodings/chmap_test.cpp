// Character maps: the configuration text, the stored form and the file the
// build made, absent tables, damaged files and release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cjk_support.h"
#include "encodings/chmap.h"
#include "foundation/binio.h"
#include "foundation/checksum.h"
#include "support/recording_hook.h"
#include "test_files.h"

namespace {

std::string charmap(const char *name) { return cjk_test::zxine_dir() + "charmaps/" + name + ".txt"; }

class Chmaps : public ::testing::Test {
 protected:
  void TearDown() override {
    for (chmap *m : maps_) rm_chmap(m, 0);
  }
  chmap *keep(chmap *m) {
    if (m != nullptr) maps_.push_back(m);
    return m;
  }
  chmap *from_config(const std::string &text) {
    config_.write(text);
    return keep(build_chmap(config_.path()));
  }
  static std::string stored(const chmap *m) {
    return bytes_written([m](FILE *fp) { write_chmap(fp, m); });
  }
  chmap *read_back(const std::string &bytes) {
    FILE *fp = stream_of(bytes);
    chmap *m = keep(read_chmap(fp));
    fclose(fp);
    return m;
  }
  ScratchFile config_{"chmap.cfg"};
  std::vector<chmap *> maps_;
};

TEST_F(Chmaps, ConfigurationWithTwoByteMaps) {
  chmap *m = from_config("CP1252=" + charmap("cp1252") + "\nISO_8859_1=" + charmap("iso8859-1") +
                         "\n# a line that begins with no key\n");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->iso_count, 2u);
  EXPECT_EQ(m->iso[0], nullptr);
  EXPECT_NE(m->iso[1], nullptr);
  EXPECT_NE(m->code_pages[chmap_code_page_slot(4)], nullptr);
  EXPECT_EQ(m->code_pages[chmap_code_page_slot(6)], nullptr);
  EXPECT_EQ(m->sjs_to_uni, nullptr);
  EXPECT_EQ(m->big5, nullptr);
  EXPECT_EQ(m->koi8r, nullptr);
}

TEST_F(Chmaps, KeysThatDoNotFill) {
  RecordingHooks hooks;
  chmap *m = from_config("CP37=" + charmap("cp037") + "\nISO_8859_15 =" + charmap("iso8859-15") +
                         "\nSJS_TO_UNI=" + cjk_test::cjk_dir() + "jpconv_sjs.tab\n" +
                         "EUC_TO_UNI=/nonexistent/jpconv_jis2.tab\nCP037=" + charmap("cp037") + "\n");
  ASSERT_NE(m, nullptr);
  for (byte_map *cp : m->code_pages)
    if (cp != nullptr) {
      EXPECT_EQ(cp, m->code_pages[chmap_code_page_slot(28)]);  // only CP037
    }
  EXPECT_NE(m->code_pages[chmap_code_page_slot(28)], nullptr);
  EXPECT_EQ(m->iso_count, 0u);
  EXPECT_EQ(m->sjs_to_uni, nullptr);
  EXPECT_TRUE(hooks.saw("Insufficient file names\n"));
  EXPECT_EQ(m->euc_to_uni, nullptr);
  EXPECT_TRUE(hooks.saw("/nonexistent/jpconv_jis2.tab: cannot open file\n"));
  RecordingHooks missing;
  EXPECT_EQ(build_chmap("/nonexistent/chmap.cfg"), nullptr);
  EXPECT_TRUE(missing.saw("/nonexistent/chmap.cfg: cannot open file\n"));
}

TEST_F(Chmaps, BuiltFileLoadsAndWritesTheSameBytes) {
  const std::string path = cjk_test::zxine_dir() + "chmap.bin";
  EXPECT_EQ(kx_checksum_filename(path.c_str()), KX_CHECKSUM_OK);
  chmap *m = keep(load_chmap(path.c_str()));
  ASSERT_NE(m, nullptr);
  for (jp_maptb *tb : {m->euc_to_uni, m->jis_to_uni, m->sjs_to_uni, m->uni_to_euc, m->uni_to_jis,
                       m->uni_to_sjs, m->euc_to_sjs, m->euc_to_jis, m->jis_to_euc, m->jis_to_sjs,
                       m->sjs_to_euc, m->sjs_to_jis})
    EXPECT_NE(tb, nullptr);
  EXPECT_NE(m->sjs_to_uni->cp932_table, nullptr);
  EXPECT_NE(m->big5, nullptr);
  EXPECT_NE(m->gb, nullptr);
  EXPECT_NE(m->ksc, nullptr);
  EXPECT_EQ(m->iso_count, 16u);
  EXPECT_EQ(m->iso[12], nullptr);
  for (byte_map *cp : m->code_pages) EXPECT_NE(cp, nullptr);
  EXPECT_NE(m->koi8r, nullptr);
  const std::string file = ScratchFile::read_file(path);
  const std::string form = stored(m);
  EXPECT_EQ(form.substr(0, 8), std::string("\x62\xd0\xbf\x01\x02\x00\x00\x00", 8));
  EXPECT_EQ(form, file.substr(16));  // after the checksum header and the 8-byte header
}

TEST_F(Chmaps, AbsentTablesAreWrittenAsZerosAndReadBackAbsent) {
  chmap *m = from_config("CP1252=" + charmap("cp1252") + "\n");
  const std::string form = stored(m);
  // Twelve Japanese forms (the Shift-JIS one with its CP932 block), three
  // pair files, the ISO count, 41 entries.
  EXPECT_EQ(form.size(), 8u + 12 * (16 + 131072 + 4) + (8 + 131072) + 3 * 524288 + 4 +
                             (4 + 8 + 512 + 12 + m->code_pages[12]->reverse_length) + 40 * 4);
  chmap *back = read_back(form);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->euc_to_uni, nullptr);
  EXPECT_EQ(back->sjs_to_uni, nullptr);
  EXPECT_EQ(back->big5, nullptr);
  EXPECT_EQ(back->ksc, nullptr);
  EXPECT_NE(back->code_pages[12], nullptr);
  EXPECT_EQ(stored(back), form);
}

TEST_F(Chmaps, VersionOneHasNoByteMaps) {
  chmap *m = from_config("CP1252=" + charmap("cp1252") + "\n");
  std::string form = stored(m);
  const size_t cjk_end = 8 + 12 * (16 + 131072 + 4) + (8 + 131072) + 3 * 524288;
  std::string v1 = form.substr(0, 4) + le32(1) + form.substr(8, cjk_end - 8);
  chmap *back = read_back(v1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->iso_count, 0u);
  EXPECT_EQ(back->code_pages[12], nullptr);
  const std::string again = stored(back);
  EXPECT_EQ(again, form.substr(0, cjk_end) + le32(0) + [] {
    std::string absent;
    for (int i = 0; i < 41; ++i) absent += le32(100000000);
    return absent;
  }());
}

TEST_F(Chmaps, DamagedFormsAreRefused) {
  chmap *m = from_config("CP1252=" + charmap("cp1252") + "\nISO_8859_1=" + charmap("iso8859-1") + "\n");
  const std::string form = stored(m);
  const size_t cjk_end = 8 + 12 * (16 + 131072 + 4) + (8 + 131072) + 3 * 524288;
  auto patched = [&](size_t at, uint32_t v) { return form.substr(0, at) + le32(v) + form.substr(at + 4); };
  const struct {
    const char *what;
    std::string bytes;
    std::string message;
  } damaged[] = {
      {"empty", "", KX_BAD_CHMAP},
      {"type", patched(0, 5), "Incorrect file type (5)\n"},
      {"version", patched(4, 3), "Unknown version (3)\n"},
      {"cut in a Japanese table", form.substr(0, 200000), KX_BAD_JP_MAPTB},
      {"cut in a pair file", form.substr(0, cjk_end - 100), KX_BAD_KSC_TAB},
      {"cut before the ISO count", form.substr(0, cjk_end), KX_BAD_CHMAP},
      {"ISO count beyond the file", patched(cjk_end, 1000), KX_BAD_CHMAP},
      {"negative ISO count", patched(cjk_end, 0xFFFFFFFF), KX_BAD_CHMAP},
      {"presence word", patched(cjk_end + 4, 7), KX_BAD_CHMAP},
      {"byte map", patched(cjk_end + 12, 7), "Incorrect file type."},
      {"cut in the entries", form.substr(0, form.size() - 2), KX_BAD_CHMAP},
  };
  for (const auto &d : damaged) {
    RecordingHooks hooks;
    EXPECT_EQ(read_back(d.bytes), nullptr) << d.what;
    EXPECT_TRUE(hooks.saw(d.message)) << d.what;
  }
}

TEST_F(Chmaps, LoadingWithAndWithoutChecksum) {
  chmap *m = from_config("CP1252=" + charmap("cp1252") + "\n");
  ScratchFile file("map.bin");
  const std::string body = bytes_written([m](FILE *fp) {
    write_file_type(fp, KX_FAMILY_ENGINE, CHMAP_TYPE);
    write_chmap(fp, m);
  });
  file.write(body);
  for (int32_t switch_on : {1, 0}) {
    set_checksum(switch_on);
    EXPECT_NE(keep(load_chmap(file.path())), nullptr) << "no header, switch " << switch_on;
  }
  ASSERT_EQ(kx_make_checksum(file.path()), 1);
  for (int32_t switch_on : {1, 0}) {
    set_checksum(switch_on);
    EXPECT_NE(keep(load_chmap(file.path())), nullptr) << "header, switch " << switch_on;
  }
  set_checksum(1);
  std::string corrupted = ScratchFile::read_file(file.path());
  corrupted[100] ^= 1;
  file.write(corrupted);
  RecordingHooks hooks;
  EXPECT_EQ(keep(load_chmap(file.path())), nullptr);
  EXPECT_TRUE(hooks.saw(std::string("Corrupted file: ") + file.path() + ".\n"));
  EXPECT_TRUE(hooks.saw(std::string("Unknown file type in ") + file.path() + "."));
  hooks.clear();
  EXPECT_EQ(load_chmap("/nonexistent/chmap.bin"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/chmap.bin."));
}

TEST_F(Chmaps, ReleaseFollowsOwnerAndCount) {
  chmap *m = build_chmap((config_.write("CP1252=" + charmap("cp1252") + "\n"), config_.path()));
  ASSERT_NE(m, nullptr);
  m->ref_count = 2;
  rm_chmap(m, 5);  // another owner: nothing happens
  EXPECT_EQ(m->ref_count, 2);
  rm_chmap(m, 0);
  EXPECT_EQ(m->ref_count, 1);
  rm_chmap(m, 0);  // frees
}

}  // namespace
