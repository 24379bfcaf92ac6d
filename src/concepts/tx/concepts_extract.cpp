// Concept extraction over the pattern engine, and the service tables of
// category rules and the rule engine that it fills.
#include "concepts/tx/concepts.h"

#include <memory>

#include "categories/category_services.h"
#include "concepts/tx/tx.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_input.h"
#include "concepts/tx/tx_result.h"
#include "foundation/d_string.h"
#include "oxle/ox/ox_services.h"

namespace {

uint32_t extract(concepts_result *result, const char *text, concepts *c,
                 concepts_context *context, concepts_engine *engine, bool with_categories) {
  if (result == nullptr || c == nullptr || engine == nullptr) return 0;
  clear_tx_result(result->matches);
  if (c->data == nullptr || text == nullptr) return 0;
  std::unique_ptr<concepts_context, void (*)(concepts_context *)> fresh(
      nullptr, [](concepts_context *x) { rm_concepts_context(x, 0); });
  if (context == nullptr) {
    fresh.reset(get_saved_concepts_context(c));
    context = fresh.get();
  }
  const tx_context *tx = context->tx;
  if (!tx->new_matching) return match_analyze_tx(result->matches, text, c->data, tx, engine->engine);
  if (with_categories && c->data->mcatobj) {
    clear_tx_input(engine->input);
    set_input_tx_input(engine->input, text);
    set_format_tx_input(engine->input, context->format ? "xml" : "text");
    return match_analyze_tx_with_conditional(result->matches, text, engine->input, c->data, tx,
                                             engine->engine);
  }
  return match_analyze_tx_new(result->matches, text, c->data, tx, engine->engine);
}

// ------------------------------------------------ category rules' slots

// One engine and result a thread for the category rules' concept terms.
struct thread_scratch {
  concepts_engine *engine = init_concepts_engine();
  concepts_result *result = init_concepts_result(nullptr);
  d_string *name = init_d_string(64);
  ~thread_scratch() {
    rm_concepts_engine(engine, 0);
    rm_concepts_result(result, 0);
    free_d_string(name);
  }
};

thread_scratch &scratch() {
  thread_local thread_scratch s;
  return s;
}

concepts *mcat_read(FILE *stream) { return read_concepts(stream); }
void mcat_write(FILE *stream, concepts *c) { write_concepts(stream, c); }
void mcat_rm(concepts *c, int32_t owner) { rm_concepts(c, static_cast<uint32_t>(owner)); }

void mcat_prepare(concepts *c, int32_t case_sensitive) {
  if (c->saved_context == nullptr) set_saved_concepts_context(c, init_concepts_context());
  concepts_context *context = c->saved_context;
  set_case_insensitive_concepts_context(context, case_sensitive ? 0 : 1);
  set_match_type_concepts_context(context, 0);
  activate_all_concepts_context(context, 1);
}

int32_t mcat_extract(concepts *c, const char *text, int32_t case_sensitive, int32_t ignore_categories,
                     mcat_concept_emit emit, void *state) {
  if (c->saved_context == nullptr) mcat_prepare(c, case_sensitive);
  thread_scratch &s = scratch();
  const uint32_t n =
      ignore_categories ? extract_concepts_ignore_mcat(s.result, text, c, c->saved_context, s.engine)
                        : extract_concepts(s.result, text, c, c->saved_context, s.engine);
  for (uint32_t i = 0; i < n; ++i) {
    int32_t start = 0, end = 0;
    if (!get_pos_concepts_result(&start, &end, i, s.result)) continue;
    get_type_concepts_result(s.name, i, c, s.result);
    if (emit) emit(state, s.name->buffer, start, end);
  }
  return static_cast<int32_t>(n);
}

// ------------------------------------------------ rule engine's slots

void *ox_read(FILE *stream) { return read_concepts(stream); }
int32_t ox_write(FILE *stream, void *object) {
  return write_concepts(stream, static_cast<concepts *>(object));
}
void ox_release(void *object, int32_t owner) {
  rm_concepts(static_cast<concepts *>(object), static_cast<uint32_t>(owner));
}
void ox_add_reference(void *object) { add_ref_concepts(static_cast<concepts *>(object)); }

void *ox_init_result(void *c) { return init_concepts_result(static_cast<concepts *>(c)); }
void ox_rm_result(void *r, int32_t owner) {
  rm_concepts_result(static_cast<concepts_result *>(r), static_cast<uint32_t>(owner));
}
void *ox_init_engine() { return init_concepts_engine(); }
void ox_rm_engine(void *e, int32_t owner) {
  rm_concepts_engine(static_cast<concepts_engine *>(e), static_cast<uint32_t>(owner));
}
void *ox_init_context() { return init_concepts_context(); }
void *ox_get_saved_context(void *c) {
  const auto *object = static_cast<const concepts *>(c);
  return object && object->saved_context ? get_saved_concepts_context(object) : nullptr;
}
void ox_rm_context(void *context, int32_t owner) {
  rm_concepts_context(static_cast<concepts_context *>(context), static_cast<uint32_t>(owner));
}
hash_string *ox_priorities(void *context) {
  return context ? static_cast<concepts_context *>(context)->priorities : nullptr;
}
void ox_extract(void *result, const char *text, void *c, void *context, void *engine) {
  extract_concepts(static_cast<concepts_result *>(result), text, static_cast<concepts *>(c),
                   static_cast<concepts_context *>(context), static_cast<concepts_engine *>(engine));
}
uint32_t ox_nb_concepts(void *result) {
  return nb_concepts_result(static_cast<concepts_result *>(result));
}
int32_t ox_get_type(d_string *out, uint32_t i, void *c, void *result) {
  return get_type_concepts_result(out, i, static_cast<concepts *>(c),
                                  static_cast<concepts_result *>(result));
}
int32_t ox_get_word_pos(uint32_t *first, uint32_t *last, uint32_t i, void *result) {
  return get_word_pos_concepts_result(first, last, i, static_cast<concepts_result *>(result));
}

}  // namespace

uint32_t extract_concepts(concepts_result *result, const char *text, concepts *c,
                          concepts_context *context, concepts_engine *engine) {
  return extract(result, text, c, context, engine, true);
}

uint32_t extract_concepts_ignore_mcat(concepts_result *result, const char *text, concepts *c,
                                      concepts_context *context, concepts_engine *engine) {
  return extract(result, text, c, context, engine, false);
}

void register_concepts_services() {
  mcat_services *m = get_mcat_services();
  m->read_concepts = mcat_read;
  m->write_concepts = mcat_write;
  m->rm_concepts = mcat_rm;
  m->add_ref_concepts = add_ref_concepts;
  m->load_concepts = load_concepts;
  m->prepare_concepts = mcat_prepare;
  m->extract_concepts = mcat_extract;
  ox_services *o = get_ox_services();
  o->concepts = {ox_read, ox_write, ox_release, ox_add_reference};
  o->concepts_matching = {ox_init_result, ox_rm_result,     ox_init_engine,   ox_rm_engine,
                          ox_init_context, ox_get_saved_context, ox_rm_context, ox_priorities,
                          ox_extract,     ox_nb_concepts,   ox_get_type,      ox_get_word_pos};
}
