// Display and interchange text of finite-state objects: the display modes
// byte for byte, the listing through either interface, labels without
// alphabet and escaping, the string form, and the FSIF text.
#include "fst/fso_display.h"

#include <string>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "foundation/global_options.h"
#include "foundation/hooks.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"
#include "fst/support/layout_kinds.h"
#include "fst/support/ref_layout.h"
#include "fst/support/string_alph.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

using fst_test::text_of;

namespace {

std::string shown(FSOBJECT *fso, int32_t mode) {
  return text_of([fso, mode](FILE *f) { display_fso(f, fso, mode); });
}

std::string props_text(FSOBJECT *fso) {
  return "--- PROPERTIES-----------.\n" + text_of([fso](FILE *f) { display_props(f, fso->props(fso)); });
}

FSOBJECT *ab_ac() { return at_l13_to_fsobject(fst_test::ab_ac_at_l13()); }

const char *const kAbAcCounts = "\nNUMBER OF STATES  : 4.\nNUMBER OF TRANSITIONS : 3.\n";
const char *const kAbAcListing =
    "DYNAMIC OBJECT: The object is created while being displayed.\n"
    "[0,0]:- a -> 1,\n[1,0]:- b -> 2,- c -> 3,\n[2,5]:\n[3,5]:\n";

}  // namespace

TEST(DisplayModes, ByteForByteOnAnAtL13) {
  FSOBJECT *fso = ab_ac();
  std::string dim = "FSOBJECT of dimension: 1\n";
  std::string layout = "Underlying object: AT_L13\n";
  EXPECT_EQ(shown(fso, 0), dim + layout + props_text(fso) + kAbAcCounts + kAbAcListing);
  EXPECT_EQ(shown(fso, 1), dim + kAbAcCounts + kAbAcListing);
  EXPECT_EQ(shown(fso, 2), dim + kAbAcCounts);
  EXPECT_EQ(shown(fso, 3), dim + layout + props_text(fso));
  EXPECT_EQ(shown(fso, 13), shown(fso, 3));
  EXPECT_EQ(shown(fso, 4), dim);
  EXPECT_EQ(shown(fso, 7), dim);
  testing::internal::CaptureStdout();
  display_fso_std(fso);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), shown(fso, 1));
  rm_fsobject(fso);
}

TEST(DisplayModes, ModeTwoIsThreeLinesAfterTheDimension) {
  FSOBJECT *fso = ab_ac();
  std::string text = shown(fso, 2);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  rm_fsobject(fso);
}

TEST(DisplayModes, OtherLayoutsAreNamedByTheirCode) {
  FSOBJECT *fso = fst_test::new_ref_fso(1, {get_alp_ascii_alph_o('0')});
  EXPECT_NE(shown(fso, 3).find("Unknown underlying object type: 7654321\n"), std::string::npos);
  rm_fsobject(fso);
}

TEST(DisplayListing, StatesInOrderOfDiscoveryWithTheirTexts) {
  FSOBJECT *fso = fst_test::new_ref_fso(1, {get_alp_ascii_alph_o('0')});
  fso->addState(fso);
  fst_test::add_char_transitions(fso, "0a2 2b1 3c0");
  fso->setStateType(fso, 1, 5);
  EXPECT_EQ(shown(fso, 1),
            "FSOBJECT of dimension: 1\n\nNUMBER OF STATES  : 4.\nNUMBER OF TRANSITIONS : 3.\n"
            "DYNAMIC OBJECT: The object is created while being displayed.\n"
            "[0,0]:- a -> 2,\n[2,0]:- b -> 1,\n[1,5]:\n");
  EXPECT_NE(shown(fso, 11).find("[0,0]q0:- a -> 2,\n[2,0]q2:"), std::string::npos);
  rm_fsobject(fso);
}

TEST(DisplayListing, BandsWithoutAlphabetAndEscapedTexts) {
  FSOBJECT *fso = fst_test::new_ref_fso(2, {get_alp_ascii_alph_o('0'), nullptr});
  fso->addState(fso);
  fso->addState(fso);
  uint32_t labels[2] = {'\n', 77};
  fso->addTrans(fso, 0, labels, 1);
  EXPECT_NE(shown(fso, 1).find("[0,0]:- \\n,(77) -> 1,\n"), std::string::npos);
  rm_fsobject(fso);
}

