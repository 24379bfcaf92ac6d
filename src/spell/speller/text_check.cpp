// Text checking and correction in context.
#include "spell/speller/text_check.h"

int32_t is_phrase_correct_thread_speller(char *, thread_speller *, sent_info *, tokenizer_o *,
                                         uint32_t, int32_t) {
  return 0;
}
uint32_t check_and_correct_all_words_in_context_thread_speller(
    dl_tab *, dl_tab *, dl_tab *, dl_tab *, dl_tab *, d_string *, df2_tab *, sent_info *, char *,
    thread_speller *, int32_t, uint32_t, int32_t, int32_t, p_engine *, thread_speller_engine *,
    query_speller_result *) {
  return 0;
}
uint32_t correct_word_in_context_thread_speller(d_string *, dl_tab *, df2_tab *, char, char *,
                                                int32_t, int32_t, int32_t *, int32_t *,
                                                d_string *, thread_speller *,
                                                thread_speller_engine *, p_engine *) {
  return 0;
}
int32_t check_context_speller(d_string *, dl_tab *, const char *, int32_t, int32_t, uint32_t *,
                              int32_t *, int32_t *, d_string *, speller *, p_engine *,
                              thread_speller_engine *) {
  return 1;
}
uint32_t spell_buff_thread_speller(query_speller_result *, const char *, thread_speller *,
                                   query_speller_context *, query_speller_engine *) {
  return 0;
}
