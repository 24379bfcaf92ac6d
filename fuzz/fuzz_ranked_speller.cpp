// Outside bytes into the ranked speller's readers (its block, the request
// context's block and configuration text, the configuration line) and
// arbitrary texts into ranked spelling with a small ranked speller that has
// every kind of classifier. The first byte picks the case; a reader gives
// its message and none, never a crash; the output words stay inside the
// text's tokens.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fuzz_scratch.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/rspeller/rspell.h"
#include "spell/rspeller/rspeller.h"
#include "spell/rspeller/rspeller_result.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/thread_speller.h"
#include "speller_fuzz_support.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"

namespace {

void ignore_report(int32_t, const char *) {}

classifier *classifier_of(const char *lines, int32_t multi_words) {
  if (!fuzz_scratch::write(reinterpret_cast<const uint8_t *>(lines), std::strlen(lines)))
    return nullptr;
  set_trace_build_classifier(0);
  classifier *cl = build_classifier_with_strings(fuzz_scratch::path().c_str(), 0, ',', multi_words);
  fuzz_scratch::remove();
  return cl;
}

rspeller *small_rspeller() {
  rspeller *rs = init_rspeller();
  rs->speller = init_thread_speller(speller_fuzz::small_speller(), nullptr);
  rs->speller->predefined = classifier_of("teh,the:tea\n", 0);
  rs->variations = classifier_of("house,houses:mouse\n", 0);
  rs->simple_freq = classifier_of("the,100\nthen,3\nhouse,20\n", 0);
  rs->user_simple_freq = classifier_of("mouse,7\n", 0);
  rs->compound_freq = classifier_of("york,new/_x;40:_x/house;2\nhouse,_x/mouse;1\n", 0);
  rs->comp_predefined = classifier_of("nwe/yrok,new york\n", 1);
  rs->blacklisted_sugg = classifier_of("then,x\n", 1);
  rs->has_blacklist = 1;
  rs->restrict_whitespace = 1;
  return rs;
}

void check_output(const rspeller_result *r) {
  for (int32_t j = 0; j < get_nb_incorrect_rspeller_result(r); j++) {
    int32_t first = 0, end = 0;
    get_word_pos_rspeller_result(&first, &end, j, r);
    if (first < 0 || end <= first || end > r->nb_tokens) abort();
    for (int32_t k = 0; k < nb_suggestions_rspeller_result(j, r); k++)
      if (nth_suggestion_rspeller_result(j, k, r) == nullptr) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static rspeller *fixed = [] {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
    return small_rspeller();
  }();
  static rspeller_engine *engine = init_rspeller_engine();
  static rspeller_result *result = init_rspeller_result();
  if (size == 0) return 0;
  const uint8_t which = data[0] % 5;
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1 < 200 ? size - 1 : 200);
  text = text.c_str();
  if (which == 0) {
    rspeller_context *context = init_rspeller_context();
    context->enable_merges = data[0] & 8 ? 1 : 0;
    context->correct_to_phrase = data[0] & 16 ? 1 : 0;
    context->simple_spelling = data[0] & 32 ? 1 : 0;
    context->min_char_spell_word = data[0] & 64 ? 2 : 0;
    spell_string_rspeller_impl(result, text.c_str(), fixed, context, engine, data[0] & 128 ? 1 : 0);
    check_output(result);
    rm_rspeller_context(context, 0);
    return 0;
  }
  if (which == 1) {
    // Only bare names, looked up in a folder that holds none of them: the
    // line's parser is what runs, never a file of the system.
    for (char &c : text)
      if (c == '/' || c == '\\') c = 'x';
    rspeller *rs = load_from_line_rspeller(text.c_str(), "/nonexistent-folder");
    if (rs != nullptr) rm_rspeller(rs, rs->owner_tag);
    return 0;
  }
  if (which == 2) {
    if (!fuzz_scratch::write(data + 1, size - 1)) return 0;
    query_speller_context *c =
        load_from_config_file_query_speller_context(fuzz_scratch::path().c_str());
    fuzz_scratch::remove();
    if (c != nullptr) rm_query_speller_context(c, 0);
    return 0;
  }
  FILE *f = fuzz_scratch::stream(data + 1, size - 1);
  if (f == nullptr) return 0;
  if (which == 3) {
    if (query_speller_context *c = read_query_speller_context(f)) rm_query_speller_context(c, 0);
  } else if (rspeller *rs = read_rspeller(f)) {
    spell_string_rspeller(result, "teh hous", rs, nullptr, engine);
    check_output(result);
    rm_rspeller(rs, 0);
  }
  p_fclose(f);
  return 0;
}
