// The thread speller, its files and its per-thread engine.
#include "spell/speller/thread_speller.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/jeepsort.h"
#include "foundation/tables.h"
#include "fst/stream_words.h"
#include "spell/cspeller/cspeller.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/speller_image.h"
#include "spell/speller/speller_report.h"
#include "spell/speller/speller_word_state.h"
#include "spell/speller/suggest_flow.h"
#include "tokenize/classifier.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t NONE_TAG = 100000000;
constexpr uint32_t IMAGE_OWNER = 0xFFFFFFFFu;  // -1: a record inside a memory image
constexpr uint32_t EDIT_CELLS = 100;
// Before the speller's tag: the phases' settings that the speller block's
// phase records do not carry (see write_phase_settings).
constexpr int32_t PHASE_SETTINGS_TAG = 2093894;
constexpr float NEW_ACCENT_VARIANT_COST = 0.03f;

thread_speller_image_hook image_hook = load_image_thread_speller;
thread_speller_thesaurus_release thesaurus_release = nullptr;

void hold(speller *sp) {
  if (sp != nullptr && sp->owner_tag == 0) ++sp->ref_count;
}
void hold(cspeller *csp) {
  if (csp != nullptr && csp->owner_tag == 0) ++csp->ref_count;
}

// Restores the stream position after a look at the first two words.
bool peek_type_version(FILE *stream, int32_t *type, int32_t *version) {
  const long at = ftell(stream);
  const bool ok = speller_get_i32(stream, type) && speller_get_i32(stream, version);
  if (at >= 0) fseek(stream, at, SEEK_SET);
  return ok && at >= 0;
}

// A speller used only through per-thread engines: neither word state nor
// word engine of its own, and both marked in use so that a call that asks
// for them is refused instead of reaching a missing object.
void drop_own_scratch(speller *sp) {
  rm_speller_word_state(sp->word_state, 0);
  rm_speller_word_engine(sp->word_engine, 0);
  sp->word_state = nullptr;
  sp->word_engine = nullptr;
  sp->word_state_free = 0;
  sp->word_engine_free = 0;
}

// A phase record in a speller block carries neither the rescoring switch
// nor the accent-variant cost: its reader takes the rescoring from
// `do_phonetics` and the cost from a new phase. A phase set otherwise
// would answer differently once read back (and differently from its memory
// image, which carries both).
bool read_back_differs(const speller_phase *p) {
  const int32_t scale = p->do_phonetics != 0 ? 1 : 0;
  return p->phase_scale != scale ||
         std::memcmp(&p->accent_variant_cost, &NEW_ACCENT_VARIANT_COST, sizeof(float)) != 0;
}

const speller_context *phases_of(const speller *sp) {
  if (sp == nullptr || sp->context == nullptr || sp->context->phases == nullptr) return nullptr;
  return sp->context;
}

// Written only when a phase needs it, so that the block of a speller
// whose phases read back as they are keeps its bytes (and older readers
// keep reading it): the tag, the phase count, then for each phase its
// rescoring switch and the bits of its accent-variant cost.
void write_phase_settings(FILE *stream, const speller *sp) {
  const speller_context *c = phases_of(sp);
  if (c == nullptr) return;
  bool needed = false;
  for (uint32_t i = 0; i < c->nb_phases && !needed; ++i)
    needed = c->phases[i] != nullptr && read_back_differs(c->phases[i]);
  if (!needed) return;
  kx_write_int32_t(stream, PHASE_SETTINGS_TAG);
  kx_write_int32_t(stream, static_cast<int32_t>(c->nb_phases));
  for (uint32_t i = 0; i < c->nb_phases; ++i) {
    const speller_phase *p = c->phases[i];
    kx_write_int32_t(stream, p != nullptr ? p->phase_scale : 0);
    kx_write_float(stream, p != nullptr ? p->accent_variant_cost : NEW_ACCENT_VARIANT_COST);
  }
}

struct phase_setting {
  int32_t scale;
  float accent;
};

// The settings after the tag; false when the count cannot be right.
bool read_phase_settings(FILE *stream, std::vector<phase_setting> *settings) {
  int32_t n = 0;
  if (!speller_get_i32(stream, &n) || n < 0) return false;
  const int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && static_cast<int64_t>(n) * 8 > left) return false;
  settings->resize(static_cast<size_t>(n));
  for (phase_setting &s : *settings) {
    uint32_t bits = 0;
    if (!speller_get_i32(stream, &s.scale) || (s.scale != 0 && s.scale != 1) ||
        !fst_get_u32(stream, &bits))
      return false;
    std::memcpy(&s.accent, &bits, sizeof bits);
  }
  return true;
}

// The settings go to the speller's phases, one each.
bool apply_phase_settings(speller *sp, const std::vector<phase_setting> &settings) {
  const speller_context *c = phases_of(sp);
  if (c == nullptr || c->nb_phases != settings.size()) return false;
  for (uint32_t i = 0; i < c->nb_phases; ++i) {
    speller_phase *p = c->phases[i];
    if (p == nullptr) continue;
    p->phase_scale = settings[i].scale;
    p->scale_fn = settings[i].scale != 0 ? phonetic_scale : nullptr;
    p->accent_variant_cost = settings[i].accent;
  }
  return true;
}

