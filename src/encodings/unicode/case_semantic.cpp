#include "encodings/unicode/case_semantic.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "encodings/checked_read.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/typed_file.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr int32_t kForms = 10;
constexpr int32_t kNone = 100000000;
constexpr int32_t kUnsetValue = 100000001;
constexpr int32_t kVersion2 = 2;
constexpr int32_t kVersion3 = 3;
constexpr uint32_t kVersion3Date = 20040831;
// Direction tables hold a few dozen codes and labels a few bytes; stored
// counts beyond these are damage.
constexpr uint32_t kMaxCodes = 1u << 20;
constexpr uint32_t kMaxLabel = 1u << 16;

const char *const kCaseTypes[] = {"CASE_INVARIANT", "CASE_STANDARD", "CASE_LOWER_AMBIGUOUS"};
const char *const kCodeNames[kForms] = {
    "CASE_STR_UPPER", "CASE_STR_FIRST_UPPER", "CASE_STR_LOWER",        "CASE_STR_DIGIT",
    "CASE_STR_SLASH", nullptr,                "CASE_STR_PN",           "CASE_STR_UNKNOWN",
    "CASE_STR_END_SEQUENCE", "CASE_STR_END_SUBSEQUENCE"};
const int32_t kEmptyList[] = {CASE_STR_END_SEQUENCE};

void report(const char *function, d_string *message) {
  pup_throw_exception(0, __FILE__, __LINE__, function, message);
}

void free_record(case_semantic *cs) {
  rm_accentuated_char(cs->accents, 0);
  kx_free(cs->any_offsets);
  kx_free(cs->any_codes);
  kx_free(cs->first_offsets);
  kx_free(cs->first_codes);
  if (cs->labels != nullptr)
    for (int f = 0; f < kForms; ++f) kx_free(cs->labels[f]);
  kx_free(cs->labels);
  kx_free(cs->values);
  kx_free(cs);
}

