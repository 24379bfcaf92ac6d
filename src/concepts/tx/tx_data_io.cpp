// The binary form of the pattern data (versions 1 to 13 read, 6 to 13
// written) and its file. Nested objects follow a marker: their own type code
// when present, 100000000 when absent. The reader checks every count, offset
// and pattern number before it allocates or indexes with it.
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_data_stream.h"

#include <cstring>
#include <string>
#include <vector>

#include "categories/mcatobj/mcatobj.h"
#include "categories/mcatobj/mcatobj_file.h"
#include "encodings/chmap.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/file_cookies.h"
#include "foundation/binio.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/utoken.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "grammar/rtn/rtn.h"
#include "morphology/hntagger.h"
#include "morphology/htagger.h"
#include "morphology/u_htagger.h"
#include "morphology/wtagger.h"
#include "segment/jp_sp_tokenizer.h"
#include "segment/spcmdic_tokenizer.h"
#include "segment/universal_tokenizer.h"
#include "thesaurus/normalizer/normalizer.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t kAbsent = 100000000;
constexpr int32_t kEndOfList = 100000001;
constexpr int32_t kFamily = 1;

constexpr int32_t kWtagger = 430238;
constexpr int32_t kHtagger = 430240;
constexpr int32_t kHntagger = 98237483;
constexpr int32_t kUHtagger = 304543;
constexpr int32_t kAutomaton = 543;
constexpr int32_t kCaseSemantic = 230983;
constexpr int32_t kCaseMapping = 442112;
constexpr int32_t kRtn = 837576;
constexpr int32_t kClassifier = 20398493;
constexpr int32_t kFpat = 23984738;
constexpr int32_t kMcatobj = 34389;
constexpr int32_t kHashString = 8389273;
constexpr int32_t kNormalizer = 20983843;
constexpr int32_t kChmap = 29347938;
constexpr int32_t kTokenizer = 8872393;
constexpr int32_t kJapaneseTokenizer = 252342356;
constexpr int32_t kChineseTokenizer = 32120324;
constexpr int32_t kOldJapaneseTokenizer = 28394847;

// Without a seekable stream to measure, no single array is allowed past
// this many bytes; reading stops at the stream's end in any case.
constexpr uint64_t kUnmeasuredLimit = uint64_t{1} << 28;

// The version the write compatibility date asks for.
int32_t version_to_write() {
  const auto date = static_cast<uint32_t>(get_kx_write_time_stamp());
  if (date == 0 || date >= 20100223) return 13;
  if (date >= 20080813) return 12;
  if (date >= 20071005) return 11;
  if (date >= 20070830) return 10;
  if (date >= 20060309) return 9;
  if (date >= 20050223) return 8;
  if (date >= 20040308) return 7;
  return 6;
}

// ------------------------------------------------------------------ writing

void marker(FILE *s, bool present, int32_t code) { kx_write_int32_t(s, present ? code : kAbsent); }

void write_optional_cells(FILE *s, const int32_t *cells, uint32_t n, int32_t flag) {
  if (cells == nullptr) {
    kx_write_int32_t(s, kAbsent);
    return;
  }
  kx_write_int32_t(s, flag);
  kx_write_int32_array(s, cells, n);
}

void write_classifier_slot(FILE *s, classifier *c) {
  marker(s, c != nullptr, kClassifier);
  if (c) write_classifier(s, c);
}

void write_fpat_slot(FILE *s, fpat *f) {
  marker(s, f != nullptr, kFpat);
  if (f) write_fpat(s, f);
}

// Slot C or D: the full pattern set when present (version 8 and later),
// else the classifier.
void write_pattern_slot(FILE *s, fpat *full, classifier *plain, bool full_allowed) {
  if (full && full_allowed) {
    write_fpat_slot(s, full);
    return;
  }
  write_classifier_slot(s, plain);
}

// ------------------------------------------------------------------ reading

struct Reader {
  FILE *s;
  int32_t version = 0;
  bool ok = true;
  bool reported = false;  // a message of its own was given already

