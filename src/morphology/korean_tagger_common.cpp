#include "morphology/korean_tagger_common.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/t_sort.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "morphology/mdic.h"
#include "morphology/mdic_kinds.h"
#include "morphology/mdic_o.h"
#include "morphology/tagger_results.h"
#include "segment/universal_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

const char *class_name_korean_tagger(int32_t type, const char *word) {
  switch (type) {
    case 4: return "NUMBER";
    case 5: return "PUNC";
    case 6: return "NEWLINE";
    case 7: return "FILE";
    case 8: return "URL";
    case 9: return "DATE";
    case 10: return "TIME";
    default: break;
  }
  for (const char *p = word != nullptr ? word : ""; *p != 0; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return "DEFAULT";
  return "ASCII";
}

FSOBJECT *build_list_fso_korean_tagger(const char *list, const char *work_dir) {
  const std::string sorted = work_file_mdic_o(work_dir, list, ".sort");
  const std::string words = work_file_mdic_o(work_dir, list, ".word");
  if (t_sort(list, sorted.c_str(), T_SORT_STRING, 0, 1, 1000000) == 0) return nullptr;
  FILE *in = open_or_report_mdic_o(sorted, "rb", "%s: cannot open file\n");
  if (in == nullptr) return nullptr;
  FILE *out = open_or_report_mdic_o(words, "wb", "%s: cannot open file\n");
  if (out == nullptr) {
    std::fclose(in);
    return nullptr;
  }
  d_string *line = init_d_string(100);
  int32_t n = 0;
  while (d_string_fgets(line, in) != 0)
    if (line->length > 0) std::fprintf(out, "%s,%d\n", line->buffer, n++);
  free_d_string(line);
  std::fclose(in);
  std::fclose(out);
  return build_fso_mdic_o(words.c_str(), 1);
}

FSOBJECT *empty_fso_korean_tagger() {
  AT_L13 *aut = init_at_l13(1);
  if (aut == nullptr) return nullptr;
  add_state_atl13(aut);
  return at_l13_to_fsobject(aut);
}

void fill_overrides_korean_tagger(hash_string *overrides, d_strings *items, const char *text,
                                  const dl_tab *positions, const dl_tab *numbers, int32_t count,
                                  const d_strings *infos) {
  clear_hash_string(overrides);
  clear_d_strings(items);
  const int64_t length = static_cast<int64_t>(std::strlen(text));
  d_string *key = init_d_string(16);
  for (int32_t m = 0; m < count; ++m) {
    const int32_t s = get_at_dl_tab(positions, static_cast<uint32_t>(2 * m));
    const int32_t e = get_at_dl_tab(positions, static_cast<uint32_t>(2 * m + 1));
    const int32_t k = get_at_dl_tab(numbers, static_cast<uint32_t>(m));
    if (s < 0 || e < s || e >= length || k < 1) continue;
    // The words of the match: runs of bytes between blanks, each with its
    // start and its exclusive end.
    std::vector<std::pair<int32_t, int32_t>> spans;
    int32_t open = -1;
    for (int32_t p = s; p <= e + 1; ++p) {
      const bool blank = p > e || text[p] == ' ';
      if (!blank && open < 0) open = p;
      if (blank && open >= 0) {
        spans.emplace_back(open, p);
        open = -1;
      }
    }
    const auto nb_words = static_cast<int32_t>(spans.size());
    clear_d_strings(items);
    const int32_t nb_items = split_string_d_strings(
        items, get_at_d_strings(nullptr, infos, static_cast<uint32_t>(k - 1)), ' ');
    if (nb_items != nb_words)
      kx_exception(KX_LEVEL_ERROR, "e:02394305309");
    for (int32_t w = 0; w < nb_words && w < nb_items; ++w) {
      const char *item = get_at_d_strings(nullptr, items, static_cast<uint32_t>(w));
      if (item[0] == '/') continue;  // the dictionary decides this word
      sprintf_d_string(key, "%d.%d", spans[static_cast<size_t>(w)].first,
                       spans[static_cast<size_t>(w)].second);
      add_string_elt_hash_string(overrides, key->buffer, item);
    }
  }
  free_d_string(key);
}

hash_string *overrides_korean_tagger(const char *text, FSOBJECT *expressions,
                                     const d_strings *infos) {
  dl_tab *positions = init_dl_tab(20);
  dl_tab *numbers = init_dl_tab(10);
  const int32_t count = expressions != nullptr && infos != nullptr
                            ? match_string_fso_with_info(positions, numbers, text, expressions, 1)
                            : 0;
  hash_string *table = init_hash_string(static_cast<uint32_t>(10 * count + 10), 1);
  d_strings *items = init_d_strings(10);
  fill_overrides_korean_tagger(table, items, text, positions, numbers, count, infos);
  rm_d_strings(items, 0);
  free_dl_tab(positions);
  free_dl_tab(numbers);
  return table;
}

int32_t tag_tokens_korean_tagger(tagger_result_o *result, const char *text, tokenizer_o *tk,
                                 const mdic_o *dictionary, const hash_string *overrides,
                                 candidate_chooser choose) {
  if (tk == nullptr) return get_nb_results_tagger_result_o(result);
  token *t = getToken_tokenizer_o(tk);
  d_string *key = init_d_string(16);
  d_string *item = init_d_string(32);
  d_string *part = init_d_string(32);
  d_strings *roots = init_d_strings(10);
  d_strings *infos = init_d_strings(10);
  for (token *at = first_token_tokenizer_o(tk, t, text); at != nullptr;
       at = next_token_tokenizer_o(tk, t, text)) {
    const int32_t s = t->start, e = t->end;
    const char *w = t->word != nullptr ? t->word->buffer : "";
    sprintf_d_string(key, "%d.%d", s, e + 1);
    if (overrides != nullptr && get_string_hash_string(item, key->buffer, overrides) != 100000000) {
      const char *slash = std::strchr(item->buffer, '/');
      if (slash == nullptr) {
        kx_exception(KX_LEVEL_ERROR, "err:03295643");
        add_tagger_result_o(result, s, e, "", item->buffer, w);
      } else {
        memcpy_d_string(part, item->buffer, static_cast<uint64_t>(slash - item->buffer));
        add_tagger_result_o(result, s, e, slash + 1, part->buffer, w);
      }
      continue;
    }
    clear_d_strings(roots);
    clear_d_strings(infos);
    const int32_t n = dictionary != nullptr ? get_roots_mdic_o(roots, infos, w, dictionary) : 0;
    if (n > 0) {
      const int32_t c = choose(roots, infos, n, w);
      const char *info = get_at_d_strings(nullptr, infos, static_cast<uint32_t>(c));
      const char *dot = std::strchr(info, '.');
      if (dot != nullptr) memcpy_d_string(part, info, static_cast<uint64_t>(dot - info));
      else strcpy_d_string(part, info);
      add_tagger_result_o(result, s, e, part->buffer,
                          get_at_d_strings(nullptr, roots, static_cast<uint32_t>(c)), w);
      continue;
    }
    add_tagger_result_o(result, s, e, class_name_korean_tagger(t->type, w), w, w);
  }
  rm_d_strings(roots, 0);
  rm_d_strings(infos, 0);
  free_d_string(part);
  free_d_string(item);
  free_d_string(key);
  rmToken_tokenizer_o(tk, t, 0);
  return get_nb_results_tagger_result_o(result);
}

void add_np_span_korean_tagger(tagger_result_o *result, const char *source, int32_t start,
                               int32_t end, int32_t first, int32_t last) {
  const auto length = static_cast<int64_t>(std::strlen(source));
  d_string *np = init_d_string(32);
  d_string *roots = init_d_string(32);
  if (start >= 0 && end >= start && end < length)
    memcpy_d_string(np, source + start, static_cast<uint64_t>(end - start + 1));
  for (int32_t i = first; i <= last; ++i) {
    if (i > first) d_string_add_char(roots, '#');
    strcat_d_string(roots, get_root_tagger_result_o(result, i));
  }
  add_np_tagger_result_o(result, np->buffer, roots->buffer, start, end, first, last);
  free_d_string(np);
  free_d_string(roots);
}

void write_optional_fso_korean_tagger(FILE *stream, FSOBJECT *fso) {
  kx_write_int32_t(stream, fso != nullptr ? 1 : 0);
  if (fso != nullptr) write_fsobject(fso, stream);
}

int32_t read_optional_fso_korean_tagger(FILE *stream, FSOBJECT **out) {
  *out = nullptr;
  if (kx_stream_bytes_left(stream) < 4) return 0;
  const int32_t flag = kx_read_int32_t(stream);
  if (flag == 0) return 1;
  if (flag != 1) return 0;
  *out = read_fsobject(stream);
  return *out != nullptr ? 1 : 0;
}

int32_t read_token_parts_korean_tagger(FILE *stream, tokenizer_o **tokenizer, mdic **dictionary,
                                       FSOBJECT **expressions, d_strings **infos) {
  if ((*tokenizer = universal_read_tokenizer_o(stream)) == nullptr) return 0;
  if ((*dictionary = read_mdic(stream)) == nullptr) return 0;
  if ((*expressions = read_fsobject(stream)) == nullptr) return 0;
  return (*infos = fread_d_strings(stream)) != nullptr ? 1 : 0;
}

void write_token_parts_korean_tagger(FILE *stream, tokenizer_o *tokenizer, const mdic *dictionary,
                                     FSOBJECT *expressions, const d_strings *infos) {
  write_tokenizer_o(tokenizer, stream);
  write_mdic(stream, dictionary);
  FSOBJECT *automaton = expressions != nullptr ? expressions : empty_fso_korean_tagger();
  write_fsobject(automaton, stream);
  if (automaton != expressions) rm_fsobject(automaton);
  d_strings *table = infos != nullptr ? const_cast<d_strings *>(infos) : init_d_strings(1);
  fwrite_d_strings(table, stream);
  if (table != infos) rm_d_strings(table, 0);
}
