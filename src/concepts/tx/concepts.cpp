// The concepts object, its context, engine and result, and its file.
#include "concepts/tx/concepts.h"

#include <cstring>
#include <string>

#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_data_stream.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_input.h"
#include "concepts/tx/tx_result.h"
#include "foundation/file_cookies.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr int32_t kAbsent = 100000000;
constexpr int32_t kContextVersion = 1;
constexpr int32_t kHashString = 8389273;

using tx_stream::read_word;
using tx_stream::report;

// The pruning mode a match type gives: its own number for 0 to 2, else
// merging overlaps.
int32_t pruning_mode_of(int32_t match_type) {
  return match_type >= 0 && match_type <= 2 ? match_type : 1;
}

void extraction_defaults(tx_context *tx) {
  set_longest_match_tx_context(tx, 0);
  tx->pruning_mode = pruning_mode_of(0);
  set_nonoverlapping_tx_context(tx, 0);
  set_tagging_tx_context(tx, 1);
  set_analysis_tx_context(tx, 0);
  set_showanalysis_tx_context(tx, 0);
  tx->new_matching = 1;
}

// A copy of a pattern-engine context's saved fields (the filter is not
// saved, so not copied).
tx_context *copy_tx_context(const tx_context *from) {
  tx_context *to = init_tx_context();
  if (to == nullptr) return nullptr;
  *to = *from;
  to->ref_count = 0;
  to->owner = 0;
  to->pattern_filter_on = 0;
  to->pattern_filter = nullptr;
  to->pattern_filter_count = 0;
  to->priorities = nullptr;
  if (from->priorities && from->priority_count) {
    to->priorities =
        static_cast<int32_t *>(kx_alloc(uint64_t{from->priority_count} * sizeof(int32_t)));
    std::memcpy(to->priorities, from->priorities, from->priority_count * sizeof(int32_t));
  } else {
    to->priority_count = 0;
  }
  return to;
}

}  // namespace

// ---------------------------------------------------------------- context

concepts_context *init_concepts_context() {
  auto *c = static_cast<concepts_context *>(kx_alloc0(sizeof(concepts_context)));
  if (c == nullptr) return nullptr;
  c->tx = init_tx_context();
  extraction_defaults(c->tx);
  c->default_priority = 10;
  c->all_active = 1;
  return c;
}

void rm_concepts_context(concepts_context *c, uint32_t owner) {
  if (c == nullptr || c->owner != owner) return;
  if (c->ref_count > 1) {
    --c->ref_count;
    return;
  }
  if (c->tx) {
    c->tx->ref_count = 0;
    rm_tx_context(c->tx, c->tx->owner);
  }
  if (c->priorities) rm_hash_string(c->priorities, 0);
  kx_free(c);
}

int32_t write_concepts_context(FILE *s, const concepts_context *c) {
  kx_write_int32_t(s, CONCEPTS_CONTEXT_TYPE);
  kx_write_int32_t(s, kContextVersion);
  write_tx_context(s, c->tx);
  kx_write_int32_t(s, c->priorities ? kHashString : kAbsent);
  if (c->priorities) write_hash_string(s, c->priorities);
  for (int32_t v : {c->default_priority, c->match_type, c->sort_by_relevancy, c->format,
                    c->all_active})
    kx_write_int32_t(s, v);
  return std::ferror(s) ? 0 : 1;
}

concepts_context *read_concepts_context(FILE *s) {
  int32_t type = 0, version = 0;
  if (!read_word(s, &type) || type != CONCEPTS_CONTEXT_TYPE) {
    report("Incorrect file type (%u)\n", nullptr, static_cast<uint32_t>(type));
    return nullptr;
  }
  if (!read_word(s, &version) || version != kContextVersion) {
    report("Unknown version (%u)\n", nullptr, static_cast<uint32_t>(version));
    return nullptr;
  }
  tx_context *tx = read_tx_context(s);
  if (tx == nullptr) return nullptr;
  auto *c = static_cast<concepts_context *>(kx_alloc0(sizeof(concepts_context)));
  c->tx = tx;
  int32_t marker = 0;
  bool ok = read_word(s, &marker);
  if (ok && marker == kHashString) {
    c->priorities = read_hash_string(s);
    ok = c->priorities != nullptr;
  }
  int32_t *fields[] = {&c->default_priority, &c->match_type, &c->sort_by_relevancy, &c->format,
                       &c->all_active};
  for (int32_t *f : fields) ok = ok && read_word(s, f);
  if (!ok) {
    pup_exeption(KX_LEVEL_ERROR, "Bad concepts_context in file.\n");
    rm_concepts_context(c, 0);
    return nullptr;
  }
  return c;
}

