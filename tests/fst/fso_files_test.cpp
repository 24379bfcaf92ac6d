// Finite-state objects in files: the embedded and file forms, the generic
// reader's dispatch through the table of layouts, the two loaders, and the
// errors of each path.
#include "fst/fso_io.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

using fst_test::stream_bytes;
using fst_test::words_of;

namespace {

std::string temp_path() {
  char path[] = "/tmp/fso_files_XXXXXX";
  close(mkstemp(path));
  return path;
}

std::vector<unsigned char> file_bytes(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  std::vector<unsigned char> bytes = stream_bytes(f);
  fclose(f);
  return bytes;
}

class FsoFiles : public ::testing::Test {
 protected:
  void SetUp() override { fst_test::install_ref_layouts(); }
  void TearDown() override {
    fst_test::uninstall_ref_layouts();
    remove(path.c_str());
  }
  std::string path = temp_path();
};

}  // namespace

TEST_F(FsoFiles, SavedAbAcWordByWord) {
  FSOBJECT *fso = at_l13_to_fsobject(fst_test::ab_ac_at_l13());
  ASSERT_EQ(save_fso(path.c_str(), fso), 1);
  std::vector<unsigned char> bytes = file_bytes(path);
  const unsigned char head[] = {0x6a, 0, 0, 0, 0x1f, 0x02, 0, 0, 0x18, 0, 0, 0,
                                0x6a, 0, 0, 0, 0x18, 0, 0, 0};
  ASSERT_GE(bytes.size(), sizeof head);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + sizeof head),
            std::vector<unsigned char>(head, head + sizeof head));
  std::vector<unsigned char> props_block(bytes.begin() + 20, bytes.begin() + 20 + 105);
  EXPECT_EQ(props_block, fst_test::bytes_of([fso](FILE *f) { write_props(f, fso->props(fso)); }));
  EXPECT_EQ(words_of(std::vector<unsigned char>(bytes.begin() + 125, bytes.end())),
            (std::vector<uint32_t>{4, 3, 1000, 0, 0x61000001, 100000001, 0, 0x62000002,
                                   0x63000003, 100000001, 5, 100000001, 5, 100000001}));
  rm_fsobject(fso);
}

TEST_F(FsoFiles, TheLoadersAgree) {
  AT_L13 *aut = fst_test::ab_ac_at_l13();
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  save_fso(path.c_str(), fso);
  FSOBJECT *from_typed = load_fsobject(path.c_str());
  ASSERT_NE(from_typed, nullptr);
  save_at_l13(path.c_str(), aut);
  FSOBJECT *from_bare = load_fsobject(path.c_str());
  ASSERT_NE(from_bare, nullptr);
  FILE *f = tmpfile();
  fso->write(fso, f);
  rewind(f);
  FSOBJECT *embedded = read_fsobject(f);
  fclose(f);
  ASSERT_NE(embedded, nullptr);
  for (FSOBJECT *back : {from_typed, from_bare, embedded}) {
    EXPECT_EQ(back->type, 24u);
    EXPECT_EQ(back->nb_states, 4u);
    EXPECT_EQ(back->nb_transitions, 3u);
    EXPECT_EQ(fst_test::triples_of(back), "0a1 1b2 1c3");
    EXPECT_EQ(back->stateType(back, 3), 5);
  }
  for (FSOBJECT *o : {from_typed, from_bare, embedded, fso}) rm_fsobject(o);
}

TEST_F(FsoFiles, ReaderDispatchesOnTheTableOfLayouts) {
  FSOBJECT *ref = fst_test::new_ref_fso(2, {get_alp_ascii_alph_o('0'), get_alp_ascii_alph_o('#')});
  uint32_t labels[2] = {'a', 'b'};
  ref->addState(ref);
  ref->addState(ref);
  ref->addTrans(ref, 0, labels, 1);
  ref->setStateType(ref, 1, 7);
  ASSERT_EQ(save_fso(path.c_str(), ref), 1);
  FSOBJECT *back = load_fsobject(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, fst_test::REF_FSO_TYPE);
  EXPECT_EQ(back->spaceDim(back), 2u);
  EXPECT_EQ(back->nb_transitions, 1u);
  EXPECT_EQ(back->stateType(back, 1), 7);
  ALPH_O *band1 = back->getAlph(back, 1);
  ASSERT_NE(band1, nullptr);
  EXPECT_EQ(band1->epsilon(band1), 35u);
  rm_fsobject(back);
  rm_fsobject(ref);
}

