// The speller object, its init file and its block.
#include "spell/speller/speller.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "encodings/lexicons/clmatcher.h"
#include "encodings/unicode/accent_table.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "fst/fso_checks.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_tab_l13.h"
#include "fst/layouts/at_tab_l13_image.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller_report.h"
#include "spell/speller/speller_user.h"
#include "spell/speller/speller_word_state.h"
#include "spell/speller/user_dic.h"
#include "spell/speller_tokenizer/html_tokenizer.h"
#include "spell/speller_tokenizer/speller_tokenizer.h"
#include "tokenize/classifier.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t CLMATCHER_TAG = 3402938;

// The speller's own tokenizers: held only when their owner is the speller's.
void release_tokenizer(tokenizer_o *tk, const speller *sp) {
  if (tk != nullptr) rm_tokenizer_o(tk, sp->owner_tag);
}

int32_t block_version() {
  const int32_t d = get_kx_write_time_stamp();
  if (d == 0 || d >= 20080428) return 6;
  if (d < 20030729) return 4;
  return 5;
}

// An automaton file or a bare block: both start the same way after the
// header, which is skipped when present.
bool skip_header_unless(FILE *in, int32_t type) {
  int32_t first = 0;
  if (!speller_get_i32(in, &first)) return false;
  if (first == type) {
    fseek(in, -4, SEEK_CUR);
    return true;
  }
  int32_t second = 0;
  return speller_get_i32(in, &second);
}

}  // namespace

speller *new_speller() {
  auto *sp = static_cast<speller *>(kx_alloc0(sizeof(speller)));
  if (sp == nullptr) return nullptr;
  sp->mem = 100000000;
  sp->encoding = 3;
  sp->engine = new_speller_engine();
  sp->user_dics = init_user_dic_set();
  if (sp->user_dics != nullptr) ++sp->user_dics->ref_count;
  sp->context = init_speller_context();
  if (sp->context != nullptr) ++sp->context->ref_count;
  sp->word_state = init_speller_word_state();
  if (sp->word_state != nullptr) ++sp->word_state->ref_count;
  sp->word_state_free = 1;
  sp->word_engine = new_speller_word_engine();
  if (sp->word_engine != nullptr) ++sp->word_engine->ref_count;
  sp->word_engine_free = 1;
  sp->initial_state = 100000000;
  sp->tokenizer = speller_tokenizer_to_tokenizer_o(init_speller_tokenizer());
  sp->tex_tokenizer = speller_tex_tokenizer_to_tokenizer_o(init_speller_tex_tokenizer());
  sp->html_tokenizer = init_word_html_tkz(0);
  for (tokenizer_o *tk : {sp->tokenizer, sp->tex_tokenizer, sp->html_tokenizer})
    if (tk != nullptr) add_count_tokenizer_o(tk);
  if (sp->engine == nullptr || sp->user_dics == nullptr || sp->context == nullptr ||
      sp->word_state == nullptr || sp->word_engine == nullptr || sp->tokenizer == nullptr ||
      sp->tex_tokenizer == nullptr || sp->html_tokenizer == nullptr) {
    free_speller(sp);
    return nullptr;
  }
  return sp;
}

namespace {

void release_all(speller *sp) {
  rm_speller_core(sp->core, 0);
  rm_speller_engine(sp->engine, 0);
  rm_user_dic_set(sp->user_dics, 0);
  rm_speller_context(sp->context, 0);
  rm_speller_word_state(sp->word_state, 0);
  rm_speller_word_engine(sp->word_engine, 0);
  if (sp->active_fso != nullptr) sp->active_fso->rmO(sp->active_fso, 0);
  release_tokenizer(sp->tokenizer, sp);
  release_tokenizer(sp->tex_tokenizer, sp);
  release_tokenizer(sp->html_tokenizer, sp);
  if (sp->ignore_list != nullptr) rm_at_l13(sp->ignore_list, 0);
  if (sp->ignore_table != nullptr) rm_at_tab_l13(sp->ignore_table, 0);
  if (sp->alphabet != nullptr) rm_accentuated_char(sp->alphabet, 0);
  if (sp->context_matcher != nullptr) rm_clmatcher(sp->context_matcher, 0);
  if (sp->context_classifier != nullptr) rm_classifier(sp->context_classifier, 0);
  if (sp->owner_tag != -1) {
    kx_free(sp->to_local);
    kx_free(sp->from_local);
  }
}

}  // namespace

void rm_speller(speller *sp, int32_t owner) {
  if (sp == nullptr) return;
  if (sp->ref_count < 2) {
    if (sp->owner_tag == -1) return;
    release_all(sp);
    kx_free(sp);
  } else if (owner == sp->owner_tag) {
    --sp->ref_count;
  }
}