bool starts_with(const char *text, const char *prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

// A direction table laid out from one list per form (absent: the list 8).
bool assemble(const std::optional<std::vector<int32_t>> *rules, int32_t **offsets,
              uint32_t *count, int32_t **codes) {
  std::vector<int32_t> all;
  *offsets = static_cast<int32_t *>(kx_alloc(kForms * sizeof(int32_t)));
  if (*offsets == nullptr) return false;
  for (int f = 0; f < kForms; ++f) {
    (*offsets)[f] = static_cast<int32_t>(all.size());
    if (rules[f])
      all.insert(all.end(), rules[f]->begin(), rules[f]->end());
    else
      all.push_back(CASE_STR_END_SEQUENCE);
  }
  *count = static_cast<uint32_t>(all.size());
  *codes = static_cast<int32_t *>(kx_alloc(all.size() * sizeof(int32_t)));
  if (*codes == nullptr) return false;
  memcpy(*codes, all.data(), all.size() * sizeof(int32_t));
  return true;
}

// The form word at the start of text and its length; -1 when there is none.
int32_t form_word(const char *text, size_t *length) {
  static const struct {
    const char *word;
    int32_t code;
  } forms[] = {{"START_UPPER", 1}, {"UPPER", 0}, {"LOWER", 2}, {"DIGIT", 3}};
  for (const auto &f : forms)
    if (starts_with(text, f.word)) {
      *length = strlen(f.word);
      return f.code;
    }
  return -1;
}

int32_t element_code(const char *text) {
  if (starts_with(text, "START_UPPER")) return 1;
  if (starts_with(text, "UPPER")) return 0;
  if (starts_with(text, "LOWER")) return 2;
  if (starts_with(text, "PN")) return 6;
  return -1;
}

struct rule_set {
  std::optional<std::vector<int32_t>> any[kForms], first[kForms];
  std::optional<std::string> labels[kForms];
};

// One rule line; lines without a form word followed by a blank, a tab, a
// ";" or the end are not rules and change nothing.
void parse_rule(const char *p, rule_set *rules) {
  bool first_word = false;
  if (starts_with(p, "FIRST_WORD")) {
    first_word = true;
    p += 10;
  } else if (starts_with(p, "ANY_WORD")) {
    p += 8;
  }
  while (*p == ' ' || *p == '\t') ++p;
  size_t length = 0;
  const int32_t form = form_word(p, &length);
  if (form < 0) return;
  p += length;
  if (*p == ' ' || *p == '\t')
    ++p;
  else if (*p != 0 && *p != ';')
    return;
  std::vector<int32_t> list;
  while (*p != 0 && *p != ';') {
    while (*p != 0 && *p != '[' && *p != ';') ++p;
    if (*p != '[') break;
    ++p;
    while (true) {
      const int32_t code = element_code(p);
      if (code >= 0) list.push_back(code);
      while (*p != 0 && *p != ',' && *p != ']') ++p;
      if (*p == ',') {
        ++p;
        continue;
      }
      if (*p == ']') ++p;
      break;
    }
    list.push_back(CASE_STR_END_SUBSEQUENCE);
  }
  if (*p == ';') {
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    if (!rules->labels[form]) rules->labels[form] = starts_with(p, "PN") ? "PN" : "inc";
  }
  list.push_back(CASE_STR_END_SEQUENCE);
  (first_word ? rules->first : rules->any)[form] = std::move(list);
}

// Reads count int32 codes checked against the stream; null when cut.
int32_t *read_codes(FILE *stream, uint32_t count) {
  const int64_t left = kx_stream_bytes_left(stream);
  if (count > kMaxCodes || (left >= 0 && static_cast<uint64_t>(left) < 4ull * count)) return nullptr;
  auto *codes = static_cast<int32_t *>(kx_alloc(4ull * (count > 0 ? count : 1)));
  if (codes != nullptr && !enc_io::read_i32_cells(stream, codes, count)) {
    kx_free(codes);
    return nullptr;
  }
  return codes;
}

// A direction table: offsets inside the codes, codes of 0 to 9, the last 8
// (so that every list ends). A table of no codes is absent.
bool read_directions(FILE *stream, int32_t **offsets, uint32_t *count, int32_t **codes) {
  *offsets = read_codes(stream, kForms);
  int32_t n;
  if (*offsets == nullptr || !enc_io::read_i32(stream, &n) || n < 0) return false;
  *count = static_cast<uint32_t>(n);
  *codes = read_codes(stream, *count);
  if (*codes == nullptr) return false;
  if (*count == 0) {
    kx_free(*offsets);
    kx_free(*codes);
    *offsets = *codes = nullptr;
    return true;
  }
  for (int f = 0; f < kForms; ++f)
    if ((*offsets)[f] < 0 || static_cast<uint32_t>((*offsets)[f]) >= *count) return false;
  for (uint32_t i = 0; i < *count; ++i)
    if ((*codes)[i] < 0 || (*codes)[i] > 9) return false;
  return (*codes)[*count - 1] == CASE_STR_END_SEQUENCE;
}

void write_directions(FILE *stream, const int32_t *offsets, uint32_t count, const int32_t *codes) {
  for (int f = 0; f < kForms; ++f) kx_write_int32_t(stream, offsets != nullptr ? offsets[f] : 0);
  kx_write_int32_t(stream, static_cast<int32_t>(codes != nullptr ? count : 0));
  if (codes != nullptr) kx_write_int32_array(stream, codes, count);
}

bool read_body(FILE *stream, int32_t version, case_semantic *cs) {
  int32_t reserved, flag = 1;
  if (!enc_io::read_i32(stream, &reserved) || !enc_io::read_i32(stream, &cs->case_type) ||
      cs->case_type < 0 || cs->case_type > 2)
    return false;
  if (version == kVersion3 && (!enc_io::read_i32(stream, &flag) || (flag != 0 && flag != 1)))
    return false;
  if (flag == 1) {
    cs->accents = read_accentuated_char(stream);
    if (cs->accents == nullptr) return false;
    ++cs->accents->ref_count;
  }
  if (!read_directions(stream, &cs->any_offsets, &cs->any_count, &cs->any_codes) ||
      !read_directions(stream, &cs->first_offsets, &cs->first_count, &cs->first_codes))
    return false;
  for (int f = 0; f < kForms; ++f) {
    int32_t has, length;
    if (!enc_io::read_i32(stream, &has) || (has != 0 && has != 1)) return false;
    if (has == 0) continue;
    if (!enc_io::read_i32(stream, &length) || length < 0 ||
        static_cast<uint32_t>(length) > kMaxLabel)
      return false;
    cs->labels[f] = static_cast<char *>(kx_alloc0(static_cast<uint64_t>(length) + 1));
    if (cs->labels[f] == nullptr ||
        fread(cs->labels[f], 1, static_cast<size_t>(length), stream) != static_cast<size_t>(length) ||
        !enc_io::read_i32(stream, &cs->values[f]))
      return false;
  }
  return true;
}

void print_list(FILE *stream, const int32_t *list) {
  for (; *list != CASE_STR_END_SEQUENCE; ++list) {
    if (*list == CASE_STR_END_SUBSEQUENCE) {
      fputc('\n', stream);
      continue;
    }
    const char *name = *list >= 0 && *list < kForms ? kCodeNames[*list] : nullptr;
    fprintf(stream, "%s ", name != nullptr ? name : "CASE_STR_SEPARATOR");
  }
}

}  // namespace