TEST(DisplayListing, OldInterfaceListsEveryStateWithoutEscaping) {
  RecordingHooks hooks;
  reset_deprecated_fso_warnings();
  FSOBJECT *fso = fst_test::new_ref_fso(1, {get_alp_ascii_alph_o('0')});
  fso->addState(fso);
  fst_test::add_char_transitions(fso, "0\0012 3c0");
  fst_test::set_ref_variant(fso, fst_test::ref_variant::old_only);
  EXPECT_EQ(shown(fso, 1),
            "FSOBJECT of dimension: 1\n\nNUMBER OF STATES  : 4.\nNUMBER OF TRANSITIONS : 2.\n"
            "[0,0]:- \001 -> 2,\n[1,0]:\n[2,0]:\n[3,0]:- c -> 0,\n");
  EXPECT_EQ(hooks.count(), 2u);
  fso->firstTrans = nullptr;  // neither interface: nothing listed
  EXPECT_EQ(shown(fso, 1),
            "FSOBJECT of dimension: 1\n\nNUMBER OF STATES  : 4.\nNUMBER OF TRANSITIONS : 2.\n");
  rm_fsobject(fso);
}

TEST(DisplayListing, StringFormIsTheLevelOneListingUnescaped) {
  FSOBJECT *fso = ab_ac();
  d_string *text = init_d_string(4);
  strcpy_d_string(text, "old");
  sprint_fso(text, fso);
  EXPECT_EQ(std::string(text->buffer),
            std::string("FSOBJECT of dimension: 1\n") + kAbAcCounts + kAbAcListing);
  free_d_string(text);
  rm_fsobject(fso);
}

TEST(DisplayListing, LogSwitchTracesTheCall) {
  FSOBJECT *fso = ab_ac();
  plog = 1;
  testing::internal::CaptureStderr();
  shown(fso, 12);
  std::string trace = testing::internal::GetCapturedStderr();
  plog = 0;
  EXPECT_EQ(trace, "display_fso(FILE,FSO,2)\n");
  rm_fsobject(fso);
}

TEST(Fsif, AbAcByteForByte) {
  FSOBJECT *fso = ab_ac();
  EXPECT_EQ(text_of([fso](FILE *f) { write_fsif_fso(f, fso); }),
            "#! fsif 1.0\n"
            "# Vantrelo Finite-State Interchange Format\n"
            "# import type: Vantrelo FSOBJECT AT_L13\n"
            "DIM: 1\n"
            "ALPHABETS: CHAR\n"
            "STATE TYPE: INT\n"
            "STATES: 4\n"
            "TRANSITIONS 3\n"
            "[0,0]:- a ->1\n"
            "[1,0]:- b ->2; - c ->3\n"
            "[2,5]:\n"
            "[3,5]:\n");
  EXPECT_EQ(fso->alph->ref_count, 1);  // held while writing, given back after
  rm_fsobject(fso);
}

TEST(Fsif, StringLabelsAreQuotedAndOtherLayoutsUnnamed) {
  ALPH_O *words = test_string_alph_of({"the", "cat"});
  FSOBJECT *fso = fst_test::new_ref_fso(3, {words, alp_ascii_to_alph_o(init_alp_ascii('0')),
                                            nullptr});
  fso->addState(fso);
  fso->addState(fso);
  uint32_t labels[3] = {2, 'x', 5};  // 0 is the empty text
  fso->addTrans(fso, 0, labels, 1);
  fso->setStateType(fso, 1, 9);
  EXPECT_EQ(text_of([fso](FILE *f) { write_fsif_fso(f, fso); }),
            "#! fsif 1.0\n"
            "# Vantrelo Finite-State Interchange Format\n"
            "# import type: Vantrelo FSOBJECT\n"
            "DIM: 3\n"
            "ALPHABETS: STRING CHAR STRING\n"
            "STATE TYPE: INT\n"
            "STATES: 2\n"
            "TRANSITIONS 1\n"
            "[0,0]:- \"cat\",x,5 ->1\n"
            "[1,9]:\n");
  EXPECT_EQ(words->ref_count, 1);
  rm_fsobject(fso);
}

TEST(Fsif, ObjectsInATypedWrapperAreNamedThroughIt) {
  FSOBJECT *inner = ab_ac();
  FSOBJECT *outer = fst_test::new_ref_fso(1, {get_alp_ascii_alph_o('0')}, fst_test::ref_variant::full,
                                          543);
  void *own = outer->fso_object;
  outer->fso_object = inner;
  std::string text = fst_test::text_of([outer](FILE *f) {
    // Only the header is of interest; write it through a copy that walks nothing.
    FSOBJECT copy = *outer;
    copy.getTransX = nullptr;
    copy.spaceDim = [](FSOBJECT *) -> uint32_t { return 0; };
    write_fsif_fso(f, &copy);
  });
  outer->fso_object = own;
  EXPECT_NE(text.find("# import type: Vantrelo FSOBJECT T_FSOBJECT AT_L13\n"), std::string::npos);
  rm_fsobject(outer);
  rm_fsobject(inner);
}
