// MUL_HF: compression of acceptors and of generic objects, walking the
// compressed object through its slots, unzipping, files and refused input.
#include "fst/layouts/mul_hf.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/alp_ascii.h"
#include "fst/alp_int.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_words.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "fst/support/at_l13_samples.h"
#include "fst/support/ref_layout.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

// Every state's type and transitions (labels of every band, destination)
// in cursor order, as text.
std::string walk_text(FSOBJECT *fso) {
  std::string out;
  const uint32_t n = fso->spaceDim(fso);
  std::vector<uint32_t> labels(n);
  void *cursor = fso->getTransX(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s) {
    out += "[" + std::to_string(s) + "," + std::to_string(fso->stateType(fso, s)) + "]";
    for (void *c = fso->firstTransX(fso, cursor, s); c != nullptr; c = fso->nextTransX(fso, c)) {
      fso->labelsX(fso, labels.data(), c);
      for (uint32_t l : labels) out += std::to_string(l) + ":";
      out += std::to_string(fso->arrStateX(fso, c)) + " ";
    }
    out += "\n";
  }
  fso->freeTransX(fso, cursor);
  return out;
}

std::string walk_at_l13(AT_L13 *aut) {
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  std::string text = walk_text(fso);
  free_fso_surface(&fso);
  return text;
}

std::string walk_mul(MUL_HF *mul) {
  FSOBJECT *fso = mul_hf_to_fsobject(mul);
  std::string text = walk_text(fso);
  free_fso_surface(&fso);
  return text;
}

// A two-band numbering transducer on the reference layout: CHAR input,
// INT output, with a transition back to a lower state (negative offset)
// and types above 255.
FSOBJECT *numbering_transducer() {
  fst_test::install_ref_layouts();
  FSOBJECT *fso = fst_test::new_ref_fso(
      2, {get_alp_ascii_alph_o('0'), alp_int_to_alph_o(init_alp_int(FSO_ABSENT))});
  for (int i = 0; i < 5; ++i) fso->addState(fso);
  auto add = [&](uint32_t from, uint32_t a, uint32_t b, uint32_t to) {
    uint32_t l[2] = {a, b};
    fso->addTrans(fso, from, l, to);
  };
  add(0, 'a', 0, 1);
  add(0, 'b', 7, 2);
  add(1, 'c', 1000, 3);
  add(2, 'c', 3, 4);
  add(4, 'a', 2, 1);
  fso->setStateType(fso, 3, 5);
  fso->setStateType(fso, 4, 300);
  return fso;
}

TEST(MulHf, AcceptorRoundTripKeepsStatesTypesAndTransitions) {
  AT_L13 *aut = fst_test::words_at_l13({{"ab", 5}, {"abc", 7}, {"b", 5}, {"ba", 9}});
  MUL_HF *mul = at_l13_to_mul_hf(aut);
  ASSERT_NE(mul, nullptr);
  EXPECT_EQ(mul->source_type, MUL_HF_FROM_AT_L13);
  EXPECT_EQ(walk_mul(mul), walk_at_l13(aut));
  int32_t type = 0;
  AT_L13 *back = unzip_mul_hf(mul, &type);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(type, MUL_HF_FROM_AT_L13);
  EXPECT_EQ(walk_at_l13(back), walk_at_l13(aut));
  EXPECT_EQ(back->nb_trans, aut->nb_trans);
  free_at_l13(back);
  free_mul_hf(mul);
  free_at_l13(aut);
}

TEST(MulHf, WamericanTreeUnzipsToTheSameAutomaton) {
  FILE *in = fopen("/usr/share/dict/american-english", "rb");
  if (in == nullptr) GTEST_SKIP() << "Debian's wamerican word list is not installed";
  AT_L13 *aut = init_at_l13(1000);
  add_state_atl13(aut);
  char line[512];
  while (fgets(line, sizeof line, in) != nullptr) {
    line[strcspn(line, "\r\n")] = 0;
    if (line[0] != 0) add_path_tree_atl13(aut, 0, line, 5);
  }
  fclose(in);
  MUL_HF *mul = at_l13_to_mul_hf(aut);
  ASSERT_NE(mul, nullptr);
  int32_t type = 0;
  AT_L13 *back = unzip_mul_hf(mul, &type);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_states, aut->nb_states);
  EXPECT_EQ(back->nb_trans, aut->nb_trans);
  EXPECT_EQ(walk_at_l13(back), walk_at_l13(aut));
  free_at_l13(back);
  free_mul_hf(mul);
  free_at_l13(aut);
}

