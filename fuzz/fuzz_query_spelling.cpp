// Arbitrary requests through the shipped query speller en.qspeller: the
// first byte picks the key (en, fr, de or none), the encoding (none or
// UTF-8), addresses blocked, special spellers asked and suggesting; the
// request is spelled, checked and rewritten with its top suggestions.
#include <cstdint>
#include <string>

#include "foundation/d_string.h"
#include "fst_fuzz_support.h"
#include "spell/query_speller/query_spell.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_result.h"

namespace {

query_speller *shipped() {
#ifdef QUV_BUILD_ROOT
  static query_speller *qs = load_txt_query_speller(QUV_BUILD_ROOT "/misc/zxine/en.qspeller");
  return qs;
#else
  return nullptr;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  query_speller *qs = shipped();
  // Short requests, as search requests are: the suggestion search is the cost.
  if (qs == nullptr || size == 0 || size > 96) return 0;
  static query_speller_engine *engine = init_query_speller_engine();
  static query_speller_result *result = init_query_speller_result();
  const uint8_t flags = data[0];
  const std::string request(reinterpret_cast<const char *>(data + 1), size - 1);
  const char *text = request.c_str();  // up to a zero byte, as callers pass it
  query_speller_context *context = create_default_context_query_speller(qs);
  static const char *const keys[4] = {"en", "fr", "de", ""};
  set_active_key_query_speller_context(context, keys[flags & 3], qs);
  set_encoding_query_speller_context(context, (flags & 4) ? 85 : 0);
  set_block_urls_query_speller_context(context, (flags & 8) ? 1 : 0);
  context->apply_special_dictionaries = (flags & 16) ? 1 : 0;
  const int32_t suggest = (flags & 32) ? 1 : 0;
  spell_query_query_speller_impl(result, text, qs, context, engine, suggest);
  is_correct_query_speller(text, qs, context, engine);
  d_string *out = init_d_string(64);
  apply_top_suggestions_query_speller(out, text, qs, context, engine, suggest);
  free_d_string(out);
  rm_query_speller_context(context, context->owner_tag);
  return 0;
}