  // One int32; false (and the reader failed) at the stream's end.
  bool word(int32_t *v) {
    if (!ok || !tx_stream::read_word(s, v)) return ok = false;
    return true;
  }
  int32_t word() {
    int32_t v = 0;
    word(&v);
    return v;
  }
  // True when n items of the given size can still be in the stream.
  bool fits(uint64_t n, uint64_t size) {
    if (!ok) return false;
    const int64_t left = kx_stream_bytes_left(s);
    const uint64_t limit = left >= 0 ? static_cast<uint64_t>(left) : kUnmeasuredLimit;
    if (size != 0 && n > limit / size) return ok = false;
    return true;
  }
  template <typename T>
  T *cells(uint64_t n) {
    if (n == 0 || !fits(n, sizeof(T))) return nullptr;
    return static_cast<T *>(kx_alloc0(n * sizeof(T)));
  }
  bool int_array(int32_t *into, uint64_t n) {
    for (uint64_t k = 0; ok && k < n; ++k) word(&into[k]);
    return ok;
  }
  bool bytes(void *into, uint64_t n) {
    if (!ok || (n && std::fread(into, 1, n, s) != n)) return ok = false;
    return true;
  }
  // A nested object behind its marker: read when the marker is the code,
  // absent otherwise; a failing nested reader fails the whole object.
  template <typename T, typename F>
  void nested(T **slot, int32_t code, F read) {
    int32_t m = 0;
    if (!word(&m) || m != code) return;
    *slot = read(s);
    if (*slot == nullptr) ok = false;
  }
};

bool read_tagger(Reader &r, tx_data *d) {
  int32_t m = 0;
  if (!r.word(&m)) return false;
  const bool old_wtagger_only = r.version <= 4;
  const bool old_two_only = r.version == 5;
  if (m == kWtagger) {
    if (!(d->wtagger = read_wtagger(r.s))) r.ok = false;
  } else if (m == kHtagger && !old_wtagger_only) {
    if (!(d->htagger = read_htagger(r.s))) r.ok = false;
  } else if (m == kHntagger && !old_wtagger_only && !old_two_only) {
    if (!(d->hntagger = read_hntagger(r.s))) r.ok = false;
  } else if (m == kUHtagger && !old_wtagger_only && !old_two_only) {
    if (!(d->u_htagger = read_u_htagger(r.s))) r.ok = false;
  }
  return r.ok;
}

bool read_patterns(Reader &r, tx_data *d) {
  const auto n = static_cast<uint32_t>(r.word());
  const auto m = static_cast<uint32_t>(r.word());
  if (!r.ok) return false;
  // Each pattern takes at least its two words, each level at least its
  // marker: counts that the rest of the stream cannot hold are refused.
  if (!r.fits(n, 8) || !r.fits(m, 4)) return false;
  d->nb_patterns = n;
  d->nb_levels = m;
  d->kinds = r.cells<int32_t>(n);
  d->name_offsets = r.cells<int32_t>(n);
  for (uint32_t i = 0; r.ok && i < n; ++i) {
    r.word(&d->kinds[i]);
    r.word(&d->name_offsets[i]);
    if (d->kinds[i] < TX_KIND_NONE || d->kinds[i] > TX_KIND_IREGEX) r.ok = false;
  }
  if (r.version >= 12) {
    int32_t flag = 0;
    if (r.word(&flag) && flag != kAbsent) {
      d->full_name_offsets = r.cells<int32_t>(n);
      if (n && d->full_name_offsets == nullptr) return r.ok = false;
      r.int_array(d->full_name_offsets, n);
    }
  }
  d->names_len = static_cast<uint32_t>(r.word());
  if (!r.ok || !r.fits(d->names_len, 1)) return false;
  if (d->names_len) {
    d->names = static_cast<char *>(kx_alloc(d->names_len));
    r.bytes(d->names, d->names_len);
  }
  if (!r.ok) return false;
  // Every offset must name a NUL-ended string inside the names.
  if (n && (d->names_len == 0 || d->names[d->names_len - 1] != '\0')) return r.ok = false;
  for (uint32_t i = 0; i < n; ++i) {
    if (static_cast<uint32_t>(d->name_offsets[i]) >= d->names_len) return r.ok = false;
    if (d->full_name_offsets && static_cast<uint32_t>(d->full_name_offsets[i]) >= d->names_len)
      return r.ok = false;
  }
  d->pattern_labels = r.cells<int32_t>(n);
  r.int_array(d->pattern_labels, n);
  if (r.version >= 3) {
    d->has_priorities = static_cast<uint32_t>(r.word());
    int32_t flag = 0;
    if (r.word(&flag) && flag == 1) {
      d->priorities = r.cells<int32_t>(n);
      if (n && d->priorities == nullptr) return r.ok = false;
      r.int_array(d->priorities, n);
    }
  }
  return r.ok;
}

