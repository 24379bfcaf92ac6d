// The automaton tokenizer: construction from a rules file, the normaliser
// and case mapping, release, tokens and their kind scratch, case classes.
#include "tokenize/aut_tokenizer.h"

#include <cstring>
#include <string>

#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/prune_fso.h"
#include "fst/transduce_fso.h"
#include "fst/union_fso.h"
#include "grammar/parse_repository/parse_repository.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_engine.h"
#include "tokenize/aut_tokenizer_internal.h"
#include "tokenize/token.h"

namespace {

void report(int32_t level, const char *format, const char *text) {
  d_string *message = init_sprintf_d_string(format, text);
  pup_exeption(level, message != nullptr ? message->buffer : format);
  free_d_string(message);
}

void release(FSOBJECT *fso) {
  if (fso != nullptr) rm_fsobject(fso);
}

// The type of a rule line: the leading digits after its last comma.
int32_t rule_type(const char *text) {
  int64_t value = 0;
  for (const char *p = text; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

// The rule's automaton with every final state given the type.
FSOBJECT *rule_automaton(const char *pattern, int32_t type, treg_engine *engine) {
  FSOBJECT *fso = regex_to_fso_treg(pattern, nullptr, nullptr, engine);
  if (fso == nullptr) return nullptr;
  for (uint32_t s = 0; s < fso->nb_states; ++s)
    if (fso->stateType(fso, s) != 0) fso->setStateType(fso, s, type);
  return fso;
}

// The union of the rules, minimised, pruned and in the direct-access
// layout (the editable one when no byte is free for its marks).
FSOBJECT *finished(FSOBJECT *united) {
  gmnm_fso(united, 1, nullptr, nullptr, nullptr);
  FSOBJECT *pruned = prune_fso(united, 0);
  release(united);
  return direct_fso_aut_tokenizer(pruned);
}

void free_tables(aut_tokenizer *tk) {
  kx_free(tk->compound_types);
  kx_free(tk->form_starts);
  kx_free(tk->form_lists);
  kx_free(tk->part_counts);
  kx_free(tk->first_parts);
  kx_free(tk->part_labels);
  kx_free(tk->part_offsets);
}

}  // namespace

aut_tokenizer *init_aut_tokenizer() {
  auto *tk = static_cast<aut_tokenizer *>(kx_alloc0(sizeof(aut_tokenizer)));
  if (tk != nullptr) tk->encoding_mark = AUT_TOKENIZER_UTF8;
  return tk;
}

aut_tokenizer *build_aut_tokenizer(hash_string *map, const char *path) {
  FILE *stream = path != nullptr ? std::fopen(path, "r") : nullptr;
  if (stream == nullptr) {
    report(KX_LEVEL_ERROR, "%s: cannot open configuration file\n", path != nullptr ? path : "");
    return nullptr;
  }
  create_parse_repository();
  treg_engine *engine = init_treg_engine();
  d_string *line = init_d_string(200);
  FSOBJECT *united = nullptr;
  bool ok = engine != nullptr && line != nullptr;
  while (ok && d_string_fgets(line, stream)) {
    char *text = line->buffer;
    if (text[0] == 0) continue;
    if (text[0] == '#') {
      if (map != nullptr && std::strncmp(text, "#MAP:", 5) == 0 && line->length >= 6) {
        const char key[2] = {text[5], 0};
        add_string_elt_hash_string(map, key, line->length >= 7 ? text + 7 : "");
      }
      continue;
    }
    char *comma = std::strrchr(text, ',');
    if (comma == nullptr) {
      report(KX_LEVEL_WARNING, "Missing token type in rule \"%s\"\n", text);
      continue;
    }
    const int32_t type = rule_type(comma + 1);
    *comma = 0;
    FSOBJECT *rule = rule_automaton(text, type, engine);
    if (rule == nullptr) {
      report(KX_LEVEL_ERROR, "Failed to parse regular expression \"%s\"\n", text);
      ok = false;
      break;
    }
    if (united == nullptr) {
      united = rule;
      continue;
    }
    // The rules so far are the first operand: where both accept a text,
    // the earlier rule's type is kept.
    FSOBJECT *both = union_fso(united, rule);
    release(united);
    release(rule);
    united = both;
    if (united == nullptr) ok = false;
  }
  std::fclose(stream);
  free_d_string(line);
  if (engine != nullptr) rm_treg_engine(engine, engine->owner);
  delete_parse_repository();
  if (ok && united == nullptr) {
    report(KX_LEVEL_ERROR, "%s: no token rule\n", path);
    return nullptr;
  }
  if (!ok) {
    release(united);
    return nullptr;
  }
  FSOBJECT *tokens = finished(united);
  if (tokens == nullptr) return nullptr;
  aut_tokenizer *tk = init_aut_tokenizer();
  if (tk == nullptr) {
    release(tokens);
    return nullptr;
  }
  tk->tokens = tokens;
  return tk;
}

int32_t add_normalizer_fso_aut_tokenizer(aut_tokenizer *tk, const char *path) {
  FSOBJECT *fso = load_fsobject(path);
  if (fso == nullptr) return 0;
  release(tk->normaliser);
  tk->normaliser = fso;
  return 1;
}

int32_t add_case_mapping_aut_tokenizer(aut_tokenizer *tk, const char *path) {
  case_mapping *mapping = load_case_mapping(path);
  if (mapping == nullptr) return 0;
  if (tk->case_map != nullptr) rm_case_mapping(tk->case_map, tk->case_map->owner);
  tk->case_map = mapping;
  return 1;
}

void rm_aut_tokenizer(aut_tokenizer *tk, int32_t owner) {
  if (tk == nullptr || tk->owner == -1) return;
  if (tk->ref_count > 1) {
    if (tk->owner == owner) tk->ref_count--;
    return;
  }
  drop_walk_tables_aut_tokenizer(tk);
  release(tk->tokens);
  release(tk->compounds);
  release(tk->contractions);
  release(tk->known_types);
  release(tk->normaliser);
  if (tk->forms != nullptr) rm_static_d_strings(tk->forms, tk->forms->owner);
  if (tk->part_alph != nullptr) rm_alph_o(tk->part_alph, tk->part_alph->owner_tag);
  if (tk->case_map != nullptr) rm_case_mapping(tk->case_map, tk->case_map->owner);
  free_tables(tk);
  kx_free(tk);
}

void acquire_thread_aut_tokenizer(aut_tokenizer *tk, int32_t owner, int32_t force) {
  if (force || tk->owner == 0) tk->owner = owner;
}

int32_t assert_struct_aut_tokenizer(aut_tokenizer *) { return 1; }

// ---------------------------------------------------------------------------
// Tokens

aut_tokenizer_engine *init_aut_tokenizer_engine() {
  auto *e = static_cast<aut_tokenizer_engine *>(kx_alloc0(sizeof(aut_tokenizer_engine)));
  if (e == nullptr) return nullptr;
  e->configurations_room = 1000;
  e->configurations = static_cast<uint64_t *>(kx_alloc0(sizeof(uint64_t) * e->configurations_room));
  e->table_room = 3000;
  e->table = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * e->table_room));
  e->positions_room = 10;
  e->positions = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * e->positions_room));
  e->text = init_d_string(100);
  e->scratch = init_d_string(100);
  if (e->configurations == nullptr || e->table == nullptr || e->positions == nullptr ||
      e->text == nullptr || e->scratch == nullptr) {
    free_aut_tokenizer_engine(e);
    return nullptr;
  }
  return e;
}