void set_default_priority_concepts_context(concepts_context *c, int32_t priority) {
  c->default_priority = priority;
}

void set_priority_concepts_context(concepts_context *c, const char *name, int32_t priority) {
  if (name == nullptr || priority < 0 || priority > 99999999) return;
  if (c->priorities == nullptr) c->priorities = init_hash_string(100, 0);
  add_elt_hash_string(c->priorities, name, static_cast<uint32_t>(priority));
}

void set_case_insensitive_concepts_context(concepts_context *c, int32_t flag) {
  set_case_insensitive_tx_context(c->tx, flag);
}

void set_format_concepts_context(concepts_context *c, const char *format) {
  c->format = format && (std::strcmp(format, "xml") == 0 || std::strcmp(format, "XML") == 0);
}

void set_match_type_concepts_context(concepts_context *c, int32_t type) {
  c->match_type = type;
  c->tx->pruning_mode = pruning_mode_of(type);
}

void set_sort_by_relevancy_concepts_context(concepts_context *c, int32_t flag) {
  c->sort_by_relevancy = flag;
}

void activate_all_concepts_context(concepts_context *c, int32_t flag) { c->all_active = flag; }

int32_t set_encoding_concepts_context(concepts_context *c, const char *name) {
  return set_encoding_tx_context(c->tx, name);
}

// ---------------------------------------------------------------- object

concepts *init_concepts() { return static_cast<concepts *>(kx_alloc0(sizeof(concepts))); }

concepts *init_concepts_from_data(tx_data *data) {
  concepts *c = init_concepts();
  if (c) c->data = data;
  return c;
}

void add_ref_concepts(concepts *c) {
  if (c) ++c->ref_count;
}

void rm_concepts(concepts *c, uint32_t owner) {
  if (c == nullptr || c->owner != owner) return;
  if (c->ref_count > 1) {
    --c->ref_count;
    return;
  }
  rm_concepts_context(c->saved_context, 0);
  rm_tx_data(c->data, 0);
  kx_free(c);
}

int32_t write_concepts(FILE *s, const concepts *c) {
  kx_write_int32_t(s, CONCEPTS_TYPE);
  kx_write_int32_t(s, CONCEPTS_VERSION);
  int32_t ok = 1;
  if (c->saved_context) {
    kx_write_int32_t(s, CONCEPTS_CONTEXT_TYPE);
    ok &= write_concepts_context(s, c->saved_context);
  } else {
    kx_write_int32_t(s, kAbsent);
  }
  if (c->data) {
    kx_write_int32_t(s, TX_DATA_TYPE);
    ok &= write_tx_data(s, c->data);
  } else {
    kx_write_int32_t(s, kAbsent);
  }
  return ok && !std::ferror(s);
}

concepts *read_concepts(FILE *s) {
  int32_t type = 0, version = 0;
  if (!read_word(s, &type) || type != CONCEPTS_TYPE) {
    report("Incorrect file type (%u)\n", nullptr, static_cast<uint32_t>(type));
    return nullptr;
  }
  if (!read_word(s, &version) || version != CONCEPTS_VERSION) {
    report("Unknown version (%u)\n", nullptr, static_cast<uint32_t>(version));
    return nullptr;
  }
  concepts *c = init_concepts();
  int32_t marker = 0;
  bool ok = read_word(s, &marker);
  if (ok && marker == CONCEPTS_CONTEXT_TYPE) {
    c->saved_context = read_concepts_context(s);
    ok = c->saved_context != nullptr;
  }
  ok = ok && read_word(s, &marker);
  if (ok && marker == TX_DATA_TYPE) {
    c->data = read_tx_data(s);
    ok = c->data != nullptr;
  }
  if (!ok) {
    if (std::feof(s)) pup_exeption(KX_LEVEL_ERROR, "Bad concepts in file.\n");
    rm_concepts(c, 0);
    return nullptr;
  }
  return c;
}

concepts *load_concepts(const char *path) {
  FILE *f = path ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) {
    report("%s: cannot open file\n", path ? path : "", 0);
    return nullptr;
  }
  int32_t type = 0;
  const long start = std::ftell(f);
  if (!read_word(f, &type) || type != CONCEPTS_TYPE) {
    report("%s: unknown file type (%u)\n", path, static_cast<uint32_t>(type));
    p_fclose(f);
    return nullptr;
  }
  std::fseek(f, start, SEEK_SET);
  concepts *c = read_concepts(f);
  p_fclose(f);
  return c;
}

