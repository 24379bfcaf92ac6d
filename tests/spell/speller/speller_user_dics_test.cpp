// User dictionaries, the ignore list and localisation of a speller: the
// searched automaton follows the active dictionaries.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "encodings/entity_tables.h"
#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_words.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_fixtures.h"
#include "spell/speller/speller_user.h"
#include "spell/speller/suggest_flow.h"
#include "spell/speller/user_dic.h"

namespace {

speller *base_speller() {
  speller *sp = new_speller();
  set_core_speller(sp, make_speller_core(spell_test::dictionary({"house"}),
                                         spell_test::identity_map(), nullptr, nullptr));
  speller_phase *p = init_speller_phase();
  p->do_identity = 1;
  p->threshold = 1.0f;
  set_phase_speller(sp, p, 0);
  return sp;
}

FSOBJECT *main_of(const speller *sp) { return sp->core->main_fso; }

bool suggests_itself(speller *sp, const char *word) {
  d_string *text = init_d_string(10);
  dl_tab *offsets = init_dl_tab(4);
  const uint32_t n = suggest_correction_speller(text, offsets, 0, word, sp, nullptr, nullptr);
  const bool found = n > 0 && std::string(text->buffer) == word;
  free_d_string(text);
  free_dl_tab(offsets);
  return found;
}

TEST(SpellerUserDics, AFirstWordMakesTheFirstDictionary) {
  speller *sp = base_speller();
  char word[] = "zebra";
  EXPECT_FALSE(suggests_itself(sp, "zebra"));
  add_word_current_user_dic_speller(sp, word);
  EXPECT_EQ(nb_user_dic_speller(sp), 1u);
  EXPECT_EQ(current_user_dic_speller(sp), 0u);
  EXPECT_EQ(is_user_dic_active_speller(0, sp), 1);
  EXPECT_EQ(sp->context->uses_user_dic, 1);
  EXPECT_NE(sp->active_fso, main_of(sp));
  EXPECT_TRUE(suggests_itself(sp, "zebra"));
  EXPECT_TRUE(suggests_itself(sp, "house"));
  rm_speller(sp, 0);
}

TEST(SpellerUserDics, TheSearchedAutomatonFollowsActivation) {
  speller *sp = base_speller();
  const uint32_t a = new_user_dic_speller(sp);
  const uint32_t b = new_user_dic_speller(sp);
  char w1[] = "apple", w2[] = "berry";
  add_word_user_dic_speller(a, sp, w1);
  add_word_user_dic_speller(b, sp, w2);
  EXPECT_EQ(sp->active_fso, main_of(sp));  // both inactive
  EXPECT_EQ(activate_user_dic_speller(sp, a), 1u);
  EXPECT_EQ(sp->user_dics->active_union, sp->user_dics->dics[a]->fso);  // one: its own
  EXPECT_TRUE(suggests_itself(sp, "apple"));
  EXPECT_FALSE(suggests_itself(sp, "berry"));
  EXPECT_EQ(activate_user_dic_speller(sp, b), 1u);
  EXPECT_NE(sp->user_dics->active_union, sp->user_dics->dics[a]->fso);  // two: a union
  EXPECT_TRUE(suggests_itself(sp, "apple"));
  EXPECT_TRUE(suggests_itself(sp, "berry"));
  EXPECT_EQ(deactivate_user_dic_speller(sp, a, 0), 1u);  // back to one
  EXPECT_EQ(sp->user_dics->active_union, sp->user_dics->dics[b]->fso);
  EXPECT_FALSE(suggests_itself(sp, "apple"));
  EXPECT_TRUE(suggests_itself(sp, "berry"));
  EXPECT_EQ(deactivate_user_dic_speller(sp, b, 0), 1u);
  EXPECT_EQ(sp->active_fso, main_of(sp));
  EXPECT_EQ(sp->context->uses_user_dic, 1);  // kept
  rm_speller(sp, 0);
}

TEST(SpellerUserDics, CurrentMovesWithDeactivation) {
  speller *sp = base_speller();
  new_user_dic_speller(sp);
  new_user_dic_speller(sp);
  EXPECT_EQ(current_user_dic_speller(sp), 100000000u);
  EXPECT_EQ(set_current_user_dic_speller(sp, 1), 1u);  // activates it
  EXPECT_EQ(is_user_dic_active_speller(1, sp), 1);
  activate_user_dic_speller(sp, 0);
  deactivate_user_dic_speller(sp, 1, 0);
  EXPECT_EQ(current_user_dic_speller(sp), 0u);
  rm_speller(sp, 0);
}

TEST(SpellerUserDics, BadIndexesAndQuietCases) {
  speller *sp = base_speller();
  const uint32_t k = new_user_dic_speller(sp);
  EXPECT_EQ(is_user_dic_active_speller(nb_user_dic_speller(sp), sp), -1);
  EXPECT_EQ(activate_user_dic_speller(sp, 5), 0u);
  EXPECT_EQ(deactivate_user_dic_speller(sp, 5, 0), 0u);
  EXPECT_EQ(set_current_user_dic_speller(sp, 5), 0u);
  EXPECT_EQ(deactivate_user_dic_speller(sp, k, 0), 1u);  // already inactive
  // Marking the current dictionary active leaves the searched automaton.
  sp->user_dics->current = k;
  activate_current_user_dic_speller(sp);
  EXPECT_EQ(is_user_dic_active_speller(k, sp), 1);
  EXPECT_EQ(sp->active_fso, main_of(sp));
  rm_speller(sp, 0);
}

TEST(SpellerUserDics, RemovingAnInactiveDictionaryLeavesTheAutomaton) {
  speller *sp = base_speller();
  const uint32_t a = new_user_dic_speller(sp);
  const uint32_t b = new_user_dic_speller(sp);
  activate_user_dic_speller(sp, a);
  FSOBJECT *before = sp->active_fso;
  EXPECT_EQ(rm_user_dic_speller(sp, b, 0), 1u);
  EXPECT_EQ(sp->active_fso, before);
  EXPECT_EQ(is_user_dic_active_speller(b, sp), -1);
  EXPECT_EQ(rm_user_dic_speller(sp, b, 0), 0u);
  EXPECT_EQ(rm_user_dic_speller(sp, a, 0), 1u);  // active: deactivated first
  EXPECT_EQ(sp->active_fso, main_of(sp));
  rm_speller(sp, 0);
}

TEST(SpellerUserDics, WordsOfAFileAndTheWordList) {
  speller *sp = base_speller();
  FILE *in = spell_test::stream_of("apple, berry\n\ncherry\n");
  EXPECT_EQ(add_words_in_file_to_current_user_dic(sp, in), 0);
  p_fclose(in);
  EXPECT_EQ(sp->user_dics->dics[0]->nb_words, 3u);
  FILE *out = tmpfile();
  save_user_dic_words_in_file(out, sp);
  EXPECT_EQ(spell_test::contents(out), "apple\nberry\ncherry\n");
  p_fclose(out);
  EXPECT_TRUE(suggests_itself(sp, "cherry"));
  rm_speller(sp, 0);
}

TEST(SpellerUserDics, BusyWordEngineAddsNothing) {
  speller *sp = base_speller();
  const uint32_t k = new_user_dic_speller(sp);
  ASSERT_NE(get_speller_word_engine(sp), nullptr);
  char word[] = "apple";
  RecordingHooks hooks;
  add_word_user_dic_speller(k, sp, word);
  EXPECT_EQ(sp->user_dics->dics[k]->nb_words, 0u);
  release_speller_word_engine(sp);
  rm_speller(sp, 0);
}

TEST(SpellerIgnoreList, WordsAreKeptAsGivenAndTheFlagIsSet) {
  speller *sp = base_speller();
  FILE *f = spell_test::stream_of("224 agrave\n");
  ascii_dec *speller_chars = load_ascii_dec(f);
  p_fclose(f);
  f = spell_test::stream_of("133 agrave\n");
  ascii_dec *caller_chars = load_ascii_dec(f);
  p_fclose(f);
  localize_speller(sp, speller_chars, caller_chars);
  EXPECT_EQ(sp->to_local[133], 224);
  EXPECT_EQ(sp->from_local[224], 133);
  char word[] = "voil\x85";
  ignore_word_speller(sp, word);
  EXPECT_STREQ(word, "voil\x85");  // the caller's bytes again
  EXPECT_EQ(sp->context->uses_ignore, 1);
  EXPECT_NE(isin_at_l13("voil\xE0", sp->ignore_list), 100000000u);
  rm_ascii_dec(speller_chars);
  rm_ascii_dec(caller_chars);
  rm_speller(sp, 0);
}

}  // namespace
