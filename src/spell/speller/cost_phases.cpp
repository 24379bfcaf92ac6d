// Cost phases: the text and binary forms, the display and the rescoring.
#include "spell/speller/cost_phases.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/jeepsort.h"
#include "fst/stream_words.h"
#include "spell/speller/speller_report.h"
#include "spell/speller/whitespace_filter.h"

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char *skip_blanks(const char *p) {
  while (blank(*p)) ++p;
  return p;
}

// The line as "%f %d %s" would read it (each separator any run of blanks),
// with the key taken whole whatever its length. False when a field is
// missing.
bool split_line(const char *line, float *value, std::string *key) {
  const char *p = skip_blanks(line);
  char *end = nullptr;
  *value = strtof(p, &end);
  if (end == p) return false;
  p = skip_blanks(end);
  (void)strtol(p, &end, 10);  // the integer column is read and not used
  if (end == p) return false;
  p = skip_blanks(end);
  const char *k = p;
  while (*p != 0 && !blank(*p)) ++p;
  if (p == k) return false;
  key->assign(k, static_cast<size_t>(p - k));
  return true;
}

int32_t truncated(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The float fields of the block, in stored order.
float *stored_float(speller_phase *p, int i) {
  float *fields[10] = {&p->insert_cost,         &p->delete_cost,
                       &p->identity_cost,       &p->identity_spell_cost,
                       &p->identity_phon_cost,  &p->whitespace_cost,
                       &p->transpose_cost,      &p->replace_cost,
                       &p->first_letter_to_upper_weight, &p->upper_to_lower_cost};
  return fields[i];
}

int32_t *stored_flag(speller_phase *p, int i) {
  int32_t *fields[7] = {&p->do_insertion, &p->do_deletion,          &p->do_identity,
                        &p->do_whitespaceinsertion, &p->do_transposition,
                        &p->do_replacement, &p->do_phonetics};
  return fields[i];
}

struct TextKey {
  const char *name;
  float speller_phase::*real;
  int32_t speller_phase::*whole;
};

const TextKey kKeys[] = {
    {"mandatory", nullptr, &speller_phase::mandatory},
    {"insert_cost", &speller_phase::insert_cost, nullptr},
    {"delete_cost", &speller_phase::delete_cost, nullptr},
    {"identity_cost", &speller_phase::identity_cost, nullptr},
    {"identity_spell_cost", &speller_phase::identity_spell_cost, nullptr},
    {"identity_phon_cost", &speller_phase::identity_phon_cost, nullptr},
    {"whitespace_cost", &speller_phase::whitespace_cost, nullptr},
    {"transpose_cost", &speller_phase::transpose_cost, nullptr},
    {"replace_cost", &speller_phase::replace_cost, nullptr},
    {"first_letter_to_upper_weight", &speller_phase::first_letter_to_upper_weight, nullptr},
    {"upper_to_lower_cost", &speller_phase::upper_to_lower_cost, nullptr},
    {"do_insertion", nullptr, &speller_phase::do_insertion},
    {"do_deletion", nullptr, &speller_phase::do_deletion},
    {"do_identity", nullptr, &speller_phase::do_identity},
    {"do_whitespaceinsertion", nullptr, &speller_phase::do_whitespaceinsertion},
    {"do_transposition", nullptr, &speller_phase::do_transposition},
    {"do_replacement", nullptr, &speller_phase::do_replacement},
    {"do_phonetics", nullptr, &speller_phase::do_phonetics},
    {"threshold", &speller_phase::threshold, nullptr},
    {"maxstates", nullptr, &speller_phase::maxstates},
};

// Applies one key line; false for an unknown key.
bool apply_key(speller_phase *phase, const std::string &key, float value) {
  if (key == "phase_scale") {
    // Only 1.0 switches the rescoring on; other values change nothing.
    if (value == 1.0f) {
      phase->phase_scale = 1;
      phase->scale_fn = phonetic_scale;
    }
    return true;
  }
  for (const TextKey &k : kKeys) {
    if (key != k.name) continue;
    if (k.real != nullptr)
      phase->*k.real = value;
    else
      phase->*k.whole = truncated(value);
    if (k.whole == &speller_phase::do_whitespaceinsertion && value != 0.0f)
      phase->filter_fn = filter_whitespace;
    return true;
  }
  return false;
}

}  // namespace

speller_phase *init_speller_phase() {
  auto *phase = static_cast<speller_phase *>(kx_alloc0(sizeof(speller_phase)));
  if (phase == nullptr) return nullptr;
  phase->mandatory = 1;
  phase->accent_variant_cost = 0.03f;
  return phase;
}

speller_phase *read_ascii_speller_phase(FILE *stream) {
  speller_phase *phase = init_speller_phase();
  d_string *line = init_d_string(100);
  if (phase == nullptr || line == nullptr) {
    kx_free(phase);
    free_d_string(line);
    return nullptr;
  }
  std::string key;
  while (d_string_fgets(line, stream)) {
    const char *text = line->buffer;
    if (text[0] == 0) continue;
    float value = 0;
    if (!split_line(text, &value, &key)) {
      speller_report("The line \"%s\" has not the correct syntax.", text);
      continue;
    }
    if (!apply_key(phase, key, value)) speller_report("unknown parameter: \"%s\"", key.c_str());
  }
  free_d_string(line);
  return phase;
}