case_semantic *init_case_semantic() {
  auto *cs = static_cast<case_semantic *>(kx_alloc0(sizeof(case_semantic)));
  if (cs == nullptr) return nullptr;
  cs->labels = static_cast<char **>(kx_alloc0(kForms * sizeof(char *)));
  cs->values = static_cast<int32_t *>(kx_alloc(kForms * sizeof(int32_t)));
  if (cs->labels == nullptr || cs->values == nullptr) {
    free_record(cs);
    return nullptr;
  }
  for (int f = 0; f < kForms; ++f) cs->values[f] = kUnsetValue;
  return cs;
}

case_semantic *read_from_txt_file_case_semantic(FILE *stream) {
  case_semantic *cs = init_case_semantic();
  d_string *line = init_d_string(256);
  if (cs == nullptr || line == nullptr) {
    if (cs != nullptr) free_record(cs);
    free_d_string(line);
    return nullptr;
  }
  if (d_string_fgets(line, stream))
    for (int32_t type = 0; type < 3; ++type)
      if (strcmp(line->buffer, kCaseTypes[type]) == 0) cs->case_type = type;
  cs->accents = read_from_alphabet_file(stream);
  bool good = cs->accents != nullptr;
  if (good) ++cs->accents->ref_count;
  rule_set rules;
  while (good && d_string_fgets(line, stream)) {
    pup_chop(line->buffer);
    if (line->buffer[0] == 0 || line->buffer[0] == '#') continue;
    parse_rule(line->buffer, &rules);
  }
  free_d_string(line);
  good = good && assemble(rules.any, &cs->any_offsets, &cs->any_count, &cs->any_codes) &&
         assemble(rules.first, &cs->first_offsets, &cs->first_count, &cs->first_codes);
  for (int f = 0; f < kForms && good; ++f)
    if (rules.labels[f]) good = (cs->labels[f] = kx_strdup(rules.labels[f]->c_str())) != nullptr;
  if (!good) {
    free_record(cs);
    return nullptr;
  }
  return cs;
}

case_semantic *load_from_txt_file_case_semantic(const char *path) {
  FILE *fp = fopen(path, "r");
  if (fp == nullptr) {
    report("load_from_txt_file_case_semantic", init_sprintf_d_string("Unable to open %s.", path));
    return nullptr;
  }
  case_semantic *cs = read_from_txt_file_case_semantic(fp);
  p_fclose(fp);
  return cs;
}

void write_to_txt_file_case_semantic(FILE *stream, const case_semantic *cs) {
  const int32_t type = cs->case_type >= 0 && cs->case_type <= 2 ? cs->case_type : 0;
  fprintf(stream, "%s\n", kCaseTypes[type]);
  if (cs->accents != nullptr)
    write_to_alphabet_file_accentuated_char(stream, cs->accents);
  else
    fputc('\n', stream);
}