bool read_grammars(Reader &r, tx_data *d) {
  const uint32_t n = d->nb_patterns;
  if (n == 0) return r.ok;
  d->rtns = r.cells<rtn *>(n);
  d->compiled = r.cells<uint8_t>(n);
  d->label_types_len = r.cells<uint32_t>(n);
  d->label_types = r.cells<uint8_t *>(n);
  d->label_pairs_count = r.cells<uint32_t>(n);
  d->label_pairs = r.cells<int32_t *>(n);
  if (!r.ok) return false;
  for (uint32_t i = 0; r.ok && i < n; ++i) r.nested(&d->rtns[i], kRtn, read_rtn);
  r.bytes(d->compiled, n);
  for (uint32_t i = 0; r.ok && i < n; ++i) d->label_types_len[i] = static_cast<uint32_t>(r.word());
  for (uint32_t i = 0; r.ok && i < n; ++i) {
    const uint32_t len = d->label_types_len[i];
    if (len == 0) continue;
    d->label_types[i] = r.cells<uint8_t>(len);
    if (d->label_types[i] == nullptr) return r.ok = false;
    r.bytes(d->label_types[i], len);
  }
  for (uint32_t i = 0; r.ok && i < n; ++i)
    d->label_pairs_count[i] = static_cast<uint32_t>(r.word());
  for (uint32_t i = 0; r.ok && i < n; ++i) {
    const uint32_t count = d->label_pairs_count[i];
    if (count == 0) continue;
    d->label_pairs[i] = r.cells<int32_t>(count);
    if (d->label_pairs[i] == nullptr) return r.ok = false;
    r.int_array(d->label_pairs[i], count);
  }
  return r.ok;
}

// A level's lists: ascending pattern numbers below N, each list ended by
// the end mark, and index entries (from 1) that start a list.
bool level_tables_sound(const tx_data *d, uint32_t l) {
  const uint32_t len = d->level_lists_len[l];
  const int32_t *lists = d->level_lists[l];
  if (len && lists[len - 1] != kEndOfList) return false;
  bool at_start = true;
  std::vector<bool> starts(len + 1, false);
  for (uint32_t k = 0; k < len; ++k) {
    if (at_start) starts[k] = true;
    if (lists[k] == kEndOfList) {
      at_start = true;
      continue;
    }
    if (static_cast<uint32_t>(lists[k]) >= d->nb_patterns) return false;
    at_start = false;
  }
  for (uint32_t t = 1; t < d->level_index_count[l]; ++t) {
    const auto at = static_cast<uint32_t>(d->level_index[l][t]);
    if (at >= len || !starts[at]) return false;
  }
  return true;
}