void free_speller(speller *sp) {
  if (sp == nullptr) return;
  release_all(sp);
  kx_free(sp);
}

void set_core_speller(speller *sp, speller_core *core) {
  if (sp->core != nullptr && sp->core != core) rm_speller_core(sp->core, 0);
  if (sp->core != core && core != nullptr && core->owner_tag == 0) ++core->ref_count;
  sp->core = core;
  if (sp->active_fso != nullptr) sp->active_fso->rmO(sp->active_fso, 0);
  sp->active_fso = core != nullptr ? core->main_fso : nullptr;
  if (sp->active_fso != nullptr) ++sp->active_fso->ref_count;
  sp->initial_state = 0;
}

void set_phase_speller(speller *sp, speller_phase *phase, uint32_t index) {
  set_phase_speller_context(sp->context, phase, index);
}

void update_initial_state(speller *sp) { sp->initial_state = 0; }

speller_word_engine *get_speller_word_engine(speller *sp) {
  if (sp->word_engine_free != 1) {
    speller_report("The speller cannot recognize several words simultaneously.");
    return nullptr;
  }
  sp->word_engine_free = 0;
  clear_phase_speller_word_engine(sp->word_engine);
  return sp->word_engine;
}

void release_speller_word_engine(speller *sp) { sp->word_engine_free = 1; }

speller_word_state *get_speller_word_state(speller *sp) {
  if (sp->word_state_free == 0) {
    speller_report("The speller cannot recognize several word simultenously.");
    return nullptr;
  }
  speller_word_engine *we = get_speller_word_engine(sp);
  if (we == nullptr) return nullptr;
  sp->word_state_free = 0;
  sp->word_state->word_engine = we;
  return sp->word_state;
}

int32_t release_speller_word_state(speller *sp) {
  clear_word_state(sp->word_state);
  sp->word_state_free = 1;
  sp->word_engine_free = 1;
  return 1;
}

tokenizer_o *get_tokenizer_o_speller(speller *sp, int32_t html) {
  return html != 0 ? sp->html_tokenizer : sp->tokenizer;
}

void set_encoding_speller(speller *sp, uint32_t id) { sp->encoding = id; }

// ---------------------------------------------------------------------------
// Init file

namespace {

bool parse_u32(const std::string &text, uint32_t *out) {
  const char *s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  if (*s < '0' || *s > '9') return false;
  errno = 0;
  const unsigned long v = strtoul(s, nullptr, 10);
  if (errno != 0 || v > 0xFFFFFFFFul) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

bool parse_float(const std::string &text, float *out) {
  const char *s = text.c_str();
  char *end = nullptr;
  const float v = strtof(s, &end);
  if (end == s) return false;
  *out = v;
  return true;
}

// "%d\t%s": the index, a tab (any run of blanks) and the path, whole.
bool parse_passe(const std::string &value, int32_t *index, std::string *path) {
  const char *s = value.c_str();
  char *end = nullptr;
  const long v = strtol(s, &end, 10);
  if (end == s || v < 0 || v > 0x7FFFFFFF) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end == 0) return false;
  *index = static_cast<int32_t>(v);
  *path = end;
  return true;
}

bool add_active_user_dic(speller *sp, user_dic *dic) {
  if (dic == nullptr) return false;
  const uint32_t index = add_user_dic_speller(sp, dic);
  activate_user_dic_speller(sp, index);
  return true;
}

// One line's key and value applied; false after its report.
bool apply_line(speller *sp, const std::string &key, const std::string &value) {
  if (key == "core" || key == "core_init") {
    const bool binary = key == "core";
    FILE *in = fopen(value.c_str(), binary ? "rb" : "r");
    if (in == nullptr) {
      speller_report(binary ? "cannot open core dictionary file %s."
                            : "Cannot open cor_init dictionary file %s.",
                     value.c_str());
      return false;
    }
    speller_core *core = nullptr;
    if (binary) {
      if (skip_header_unless(in, SPELLER_CORE_TYPE)) core = read_speller_core(in);
      else speller_report("incorrect file type");
    } else {
      core = read_with_init_file_speller_core(in);
    }
    p_fclose(in);
    if (core == nullptr) return false;
    set_core_speller(sp, core);
    return true;
  }
  if (key == "max_suggestions" || key == "global_threshold") {
    bool ok = key == "max_suggestions" ? parse_u32(value, &sp->context->max_suggestions)
                                       : parse_float(value, &sp->context->global_threshold);
    if (!ok) speller_report("init_file: incorrect syntax for line: %s\t%s", key.c_str(), value.c_str());
    return ok;
  }
  if (key == "passe") {
    int32_t index = 0;
    std::string path;
    if (!parse_passe(value, &index, &path)) {
      speller_report("init_file: incorrect syntax for line: %s\t%s", key.c_str(), value.c_str());
      return false;
    }
    FILE *in = fopen(path.c_str(), "r");
    if (in == nullptr) {
      speller_report("I can't open %s for line: %s\t%s", path.c_str(), key.c_str(), value.c_str());
      return false;
    }
    speller_phase *phase = read_ascii_speller_phase(in);
    p_fclose(in);
    if (phase == nullptr) return false;
    set_phase_speller(sp, phase, static_cast<uint32_t>(index));
    return true;
  }
  if (key == "user" || key == "bin_user") {
    FILE *in = fopen(value.c_str(), key == "user" ? "r" : "rb");
    if (in == nullptr) {
      speller_report("I can't open the user dictionary %s.", value.c_str());
      return false;
    }
    user_dic *dic = nullptr;
    if (key == "user") {
      dic = load_user_dic(in, sp);
    } else {
      int32_t family = 0;
      read_file_type(in, &family);
      FSOBJECT *fso = read_fsobject(in);
      if (fso != nullptr) dic = init_user_dic_with_fso(fso);
    }
    p_fclose(in);
    return add_active_user_dic(sp, dic);
  }
  if (key == "alphabet") {
    FILE *in = fopen(value.c_str(), "r");
    if (in == nullptr) {
      speller_report("I can't open the alphabet %s.", value.c_str());
      return false;
    }
    accentuated_char *alphabet = read_from_alphabet_file(in);
    p_fclose(in);
    if (alphabet == nullptr) return false;
    if (sp->alphabet != nullptr) rm_accentuated_char(sp->alphabet, 0);
    sp->alphabet = alphabet;
    return true;
  }
  return true;  // an unknown key is passed over
}

}  // namespace