case_semantic *read_case_semantic(FILE *stream) {
  const int32_t version = read_type_and_version(stream, CASE_SEMANTIC_TYPE, {kVersion2, kVersion3},
                                                "read_case_semantic", "Unknown version.");
  if (version == 0) return nullptr;
  case_semantic *cs = init_case_semantic();
  if (cs == nullptr) return nullptr;
  if (!read_body(stream, version, cs)) {
    free_record(cs);
    report("read_case_semantic", init_sprintf_d_string("Bad case semantic in file."));
    return nullptr;
  }
  return cs;
}

case_semantic *load_case_semantic(const char *path) {
  return load_typed_file(path, CASE_SEMANTIC_TYPE, "load_case_semantic", "Unable to open %s.",
                         "Incorrect file type in %s.", read_case_semantic);
}

void write_case_semantic(FILE *stream, const case_semantic *cs) {
  const bool old = kx_write_older_than(kVersion3Date);
  kx_write_int32_t(stream, CASE_SEMANTIC_TYPE);
  kx_write_int32_t(stream, old ? kVersion2 : kVersion3);
  kx_write_int32_t(stream, kNone);
  kx_write_int32_t(stream, cs->case_type);
  if (!old) kx_write_int32_t(stream, cs->accents != nullptr ? 1 : 0);
  if (cs->accents != nullptr) {
    write_accentuated_char(stream, cs->accents);
  } else if (old) {
    // The older form always holds a table: an empty one stands for none.
    accentuated_char *empty = init_accentuated_char();
    if (empty != nullptr) write_accentuated_char(stream, empty);
    rm_accentuated_char(empty, 0);
  }
  write_directions(stream, cs->any_offsets, cs->any_count, cs->any_codes);
  write_directions(stream, cs->first_offsets, cs->first_count, cs->first_codes);
  for (int f = 0; f < kForms; ++f) {
    const char *label = cs->labels != nullptr ? cs->labels[f] : nullptr;
    if (label == nullptr) {
      kx_write_int32_t(stream, 0);
      continue;
    }
    const auto length = static_cast<int32_t>(strlen(label));
    kx_write_int32_t(stream, 1);
    kx_write_int32_t(stream, length);
    fwrite(label, 1, static_cast<size_t>(length), stream);
    kx_write_int32_t(stream, cs->values != nullptr ? cs->values[f] : kUnsetValue);
  }
}

int32_t rm_case_semantic(case_semantic *cs, int32_t owner) {
  if (cs == nullptr) return 0;
  if (cs->ref_count >= 2) {
    if (owner == cs->owner) --cs->ref_count;
    return cs->ref_count;
  }
  if (cs->owner != -1) {
    free_record(cs);
    return 0;
  }
  // Over an image: the lists, labels and values are the image's.
  rm_accentuated_char(cs->accents, 0);
  if (cs->image_region == nullptr) {
    kx_free(cs->labels);
    kx_free(cs);
  }
  return 0;
}

int32_t get_case_str_case_semantic(const char *word, const case_semantic *cs) {
  const unsigned char *upper = cs->accents != nullptr ? cs->accents->upper_flags : nullptr;
  auto is_upper = [upper](char c) { return upper != nullptr && upper[static_cast<unsigned char>(c)]; };
  bool all = true;
  for (const char *p = word; *p != 0 && all; ++p) all = is_upper(*p);
  if (all) return CASE_STR_UPPER;
  return is_upper(word[0]) ? CASE_STR_FIRST_UPPER : CASE_STR_LOWER;
}

const int32_t *get_case_directions_case_semantic(const case_semantic *cs, int32_t code,
                                                 int32_t selector) {
  const int32_t *offsets = selector != 0 ? cs->any_offsets : cs->first_offsets;
  const int32_t *codes = selector != 0 ? cs->any_codes : cs->first_codes;
  if (code < 0 || code >= kForms || offsets == nullptr || codes == nullptr) return kEmptyList;
  return codes + offsets[code];
}

