// Fact-extraction options.
#include "thesaurus/lei/lei_context.h"

#include <cstring>

#include "concepts/tx/concepts.h"
#include "foundation/at_val.h"
#include "foundation/hooks.h"

lei_context *init_lei_context(int32_t nested) {
  auto *c = static_cast<lei_context *>(kx_alloc0(sizeof(lei_context)));
  if (c == nullptr) return nullptr;
  c->concept_options = init_concepts_context();
  if (c->concept_options != nullptr) {
    set_default_priority_concepts_context(c->concept_options, 10);
    set_priority_concepts_context(c->concept_options, "POSSIBLY_MISSING", 0);
    set_priority_concepts_context(c->concept_options, "NOUNPHRASE", 0);
    set_case_insensitive_concepts_context(c->concept_options, 0);
    set_format_concepts_context(c->concept_options, "text");
    set_match_type_concepts_context(c->concept_options, 0);
  }
  if (nested == 0) {
    c->nested = init_lei_context(1);
    if (c->nested != nullptr) c->nested->ref_count = 1;
    c->defaults = init_at_val();
  }
  return c;
}

void rm_lei_context(lei_context *context, int32_t owner) {
  if (context == nullptr || context->owner_tag != owner) return;
  if (context->ref_count > 1) {
    --context->ref_count;
    return;
  }
  if (context->concept_options != nullptr) rm_concepts_context(context->concept_options, context->concept_options->owner);
  if (context->nested != nullptr) {
    if (context->nested->owner_tag == owner) context->nested->ref_count = 1;
    rm_lei_context(context->nested, context->nested->owner_tag);
  }
  if (context->defaults != nullptr) rm_at_val(context->defaults, 0);
  kx_free(context);
}

void clear_lei_context(lei_context *context) {
  if (context == nullptr) return;
  context->has_defaults = 0;
  if (context->defaults != nullptr) clear_at_val(context->defaults);
}

void set_no_sentence_tk_lei_context(lei_context *context, int32_t value) {
  if (context != nullptr) context->one_sentence = value;
}

void set_do_history_lei_context(lei_context *context, int32_t value) {
  if (context != nullptr) context->history = value;
}

int32_t restore_lei_context(lei_context *to, const lei_context *from) {
  to->one_sentence = from->one_sentence;
  return to->one_sentence;
}

void set_default_concept_lei_context(lei_context *context, const char *concept_name, const char *text) {
  if (context == nullptr || context->defaults == nullptr) return;
  context->has_defaults = 1;
  set_info_at_val(context->defaults, concept_name, text);
}

int32_t get_default_concept_lei_context(d_string *out, const char *concept_name, const lei_context *context) {
  if (context == nullptr || context->has_defaults == 0 || context->defaults == nullptr) return 0;
  return get_info_at_val(out, concept_name, context->defaults) != 0 ? 1 : 0;
}

int32_t is_history_concept_lei_context(const char *concept_name, const lei_context *context) {
  (void)context;
  if (concept_name == nullptr) return 0;
  return std::strcmp(concept_name, "PERSON") == 0 || std::strcmp(concept_name, "NHUM") == 0 ||
                 std::strcmp(concept_name, "COMP") == 0
             ? 1
             : 0;
}