TEST(MulHf, GenericTransducerWalksIdenticallyAndRefusesUnzip) {
  FSOBJECT *fso = numbering_transducer();
  MUL_HF *mul = fso_to_mul_hf(fso);
  ASSERT_NE(mul, nullptr);
  EXPECT_EQ(mul->nb_bands, 2u);
  EXPECT_EQ(mul->source_type, MUL_HF_FROM_FSO);
  // Types above 255: an integer code; the CHAR band a Huffman code.
  EXPECT_NE(mul->stype_code->type_code, CODE_O_HF_ASCII);
  EXPECT_EQ(mul->label_codes[0]->type_code, CODE_O_HF_ASCII);
  EXPECT_EQ(walk_mul(mul), walk_text(fso));
  RecordingHooks hooks;
  int32_t type = 0;
  EXPECT_EQ(unzip_mul_hf(mul, &type), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to unzip the object"));
  free_mul_hf(mul);
  rm_fsobject(fso);
  fst_test::uninstall_ref_layouts();
}

TEST(MulHf, FileRoundTripThroughTheLayoutTable) {
  FSOBJECT *fso = numbering_transducer();
  MUL_HF *mul = fso_to_mul_hf(fso);
  FSOBJECT *packed = mul_hf_to_fsobject(mul);
  std::vector<unsigned char> bytes = fst_test::bytes_of([&](FILE *f) { save_fso_std(f, packed); });
  FILE *stream = fst_test::stream_of(bytes);
  int32_t family = 0;
  read_file_type(stream, &family);
  FSOBJECT *again = read_fsobject(stream);
  fclose(stream);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->type, static_cast<uint32_t>(FSO_TYPE_MUL_HF));
  EXPECT_EQ(walk_text(again), walk_text(fso));
  // CHAR and INT bands get alphabets made on demand, the same on every call.
  ALPH_O *a0 = again->getAlph(again, 0);
  ASSERT_NE(a0, nullptr);
  EXPECT_EQ(a0->kind, ALPH_KIND_CHAR);
  EXPECT_EQ(again->getAlph(again, 0), a0);
  EXPECT_EQ(again->getAlph(again, 1)->kind, ALPH_KIND_INT);
  rm_fsobject(again);
  rm_fsobject(packed);
  rm_fsobject(fso);
  fst_test::uninstall_ref_layouts();
}

TEST(MulHf, StateWithoutTransitionsAndNegativeOffsets) {
  FSOBJECT *fso = numbering_transducer();
  MUL_HF *mul = fso_to_mul_hf(fso);
  FSOBJECT *packed = mul_hf_to_fsobject(mul);
  void *cursor = packed->getTransX(packed);
  EXPECT_EQ(packed->sizeTransX(packed), 16u + 4u * 2u);
  EXPECT_EQ(packed->firstTransX(packed, cursor, 3), nullptr);
  ASSERT_NE(packed->firstTransX(packed, cursor, 4), nullptr);
  EXPECT_EQ(packed->arrStateX(packed, cursor), 1u);
  EXPECT_EQ(packed->stateType(packed, 4), 300);
  ASSERT_NE(packed->firstTransLetX(packed, cursor, 0, 'b', 0), nullptr);
  EXPECT_EQ(packed->labelX(packed, cursor, 1), 7u);
  packed->freeTransX(packed, cursor);
  rm_fsobject(packed);
  rm_fsobject(fso);
  fst_test::uninstall_ref_layouts();
}

// Types at most 255 take a Huffman code.
TEST(MulHf, SmallTypesTakeAHuffmanCode) {
  AT_L13 *aut = fst_test::words_at_l13({{"ab", 5}, {"b", 5}});
  MUL_HF *mul = at_l13_to_mul_hf(aut);
  EXPECT_EQ(mul->stype_code->type_code, CODE_O_HF_ASCII);
  free_mul_hf(mul);
  free_at_l13(aut);
}

std::vector<unsigned char> acceptor_file() {
  AT_L13 *aut = fst_test::words_at_l13({{"ab", 5}, {"abc", 7}, {"b", 5}});
  MUL_HF *mul = at_l13_to_mul_hf(aut);
  std::vector<unsigned char> bytes = fst_test::bytes_of([&](FILE *f) { write_mul_hf(f, mul); });
  free_mul_hf(mul);
  free_at_l13(aut);
  return bytes;
}

TEST(MulHfFile, ReadsBackItsOwnFile) {
  std::vector<unsigned char> bytes = acceptor_file();
  EXPECT_EQ(fst_test::words_of(bytes)[0], 28343u);
  EXPECT_EQ(fst_test::words_of(bytes)[1], 2u);
  FILE *stream = fst_test::stream_of(bytes);
  MUL_HF *mul = read_mul_hf(stream);
  fclose(stream);
  ASSERT_NE(mul, nullptr);
  int32_t type = 0;
  AT_L13 *back = unzip_mul_hf(mul, &type);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(isin_at_l13("abc", back), 7u);
  free_at_l13(back);
  free_mul_hf(mul);
}

TEST(MulHfFile, RefusesWrongTypeVersionTruncationAndDamage) {
  std::vector<unsigned char> good = acceptor_file();
  struct bad_case {
    const char *name;
    std::vector<unsigned char> bytes;
    const char *message;
  };
  std::vector<bad_case> cases;
  auto wrong_type = good;
  wrong_type[0] ^= 1;
  cases.push_back({"type", wrong_type, "Incorrect file type."});
  auto wrong_version = good;
  wrong_version[4] = 3;
  cases.push_back({"version", wrong_version, "Unknown version."});
  for (size_t cut : {size_t{9}, good.size() / 2, good.size() - 1})
    cases.push_back({"truncated", std::vector<unsigned char>(good.begin(), good.begin() + cut), nullptr});
  for (const auto &c : cases) {
    RecordingHooks hooks;
    FILE *stream = fst_test::stream_of(c.bytes);
    EXPECT_EQ(read_mul_hf(stream), nullptr) << c.name;
    fclose(stream);
    if (c.message != nullptr) {
      EXPECT_TRUE(hooks.saw(c.message)) << c.name;
    }
  }
  // Every single-byte change is either refused or read into an object
  // that walks inside its own bits.
  for (size_t i = 8; i < good.size(); ++i) {
    auto damaged = good;
    damaged[i] ^= 0xFF;
    RecordingHooks hooks;
    FILE *stream = fst_test::stream_of(damaged);
    MUL_HF *mul = read_mul_hf(stream);
    fclose(stream);
    if (mul != nullptr) {
      walk_mul(mul);
      free_mul_hf(mul);
    }
  }
}

}  // namespace
