// Matching options, their binary form, the relation file and the pattern
// filter.
#include "concepts/tx/tx_context.h"

#include <cstring>
#include <string>
#include <vector>

#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_data_stream.h"
#include "encodings/kx_encoding.h"
#include "foundation/binio.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"

namespace {

constexpr int32_t kContextVersion = 1;
// A relation table beyond this many cells (N x N) is refused rather than
// allocated: 16,384 patterns.
constexpr uint64_t kMaxRelationCells = uint64_t{1} << 28;

void set_defaults(tx_context *c) {
  c->longest_match = 1;
  c->tagging = 1;
  c->analysis = 1;
  c->pruning_mode = 1;
  c->show_analysis = 1;
  c->show_positions = 1;
  c->reserved_b = 1;
  c->show_string = 1;
  c->show_count = 1;
  c->show_pattern_names = 1;
  c->encoding = static_cast<int32_t>(KX_ENC_ISO8859_1);
}

using tx_stream::read_word;

void report(const char *format, uint32_t value) { tx_stream::report(format, nullptr, value); }

bool is_name_char(char c) { return (c >= 'A' && c <= 'Z') || c == '_' || c == 'a' || c == 'b'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

uint32_t lookup_pattern(const std::string &name, const tx_data *data) {
  if (name.empty() || data->name_to_id == nullptr) return KX_ABSENT;
  const uint32_t id = get_info_hash_string(name.c_str(), data->name_to_id);
  return id < data->nb_patterns ? id : KX_ABSENT;
}

int32_t mirrored(int32_t code) {
  switch (code) {
    case TX_REL_MUCH_LOWER: return TX_REL_MUCH_HIGHER;
    case TX_REL_MUCH_HIGHER: return TX_REL_MUCH_LOWER;
    case TX_REL_LOWER: return TX_REL_HIGHER;
    case TX_REL_HIGHER: return TX_REL_LOWER;
    default: return code;
  }
}

// One relation line into the N x N table; nothing for a line that names no
// operator or an unknown pattern.
void relation_line(const char *line, size_t n, int32_t *table, const tx_data *data) {
  size_t k = 0;
  std::string first;
  while (k < n && is_name_char(line[k])) first += line[k++];
  while (k < n && line[k] != '<' && line[k] != '~' && line[k] != '>') ++k;
  if (k == n) return;
  int32_t code;
  if (line[k] == '~') {
    code = TX_REL_SAME;
    ++k;
  } else {
    const bool lower = line[k] == '<';
    const bool doubled = k + 1 < n && line[k + 1] == line[k];
    code = lower ? (doubled ? TX_REL_MUCH_LOWER : TX_REL_LOWER)
                 : (doubled ? TX_REL_MUCH_HIGHER : TX_REL_HIGHER);
    k += doubled ? 2 : 1;
  }
  while (k < n && !is_letter(line[k])) ++k;
  std::string second;
  while (k < n && is_name_char(line[k])) second += line[k++];
  const uint32_t a = lookup_pattern(first, data);
  const uint32_t b = lookup_pattern(second, data);
  if (a == KX_ABSENT || b == KX_ABSENT) return;
  const uint64_t nb = data->nb_patterns;
  table[a * nb + b] = code;
  table[b * nb + a] = mirrored(code);
}

// A fresh zeroed N x N table in the context, or false (with a message)
// when N x N is beyond the limit.
bool fresh_relation_table(tx_context *context, const tx_data *data) {
  const uint64_t nb = data->nb_patterns;
  const uint64_t cells = nb * nb;
  if (cells > kMaxRelationCells) {
    report("Too many patterns for a relation table (%u)\n", data->nb_patterns);
    return false;
  }
  kx_free(context->priorities);
  context->priorities =
      cells ? static_cast<int32_t *>(kx_alloc0(cells * sizeof(int32_t))) : nullptr;
  context->priority_count = static_cast<uint32_t>(cells);
  context->per_pattern_priorities = 0;
  return true;
}

}  // namespace

tx_context *init_tx_context() {
  auto *context = static_cast<tx_context *>(kx_alloc0(sizeof(tx_context)));
  if (context) set_defaults(context);
  return context;
}

tx_context *get_from_data_tx_context(const tx_data *data) {
  tx_context *context = init_tx_context();
  if (context == nullptr || data == nullptr) return context;
  if (data->has_priorities && data->priorities && data->nb_patterns) {
    context->use_priorities = 1;
    context->priority_count = data->nb_patterns;
    context->priorities =
        static_cast<int32_t *>(kx_alloc(uint64_t{data->nb_patterns} * sizeof(int32_t)));
    std::memcpy(context->priorities, data->priorities, data->nb_patterns * sizeof(int32_t));
    context->per_pattern_priorities = 1;
  }
  return context;
}

void rm_tx_context(tx_context *context, uint32_t owner) {
  if (context == nullptr || context->owner != owner) return;
  if (context->ref_count > 1) {
    --context->ref_count;
    return;
  }
  kx_free(context->priorities);
  kx_free(context->pattern_filter);
  kx_free(context);
}

int32_t write_tx_context(FILE *stream, const tx_context *c) {
  kx_write_int32_t(stream, TX_CONTEXT_TYPE);
  kx_write_int32_t(stream, kContextVersion);
  for (int32_t v : {c->longest_match, c->tagging, c->analysis, c->allwords, c->stemming,
                    c->use_priorities})
    kx_write_int32_t(stream, v);
  const uint32_t count = c->priorities ? c->priority_count : 0;
  kx_write_int32_t(stream, static_cast<int32_t>(count));
  for (uint32_t k = 0; k < count; ++k) kx_write_int32_t(stream, c->priorities[k]);
  for (int32_t v : {c->nonoverlapping, c->reserved_a, c->pruning_mode, c->show_analysis,
                    c->show_positions, c->reserved_b, c->show_string, c->show_count,
                    c->show_pattern_names, c->reserved_c, c->case_insensitive, c->encoding,
                    c->new_matching, c->pps_info})
    kx_write_int32_t(stream, v);
  return std::ferror(stream) ? 0 : 1;
}

tx_context *read_tx_context(FILE *stream) {
  int32_t type = 0;
  if (!read_word(stream, &type) || type != TX_CONTEXT_TYPE) {
    report("Incorrect file type (%u)\n", static_cast<uint32_t>(type));
    return nullptr;
  }
  int32_t version = 0;
  if (!read_word(stream, &version) || version != kContextVersion) {
    report("Unknown version (%u)\n", static_cast<uint32_t>(version));
    return nullptr;
  }
  int32_t head[7];
  for (int32_t &v : head)
    if (!read_word(stream, &v)) {
      pup_exeption(KX_LEVEL_ERROR, "Bad tx_context in file.\n");
      return nullptr;
    }
  const auto count = static_cast<uint32_t>(head[6]);
  const int64_t left = kx_stream_bytes_left(stream);
  // The cells and the 14 words after them must be in the stream.
  if (left >= 0 && (uint64_t{count} + 14) * 4 > static_cast<uint64_t>(left)) {
    pup_exeption(KX_LEVEL_ERROR, "Bad tx_context in file.\n");
    return nullptr;
  }
  std::vector<int32_t> cells;
  int32_t tail[14];
  bool whole = true;
  for (uint32_t k = 0; whole && k < count; ++k) {
    int32_t v = 0;
    whole = read_word(stream, &v);
    cells.push_back(v);
  }
  for (int32_t &v : tail) whole = whole && read_word(stream, &v);
  if (!whole) {
    pup_exeption(KX_LEVEL_ERROR, "Bad tx_context in file.\n");
    return nullptr;
  }
  tx_context *c = init_tx_context();
  if (c == nullptr) return nullptr;
  c->longest_match = head[0];
  c->tagging = head[1];
  c->analysis = head[2];
  c->allwords = head[3];
  c->stemming = head[4];
  c->use_priorities = head[5];
  c->priority_count = count;
  if (count) {
    c->priorities = static_cast<int32_t *>(kx_alloc(uint64_t{count} * sizeof(int32_t)));
    std::memcpy(c->priorities, cells.data(), uint64_t{count} * sizeof(int32_t));
  }
  int32_t *fields[] = {&c->nonoverlapping, &c->reserved_a, &c->pruning_mode,
                       &c->show_analysis, &c->show_positions, &c->reserved_b,
                       &c->show_string, &c->show_count, &c->show_pattern_names,
                       &c->reserved_c, &c->case_insensitive, &c->encoding,
                       &c->new_matching, &c->pps_info};
  for (int k = 0; k < 14; ++k) *fields[k] = tail[k];
  c->ref_count = 1;
  return c;
}

void set_tagging_tx_context(tx_context *c, int32_t v) { c->tagging = v; }
void set_analysis_tx_context(tx_context *c, int32_t v) { c->analysis = v; }
void set_allwords_tx_context(tx_context *c, int32_t v) { c->allwords = v; }
void set_showanalysis_tx_context(tx_context *c, int32_t v) { c->show_analysis = v; }
void set_nonoverlapping_tx_context(tx_context *c, int32_t v) { c->nonoverlapping = v; }
void set_longest_match_tx_context(tx_context *c, int32_t v) { c->longest_match = v; }
void set_case_insensitive_tx_context(tx_context *c, int32_t v) { c->case_insensitive = v; }
void set_pps_info_tx_context(tx_context *c, int32_t v) { c->pps_info = v; }
void set_stemming_tx_context(tx_context *c) { c->stemming = 1; }

int32_t set_encoding_tx_context(tx_context *c, const char *name) {
  c->encoding = static_cast<int32_t>(name ? str_to_id_kx_encoding(name) : 0);
  return c->encoding;
}

void set_pattern_priority_from_text_tx_context(tx_context *context, const char *text,
                                               uint64_t length, const tx_data *data) {
  if (!fresh_relation_table(context, data)) return;
  uint64_t start = 0;
  while (start < length) {
    uint64_t end = start;
    while (end < length && text[end] != '\n') ++end;
    uint64_t stop = end;
    while (stop > start && text[stop - 1] == '\r') --stop;
    if (context->priorities) relation_line(text + start, stop - start, context->priorities, data);
    start = end + 1;
  }
  context->use_priorities = 1;
}

void set_pattern_priority_from_file_tx_context(tx_context *context, const char *path,
                                               const tx_data *data) {
  FILE *file = path ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) {
    std::string text = "Can't open file " + std::string(path ? path : "") + "\n";
    pup_exeption(KX_LEVEL_ERROR, text.c_str());
    return;
  }
  std::string content;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  std::fclose(file);
  set_pattern_priority_from_text_tx_context(context, content.data(), content.size(), data);
}