thread_speller *wrap(speller *sp, cspeller *csp) {
  thread_speller *ts = init_thread_speller(sp, csp);
  if (ts == nullptr) {
    rm_speller(sp, 0);
    rm_cspeller(csp, 0);
  }
  return ts;
}

}  // namespace

thread_speller_thesaurus_release set_thread_speller_thesaurus_release(
    thread_speller_thesaurus_release release) {
  const thread_speller_thesaurus_release old = thesaurus_release;
  thesaurus_release = release;
  return old;
}

thread_speller *init_thread_speller(speller *sp, cspeller *csp) {
  auto *ts = static_cast<thread_speller *>(kx_alloc0(sizeof(thread_speller)));
  if (ts == nullptr) return nullptr;
  ts->speller = sp;
  ts->cspeller = csp;
  hold(sp);
  hold(csp);
  return ts;
}

void rm_thread_speller(thread_speller *ts, uint32_t owner) {
  if (ts == nullptr) return;
  if (ts->ref_count >= 2) {
    if (owner == ts->owner_tag) --ts->ref_count;
    return;
  }
  if (ts->owner_tag == IMAGE_OWNER) {
    // A record inside a larger image belongs to it; a thread speller
    // mapped from its own file (its loader set the mapping words) is
    // given back with what the process added to it.
    if (ts->image_address != 0) free_mmap_thread_speller(ts);
    return;
  }
  rm_speller(ts->speller, 0);
  rm_cspeller(ts->cspeller, 0);
  if (ts->accepted_words != nullptr) rm_hash_string(ts->accepted_words, 0);
  if (ts->thesaurus != nullptr && thesaurus_release != nullptr) thesaurus_release(ts->thesaurus, 0);
  if (ts->predefined != nullptr) rm_classifier(ts->predefined, 0);
  kx_free(ts);
}

void acquire_thread_thread_speller(thread_speller *ts, uint32_t owner, int32_t force) {
  // A record in an image keeps its tag: a release that took it for the
  // owner's would free memory of the image.
  if (ts == nullptr || ts->owner_tag == IMAGE_OWNER) return;
  if (force != 0 || ts->owner_tag == 0) ts->owner_tag = owner;
}

speller *get_sp_thread_speller(const thread_speller *ts) {
  return ts != nullptr ? ts->speller : nullptr;
}

void set_germanic_compounding_thread_speller(thread_speller *ts) {
  if (ts != nullptr && ts->speller != nullptr) ts->speller->germanic_compounding = 1;
}

int32_t assert_struct_thread_speller(const thread_speller *ts) {
  if (ts != nullptr && ts->speller != nullptr) assert_struct_speller(ts->speller);
  return 1;
}

// ---------------------------------------------------------------------------
// Files

int32_t write_thread_speller(FILE *stream, const thread_speller *ts) {
  if (ts == nullptr) return 0;
  kx_write_int32_t(stream, THREAD_SPELLER_TYPE);
  kx_write_int32_t(stream, THREAD_SPELLER_VERSION);
  if (ts->speller != nullptr) {
    write_phase_settings(stream, ts->speller);
    kx_write_int32_t(stream, SPELLER_TYPE);
    if (write_speller(stream, ts->speller) == 0) return 0;
  } else {
    kx_write_int32_t(stream, NONE_TAG);
  }
  if (ts->cspeller != nullptr) {
    kx_write_int32_t(stream, CSPELLER_TYPE);
    if (write_cspeller(stream, ts->cspeller) == 0) return 0;
  } else {
    kx_write_int32_t(stream, NONE_TAG);
  }
  return 1;
}

thread_speller *read_thread_speller(FILE *stream) {
  int32_t type = 0, version = 0, tag = 0;
  if (!speller_get_i32(stream, &type) || type != THREAD_SPELLER_TYPE) return nullptr;
  if (!speller_get_i32(stream, &version) || version != THREAD_SPELLER_VERSION) return nullptr;
  if (!speller_get_i32(stream, &tag)) return nullptr;
  std::vector<phase_setting> settings;
  const bool has_settings = tag == PHASE_SETTINGS_TAG;
  if (has_settings && (!read_phase_settings(stream, &settings) || !speller_get_i32(stream, &tag) ||
                       tag != SPELLER_TYPE))
    return nullptr;
  speller *sp = nullptr;
  if (tag == SPELLER_TYPE) {
    if ((sp = read_main_process_speller(stream)) == nullptr) return nullptr;
    if (has_settings && !apply_phase_settings(sp, settings)) {
      rm_speller(sp, 0);
      return nullptr;
    }
  } else if (tag != NONE_TAG) {
    return nullptr;
  }
  cspeller *csp = nullptr;
  if (!speller_get_i32(stream, &tag) || (tag != CSPELLER_TYPE && tag != NONE_TAG) ||
      (tag == CSPELLER_TYPE && (csp = read_cspeller(stream)) == nullptr)) {
    rm_speller(sp, 0);
    return nullptr;
  }
  return wrap(sp, csp);
}