void free_aut_tokenizer_engine(aut_tokenizer_engine *e) {
  if (e == nullptr) return;
  kx_free(e->configurations);
  kx_free(e->table);
  kx_free(e->positions);
  free_d_string(e->text);
  free_d_string(e->scratch);
  if (e->first != nullptr) {
    free_d_string(e->first->mapped);
    rm_token(e->first, e->first->owner);
  }
  kx_free(e);
}

token *init_token_aut_tokenizer(aut_tokenizer *tk) {
  token *t = init_token();
  if (t == nullptr) return nullptr;
  if (tk != nullptr && (tk->lookahead != 0 || tk->compounds != nullptr))
    t->kind_data = init_aut_tokenizer_engine();
  if (tk != nullptr && tk->compounds != nullptr) t->mapped = init_d_string(100);
  t->normalised = init_d_string(100);
  t->normaliser_scratch = init_d_string(100);
  t->contraction_index = AUT_NONE;
  return t;
}

void rm_token_aut_tokenizer(aut_tokenizer *, token *t, int32_t owner) {
  if (t == nullptr) return;
  if (t->ref_count > 1) {
    if (t->owner == owner) t->ref_count--;
    return;
  }
  free_aut_tokenizer_engine(static_cast<aut_tokenizer_engine *>(t->kind_data));
  t->kind_data = nullptr;
  free_d_string(t->mapped);
  free_d_string(t->normalised);
  free_d_string(t->normaliser_scratch);
  t->mapped = t->normalised = t->normaliser_scratch = nullptr;
  rm_token(t, owner);
}

// ---------------------------------------------------------------------------
// Normalisation and case classes

token *get_normalized_token_aut_tokenizer(token *t, aut_tokenizer *tk) {
  if (t == nullptr || tk == nullptr || tk->normaliser == nullptr) return t;
  if (t->normalised == nullptr) t->normalised = init_d_string(100);
  if (t->normaliser_scratch == nullptr) t->normaliser_scratch = init_d_string(100);
  clear_d_string(t->normalised);
  const uint32_t result = sequ_transduce_ascii_fso(t->normalised, t->word->buffer, tk->normaliser, 0,
                                                   1, t->normaliser_scratch);
  if (result != static_cast<uint32_t>(AUT_NONE))
    set_text_token(t, t->normalised->buffer, t->normalised->length);
  return t;
}

token *set_case_type_token_aut_tokenizer(aut_tokenizer *tk, token *t) {
  if (t == nullptr) return nullptr;
  if (t->type == 4) {
    t->case_class = 3;
    return t;
  }
  if (t->type == 5 || t->type == 6) {
    t->case_class = 5;
    return t;
  }
  if (t->type > 6) {
    t->case_class = 7;
    return t;
  }
  if (tk == nullptr || tk->case_map == nullptr || tk->encoding_mark != AUT_TOKENIZER_UTF8) return t;
  const dl_tab *lower = tk->case_map->lower;
  int32_t cls = 7;
  bool first = true, noted = false;
  for (const char *p = t->word->buffer; *p != 0;) {
    int32_t length = 1;
    const uint32_t c = utf8_uni(&length, p);
    const uint32_t entry = c < lower->size ? static_cast<uint32_t>(lower->cells[c]) : 0;
    const bool upper = entry != 0 && entry != c;
    if (first && upper) cls = 1;
    if (!upper) noted = true;
    first = false;
    p += length > 0 ? length : 1;
  }
  t->case_class = !noted ? 0 : cls == 1 ? 1 : 7;
  return t;
}