speller *read_speller_with_init_file(FILE *stream) {
  speller *sp = new_speller();
  if (sp == nullptr) return nullptr;
  d_string *line = init_d_string(200);
  bool failed = line == nullptr;
  // Every line is applied and every fault reported; a speller that lacks
  // what a line asked for is not given.
  while (line != nullptr && d_string_fgets(line, stream)) {
    const std::string text = get_buff_d_string(line);
    if (text.empty()) continue;
    const size_t tab = text.find('\t');
    if (tab == std::string::npos) {
      speller_report("init_file: incorrect syntax on line \"%s\".", text.c_str());
      failed = true;
    } else if (!apply_line(sp, text.substr(0, tab), text.substr(tab + 1))) {
      failed = true;
    }
  }
  free_d_string(line);
  if (!failed) {
    if (check_phase_table_speller_phase(sp->context->phases, sp->context->nb_phases) == 0) {
      failed = true;
    } else if (sp->core == nullptr) {
      speller_report("No core specified.");
      failed = true;
    }
  }
  if (failed) {
    free_speller(sp);
    return nullptr;
  }
  return sp;
}

// ---------------------------------------------------------------------------
// Block

speller *read_speller(FILE *stream) {
  int32_t type = 0, version = 0, mem = 0;
  if (!speller_get_i32(stream, &type) || type != SPELLER_TYPE) {
    speller_report("File of incorrect type.");
    return nullptr;
  }
  if (!speller_get_i32(stream, &version) || version < 1 || version > 6) {
    speller_report("Unknown speller version: %d.", version);
    return nullptr;
  }
  if (!speller_get_i32(stream, &mem)) {
    speller_report("Bad speller in file.");
    return nullptr;
  }
  speller *sp = new_speller();
  if (sp == nullptr) return nullptr;
  auto fail = [sp](bool report) -> speller * {
    if (report) speller_report("Bad speller in file.");
    free_speller(sp);
    return nullptr;
  };
  sp->mem = static_cast<uint32_t>(mem);
  speller_core *core = read_speller_core(stream);
  if (core == nullptr) return fail(false);
  set_core_speller(sp, core);
  speller_context *context = read_speller_context(stream);
  if (context == nullptr) return fail(false);
  rm_speller_context(sp->context, 0);
  sp->context = context;
  ++context->ref_count;
  if (version >= 2) {
    int32_t flag = 0;
    if (!speller_get_i32(stream, &flag) || (flag != 0 && flag != 1)) return fail(true);
    if (flag == 1) {
      sp->alphabet = version == 6 ? read_accentuated_char(stream) : read_from_alphabet_file(stream);
      if (sp->alphabet == nullptr) return fail(version != 6);
    }
    const uint32_t before = sp->user_dics->nb_dics;
    if (read_user_dics_user_dic_set(stream, sp->user_dics) < 0) return fail(false);
    for (uint32_t i = before; i < sp->user_dics->nb_dics; ++i) activate_user_dic_speller(sp, i);
  }
  if (version >= 3) {
    int32_t tag = 0, required = 0;
    if (!speller_get_i32(stream, &tag)) return fail(true);
    if (tag == CLMATCHER_TAG) {
      sp->context_matcher = read_clmatcher(stream);
      if (sp->context_matcher == nullptr) return fail(false);
    }
    if (!speller_get_i32(stream, &required)) return fail(true);
    sp->context_required = static_cast<uint32_t>(required);
  }
  if (version >= 4) {
    int32_t germanic = 0;
    if (!speller_get_i32(stream, &germanic)) return fail(true);
    sp->germanic_compounding = static_cast<uint32_t>(germanic);
  }
  if (version >= 5) {
    int32_t encoding = 0;
    if (!speller_get_i32(stream, &encoding)) return fail(true);
    sp->encoding = static_cast<uint32_t>(encoding);
  }
  return sp;
}