int32_t save_thread_speller(const char *path, const thread_speller *ts) {
  FILE *out = fopen(path, "wb");
  if (out == nullptr) {
    speller_report("%s: cannot open file for writing", path);
    return 0;
  }
  write_file_type(out, SPELLER_FAMILY, THREAD_SPELLER_TYPE);
  const int32_t ok = write_thread_speller(out, ts);
  if (p_fclose(out) != 0 || ok == 0) {
    remove(path);
    return 0;
  }
  return 1;
}

int32_t name_ends_with(const char *path, const char *suffix) {
  if (path == nullptr || suffix == nullptr) return 0;
  const char *slash = std::strrchr(path, '/');
  const char *name = slash != nullptr ? slash + 1 : path;
  const size_t n = std::strlen(name), k = std::strlen(suffix);
  return n >= k && std::strcmp(name + n - k, suffix) == 0 ? 1 : 0;
}

thread_speller_image_hook set_thread_speller_image_hook(thread_speller_image_hook hook) {
  const thread_speller_image_hook old = image_hook;
  image_hook = hook;
  return old;
}

thread_speller *load_thread_speller(const char *path, uint32_t owner) {
  if (name_ends_with(path, ".ss") != 0) {
    if (image_hook != nullptr) return image_hook(path, owner);
    speller_report("%s: cannot open file\n", path);
    return nullptr;
  }
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    speller_report("Unable to open %s.", path);
    return nullptr;
  }
  int32_t family = 0;
  const int32_t type = read_file_type(in, &family);
  thread_speller *ts = nullptr;
  if (type == SPELLER_TYPE) {
    speller *sp = read_speller(in);
    if (sp != nullptr) ts = wrap(sp, nullptr);
  } else if (type == CSPELLER_TYPE) {
    cspeller *csp = read_cspeller(in);
    if (csp != nullptr) ts = wrap(nullptr, csp);
  } else if (type == THREAD_SPELLER_TYPE) {
    ts = read_thread_speller(in);
  } else {
    speller_report("Incorrect file type for %s.", path);
  }
  p_fclose(in);
  if (ts != nullptr) ts->owner_tag = owner;
  return ts;
}

speller *read_main_process_speller(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!peek_type_version(stream, &type, &version) || type != SPELLER_TYPE) {
    speller_report("File of incorrect type.");
    return nullptr;
  }
  if (version < 1 || version > 6) {
    speller_report("Unknown version: %d.", version);
    return nullptr;
  }
  speller *sp = read_speller(stream);
  if (sp == nullptr || version == 6) return sp;
  drop_own_scratch(sp);
  if (version < 5) sp->encoding = 0;
  return sp;
}

speller *new_main_process_speller() {
  speller *sp = new_speller();
  if (sp != nullptr) drop_own_scratch(sp);
  return sp;
}

// ---------------------------------------------------------------------------
// Per-thread engine

thread_speller_engine *init_thread_speller_engine() {
  auto *e = static_cast<thread_speller_engine *>(kx_alloc0(sizeof(thread_speller_engine)));
  if (e == nullptr) return nullptr;
  e->word_state = init_speller_word_state();
  e->word_engine = new_speller_word_engine();
  e->editd = init_editd_float_engine(EDIT_CELLS, EDIT_CELLS);
  if (e->word_state == nullptr || e->word_engine == nullptr || e->editd == nullptr) {
    rm_thread_speller_engine(e, 0);
    return nullptr;
  }
  ++e->word_state->ref_count;
  ++e->word_engine->ref_count;
  e->word_state->word_engine = e->word_engine;
  return e;
}

void rm_thread_speller_engine(thread_speller_engine *engine, uint32_t owner) {
  if (engine == nullptr || owner != engine->owner_tag) return;
  if (engine->ref_count >= 2) {
    --engine->ref_count;
    return;
  }
  rm_speller_word_state(engine->word_state, 0);
  rm_speller_word_engine(engine->word_engine, 0);
  if (engine->context_tokenizer != nullptr) {
    tokenizer_o *tk = engine->context_tokenizer;
    auto *t = static_cast<token *>(engine->context_cursor);
    if (t != nullptr) rmToken_tokenizer_o(tk, t, 0);
    rm_tokenizer_o(tk, 0);
  }
  if (engine->editd != nullptr) free_editd_float_engine(engine->editd);
  kx_free(engine);
}

uint32_t suggest_correction_with_cost_thread_speller(d_string *text, dl_tab *offsets,
                                                     df_tab *costs, char separator,
                                                     const char *word, thread_speller *ts,
                                                     thread_speller_engine *engine) {
  if (ts == nullptr || engine == nullptr || word == nullptr) return 0;
  if (ts->speller != nullptr) {
    const uint32_t n = internal_suggest_correction_with_cost_speller(
        text, offsets, costs, separator, word, ts->speller, ts->speller->active_fso,
        engine->word_state, engine->editd);
    if (n != 0) return n;
  }
  if (ts->cspeller == nullptr) return 0;
  std::string copy = word;
  return static_cast<uint32_t>(
      suggest_correction_cspeller(text, offsets, separator, copy.data(), ts->cspeller, nullptr));
}
