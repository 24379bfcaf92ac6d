// Conversions through the character map the build made: table selection
// by encoding id, the cp1252 check, position and unit-end maps, and whole
// files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cjk_support.h"
#include "encodings/chmap_conv.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"
#include "test_files.h"

namespace {

using cjk_test::Outputs;
using cjk_test::Units;

const chmap *map() { return cjk_test::built_chmap(); }

std::vector<int32_t> cells(const dl_tab *t, size_t n) {
  std::vector<int32_t> v;
  for (size_t i = 0; i < n; ++i) v.push_back(get_at_dl_tab(t, static_cast<uint32_t>(i)));
  return v;
}

TEST(ChmapConversions, Cp1252UndefinedBytesConvertNothing) {
  Outputs out;
  strcpy_ascii_d_ustring(out.units, "kept");
  EXPECT_EQ(touni_chmap(out.units, "a\x90", 2, 4, map()), 0);
  EXPECT_EQ(touni_chmap(out.units, "a\x90", 0, 4, map()), 0);
  EXPECT_EQ(cjk_test::units_of(out.units), (Units{'k', 'e', 'p', 't'}));
  // The same bytes through cp1250.
  EXPECT_EQ(touni_chmap(out.units, "a\x8A", 0, 6, map()), 1);
  EXPECT_EQ(cjk_test::units_of(out.units), (Units{0x61, 0x0160}));
}

TEST(ChmapConversions, IdsWithoutATableConvertNothing) {
  Outputs out;
  const uint16_t units[] = {0x41, 0};
  for (kx_encoding id : {0u, 2u, 23u, 63u, 77u, 84u, 86u}) {
    EXPECT_EQ(touni_chmap(out.units, "A", 1, id, map()), 0) << id;
    EXPECT_EQ(fromuni_chmap(out.bytes, units, id, map()), 0) << id;
  }
  // A map without the table of an id.
  chmap *empty = init_chmap();
  EXPECT_EQ(touni_chmap(out.units, "A", 1, 76, empty), 0);
  EXPECT_EQ(fromuni_chmap(out.bytes, units, 58, empty), 0);
  EXPECT_EQ(touni_chmap(out.units, "A", 1, 3, empty), 0);
  rm_chmap(empty, 0);
  // UTF-8 needs no table.
  EXPECT_EQ(touni_chmap(out.units, "A", 1, 85, nullptr), 1);
}

TEST(ChmapConversions, PositionsOnlyFromUtf8) {
  Outputs out;
  dl_tab *positions = init_dl_tab(4);
  {
    RecordingHooks hooks;
    EXPECT_EQ(touni_map_chmap(out.units, positions, "ab", 0, 4, map()), 1);
    EXPECT_TRUE(hooks.saw("Positions can only be returned for UTF-8. Source encoding is 'cp1252'"));
    EXPECT_EQ(hooks.reports()[0].level, 1);
  }
  EXPECT_EQ(touni_map_chmap(out.units, positions, "a\xC3\xA9\xE2\x82\xAC", 0, 85, map()), 1);
  EXPECT_EQ(cells(positions, 4), (std::vector<int32_t>{0, 1, 3, 6}));
  free_dl_tab(positions);
}

TEST(ChmapConversions, SingleByteTargets) {
  Outputs out;
  dl_tab *positions = init_dl_tab(4);
  // A character outside the page is a blank, a surrogate pair one blank.
  const uint16_t units[] = {0x41, 0x20AC, 0x4E00, 0xD83D, 0xDE00, 0x42, 0};
  EXPECT_EQ(fromuni_map_chmap(out.bytes, positions, units, 4, map()), 1);
  EXPECT_EQ(cjk_test::bytes_of(out.bytes), "A\x80  B");
  EXPECT_EQ(cells(positions, 5), (std::vector<int32_t>{0, 1, 2, 3, 5}));
  // ASCII keeps its own characters only.
  const uint16_t latin[] = {0x41, 0xE9, 0};
  EXPECT_EQ(fromuni_chmap(out.bytes, latin, 1, map()), 1);
  EXPECT_EQ(cjk_test::bytes_of(out.bytes), "A ");
  EXPECT_EQ(touni_chmap(out.units, "A\xE9", 0, 1, map()), 1);
  EXPECT_EQ(cjk_test::units_of(out.units), (Units{0x41, 0xE9}));
  free_dl_tab(positions);
}

TEST(ChmapConversions, JisOfALetterAndAnUnmappedKanji) {
  Outputs out;
  const uint16_t units[] = {0x41, 0x4E02, 0};
  EXPECT_EQ(fromuni_chmap(out.bytes, units, 67, map()), 1);
  EXPECT_EQ(std::string(out.bytes->buffer, out.bytes->length + 1), std::string("\x41\x1B\x24\x42\x22\x2E\x00", 7));
}

TEST(ChmapConversions, BetweenTwoEncodings) {
  Outputs out;
  EXPECT_EQ(map_chmap(out.bytes, "", 85, 4, nullptr), 1);
  EXPECT_EQ(out.bytes->length, 0u);
  EXPECT_EQ(map_chmap(out.bytes, "caf\xE9", 85, 3, nullptr), 1);  // no map needed
  EXPECT_EQ(cjk_test::bytes_of(out.bytes), "caf\xC3\xA9");
  EXPECT_EQ(map_chmap(out.bytes, "caf\xE9", 85, 4, nullptr), 0);
  EXPECT_EQ(map_chmap(out.bytes, "caf\xE9", 85, 4, map()), 1);
  EXPECT_EQ(cjk_test::bytes_of(out.bytes), "caf\xC3\xA9");
  {
    RecordingHooks hooks;
    EXPECT_EQ(map_chmap(out.bytes, "\xB0\xA1", 75, 75, map()), 1);
    EXPECT_TRUE(hooks.saw("Source and target encodings are the same"));
    EXPECT_EQ(cjk_test::bytes_of(out.bytes), "\xB0\xA1");
  }
  EXPECT_EQ(map_chmap(out.bytes, "\xA4\xA4", 79, 58, map()), 1);  // Big5 中 to KSC
  EXPECT_EQ(cjk_test::bytes_of(out.bytes), "\xF1\xE9");
  EXPECT_EQ(map_chmap_with_len(out.bytes, "\x88\x9Fxx", 2, 75, 76, map()), 1);  // direct
  EXPECT_EQ(cjk_test::bytes_of(out.bytes), "\xB0\xA1");
}

TEST(ChmapConversions, UnitEndAndCombinedMaps) {
  Outputs out;
  dl_tab *ends = init_dl_tab(8), *combined = init_dl_tab(8), *source = init_dl_tab(8),
         *target = init_dl_tab(8);
  // a, e with acute accent, the euro sign.
  EXPECT_EQ(map_map_chmap(out.bytes, nullptr, ends, "a\xC3\xA9\xE2\x82\xAC", 4, 85, map(), source, target), 1);
  EXPECT_EQ(cells(ends, 5), (std::vector<int32_t>{0, 2, 5, 5, 5}));
  // A character above U+FFFF is one four-byte character over two units.
  clear_dl_tab(ends);
  EXPECT_EQ(map_map_chmap(out.bytes, nullptr, ends, "a\xF0\x9F\x98\x80" "b", 85, 85, map(), source, target), 1);
  EXPECT_EQ(cells(ends, 5), (std::vector<int32_t>{0, 4, 4, 5, 4}));
  EXPECT_EQ(map_map_chmap(out.bytes, combined, nullptr, "a\xC3\xA9\xE2\x82\xAC", 4, 85, map(), source, target), 1);
  EXPECT_EQ(cjk_test::bytes_of(out.bytes), "a\xE9\x80");
  EXPECT_EQ(cells(combined, 3), (std::vector<int32_t>{0, 1, 3}));
  for (dl_tab *t : {ends, combined, source, target}) free_dl_tab(t);
}

// --- Files ----------------------------------------------------------------------

std::string run_file(int (*op)(FILE *, FILE *, kx_encoding, const chmap *), const std::string &in,
                     kx_encoding id, int *result) {
  FILE *input = stream_of(in);
  std::string out = bytes_written([&](FILE *fp) { *result = op(fp, input, id, map()); });
  fclose(input);
  return out;
}

std::string ucs2_be(const Units &units) {
  std::string s;
  for (uint16_t u : units) s.push_back(static_cast<char>(u >> 8)), s.push_back(static_cast<char>(u));
  return s;
}

TEST(ChmapFiles, ToUnicodeLineByLine) {
  int result = -1;
  EXPECT_EQ(run_file(touni_file_chmap, "", 4, &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(run_file(touni_file_chmap, "a\n\nb", 4, &result), ucs2_be({'a', '\n', '\n', 'b'}));
  EXPECT_EQ(result, 1);
  // The first line that fails stops the conversion; lines before stay.
  EXPECT_EQ(run_file(touni_file_chmap, "ok\nbad\x90\nnever\n", 4, &result), ucs2_be({'o', 'k', '\n'}));
  EXPECT_EQ(result, 0);
  // 0 bytes inside a line are kept.
  EXPECT_EQ(run_file(touni_file_chmap, std::string("a\0b\n", 4), 3, &result), ucs2_be({'a', 0, 'b', '\n'}));
}

TEST(ChmapFiles, FromUnicode) {
  int result = -1;
  const std::string in = std::string("\xFE\xFF", 2) + ucs2_be({0x4E9C, '\n', 'a'});
  EXPECT_EQ(run_file(fromuni_file_chmap, in, 76, &result), "\x88\x9F\na");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(run_file(fromuni_file_chmap, ucs2_be({'a', '\n'}), 84, &result), "");
  EXPECT_EQ(result, 0);
}

// The temporary UCS-2 file goes to TMPDIR and is removed, whatever happens.
class ChmapFilesThroughUcs2 : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *old = getenv("TMPDIR");
    old_tmpdir_ = old != nullptr ? old : "";
    had_tmpdir_ = old != nullptr;
    std::string d = dir_.path();
    tmp_ = d.substr(0, d.rfind('/'));
    setenv("TMPDIR", tmp_.c_str(), 1);
    char here[4096];
    cwd_ = getcwd(here, sizeof(here)) != nullptr ? here : "";
    if (chdir(tmp_.c_str()) != 0) FAIL();
  }
  void TearDown() override {
    if (!cwd_.empty() && chdir(cwd_.c_str()) != 0) ADD_FAILURE();
    if (had_tmpdir_)
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  int entries() const {
    int n = 0;
    DIR *d = opendir(tmp_.c_str());
    while (dirent *e = d != nullptr ? readdir(d) : nullptr)
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    if (d != nullptr) closedir(d);
    return n;
  }
  ScratchFile dir_{"unused"};
  std::string tmp_, cwd_, old_tmpdir_;
  bool had_tmpdir_ = false;
};

TEST_F(ChmapFilesThroughUcs2, FromAndToUtf8LeaveNoFiles) {
  int result = -1;
  EXPECT_EQ(run_file(fromutf_file_chmap, "a\xE4\xBA\x9C\nb\n", 75, &result), "a\xB0\xA1\nb\n");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(entries(), 0);
  EXPECT_EQ(run_file(fromutf_file_chmap, "", 75, &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(run_file(toutf_file_chmap, "a\xB0\xA1\n", 75, &result), "a\xE4\xBA\x9C\n");
  EXPECT_EQ(result, 1);
  // A failing first pass writes nothing and leaves nothing.
  EXPECT_EQ(run_file(toutf_file_chmap, "ok\nbad\x90\n", 4, &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(entries(), 0);
}

TEST(ChmapFiles, WholeFileBetweenEncodings) {
  FILE *in = stream_of("a\x88\x9F\n");
  int result = -1;
  const std::string out = bytes_written([&](FILE *fp) { result = map_file_chmap(fp, in, 67, 76, map()); });
  fclose(in);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(out, "a\x1B$B\x30\x21\x1B(B\n");
  FILE *bad = stream_of("a\x90");
  EXPECT_EQ(bytes_written([&](FILE *fp) { result = map_file_chmap(fp, bad, 85, 4, map()); }), "");
  fclose(bad);
  EXPECT_EQ(result, 0);
}

}  // namespace
