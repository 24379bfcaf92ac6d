// TR_LT114: the tables made from a TR_L143 and the sources they refuse, the
// adapter's walks and searches, the file form and its refusals, the image,
// and a transduction of Debian's wamerican list through the generic view.
#include "fst/layouts/tr_lt114.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/tr_l143.h"
#include "fst/transduce_fso.h"
#include "fst/support/dir_samples.h"
#include "fst/support/layout_files.h"
#include "fst/support/tr_samples.h"
#include "support/recording_hook.h"

using fst_test::tr_l143_of;

namespace {

TR_LT114 *tables(const std::string &spec, std::initializer_list<uint32_t> finals = {}) {
  TR_L143 *src = tr_l143_of(spec, finals);
  TR_LT114 *x = tr_l143_to_tr_lt114(src);
  free_tr_l143(src);
  return x;
}

std::vector<unsigned char> file_bytes(const TR_LT114 *x) { return fst_test::written_bytes(x, write_tr_lt114); }
TR_LT114 *read_bytes(const std::vector<unsigned char> &b) { return fst_test::read_from_bytes(b, read_tr_lt114); }

}  // namespace

TEST(TrLt114Build, LoneTerminalStateIsOneEndEntry) {
  TR_LT114 *x = tables("", {0});
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->types[0], 5);
  EXPECT_EQ(x->first[0], 0);
  EXPECT_EQ(std::vector<int>(x->labels, x->labels + x->label_size), (std::vector<int>{0, 0}));
  EXPECT_EQ(x->destinations[0], 100000000);
  rm_tr_lt114(x, 0);
}