bool read_levels(Reader &r, tx_data *d) {
  const uint32_t m = d->nb_levels;
  if (m == 0) return r.ok;
  d->level_fso = r.cells<FSOBJECT *>(m);
  d->level_index_count = r.cells<uint32_t>(m);
  d->level_index = r.cells<int32_t *>(m);
  d->level_lists_len = r.cells<uint32_t>(m);
  d->level_lists = r.cells<int32_t *>(m);
  for (uint32_t l = 0; r.ok && l < m; ++l) {
    int32_t flag = 0;
    if (!r.word(&flag) || flag != kAutomaton) continue;
    d->level_fso[l] = read_fsobject(r.s);
    if (d->level_fso[l] == nullptr) return r.ok = false;
    d->level_index_count[l] = static_cast<uint32_t>(r.word());
    if (!r.fits(d->level_index_count[l], 4)) return false;
    d->level_index[l] = r.cells<int32_t>(d->level_index_count[l]);
    r.int_array(d->level_index[l], d->level_index_count[l]);
    d->level_lists_len[l] = static_cast<uint32_t>(r.word());
    if (!r.fits(d->level_lists_len[l], 4)) return false;
    d->level_lists[l] = r.cells<int32_t>(d->level_lists_len[l]);
    r.int_array(d->level_lists[l], d->level_lists_len[l]);
    if (r.ok && !level_tables_sound(d, l)) r.ok = false;
  }
  return r.ok;
}

classifier *read_classifier_stream(FILE *s) { return read_classifier(s); }

// Slot C or D: a full pattern set (from version 8) or a classifier.
void read_pattern_slot(Reader &r, fpat **full, classifier **plain) {
  int32_t m = 0;
  if (!r.word(&m)) return;
  if (m == kFpat && r.version >= 8) {
    if (!(*full = read_fpat(r.s))) r.ok = false;
  } else if (m == kClassifier) {
    if (!(*plain = read_classifier(r.s))) r.ok = false;
  }
}

void read_normalizers(Reader &r, tx_data *d) {
  if (d->nb_patterns == 0) return;
  d->normalizers = r.cells<normalizer *>(d->nb_patterns);
  for (uint32_t i = 0; r.ok && i < d->nb_patterns; ++i)
    r.nested(&d->normalizers[i], kNormalizer, read_normalizer);
}

void read_utf8_tokenizer(Reader &r, tx_data *d) {
  int32_t kind = 0;
  if (!r.word(&kind)) return;
  if (r.version == 5) {
    // The older form: only the Japanese dictionary tokenizer has a body.
    if (kind != kOldJapaneseTokenizer) return;
    kind = kJapaneseTokenizer;
  } else if (kind == kAbsent) {
    return;
  }
  u_tokenizer_o *tk = nullptr;
  if (kind == kJapaneseTokenizer) tk = init_u_tokenizer_o_spjmdic_tokenizer();
  else if (kind == kChineseTokenizer) tk = init_u_tokenizer_o_spcmdic_tokenizer();
  if (tk == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "utkzo file is not supported\n");
    r.ok = false;
    r.reported = true;
    return;
  }
  d->utf8_tokenizer = tk;
  if (tk->read == nullptr || tk->read(tk, r.s) == 0) r.ok = false;
}

using tx_stream::report;

}  // namespace