speller_phase *read_speller_phase(FILE *stream) {
  uint32_t words[21];
  if (!fst_get_u32s(stream, words, 21)) {
    speller_report("Bad speller phase in file.");
    return nullptr;
  }
  if (words[0] != 1) speller_report("Unknown version (%u)\n", words[0]);
  speller_phase *phase = init_speller_phase();
  if (phase == nullptr) return nullptr;
  phase->mandatory = static_cast<int32_t>(words[1]);
  for (int i = 0; i < 10; ++i) memcpy(stored_float(phase, i), &words[2 + i], 4);
  for (int i = 0; i < 7; ++i) *stored_flag(phase, i) = static_cast<int32_t>(words[12 + i]);
  memcpy(&phase->threshold, &words[19], 4);
  phase->maxstates = static_cast<int32_t>(words[20]);
  if (phase->do_whitespaceinsertion != 0) phase->filter_fn = filter_whitespace;
  if (phase->do_phonetics != 0) {
    phase->phase_scale = 1;
    phase->scale_fn = phonetic_scale;
  }
  return phase;
}

void write_speller_phase(FILE *stream, const speller_phase *phase) {
  auto *p = const_cast<speller_phase *>(phase);
  kx_write_int32_t(stream, 1);
  kx_write_int32_t(stream, p->mandatory);
  for (int i = 0; i < 10; ++i) kx_write_float(stream, *stored_float(p, i));
  for (int i = 0; i < 7; ++i) kx_write_int32_t(stream, *stored_flag(p, i));
  kx_write_float(stream, p->threshold);
  kx_write_int32_t(stream, p->maxstates);
}

void display_speller_phase(FILE *stream, const speller_phase *p) {
  fprintf(stream, "mandatory:%d\n", p->mandatory);
  fprintf(stream, "insert_cost:%f\n", p->insert_cost);
  fprintf(stream, "delete_cost:%f\n", p->delete_cost);
  fprintf(stream, "identity_cost:%f\n", p->identity_cost);
  fprintf(stream, "identity_spell_cost:%f\n", p->identity_spell_cost);
  fprintf(stream, "identity_phon_cost:%f\n", p->identity_phon_cost);
  fprintf(stream, "whitespace_cost:%f\n", p->whitespace_cost);
  fprintf(stream, "transpose_cost:%f\n", p->transpose_cost);
  fprintf(stream, "replace_cost:%f\n", p->replace_cost);
  fprintf(stream, "first_letter_to_upper_weight:%f\n", p->first_letter_to_upper_weight);
  fprintf(stream, "upper_to_lower_cost:%f\n", p->upper_to_lower_cost);
  fprintf(stream, "do_insertion:%d\n", p->do_insertion);
  fprintf(stream, "do_deletion:%d\n", p->do_deletion);
  fprintf(stream, "do_identity:%d\n", p->do_identity);
  fprintf(stream, "do_whitespaceinsertion:%d\n", p->do_whitespaceinsertion);
  fprintf(stream, "do_transposition:%d\n", p->do_transposition);
  fprintf(stream, "do_replacement:%d\n", p->do_replacement);
  fprintf(stream, "do_phonetics:%d\n", p->do_phonetics);
  fprintf(stream, "threshold:%f\n", p->threshold);
  fprintf(stream, "maxstates:%d\n", p->maxstates);
}

void free_speller_phase(speller_phase *phase) {
  if (phase != nullptr && phase->mark != -1) kx_free(phase);
}

void rm_speller_phase(speller_phase *phase, int32_t owner) {
  (void)owner;  // a phase belongs to its context alone
  free_speller_phase(phase);
}

int32_t assert_struct_speller_phase(const speller_phase *phase) {
  (void)phase;
  return 1;
}

int32_t check_phase_table_speller_phase(speller_phase *const *phases, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (phases == nullptr || phases[i] == nullptr) {
      speller_report("Phase %d is missing.", static_cast<int>(i));
      return 0;
    }
  }
  return 1;
}

// Same pronunciation costs little, a near one more, a different one keeps
// the spelling distance less one insertion. k counts the letters the edit
// left alone; with a zero insertion cost no letter is counted as edited
// (dividing by it would be meaningless), so k is the longer length.
float phonetic_scale(const speller_phase *phase, const char *word, const char *suggestion,
                     const char *word_phonetic, const char *suggestion_phonetic,
                     editd_float_engine *engine, float old_cost) {
  if (engine == nullptr) return old_cost;
  const float ins = phase->insert_cost;
  const float del = phase->delete_cost;
  const float rep = phase->replace_cost;
  // The cost of turning the word into the suggestion (and likewise for the
  // pronunciations).
  const float d1 = edit_distance_float_buff(suggestion, word, engine, ins, del, rep);
  const float d2 =
      edit_distance_float_buff(suggestion_phonetic, word_phonetic, engine, ins, del, rep);
  const int64_t longer = static_cast<int64_t>(std::max(strlen(word), strlen(suggestion)));
  int64_t edited = 0;
  if (ins != 0.0f) {
    const double q = std::trunc(static_cast<double>(d1) / ins);
    edited = q >= 9e18 ? INT64_MAX / 2 : q <= -9e18 ? -(INT64_MAX / 2) : static_cast<int64_t>(q);
  }
  const int64_t k = std::max<int64_t>(0, longer - edited);
  const float c = phase->identity_cost;
  const float kc = static_cast<float>(k) * c;
  float term;
  if (d2 <= 0.001f)
    term = kc + (d1 >= 0.4f ? ins : 0.5f * ins);
  else if (d2 <= 0.25f)
    term = kc + (d1 >= 0.4f ? 2.0f * ins : ins);
  else
    return d1 - ins;
  return static_cast<float>(0.01 * static_cast<double>(d1) + static_cast<double>(term));
}