TEST_F(FsoFiles, CodeOfTheFileTypeIsNoLayout) {
  RecordingHooks hooks;
  std::vector<unsigned char> bytes;
  fst_test::put_words(bytes, {543, 24, 106, 24});
  FILE *f = fst_test::stream_of(bytes);
  EXPECT_EQ(read_fsobject(f), nullptr);
  EXPECT_EQ(ftell(f), 4);  // nothing more is read
  fclose(f);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text,
            "Unknown object type: the link between read_fsobject andfso->read might be missing. "
            "You should probably update thefunction read_fsobject");
  hooks.clear();
  f = tmpfile();
  EXPECT_EQ(read_fsobject(f), nullptr);  // an empty stream
  fclose(f);
  EXPECT_EQ(hooks.count(), 1u);
}

TEST_F(FsoFiles, LayoutReadersRefusingTheBodyGiveNull) {
  RecordingHooks hooks;
  std::vector<unsigned char> bytes;
  fst_test::put_words(bytes, {24, 106, 24, 106, 89});
  FILE *f = fst_test::stream_of(bytes);
  EXPECT_EQ(read_fsobject(f), nullptr);
  fclose(f);
  EXPECT_TRUE(hooks.saw("Bad props in file."));
}

TEST_F(FsoFiles, LoaderErrors) {
  RecordingHooks hooks;
  EXPECT_EQ(load_fsobject("/nonexistent/automaton"), nullptr);
  EXPECT_TRUE(hooks.saw("/nonexistent/automaton: Cannot open file"));
  FILE *f = fopen(path.c_str(), "wb");
  write_file_type(f, 106, 89);
  fclose(f);
  EXPECT_EQ(load_fsobject(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(path + ": File does not have a compatible file type"));
  FSOBJECT *fso = at_l13_to_fsobject(fst_test::ab_ac_at_l13());
  EXPECT_EQ(save_fso("/nonexistent/automaton", fso), 0);
  EXPECT_TRUE(hooks.saw("I can't open /nonexistent/automaton in write mode."));
  rm_fsobject(fso);
}

TEST_F(FsoFiles, SaveOnAnOpenStreamLeavesItOpen) {
  FSOBJECT *fso = at_l13_to_fsobject(fst_test::ab_ac_at_l13());
  FILE *f = tmpfile();
  fputs("xyz", f);
  EXPECT_EQ(save_fso_std(f, fso), 1);
  EXPECT_EQ(fputc('!', f), '!');
  fseek(f, 3, SEEK_SET);
  int32_t family = 0;
  EXPECT_EQ(read_file_type(f, &family), 543);
  FSOBJECT *back = read_fsobject(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(fgetc(f), '!');
  fclose(f);
  rm_fsobject(back);
  rm_fsobject(fso);
}

TEST_F(FsoFiles, FixedSaveNameIsInTheCurrentDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  char dir[] = "/tmp/fso_stsd_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  FSOBJECT *fso = at_l13_to_fsobject(fst_test::ab_ac_at_l13());
  EXPECT_EQ(save_fso_stsd(fso), 1);
  FSOBJECT *back = load_fsobject("save_fso");
  EXPECT_NE(back, nullptr);
  rm_fsobject(back);
  rm_fsobject(fso);
  remove("save_fso");
  EXPECT_EQ(chdir(cwd), 0);
  rmdir(dir);
}

TEST_F(FsoFiles, WamericanTreeResavesByteForByte) {
  const char *list = "/usr/share/dict/american-english";
  FILE *in = fopen(list, "rb");
  if (in == nullptr) GTEST_SKIP() << "Debian's wamerican word list is not installed";
  AT_L13 *aut = init_at_l13(1000);
  add_state_atl13(aut);
  char line[512];
  size_t words = 0;
  while (fgets(line, sizeof line, in) != nullptr) {
    line[strcspn(line, "\r\n")] = 0;
    if (line[0] != 0 && add_path_tree_atl13(aut, 0, line, 5)) ++words;
  }
  fclose(in);
  EXPECT_GT(words, 100000u);
  FSOBJECT *tree = at_l13_to_fsobject(aut);
  ASSERT_EQ(save_fso(path.c_str(), tree), 1);
  FSOBJECT *back = load_fsobject(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_states, tree->nb_states);
  EXPECT_EQ(back->nb_transitions, tree->nb_states - 1);  // a tree
  std::string again = temp_path();
  ASSERT_EQ(save_fso(again.c_str(), back), 1);
  EXPECT_EQ(file_bytes(path), file_bytes(again));
  remove(again.c_str());
  rm_fsobject(back);
  rm_fsobject(tree);
}