int32_t save_concepts(const char *path, const concepts *c) {
  FILE *f = path ? std::fopen(path, "wb") : nullptr;
  if (f == nullptr) return 0;
  const int32_t ok = write_concepts(f, c);
  return p_fclose(f) == 0 && ok ? 1 : 0;
}

void set_saved_concepts_context(concepts *c, concepts_context *context) {
  if (c->saved_context == context) return;
  rm_concepts_context(c->saved_context, 0);
  c->saved_context = context;
  if (context) ++context->ref_count;
}

concepts_context *get_saved_concepts_context(const concepts *c) {
  if (c == nullptr || c->saved_context == nullptr) return init_concepts_context();
  const concepts_context *from = c->saved_context;
  auto *to = static_cast<concepts_context *>(kx_alloc0(sizeof(concepts_context)));
  *to = *from;
  to->ref_count = 0;
  to->owner = 0;
  to->tx = copy_tx_context(from->tx);
  to->priorities = from->priorities ? copy_hash_string(from->priorities) : nullptr;
  return to;
}

int32_t set_tkzo_concepts(concepts *c, tokenizer_o *tokenizer) {
  return c->data ? set_tkzo_tx_data(c->data, tokenizer) : 0;
}

int32_t set_htagger_concepts(concepts *c, htagger *tagger) {
  return c->data ? set_htagger_tx_data(c->data, tagger) : 0;
}

// ---------------------------------------------------------------- engine, result

concepts_engine *init_concepts_engine() {
  auto *e = static_cast<concepts_engine *>(kx_alloc0(sizeof(concepts_engine)));
  if (e == nullptr) return nullptr;
  e->engine = init_tx_engine();
  e->input = init_tx_input();
  return e;
}

void rm_concepts_engine(concepts_engine *e, uint32_t owner) {
  if (e == nullptr || e->owner != owner) return;
  if (e->ref_count > 1) {
    --e->ref_count;
    return;
  }
  rm_tx_engine(e->engine, 0);
  rm_tx_input(e->input, 0);
  kx_free(e);
}

concepts_result *init_concepts_result(const concepts *) {
  auto *r = static_cast<concepts_result *>(kx_alloc0(sizeof(concepts_result)));
  if (r) r->matches = init_tx_result();
  return r;
}

void rm_concepts_result(concepts_result *r, uint32_t owner) {
  if (r == nullptr || r->owner != owner) return;
  if (r->ref_count > 1) {
    --r->ref_count;
    return;
  }
  rm_tx_result(r->matches, 0);
  kx_free(r);
}

uint32_t nb_concepts_result(const concepts_result *r) {
  return r ? get_nb_matches_tx_result(r->matches) : 0;
}

int32_t get_type_concepts_result(d_string *out, uint32_t i, const concepts *c,
                                 const concepts_result *r) {
  clear_d_string(out);
  const auto start = static_cast<uint32_t>(get_at_dl_tab(r->matches->pattern_list_index, i));
  if (start == TX_NO_PATTERN || c == nullptr || c->data == nullptr) return 1;
  const auto id = static_cast<uint32_t>(get_at_dl_tab(r->matches->pattern_lists, start));
  if (id < c->data->nb_patterns) strcpy_d_string(out, get_pattern_name_from_id_tx_data(id, c->data));
  return 1;
}

int32_t get_word_pos_concepts_result(uint32_t *first, uint32_t *last, uint32_t i,
                                     const concepts_result *r) {
  if (r == nullptr || i >= r->matches->match_count) return 0;
  const int32_t f = get_word_start_tx_result(i, r->matches);
  const int32_t l = get_word_end_tx_result(i, r->matches);
  if (f < 0 || l < f) return 0;
  *first = static_cast<uint32_t>(f);
  *last = static_cast<uint32_t>(l);
  return 1;
}

int32_t get_pos_concepts_result(int32_t *start, int32_t *end, uint32_t i,
                                const concepts_result *r) {
  if (r == nullptr || i >= r->matches->match_count) return 0;
  *start = get_char_start_tx_result(i, r->matches);
  *end = get_char_end_tx_result(i, r->matches);
  return *start >= 0 && *end >= *start;
}

int32_t get_string_concepts_result(d_string *out, uint32_t i, const concepts_result *r) {
  if (r == nullptr || i >= r->matches->match_count) return 0;
  get_match_string_tx_result(out, i, r->matches);
  return out->length > 0;
}