int32_t variants_case(d_string *out, dl_tab *flags, const char *word, int32_t flag,
                      const case_semantic *cs) {
  const size_t n = strlen(word);
  const accentuated_char *acc = cs->accents;
  auto lower = [acc](unsigned char b) {
    return acc != nullptr ? static_cast<char>(tolower_char_brute_acc_char(b, acc))
                          : static_cast<char>(b);
  };
  auto upper = [acc](unsigned char b) {
    return acc != nullptr ? static_cast<char>(acc->upper_keep_accents[b]) : static_cast<char>(b);
  };
  const int32_t form = get_case_str_case_semantic(word, cs);
  bool none_upper = true;
  for (size_t i = 0; i < n; ++i)
    if (acc != nullptr && acc->upper_flags[static_cast<unsigned char>(word[i])]) none_upper = false;

  std::vector<std::string> variants;
  std::vector<int32_t> marks;
  auto add = [&](std::string v, int32_t mark) {
    variants.push_back(std::move(v));
    marks.push_back(mark);
  };
  const std::string w(word, n);
  auto all_lower = [&] {
    std::string v = w;
    for (char &c : v) c = lower(static_cast<unsigned char>(c));
    return v;
  };
  auto first_lower = [&] {
    std::string v = w;
    if (!v.empty()) v[0] = lower(static_cast<unsigned char>(v[0]));
    return v;
  };
  auto rest_lower = [&] {
    std::string v = all_lower();
    if (!v.empty()) v[0] = w[0];
    return v;
  };
  auto all_upper = [&] {
    std::string v = w;
    for (char &c : v) c = upper(static_cast<unsigned char>(c));
    return v;
  };
  auto first_upper = [&] {
    std::string v = w;
    if (!v.empty()) v[0] = upper(static_cast<unsigned char>(v[0]));
    return v;
  };

  switch (cs->case_type) {
    case CASE_INVARIANT:
      add(w, 0);
      break;
    case CASE_STANDARD:
      if (form == CASE_STR_UPPER) {
        add(w, 0), add(all_lower(), 1), add(rest_lower(), 1);
      } else if (form == CASE_STR_FIRST_UPPER && flag != 0) {
        add(w, 0), add(first_lower(), 0);
      } else {
        add(w, 0);
      }
      break;
    case CASE_LOWER_AMBIGUOUS:
      if (none_upper) {
        add(w, 0), add(first_upper(), 1), add(all_upper(), 1);
      } else if (form == CASE_STR_UPPER) {
        add(w, 0), add(all_lower(), 1), add(rest_lower(), 1);
      } else if (form == CASE_STR_FIRST_UPPER) {
        add(w, 0), add(first_lower(), 0);
      } else {
        add(w, 0);
      }
      break;
    default:
      return 0;
  }
  const size_t total = variants.size() * (n + 1);
  clear_d_string(out);
  if (out->capacity < total + 1 && !d_string_adjust_size(out, total + 1)) return 0;
  for (size_t k = 0; k < variants.size(); ++k) {
    memcpy(out->buffer + k * (n + 1), variants[k].data(), n);
    out->buffer[k * (n + 1) + n] = 0;
    set_at_dl_tab(flags, static_cast<uint32_t>(k), marks[k]);
  }
  out->length = variants.size() == 1 ? n : total - 1;
  return static_cast<int32_t>(variants.size());
}

char *case_str_type_to_str(char *buffer, int32_t code) {
  if (code < 0 || code >= kForms || kCodeNames[code] == nullptr) return nullptr;
  strcpy(buffer, kCodeNames[code]);
  return buffer;
}

void display_case_semantic(FILE *stream, const case_semantic *cs) {
  const int32_t type = cs->case_type >= 0 && cs->case_type <= 2 ? cs->case_type : 0;
  fprintf(stream, "CASE_SEMANTIC:\n");
  fprintf(stream, "CASE_TYPE: %s\n", kCaseTypes[type]);
  fprintf(stream, "Lookup order:\n");
  for (int32_t f = 0; f < kForms; ++f) {
    const char *name = kCodeNames[f] != nullptr ? kCodeNames[f] : "CASE_STR_SEPARATOR";
    fprintf(stream, "Word in first position for case %s:\n", name);
    print_list(stream, get_case_directions_case_semantic(cs, f, 0));
    fprintf(stream, "Word other positions for case %s:\n", name);
    print_list(stream, get_case_directions_case_semantic(cs, f, 1));
    fprintf(stream, "\n");
  }
}

void display_case_semantic_std(const case_semantic *cs) { display_case_semantic(stdout, cs); }
