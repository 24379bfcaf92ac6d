// The text displays of an AT_L13 and the source text of its state table.
#include <string>

#include <gtest/gtest.h>

#include "fst/layouts/at_l13.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"
#include "fst/support/test_util.h"

using fst_test::text_of;

namespace {

AT_L13 *ab_ac() { return fst_test::ab_ac_at_l13(10); }

const char *const kCounts =
    "\nNUMBER OF STATES  : 4.\nSIZE OF STATE TAB : 10.\nNUMBER OF TRANSITIONS : 3.\n";
const char *const kStates =
    "---  STATES  -----------.\n(0 : NOT TERMINAL; 5 : TERMINAL)\n[0,0]:-a->1,\n"
    "[1,0]:-b->2,-c->3,\n[2,5]:\n[3,5]:\n";

}  // namespace

TEST(AtL13Display, ModesShowLessAndLess) {
  AT_L13 *aut = ab_ac();
  std::string props = "--- PROPERTIES-----------.\n" +
                      text_of([aut](FILE *f) { display_props(f, aut->prop); });
  std::string title = "AUTOMATON OF TYPE AT_L13.\n\n";
  auto shown = [aut](int mode) { return text_of([aut, mode](FILE *f) { display_at_l13(f, aut, mode); }); };
  EXPECT_EQ(shown(0), title + props + kCounts + kStates);
  EXPECT_EQ(shown(1), title + kCounts + kStates);
  EXPECT_EQ(shown(2), title + kCounts);
  EXPECT_EQ(shown(3), title + props);
  EXPECT_EQ(shown(4), title);
  free_at_l13(aut);
}

TEST(AtL13Display, OneLinePerStateForms) {
  AT_L13 *aut = ab_ac();
  EXPECT_EQ(text_of([aut](FILE *f) { display_state_at_l13(f, aut, 1); }), "[1,0]:-b->2,-c->3,\n");
  EXPECT_EQ(text_of([aut](FILE *f) { print_string_at_l13(f, aut); }),
            "0 0a1\n1 0b2c3\n2 5\n3 5\n");
  free_at_l13(aut);
}

TEST(AtL13Display, SourceTextRecreatesTheStateTable) {
  AT_L13 *aut = ab_ac();
  EXPECT_EQ(text_of([aut](FILE *f) { pup_2_c_at_l13(f, aut, "make_ab"); }),
            "#include \"fst/layouts/at_l13.h\"\n"
            "AT_L13 *make_ab() {\n"
            "  AT_L13 *aut = init_at_l13(10);\n"
            "  set_nb_states_at_l13(aut, 4);\n"
            "  aut->state[0].type = 0;\n"
            "  aut->state[1].type = 0;\n"
            "  aut->state[2].type = 5;\n"
            "  aut->state[3].type = 5;\n"
            "  return aut;\n}\n");
  free_at_l13(aut);
}
