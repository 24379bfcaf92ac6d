#include "morphology/korean_tagger.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/t_sort.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/fso_io.h"
#include "fst/isin_fso.h"
#include "morphology/korean_tagger_common.h"
#include "morphology/mdic.h"
#include "morphology/mdic_kinds.h"
#include "morphology/mdic_o.h"
#include "morphology/tagger_results.h"
#include "segment/universal_tokenizer.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr const char *kBadBody = "Bad korean_tagger in file.";

// The longest root in bytes; the first of equal length.
int32_t longest_root(const d_strings *roots, const d_strings *, int32_t n, const char *) {
  int32_t best = 0;
  size_t best_length = 0;
  for (int32_t i = 0; i < n; ++i) {
    const size_t length = std::strlen(get_at_d_strings(nullptr, roots, static_cast<uint32_t>(i)));
    if (i == 0 || length > best_length) best = i, best_length = length;
  }
  return best;
}

// Where a byte of a slash-framed string came from: the entry, and the
// entry's start (opening slash) or end (closing slash); -1 for other bytes.
struct slash_map {
  std::vector<int32_t> entry, offset;
  void add(char c, std::string &text, int32_t i, int32_t at) {
    text.push_back(c);
    entry.push_back(c == '/' ? i : -1);
    offset.push_back(at);
  }
  void add_text(const char *s, std::string &text) {
    for (; *s != 0; ++s) add(*s, text, -1, -1);
  }
};

// The matches of a slash-framed string that begin and end at a slash: the
// pairs of entry-map positions.
std::vector<std::pair<int32_t, int32_t>> framed_matches(FSOBJECT *fso, const std::string &text,
                                                        const slash_map &map, int32_t mode) {
  std::vector<std::pair<int32_t, int32_t>> out;
  if (fso == nullptr || text.empty()) return out;
  dl_tab *positions = init_dl_tab(20);
  const int32_t n = match_string_fso(positions, text.c_str(), fso, mode);
  for (int32_t m = 0; m < n; ++m) {
    const int32_t a = get_at_dl_tab(positions, static_cast<uint32_t>(2 * m));
    const int32_t z = get_at_dl_tab(positions, static_cast<uint32_t>(2 * m + 1));
    if (a < 0 || z < a || static_cast<size_t>(z) >= text.size()) continue;
    // A pattern that does not start and end at a slash names no entries.
    if (map.entry[static_cast<size_t>(a)] < 0 || map.entry[static_cast<size_t>(z)] < 0) continue;
    out.emplace_back(a, z);
  }
  free_dl_tab(positions);
  return out;
}

void release_parts(korean_tagger *t) {
  if (t->dictionary != nullptr) rm_mdic(t->dictionary, 0);
  rm_tokenizer_o(t->tokenizer, 0);
  rm_fsobject(t->expressions);
  rm_fsobject(t->np_patterns);
  rm_fsobject(t->not_np);
  rm_d_strings(t->expression_infos, 0);
  t->dictionary = nullptr;
  t->tokenizer = nullptr;
  t->expressions = t->np_patterns = t->not_np = nullptr;
  t->expression_infos = nullptr;
}

korean_tagger *refuse(korean_tagger *t, const char *message) {
  if (message != nullptr) kx_exception(KX_LEVEL_ERROR, message);
  free_korean_tagger(t);
  return nullptr;
}

}  // namespace

korean_tagger *init_korean_tagger() {
  auto *t = static_cast<korean_tagger *>(kx_alloc0(sizeof(korean_tagger)));
  if (t != nullptr) t->kind = KOREAN_TAGGER_KIND;
  return t;
}

void free_korean_tagger(korean_tagger *tagger) {
  if (tagger == nullptr) return;
  release_parts(tagger);
  kx_free(tagger);
}

