#include "spell/speller/speller_context.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "fst/stream_words.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller_report.h"

namespace {

// A phase block's size: the reader refuses counts the stream cannot hold.
constexpr int64_t PHASE_BLOCK_BYTES = 84;

}  // namespace

speller_context *init_speller_context() {
  auto *c = static_cast<speller_context *>(kx_alloc0(sizeof(speller_context)));
  if (c == nullptr) return nullptr;
  c->maxstates = 50000;
  c->max_suggestions = 100000000;
  c->global_threshold = 1000.0f;
  return c;
}

uint32_t set_phase_speller_context(speller_context *context, speller_phase *phase,
                                   uint32_t index) {
  if (index >= context->size_phases) {
    auto *table = static_cast<speller_phase **>(
        kx_alloc0((static_cast<uint64_t>(index) + 1) * sizeof(speller_phase *)));
    if (table == nullptr) return context->nb_phases;
    if (context->phases != nullptr)
      memcpy(table, context->phases, context->nb_phases * sizeof(speller_phase *));
    kx_free(context->phases);
    context->phases = table;
    context->size_phases = index + 1;
  }
  if (context->phases[index] != nullptr && context->phases[index] != phase)
    rm_speller_phase(context->phases[index], 0);
  context->phases[index] = phase;
  if (index + 1 > context->nb_phases) context->nb_phases = index + 1;
  return context->nb_phases;
}

uint32_t maxstates_phase_speller_context(const speller_context *context) {
  uint32_t most = 0;
  for (uint32_t i = 0; i < context->nb_phases; ++i)
    if (context->phases[i] != nullptr && static_cast<uint32_t>(context->phases[i]->maxstates) > most)
      most = static_cast<uint32_t>(context->phases[i]->maxstates);
  return most;
}

speller_context *read_speller_context(FILE *stream) {
  int32_t version = 0, maxstates = 0, nb = 0, size = 0;
  if (!speller_get_i32(stream, &version)) {
    speller_report("Bad speller context in file.");
    return nullptr;
  }
  if (version != SPELLER_CONTEXT_VERSION) {
    speller_report("Unknown version: %d", version);
    return nullptr;
  }
  if (!speller_get_i32(stream, &maxstates) || !speller_get_i32(stream, &nb) ||
      !speller_get_i32(stream, &size) || nb < 0 || size < nb) {
    speller_report("Bad speller context in file.");
    return nullptr;
  }
  const int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && static_cast<int64_t>(nb) * PHASE_BLOCK_BYTES > left) {
    speller_report("Bad speller context in file.");
    return nullptr;
  }
  speller_context *c = init_speller_context();
  if (c == nullptr) return nullptr;
  c->maxstates = static_cast<uint32_t>(maxstates);
  for (int32_t i = 0; i < nb; ++i) {
    speller_phase *phase = read_speller_phase(stream);
    if (phase == nullptr) {
      free_speller_context(c);
      return nullptr;
    }
    set_phase_speller_context(c, phase, static_cast<uint32_t>(i));
  }
  int32_t max_suggestions = 0;
  uint32_t threshold = 0;
  uint8_t user = 0, ignore = 0;
  if (!speller_get_i32(stream, &max_suggestions) || !fst_get_u32(stream, &threshold) ||
      !fst_get_u8(stream, &user) || !fst_get_u8(stream, &ignore)) {
    speller_report("Bad speller context in file.");
    free_speller_context(c);
    return nullptr;
  }
  c->max_suggestions = static_cast<uint32_t>(max_suggestions);
  memcpy(&c->global_threshold, &threshold, sizeof threshold);
  c->uses_user_dic = user;
  c->uses_ignore = ignore;
  return c;
}

int32_t write_speller_context(FILE *stream, const speller_context *context) {
  if (check_phase_table_speller_phase(context->phases, context->nb_phases) == 0) return 0;
  kx_write_int32_t(stream, SPELLER_CONTEXT_VERSION);
  kx_write_int32_t(stream, static_cast<int32_t>(context->maxstates));
  kx_write_int32_t(stream, static_cast<int32_t>(context->nb_phases));
  // The reader sizes its table by the phases it reads: the capacity written
  // is the count, so a block's capacity never asks for room it does not fill.
  kx_write_int32_t(stream, static_cast<int32_t>(context->nb_phases));
  for (uint32_t i = 0; i < context->nb_phases; ++i) write_speller_phase(stream, context->phases[i]);
  kx_write_int32_t(stream, static_cast<int32_t>(context->max_suggestions));
  uint32_t threshold = 0;
  memcpy(&threshold, &context->global_threshold, sizeof threshold);
  kx_write_int32_t(stream, static_cast<int32_t>(threshold));
  fputc(context->uses_user_dic, stream);
  fputc(context->uses_ignore, stream);
  return 1;
}

void free_speller_context(speller_context *context) {
  if (context == nullptr) return;
  for (uint32_t i = 0; i < context->nb_phases; ++i)
    if (context->phases[i] != nullptr) rm_speller_phase(context->phases[i], 0);
  kx_free(context->phases);
  kx_free(context);
}

void rm_speller_context(speller_context *context, int32_t owner) {
  if (context == nullptr) return;
  if (context->ref_count < 2) {
    if (context->owner_tag == -1) return;
    free_speller_context(context);
  } else if (owner == context->owner_tag) {
    --context->ref_count;
  }
}

void display_speller_context(FILE *stream, const speller_context *context) {
  fputs("SPELLER_CONTEXT:\n", stream);
  fprintf(stream, "maxstates: %d.\n", static_cast<int>(context->maxstates));
  fprintf(stream, "nb_phases: %d.\n", static_cast<int>(context->nb_phases));
  fprintf(stream, "size_phases: %d.\n", static_cast<int>(context->size_phases));
  for (uint32_t i = 0; i < context->nb_phases; ++i) {
    fprintf(stream, "PHASE %d:\n", static_cast<int>(i));
    if (context->phases[i] != nullptr) display_speller_phase(stream, context->phases[i]);
  }
  fprintf(stream, "uses_user_dic:%d\n", context->uses_user_dic);
  fprintf(stream, "uses_ignore:%d\n", context->uses_ignore);
}

int32_t assert_struct_speller_context(const speller_context *context) {
  for (uint32_t i = 0; i < context->nb_phases; ++i)
    if (context->phases[i] != nullptr) assert_struct_speller_phase(context->phases[i]);
  return 1;
}