int32_t write_tx_data(FILE *s, const tx_data *d) {
  const int32_t v = version_to_write();
  const uint32_t n = d->nb_patterns;
  const uint32_t m = d->nb_levels;
  kx_write_int32_t(s, TX_DATA_TYPE);
  kx_write_int32_t(s, v);
  // Item 3: the first tagger present.
  if (d->wtagger) {
    kx_write_int32_t(s, kWtagger);
    write_wtagger(s, d->wtagger);
  } else if (d->htagger) {
    kx_write_int32_t(s, kHtagger);
    write_htagger(s, d->htagger);
  } else if (d->hntagger) {
    kx_write_int32_t(s, kHntagger);
    write_hntagger(s, d->hntagger);
  } else if (d->u_htagger) {
    kx_write_int32_t(s, kUHtagger);
    write_u_htagger(s, d->u_htagger);
  } else {
    kx_write_int32_t(s, kAbsent);
  }
  marker(s, d->lex_syntax != nullptr, kAutomaton);
  if (d->lex_syntax) write_fsobject(d->lex_syntax, s);
  marker(s, d->case_semantic != nullptr, kCaseSemantic);
  if (d->case_semantic) write_case_semantic(s, d->case_semantic);
  if (v >= 13) {
    marker(s, d->case_mapping != nullptr, kCaseMapping);
    if (d->case_mapping) write_case_mapping(s, d->case_mapping);
  }
  kx_write_int32_t(s, static_cast<int32_t>(n));
  kx_write_int32_t(s, static_cast<int32_t>(m));
  for (uint32_t i = 0; i < n; ++i) {
    kx_write_int32_t(s, d->kinds[i]);
    kx_write_int32_t(s, d->name_offsets[i]);
  }
  if (v >= 12) write_optional_cells(s, d->full_name_offsets, n, 1);
  kx_write_int32_t(s, static_cast<int32_t>(d->names_len));
  if (d->names_len) std::fwrite(d->names, 1, d->names_len, s);
  for (uint32_t i = 0; i < n; ++i) kx_write_int32_t(s, d->pattern_labels ? d->pattern_labels[i] : kAbsent);
  kx_write_int32_t(s, static_cast<int32_t>(d->has_priorities));
  write_optional_cells(s, d->priorities, n, 1);
  for (uint32_t i = 0; i < n; ++i) {
    rtn *net = d->rtns ? d->rtns[i] : nullptr;
    marker(s, net != nullptr, kRtn);
    if (net) write_rtn(s, net);
  }
  for (uint32_t i = 0; i < n; ++i) kx_write_int8_t(s, d->compiled ? d->compiled[i] : 0);
  for (uint32_t i = 0; i < n; ++i)
    kx_write_int32_t(s, static_cast<int32_t>(d->label_types_len ? d->label_types_len[i] : 0));
  for (uint32_t i = 0; i < n; ++i)
    if (d->label_types_len && d->label_types_len[i])
      std::fwrite(d->label_types[i], 1, d->label_types_len[i], s);
  for (uint32_t i = 0; i < n; ++i)
    kx_write_int32_t(s, static_cast<int32_t>(d->label_pairs_count ? d->label_pairs_count[i] : 0));
  for (uint32_t i = 0; i < n; ++i)
    if (d->label_pairs_count && d->label_pairs_count[i])
      kx_write_int32_array(s, d->label_pairs[i], d->label_pairs_count[i]);
  for (uint32_t l = 0; l < m; ++l) {
    FSOBJECT *level = d->level_fso ? d->level_fso[l] : nullptr;
    if (level == nullptr) {
      kx_write_int32_t(s, kAbsent);
      continue;
    }
    kx_write_int32_t(s, kAutomaton);
    write_fsobject(level, s);
    kx_write_int32_t(s, static_cast<int32_t>(d->level_index_count[l]));
    kx_write_int32_array(s, d->level_index[l], d->level_index_count[l]);
    kx_write_int32_t(s, static_cast<int32_t>(d->level_lists_len[l]));
    kx_write_int32_array(s, d->level_lists[l], d->level_lists_len[l]);
  }
  write_classifier_slot(s, d->semantic_classifier);
  write_classifier_slot(s, d->extra_classifier);
  write_pattern_slot(s, d->classifier_fpat, d->classifier, v >= 8);
  if (v >= 10) write_pattern_slot(s, d->iclassifier_fpat, d->iclassifier, true);
  if (v >= 9) {
    marker(s, d->mcatobj != nullptr, kMcatobj);
    if (d->mcatobj) write_mcatobj(s, d->mcatobj);
  }
  write_classifier_slot(s, d->precompiled_classifier);
  marker(s, d->name_to_id != nullptr, kHashString);
  if (d->name_to_id) write_hash_string(s, d->name_to_id);
  for (uint32_t i = 0; i < n; ++i) {
    normalizer *norm = d->normalizers ? d->normalizers[i] : nullptr;
    marker(s, norm != nullptr, kNormalizer);
    if (norm) write_normalizer(s, norm);
  }
  marker(s, d->chmap != nullptr, kChmap);
  if (d->chmap) write_chmap(s, d->chmap);
  // The Unicode tokenizer's write operation starts with its kind code.
  if (d->utf8_tokenizer && d->utf8_tokenizer->write)
    d->utf8_tokenizer->write(d->utf8_tokenizer, s);
  else
    kx_write_int32_t(s, kAbsent);
  marker(s, d->tokenizer != nullptr, kTokenizer);
  if (d->tokenizer) write_tokenizer_o(d->tokenizer, s);
  if (v >= 7) write_fpat_slot(s, d->regex_fpat);
  if (v >= 11) write_fpat_slot(s, d->iregex_fpat);
  return std::ferror(s) ? 0 : 1;
}