int32_t transform_dictionary_info_korean_tagger(const char *expressions, const char *work_dir) {
  const std::string sorted = work_file_mdic_o(work_dir, expressions, ".sort");
  if (t_sort(expressions, sorted.c_str(), T_SORT_STRING, 0, 1, 1000000) == 0) return 0;
  FILE *in = open_or_report_mdic_o(sorted, "rb", "%s: cannot open file\n");
  if (in == nullptr) return 0;
  FILE *words = open_or_report_mdic_o(work_file_mdic_o(work_dir, expressions, ".word"), "wb",
                                      "%s: cannot open file\n");
  FILE *infos = words != nullptr ? open_or_report_mdic_o(
                                       work_file_mdic_o(work_dir, expressions, ".info"), "wb",
                                       "%s: cannot open file\n")
                                 : nullptr;
  if (infos == nullptr) {
    if (words != nullptr) std::fclose(words);
    std::fclose(in);
    return 0;
  }
  d_string *line = init_d_string(100);
  std::string previous;
  bool has_previous = false;
  int32_t n = 0;
  while (d_string_fgets(line, in) != 0) {
    if (line->length == 0) continue;
    const char *comma = std::strchr(line->buffer, ',');
    if (comma == nullptr) {
      kx_exception(KX_LEVEL_ERROR, "err:039854035");
      continue;
    }
    const std::string expression(line->buffer, static_cast<size_t>(comma - line->buffer));
    if (has_previous && expression == previous) {
      kx_exception(KX_LEVEL_ERROR, "e: 093240928");
      continue;
    }
    previous = expression;
    has_previous = true;
    std::fprintf(words, "%s,%d\n", expression.c_str(), n);
    std::fprintf(infos, n > 0 ? "\n%s" : "%s", comma + 1);
    ++n;
  }
  free_d_string(line);
  std::fclose(in);
  std::fclose(words);
  std::fclose(infos);
  return 1;
}

korean_tagger *build_korean_tagger(const char *dictionary, const char *tokenizer,
                                   const char *expressions, const char *np_patterns,
                                   const char *not_np, const char *work_dir) {
  korean_tagger *t = init_korean_tagger();
  if (t == nullptr) return nullptr;
  t->dictionary = load_mdic(dictionary);
  if (t->dictionary == nullptr) return refuse(t, nullptr);
  t->tokenizer = universal_load_tokenizer_o(tokenizer);
  if (t->tokenizer == nullptr) return refuse(t, nullptr);
  if (expressions != nullptr) {
    if (transform_dictionary_info_korean_tagger(expressions, work_dir) == 0)
      return refuse(t, nullptr);
    t->expressions =
        build_fso_mdic_o(work_file_mdic_o(work_dir, expressions, ".word").c_str(), 1);
    t->expression_infos =
        build_info_mdic_o(work_file_mdic_o(work_dir, expressions, ".info").c_str());
    if (t->expressions == nullptr || t->expression_infos == nullptr) return refuse(t, nullptr);
  }
  if (np_patterns != nullptr) {
    t->np_patterns = build_list_fso_korean_tagger(np_patterns, work_dir);
    if (t->np_patterns == nullptr) return refuse(t, nullptr);
  }
  if (not_np != nullptr) {
    t->not_np = build_list_fso_korean_tagger(not_np, work_dir);
    if (t->not_np == nullptr) return refuse(t, nullptr);
  }
  return t;
}

korean_tagger *fread_korean_tagger(FILE *stream) {
  if (kx_stream_bytes_left(stream) < 4) {
    kx_exception(KX_LEVEL_ERROR, kBadBody);
    return nullptr;
  }
  const auto version = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (version != 1 && version != 2) {
    d_string *m = init_sprintf_d_string("Unknown version (%u)\n", version);
    kx_exception(KX_LEVEL_ERROR, m->buffer);
    free_d_string(m);
    return nullptr;
  }
  korean_tagger *t = init_korean_tagger();
  if (t == nullptr) return nullptr;
  if (read_token_parts_korean_tagger(stream, &t->tokenizer, &t->dictionary, &t->expressions,
                                     &t->expression_infos) == 0)
    return refuse(t, kBadBody);
  if (read_optional_fso_korean_tagger(stream, &t->np_patterns) == 0) return refuse(t, kBadBody);
  if (version == 2 && read_optional_fso_korean_tagger(stream, &t->not_np) == 0)
    return refuse(t, kBadBody);
  return t;
}