TEST(TrLt114Build, TwoStatesGiveTheParallelTables) {
  TR_LT114 *x = tables("0a:x1 0b:y1", {1});
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(std::vector<int>(x->first, x->first + 2), (std::vector<int>{0, 3}));
  EXPECT_EQ(std::vector<int>(x->labels, x->labels + x->label_size),
            (std::vector<int>{'a', 'x', 'b', 'y', 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>(x->destinations, x->destinations + x->dest_count),
            (std::vector<int>{1, 1, 100000000, 100000000}));
  EXPECT_EQ(x->types[1], 5);  // the source's type is kept
  rm_tr_lt114(x, 0);
}

TEST(TrLt114Build, InputByteZeroIsRefused) {
  TR_L143 *src = tr_l143_of("0a:x1", {1});
  add_tr_trl143_ordered(src, 1, 0, 'z', 0);
  RecordingHooks hooks;
  EXPECT_EQ(tr_l143_to_tr_lt114(src), nullptr);
  EXPECT_TRUE(hooks.saw("TR_LT114 cannot hold a transition reading byte 0 (state 1)\n"));
  free_tr_l143(src);
}

TEST(TrLt114Build, MoreCellsThanTheTransitionCountAreRefused) {
  // Every cell is checked against the tables' room, so a count that
  // understates the cells stops the conversion instead of overrunning.
  for (uint32_t understated : {0u, 2u}) {
    TR_L143 *src = tr_l143_of("0a:x1 0b:y1 0c:z1 1d:w0", {1});
    src->nb_trans = understated;
    RecordingHooks hooks;
    EXPECT_EQ(tr_l143_to_tr_lt114(src), nullptr) << understated;
    EXPECT_TRUE(hooks.saw("Incorrect number of transitions in the input\n"));
    free_tr_l143(src);
  }
}

TEST(TrLt114Fso, WalksAndSearchesByBand) {
  FSOBJECT *fso = tr_lt114_to_fsobject(tables("0a:x1 0b:y1", {1}));
  void *c = fso->getTransX(fso);
  EXPECT_EQ(fso->sizeTransX(fso), 4u);
  EXPECT_EQ(fso->firstTransX(fso, c, 1), nullptr);  // no transition
  ASSERT_EQ(fso->firstTransX(fso, c, 0), c);
  EXPECT_EQ(fso->labelX(fso, c, 0), static_cast<uint32_t>('a'));
  ASSERT_EQ(fso->nextTransX(fso, c), c);
  EXPECT_EQ(fso->labelX(fso, c, 1), static_cast<uint32_t>('y'));
  EXPECT_EQ(fso->nextTransX(fso, c), nullptr);
  ASSERT_EQ(fso->firstTransLetX(fso, c, 0, 'x', 1), c);  // band 1: outputs
  EXPECT_EQ(fso->labelX(fso, c, 0), static_cast<uint32_t>('a'));
  EXPECT_EQ(fso->arrStateX(fso, c), 1u);
  EXPECT_EQ(fso->firstTransLetX(fso, c, 0, 'x', 0), nullptr);  // band 0: inputs
  ASSERT_EQ(fso->firstTransLetX(fso, c, 0, 'b', 0), c);
  EXPECT_EQ(fso->nextTransLetX(fso, c, 'b', 0), nullptr);
  EXPECT_EQ(fso->firstTransLetX(fso, c, 0, 300, 1), nullptr);
  EXPECT_EQ(fso->stateType(fso, 1), 5);
  EXPECT_EQ(fso->consecutiveStates(fso), 1);
  fso->freeTransX(fso, c);
  rm_fsobject(fso);
}

TEST(TrLt114Files, RoundTripAndRefusals) {
  TR_LT114 *x = tables("0a:x1 0b:y1 1c:z0", {1});
  std::vector<unsigned char> b = file_bytes(x);
  rm_tr_lt114(x, 0);
  TR_LT114 *back = read_bytes(b);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(file_bytes(back), b);
  rm_tr_lt114(back, 0);

  struct damage {
    const char *what;
    size_t at;  // from the start; the file is cut when value < 0
    int value;
    std::string message;
  };
  const size_t end = b.size();
  const std::string other_type = std::to_string((FSO_TYPE_TR_LT114 & ~0xFFu) | 24);
  const damage cases[] = {
      {"type", 0, 24, "Incorrect object type (" + other_type + ")\n"},
      {"version", 4, 2, "Unknown version (2)\n"},
      {"cut", end - 2, -1, "Bad TR_LT114 in file."},
      {"destination beyond the states", end - 4 * 5, 9, "Bad TR_LT114 in file."},
      {"list not ended", end - 4 * 5 - 4 - 2, 'q', "Bad TR_LT114 in file."},
  };
  for (const damage &d : cases) {
    std::vector<unsigned char> bad = b;
    if (d.value < 0)
      bad.resize(d.at);
    else
      bad[d.at] = static_cast<unsigned char>(d.value);
    RecordingHooks hooks;
    EXPECT_EQ(read_bytes(bad), nullptr) << d.what;
    EXPECT_TRUE(hooks.saw(d.message)) << d.what << ": " << (hooks.count() ? hooks.reports()[0].text : "");
  }
}

TEST(TrLt114Image, MappedImageAnswersAndRefusesChanges) {
  FSOBJECT *fso = tr_lt114_to_fsobject(tables("0a:x1 0b:y1", {1}));
  uint64_t n = fso->memFSO(fso);
  std::vector<uint64_t> buffer(n / 8 + 1);
  ASSERT_EQ(fso->serializeFSO(fso, buffer.data()), n);
  char path[] = "/tmp/tr_lt114_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_EQ(write(fd, buffer.data(), n), static_cast<ssize_t>(n));
  close(fd);
  FSOBJECT *mapped = get_mmap_fsobject(path);
  unlink(path);
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->type, FSO_TYPE_TR_LT114);
  void *c = mapped->getTransX(mapped);
  ASSERT_NE(mapped->firstTransLetX(mapped, c, 0, 'b', 0), nullptr);
  EXPECT_EQ(mapped->labelX(mapped, c, 1), static_cast<uint32_t>('y'));
  RecordingHooks hooks;
  EXPECT_EQ(mapped->chgArrStateX(mapped, c, 0), FSO_ABSENT);
  EXPECT_TRUE(hooks.saw("A mapped transducer cannot be changed\n"));
  EXPECT_EQ(mapped->arrStateX(mapped, c), 1u);
  mapped->freeTransX(mapped, c);
  rm_fsobject(mapped);
  rm_fsobject(fso);
}

TEST(TrLt114Fso, UpcasingWamericanGivesTrOfEveryLine) {
  std::vector<std::string> words = fst_test::wamerican_words();
  if (words.empty()) GTEST_SKIP() << "Debian's wamerican list is not installed";
  TR_L143 *src = fst_test::upcase_tr_l143();
  FSOBJECT *fso = tr_lt114_to_fsobject(tr_l143_to_tr_lt114(src));
  free_tr_l143(src);
  ASSERT_NE(fso, nullptr);
  d_string *out = init_d_string(64);
  size_t wrong = 0;
  for (const std::string &w : words) {
    std::string want = w;
    for (char &ch : want)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (transduce_string_fso(out, fso, 0, w.c_str(), ' ') != 1 ||
        std::string(out->buffer, out->length) != want + "\n")
      ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  free_d_string(out);
  rm_fsobject(fso);
}

TEST(TrLt114Image, TablesOffAWordAreRefusedWhenMapped) {
  FSOBJECT *fso = tr_lt114_to_fsobject(tables("0a:x1 0b:y1", {1}));
  uint64_t n = fso->memFSO(fso);
  std::vector<uint64_t> buffer(n / 8 + 1);
  fso->serializeFSO(fso, buffer.data());
  rm_fsobject(fso);
  // The record image (544 bytes), then the layout's: the position of the
  // state types at its byte 24.
  auto *bytes = reinterpret_cast<unsigned char *>(buffer.data());
  uint64_t types;
  memcpy(&types, bytes + 544 + 24, 8);
  types += 2;
  memcpy(bytes + 544 + 24, &types, 8);
  char path[] = "/tmp/tr_lt114_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_EQ(write(fd, buffer.data(), n), static_cast<ssize_t>(n));
  close(fd);
  RecordingHooks hooks;
  EXPECT_EQ(get_mmap_fsobject(path), nullptr);
  unlink(path);
}