int32_t savef_tx_data(FILE *s, const tx_data *d) {
  write_file_type(s, kFamily, TX_DATA_TYPE);
  return write_tx_data(s, d);
}

int32_t save_tx_data(const char *path, const tx_data *d) {
  FILE *f = path ? std::fopen(path, "wb") : nullptr;
  if (f == nullptr) return 0;
  const int32_t written = savef_tx_data(f, d);
  return p_fclose(f) == 0 && written ? 1 : 0;
}

tx_data *read_tx_data(FILE *s) {
  Reader r{s};
  const int32_t type = r.word();
  if (type != TX_DATA_TYPE) {
    report("Incorrect file type (%u)\n", nullptr, static_cast<uint32_t>(type));
    return nullptr;
  }
  r.version = r.word();
  if (r.version < 1 || r.version > 13) {
    report("Unknown version (%u)\n", nullptr, static_cast<uint32_t>(r.version));
    return nullptr;
  }
  const int32_t v = r.version;
  tx_data *d = init_tx_data();
  if (d == nullptr) return nullptr;
  read_tagger(r, d);
  r.nested(&d->lex_syntax, kAutomaton, read_fsobject);
  r.nested(&d->case_semantic, kCaseSemantic, read_case_semantic);
  if (v >= 13) r.nested(&d->case_mapping, kCaseMapping, read_case_mapping);
  if (r.ok) read_patterns(r, d);
  if (r.ok) read_grammars(r, d);
  if (r.ok) read_levels(r, d);
  r.nested(&d->semantic_classifier, kClassifier, read_classifier_stream);
  if (v <= 3) {
    r.nested(&d->classifier, kClassifier, read_classifier_stream);
    if (v >= 2 && r.ok) read_normalizers(r, d);
  } else {
    r.nested(&d->extra_classifier, kClassifier, read_classifier_stream);
    read_pattern_slot(r, &d->classifier_fpat, &d->classifier);
    if (v >= 10) read_pattern_slot(r, &d->iclassifier_fpat, &d->iclassifier);
    if (v >= 9) r.nested(&d->mcatobj, kMcatobj, read_mcatobj);
    r.nested(&d->precompiled_classifier, kClassifier, read_classifier_stream);
    r.nested(&d->name_to_id, kHashString, read_hash_string);
    if (r.ok) read_normalizers(r, d);
    r.nested(&d->chmap, kChmap, read_chmap);
    if (r.ok) read_utf8_tokenizer(r, d);
    if (v >= 6) r.nested(&d->tokenizer, kTokenizer, universal_read_tokenizer_o);
    if (v >= 7) r.nested(&d->regex_fpat, kFpat, read_fpat);
    if (v >= 11) r.nested(&d->iregex_fpat, kFpat, read_fpat);
  }
  if (!r.ok) {
    if (!r.reported) pup_exeption(KX_LEVEL_ERROR, "Bad tx_data in file.\n");
    rm_tx_data(d, 0);
    return nullptr;
  }
  lock_alphabet_tx_data(d);
  return d;
}

tx_data *load_tx_data(const char *path) {
  FILE *f = path ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) {
    report("%s: cannot open file\n", path ? path : "", 0);
    return nullptr;
  }
  int32_t family = 0;
  const int32_t type = read_file_type(f, &family);
  if (type != TX_DATA_TYPE) {
    report("%s: unknown file type (%u)\n", path, static_cast<uint32_t>(type));
    p_fclose(f);
    return nullptr;
  }
  tx_data *d = read_tx_data(f);
  p_fclose(f);
  return d;
}