uint32_t add_pattern_filter_tx_context(tx_context *context, const char *name,
                                       const tx_data *data) {
  if (!context->pattern_filter_on) {
    context->pattern_filter_on = 1;
    kx_free(context->pattern_filter);
    context->pattern_filter_count = data->nb_patterns;
    context->pattern_filter =
        data->nb_patterns
            ? static_cast<int32_t *>(kx_alloc0(uint64_t{data->nb_patterns} * sizeof(int32_t)))
            : nullptr;
  }
  const uint32_t id = lookup_pattern(name ? name : "", data);
  if (id == KX_ABSENT || id >= context->pattern_filter_count) return KX_ABSENT;
  context->pattern_filter[id] = 1;
  return id;
}

int32_t pattern_admitted_tx_context(const tx_context *context, uint32_t pattern) {
  if (!context->pattern_filter_on) return 1;
  return pattern < context->pattern_filter_count && context->pattern_filter[pattern] != 0;
}

int32_t pattern_relation_tx_context(const tx_context *context, uint32_t a, uint32_t b,
                                    uint32_t nb_patterns) {
  if (!context->use_priorities || context->priorities == nullptr) return TX_REL_NONE;
  if (a >= nb_patterns || b >= nb_patterns) return TX_REL_NONE;
  const uint64_t cells = uint64_t{nb_patterns} * nb_patterns;
  // N values (from the pattern data, or a saved copy of them) are
  // priorities; N x N values are a relation table.
  const bool per_pattern = context->per_pattern_priorities ||
                           (context->priority_count == nb_patterns && cells != nb_patterns);
  if (per_pattern) {
    if (a >= context->priority_count || b >= context->priority_count) return TX_REL_NONE;
    const int32_t pa = context->priorities[a];
    const int32_t pb = context->priorities[b];
    return pa > pb ? TX_REL_HIGHER : pa < pb ? TX_REL_LOWER : TX_REL_SAME;
  }
  if (context->priority_count < cells) return TX_REL_NONE;
  return context->priorities[uint64_t{a} * nb_patterns + b];
}