int32_t write_speller(FILE *stream, const speller *sp) {
  if (sp->core == nullptr) {
    speller_report("No core specified.");
    return 0;
  }
  if (check_phase_table_speller_phase(sp->context->phases, sp->context->nb_phases) == 0) return 0;
  const int32_t version = block_version();
  kx_write_int32_t(stream, SPELLER_TYPE);
  kx_write_int32_t(stream, version);
  kx_write_int32_t(stream, static_cast<int32_t>(sp->mem));
  if (write_speller_core(stream, sp->core) == 0) return 0;
  if (write_speller_context(stream, sp->context) == 0) return 0;
  kx_write_int32_t(stream, sp->alphabet != nullptr ? 1 : 0);
  if (sp->alphabet != nullptr) {
    if (version == 6) write_accentuated_char(stream, sp->alphabet);
    else write_to_alphabet_file_accentuated_char(stream, sp->alphabet);
  }
  // Every dictionary of the set: one count, one block each.
  write_user_dics_user_dic_set(stream, sp->user_dics);
  if (sp->context_matcher != nullptr) {
    kx_write_int32_t(stream, CLMATCHER_TAG);
    write_clmatcher(stream, sp->context_matcher);
  } else {
    kx_write_int32_t(stream, 100000000);
  }
  kx_write_int32_t(stream, static_cast<int32_t>(sp->context_required));
  kx_write_int32_t(stream, static_cast<int32_t>(sp->germanic_compounding));
  if (version >= 5) kx_write_int32_t(stream, static_cast<int32_t>(sp->encoding));
  return 1;
}

int32_t save_speller(const char *path, const speller *sp) {
  return kx_write_file_with(path, [sp](FILE *out) {
    write_file_type(out, SPELLER_FAMILY, SPELLER_TYPE);
    return write_speller(out, sp) != 0;
  });
}

speller *load_speller(const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    speller_report("%s: cannot open file", path);
    return nullptr;
  }
  int32_t family = 0;
  const int32_t type = read_file_type(in, &family);
  speller *sp = nullptr;
  if (type != SPELLER_TYPE) {
    speller_report("%s: incorrect file type (%d)", path, type);
  } else {
    sp = read_speller(in);
  }
  p_fclose(in);
  return sp;
}

// ---------------------------------------------------------------------------
// Displays and checks

void display_speller(FILE *stream, const speller *sp) {
  fputs("SPELLER:\n", stream);
  fprintf(stream, "mem: %d.\n", static_cast<int>(sp->mem));
  display_speller_context(stream, sp->context);
}

uint64_t display_memory_speller(FILE *stream, const speller *sp) {
  fputs("MEMORY USAGE FOR SPELLER:\n", stream);
  fprintf(stream, "the structure:%d\n", static_cast<int>(sizeof(speller)));
  uint64_t total = sizeof(speller);
  if (sp->core != nullptr) total += display_memory_speller_core(stream, sp->core);
  total += display_memory_speller_engine(stream, sp->engine);
  total += display_memory_speller_word_engine(stream, sp->word_engine);
  total += display_memory_user_dic_set(stream, sp->user_dics);
  if (sp->ignore_list != nullptr) total += mem_at_l13(sp->ignore_list);
  else if (sp->ignore_table != nullptr) total += mem_at_tab_l13(sp->ignore_table);
  fprintf(stream, "TOTAL SPELLER: %d.\n", static_cast<int>(total));
  return total;
}

uint64_t display_memory_speller_std(const speller *sp) { return display_memory_speller(stdout, sp); }

int32_t assert_struct_speller(const speller *sp) {
  if (sp->core != nullptr) assert_struct_speller_core(sp->core);
  assert_struct_speller_engine();
  assert_struct_speller_context(sp->context);
  assert_struct_speller_word_engine(sp->word_engine);
  if (sp->context->uses_ignore != 0 && sp->ignore_list != nullptr) assert_struct_at_l13(sp->ignore_list);
  return 1;
}