int32_t fwrite_korean_tagger(const korean_tagger *tagger, FILE *stream) {
  if (tagger == nullptr || tagger->tokenizer == nullptr || tagger->dictionary == nullptr)
    return 0;
  kx_write_int32_t(stream, 2);
  write_token_parts_korean_tagger(stream, tagger->tokenizer, tagger->dictionary,
                                  tagger->expressions, tagger->expression_infos);
  write_optional_fso_korean_tagger(stream, tagger->np_patterns);
  write_optional_fso_korean_tagger(stream, tagger->not_np);
  return 1;
}

mdic *get_mdic_korean_tagger(const korean_tagger *tagger) {
  return tagger != nullptr ? tagger->dictionary : nullptr;
}

mdic_o *get_mdic_o_korean_tagger(const korean_tagger *tagger) {
  return tagger != nullptr && tagger->dictionary != nullptr ? tagger->dictionary->mdic_o : nullptr;
}

int32_t tag_string_korean_tagger(tagger_result_o *result, const char *text,
                                 const korean_tagger *tagger) {
  if (result == nullptr || tagger == nullptr) return 0;
  const char *s = text != nullptr ? text : "";
  set_original_string_tagger_result_o(result, s);
  hash_string *overrides = overrides_korean_tagger(s, tagger->expressions,
                                                   tagger->expression_infos);
  const int32_t n = tag_tokens_korean_tagger(result, s, tagger->tokenizer,
                                             get_mdic_o_korean_tagger(tagger), overrides,
                                             longest_root);
  rm_hash_string(overrides, 0);
  return n;
}

int32_t extract_np_string_korean_tagger(tagger_result_o *result, const char *text,
                                        const korean_tagger *tagger) {
  if (result == nullptr || tagger == nullptr) return 0;
  const char *source = text != nullptr ? text : "";
  const int32_t n = tag_string_korean_tagger(result, source, tagger);
  // The words, each framed by slashes, and the sequences listed as no noun
  // phrase masked.
  std::string words;
  slash_map word_map;
  for (int32_t i = 0; i < n; ++i) {
    word_map.add('/', words, i, 0);
    word_map.add_text(get_word_tagger_result_o(result, i), words);
    word_map.add('/', words, i, 0);
  }
  std::vector<char> masked(static_cast<size_t>(n), 0);
  for (const auto &[a, z] : framed_matches(tagger->not_np, words, word_map, 1))
    for (int32_t i = word_map.entry[static_cast<size_t>(a)];
         i <= word_map.entry[static_cast<size_t>(z)]; ++i)
      masked[static_cast<size_t>(i)] = 1;
  // The tags, framed the same way; a slash keeps the start (opening) or the
  // end (closing) of its entry.
  std::string tags;
  slash_map tag_map;
  for (int32_t i = 0; i < n; ++i) {
    tag_map.add('/', tags, i, get_char_start_pos_tagger_result_o(result, i));
    tag_map.add_text(masked[static_cast<size_t>(i)] ? "NOT_NP" : get_tag_name_tagger_result_o(result, i),
                     tags);
    tag_map.add('/', tags, i, get_char_end_pos_tagger_result_o(result, i));
  }
  const auto matches = framed_matches(tagger->np_patterns, tags, tag_map, 0);
  int32_t found = 0;
  for (const auto &[a, z] : matches) {
    const int32_t f = tag_map.entry[static_cast<size_t>(a)];
    const int32_t l = tag_map.entry[static_cast<size_t>(z)];
    const int32_t start = tag_map.offset[static_cast<size_t>(a)];
    const int32_t end = tag_map.offset[static_cast<size_t>(z)];
    add_np_span_korean_tagger(result, source, start, end, f, l);
    ++found;
  }
  return found;
}
