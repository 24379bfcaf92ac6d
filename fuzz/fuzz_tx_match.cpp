// Outside bytes as texts matched by the concept pattern engine, with a small
// fixed pattern data made once per process: a classifier with plain and
// category-gated items, a regular-expression set and a level automaton
// over the data's own label alphabet; beside it the same classifier behind
// the build's Chinese Unicode tokenizer, whose segmented words are read
// back to the text's bytes; and a small word tagger's data, matched by both
// paths. The first byte picks the context's selection rule, pruning mode,
// case folding and tagging, and the pattern data.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "../tests/concepts/tx/tx_fixture.h"
#include "../tests/concepts/tx/tx_word_tagger_fixture.h"
#include "concepts/tx/tx_earlier.h"
#include "concepts/tx/tx.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "encodings/chmap.h"
#include "fst_fuzz_support.h"
#include "segment/u_tokenizer_loader.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/tokenizer_o.h"

namespace {

tx_data *pattern_data() {
  static tx_data *data = [] {
    fst_fuzz::quiet_hooks();
    tx_data *d = tx_test::make_data({{"CITY", 3}, {"NUM", 5}, {"CAP", 1}, {"OTHER", 3}});
    d->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9/]"));
    const std::string path = "/tmp/quv_tx_fuzz_" + std::to_string(getpid());
    if (FILE *f = std::fopen(path.c_str(), "w")) {
      std::fputs("new/york,0:city,3:__KXOP1:1:x,3:__KXOP2:1:y\nyork,0:short\n"
                 "a/b,3:__COND:c\\cd,9:beyond\n",
                 f);
      std::fclose(f);
      d->classifier = build_classifier_with_strings(path.c_str(), '/', ',', 1);
      std::remove(path.c_str());
    }
    d->regex_fpat = tx_test::regex_set("[0-9]+(\\.[0-9]+)?", "1:n");
    // Level 0 reads "##" then "new"; its match is labelled for level 1.
    FSOBJECT *level = tx_test::make_acceptor();
    tx_test::add(level, 0, "##", 1);
    tx_test::add(level, 1, "new", 2);
    level->setStateType(level, 2, 1);
    tx_test::set_first_level(d, 2, level, 2);
    return d;
  }();
  return data;
}

// The classifier alone over the words of the Unicode tokenizer (none when
// the build's files are missing).
tx_data *segmented_data() {
  static tx_data *data = [] {
    fst_fuzz::quiet_hooks();
    const std::string root = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";
    u_tokenizer_o *tk = load_u_tokenizer_o((root + "zh.utkzo").c_str());
    chmap *map = load_chmap((root + "chmap.bin").c_str());
    if (tk == nullptr || map == nullptr) return static_cast<tx_data *>(nullptr);
    tx_data *d = tx_test::make_data({{"CITY", 3}, {"NUM", 5}, {"CAP", 1}, {"OTHER", 3}});
    d->utf8_tokenizer = tk;
    d->chmap = map;
    d->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9/]"));
    d->classifier = pattern_data()->classifier;
    if (d->classifier != nullptr) ++d->classifier->ref_count;
    d->regex_fpat = tx_test::regex_set("[0-9]+", "1:n");
    return d;
  }();
  return data;
}

// The word tagger's data: the classifier and a level reading a tagged verb.
tx_data *word_tagger_data() {
  static tx_data *data = [] {
    fst_fuzz::quiet_hooks();
    static tx_test::WordTagger wt;
    tx_data *d = tx_test::make_data({{"CITY", 3}, {"NUM", 5}, {"CAP", 1}, {"OTHER", 3}});
    d->wtagger = wt.give();
    d->classifier = pattern_data()->classifier;
    if (d->classifier != nullptr) ++d->classifier->ref_count;
    FSOBJECT *level = tx_test::make_acceptor();
    tx_test::add(level, 0, "##", 1);
    tx_test::add(level, 1, "V3s", 2);
    level->setStateType(level, 2, 1);
    tx_test::set_first_level(d, 1, level, 2);
    return d;
  }();
  return data;
}

}  // namespace

namespace {

// Every match's bytes lie inside the text.
void check_spans(const tx_result *result, const std::string &text) {
  for (uint32_t i = 0; i < get_nb_matches_tx_result(result); ++i) {
    const int32_t first = get_char_start_tx_result(i, result);
    const int32_t last = get_char_end_tx_result(i, result);
    if (first < 0 || (last >= first && static_cast<size_t>(last) >= std::strlen(text.c_str())))
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  if (size == 0) return 0;
  const bool tagged = (bytes[0] & 0x80) != 0;
  tx_data *data = tagged ? word_tagger_data()
                  : (bytes[0] & 0x40) != 0 && segmented_data() != nullptr ? segmented_data()
                                                                          : pattern_data();
  static tx_engine *engine = init_tx_engine();
  static tx_result *result = init_tx_result();
  tx_context *ctx = init_tx_context();
  const uint8_t pick = bytes[0];
  ctx->pruning_mode = pick % 3;
  ctx->longest_match = (pick >> 2) & 1;
  ctx->nonoverlapping = (pick >> 3) & 1;
  ctx->case_insensitive = (pick >> 4) & 1;
  ctx->tagging = (pick >> 5) & 1;
  set_encoding_tx_context(ctx, "utf-8");
  const std::string text(reinterpret_cast<const char *>(bytes + 1), size - 1);
  const uint32_t n = match_analyze_tx(result, text.c_str(), data, ctx, engine);
  if (n != get_nb_matches_tx_result(result)) __builtin_trap();
  check_spans(result, text);
  if (tagged) {
    // The earlier path over the same words.
    match_analyze_tx_old(result, text.c_str(), data, ctx, engine);
    check_spans(result, text);
  }
  rm_tx_context(ctx, 0);
  return 0;
}
