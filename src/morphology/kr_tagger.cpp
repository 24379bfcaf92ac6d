#include "morphology/kr_tagger.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/isin_fso.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/prune_fso.h"
#include "fst/union_fso.h"
#include "grammar/treg/treg.h"
#include "morphology/korean_tagger_common.h"
#include "morphology/kr_tagger_grammar.h"
#include "morphology/mdic.h"
#include "morphology/mdic_kinds.h"
#include "morphology/mdic_o.h"
#include "morphology/tagger_results.h"
#include "segment/universal_tokenizer.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr const char *kBadBody = "Bad kr_tagger in file.";

void report(int32_t level, const char *format, const char *text) {
  d_string *m = init_sprintf_d_string(format, text);
  kx_exception(level, m->buffer);
  free_d_string(m);
}

kr_tagger *refuse(kr_tagger *t, const char *message) {
  if (message != nullptr) kx_exception(KX_LEVEL_ERROR, message);
  free_kr_tagger(t);
  return nullptr;
}

// The direct-access form of an editable automaton; the automaton itself when
// it has another layout.
FSOBJECT *direct_form(FSOBJECT *fso) {
  if (fso == nullptr) return nullptr;
  FSOBJECT *direct = at_l13_fso_to_at_dir_13_fso(fso);
  if (direct == nullptr) return fso;
  rm_fsobject(fso);
  return direct;
}

// The union of the expressions of the file, minimised and pruned after every
// hundred lines. Null with *failed set when a line does not compile.
FSOBJECT *compile_noun_phrases(const char *path, bool *failed) {
  *failed = false;
  FILE *in = open_or_report_mdic_o(path, "rb", "%s: cannot open file\n");
  if (in == nullptr) {
    *failed = true;
    return nullptr;
  }
  FSOBJECT *acc = nullptr;
  int32_t counter = 0;
  d_string *line = init_d_string(100);
  while (d_string_fgets(line, in) != 0) {
    if (line->length == 0) continue;
    FSOBJECT *one = regex_to_fso_treg(line->buffer, nullptr, nullptr, nullptr);
    if (one == nullptr) {
      report(KX_LEVEL_ERROR, "regex error: %s", line->buffer);
      *failed = true;
      break;
    }
    if (acc == nullptr) {
      acc = one;
    } else {
      FSOBJECT *both = union_fso(acc, one);
      rm_fsobject(acc);
      rm_fsobject(one);
      acc = both;
      if (acc == nullptr) {
        *failed = true;
        break;
      }
    }
    if (counter > 99) {
      gmnm_fso(acc, 1, nullptr, nullptr, nullptr);
      prune_fso(acc, 1);
      counter = 0;
    } else {
      ++counter;
    }
  }
  free_d_string(line);
  std::fclose(in);
  if (*failed) {
    rm_fsobject(acc);
    return nullptr;
  }
  return direct_form(acc);
}

// Morphemes of a root and an information: the root split at '/' with '\'
// escaping, the information at '/', empty parts dropped. 1 when both give
// the same number of parts.
bool split_analysis(d_strings *roots, d_strings *tags, const char *root, const char *info,
                    int32_t *count) {
  clear_d_strings(roots);
  clear_d_strings(tags);
  const int32_t r = split_escaped_string_d_strings(roots, root, '/', '\\');
  const int32_t t = split_string_d_strings(tags, info, '/');
  *count = r;
  return r == t && r >= 0;
}

void add_morphemes(tagger_result_o *result, int32_t s, int32_t e, const d_strings *roots,
                   const d_strings *tags, int32_t count) {
  for (int32_t m = 0; m < count; ++m) {
    const char *root = get_at_d_strings(nullptr, roots, static_cast<uint32_t>(m));
    add_tagger_result_o(result, s, e, get_at_d_strings(nullptr, tags, static_cast<uint32_t>(m)),
                        root, root);
  }
}

// The entries of a selected analysis string; false (after a warning) when
// it is malformed.
bool add_selected(tagger_result_o *result, int32_t s, int32_t e, const char *selected,
                  d_strings *roots, d_strings *tags) {
  const char *colon = std::strchr(selected, ':');
  if (colon == nullptr) {
    kx_exception(KX_LEVEL_WARNING, "wrong format string");
    return false;
  }
  if (colon[1] == 0) {
    kx_exception(KX_LEVEL_WARNING, "empty info");
    return false;
  }
  const std::string root(selected, static_cast<size_t>(colon - selected));
  int32_t count = 0;
  if (!split_analysis(roots, tags, root.c_str(), colon + 1, &count)) {
    kx_exception(KX_LEVEL_WARNING, "root and tag info mismatch");
    return false;
  }
  add_morphemes(result, s, e, roots, tags, count);
  return true;
}

// The dictionary's most compact analysis: the fewest '/' in the
// information, then the shorter root, then the first.
int32_t most_compact(const d_strings *roots, const d_strings *infos, int32_t n) {
  int32_t best = 0;
  size_t best_slashes = 0, best_length = 0;
  for (int32_t i = 0; i < n; ++i) {
    const char *info = get_at_d_strings(nullptr, infos, static_cast<uint32_t>(i));
    size_t slashes = 0;
    for (const char *p = info; *p != 0; ++p) slashes += *p == '/' ? 1 : 0;
    const size_t length = std::strlen(get_at_d_strings(nullptr, roots, static_cast<uint32_t>(i)));
    if (i == 0 || slashes < best_slashes || (slashes == best_slashes && length < best_length)) {
      best = i;
      best_slashes = slashes;
      best_length = length;
    }
  }
  return best;
}

struct sentence_tokens {
  d_strings *words = init_d_strings(16);
  d_strings *classes = init_d_strings(16);
  std::vector<int32_t> starts, ends;
  ~sentence_tokens() {
    rm_d_strings(words, 0);
    rm_d_strings(classes, 0);
  }
  int32_t size() const { return static_cast<int32_t>(starts.size()); }
  void read(const char *text, tokenizer_o *tk, token *t) {
    clear_d_strings(words);
    clear_d_strings(classes);
    starts.clear();
    ends.clear();
    for (token *at = first_token_tokenizer_o(tk, t, text); at != nullptr;
         at = next_token_tokenizer_o(tk, t, text)) {
      const char *w = t->word != nullptr ? t->word->buffer : "";
      const auto i = static_cast<uint32_t>(starts.size());
      set_at_d_strings(words, i, w);
      set_at_d_strings(classes, i, class_name_korean_tagger(t->type, w));
      starts.push_back(t->start);
      ends.push_back(t->end);
    }
  }
};

void tag_sentence(tagger_result_o *result, const char *text, int32_t g, const kr_tagger *tagger,
                  sentence_tokens &tokens, token *t) {
  tokens.read(text, tagger->tokenizer, t);
  const int32_t n = tokens.size();
  if (n < 1) return;
  const mdic_o *dictionary = get_mdic_o_kr_tagger(tagger);
  FSOBJECT *lattice = init_token_fso_kr_tagger(tokens.words, tokens.classes, n, dictionary);
  dl_tab *positions = init_dl_tab(16);
  d_strings *selected = init_d_strings(16);
  const int32_t nb_selected =
      match_token_with_grammar_kr_tagger(positions, selected, lattice, n, tagger->grammar);
  d_strings *roots = init_d_strings(10), *infos = init_d_strings(10);
  d_strings *root_parts = init_d_strings(10), *tag_parts = init_d_strings(10);
  int32_t next = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t s = g + tokens.starts[static_cast<size_t>(k)];
    const int32_t e = g + tokens.ends[static_cast<size_t>(k)];
    const char *w = get_at_d_strings(nullptr, tokens.words, static_cast<uint32_t>(k));
    if (next < nb_selected && get_at_dl_tab(positions, static_cast<uint32_t>(next)) == k) {
      const char *chosen = get_at_d_strings(nullptr, selected, static_cast<uint32_t>(next++));
      if (add_selected(result, s, e, chosen, root_parts, tag_parts)) continue;
    }
    clear_d_strings(roots);
    clear_d_strings(infos);
    const int32_t m = dictionary != nullptr ? get_roots_mdic_o(roots, infos, w, dictionary) : 0;
    if (m > 0) {
      const int32_t c = most_compact(roots, infos, m);
      int32_t count = 0;
      if (split_analysis(root_parts, tag_parts,
                         get_at_d_strings(nullptr, roots, static_cast<uint32_t>(c)),
                         get_at_d_strings(nullptr, infos, static_cast<uint32_t>(c)), &count)) {
        add_morphemes(result, s, e, root_parts, tag_parts, count);
        continue;
      }
      kx_exception(KX_LEVEL_WARNING, "nb of tags and roots are different");
    }
    add_tagger_result_o(result, s, e,
                        get_at_d_strings(nullptr, tokens.classes, static_cast<uint32_t>(k)), w, w);
  }
  rm_d_strings(roots, 0);
  rm_d_strings(infos, 0);
  rm_d_strings(root_parts, 0);
  rm_d_strings(tag_parts, 0);
  rm_d_strings(selected, 0);
  free_dl_tab(positions);
  rm_fsobject(lattice);
}

}  // namespace

kr_tagger *init_kr_tagger() {
  auto *t = static_cast<kr_tagger *>(kx_alloc0(sizeof(kr_tagger)));
  if (t != nullptr) t->kind = KR_TAGGER_KIND;
  return t;
}

void free_kr_tagger(kr_tagger *tagger) {
  if (tagger == nullptr) return;
  if (tagger->dictionary != nullptr) rm_mdic(tagger->dictionary, 0);
  rm_tokenizer_o(tagger->tokenizer, 0);
  if (tagger->sentences != nullptr) rm_sentence_tkzo(tagger->sentences, 0);
  rm_fsobject(tagger->grammar);
  rm_fsobject(tagger->noun_phrases);
  kx_free(tagger);
}

kr_tagger *build_kr_tagger(const char *dictionary, const char *tokenizer,
                           const char *sentence_tokenizer, const char *grammar,
                           const char *noun_phrases) {
  kr_tagger *t = init_kr_tagger();
  if (t == nullptr) return nullptr;
  if ((t->dictionary = load_mdic(dictionary)) == nullptr) return refuse(t, nullptr);
  if ((t->tokenizer = universal_load_tokenizer_o(tokenizer)) == nullptr) return refuse(t, nullptr);
  if ((t->sentences = load_sentence_tkzo(sentence_tokenizer)) == nullptr)
    return refuse(t, nullptr);
  t->grammar = direct_form(build_fso_mdic_o(grammar, 0));
  if (t->grammar == nullptr) return refuse(t, nullptr);
  bool failed = false;
  t->noun_phrases = compile_noun_phrases(noun_phrases, &failed);
  if (failed) return refuse(t, nullptr);
  return t;
}

kr_tagger *fread_kr_tagger(FILE *stream) {
  if (kx_stream_bytes_left(stream) < 4) {
    kx_exception(KX_LEVEL_ERROR, kBadBody);
    return nullptr;
  }
  const auto version = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (version != 1) {
    d_string *m = init_sprintf_d_string("Unknown version (%u)\n", version);
    kx_exception(KX_LEVEL_ERROR, m->buffer);
    free_d_string(m);
    return nullptr;
  }
  kr_tagger *t = init_kr_tagger();
  if (t == nullptr) return nullptr;
  if ((t->sentences = read_sentence_tkzo(stream)) == nullptr) return refuse(t, kBadBody);
  if ((t->tokenizer = universal_read_tokenizer_o(stream)) == nullptr) return refuse(t, kBadBody);
  if ((t->dictionary = read_mdic(stream)) == nullptr) return refuse(t, kBadBody);
  if ((t->grammar = read_fsobject(stream)) == nullptr) return refuse(t, kBadBody);
  if ((t->noun_phrases = read_fsobject(stream)) == nullptr) return refuse(t, kBadBody);
  return t;
}

int32_t fwrite_kr_tagger(const kr_tagger *tagger, FILE *stream) {
  if (tagger == nullptr || tagger->sentences == nullptr || tagger->tokenizer == nullptr ||
      tagger->dictionary == nullptr || tagger->grammar == nullptr)
    return 0;
  kx_write_int32_t(stream, 1);
  write_sentence_tkzo(stream, tagger->sentences);
  write_tokenizer_o(tagger->tokenizer, stream);
  write_mdic(stream, tagger->dictionary);
  write_fsobject(tagger->grammar, stream);
  // A rule file without expressions still leaves a readable body.
  FSOBJECT *np = tagger->noun_phrases != nullptr ? tagger->noun_phrases : empty_fso_korean_tagger();
  write_fsobject(np, stream);
  if (np != tagger->noun_phrases) rm_fsobject(np);
  return 1;
}

mdic *get_mdic_kr_tagger(const kr_tagger *tagger) {
  return tagger != nullptr ? tagger->dictionary : nullptr;
}

mdic_o *get_mdic_o_kr_tagger(const kr_tagger *tagger) {
  return tagger != nullptr && tagger->dictionary != nullptr ? tagger->dictionary->mdic_o : nullptr;
}

int32_t tag_string_kr_tagger(tagger_result_o *result, const char *text, const kr_tagger *tagger) {
  if (result == nullptr || tagger == nullptr) return 0;
  const char *source = text != nullptr ? text : "";
  set_original_string_tagger_result_o(result, source);
  if (tagger->sentences == nullptr || tagger->tokenizer == nullptr)
    return get_nb_results_tagger_result_o(result);
  sentence_tkzo *sentences = tagger->sentences;
  sentence_token *record = get_token_sentence_tkzo(sentences);
  token *t = getToken_tokenizer_o(tagger->tokenizer);
  sentence_tokens tokens;
  for (sentence_token *s = first_token_sentence_tkzo(record, source, sentences, nullptr);
       s != nullptr; s = next_token_sentence_tkzo(record, source, sentences, nullptr))
    tag_sentence(result, get_buff_sentence_token(s), get_start_sentence_token(s), tagger, tokens,
                 t);
  rmToken_tokenizer_o(tagger->tokenizer, t, 0);
  rm_token_sentence_tkzo(record, sentences, 0);
  return get_nb_results_tagger_result_o(result);
}

int32_t extract_np_string_kr_tagger(tagger_result_o *result, const char *text,
                                    const kr_tagger *tagger) {
  if (result == nullptr || tagger == nullptr) return 0;
  const char *source = text != nullptr ? text : "";
  const int32_t n = tag_string_kr_tagger(result, source, tagger);
  // The entries as tagged, before noun phrases take the first starts and
  // ends.
  std::vector<int32_t> starts(static_cast<size_t>(n)), ends(static_cast<size_t>(n));
  std::string tags;
  std::unordered_map<int32_t, int32_t> token_at;  // blank position -> first entry after it
  for (int32_t i = 0; i < n; ++i) {
    const int32_t c = get_char_start_pos_tagger_result_o(result, i);
    const int32_t b = get_char_end_pos_tagger_result_o(result, i);
    starts[static_cast<size_t>(i)] = c;
    ends[static_cast<size_t>(i)] = b;
    const bool same_start = i > 0 && c == starts[static_cast<size_t>(i - 1)];
    const bool same_end = i > 0 && b == ends[static_cast<size_t>(i - 1)];
    if (same_start && same_end) {
      tags.push_back('/');
    } else {
      if (same_start || same_end) kx_exception(KX_LEVEL_WARNING, "mismatch start end position");
      token_at[static_cast<int32_t>(tags.size())] = i;
      tags.push_back(' ');
    }
    tags += get_tag_name_tagger_result_o(result, i);
  }
  token_at[static_cast<int32_t>(tags.size())] = n;
  tags.push_back(' ');
  if (tagger->noun_phrases == nullptr || n == 0) return 0;
  dl_tab *positions = init_dl_tab(20);
  const int32_t nb = match_string_fso(positions, tags.c_str(), tagger->noun_phrases, 1);
  int32_t found = 0;
  for (int32_t m = 0; m < nb; ++m) {
    const auto a = token_at.find(get_at_dl_tab(positions, static_cast<uint32_t>(2 * m)));
    const auto z = token_at.find(get_at_dl_tab(positions, static_cast<uint32_t>(2 * m + 1)));
    if (a == token_at.end() || z == token_at.end() || a->second >= n || z->second <= a->second) {
      kx_exception(KX_LEVEL_WARNING, "np match postion mismatch");
      continue;
    }
    const int32_t f = a->second, l = z->second - 1;
    const int32_t start = starts[static_cast<size_t>(f)], end = ends[static_cast<size_t>(l)];
    add_np_span_korean_tagger(result, source, start, end, f, l);
    ++found;
  }
  free_dl_tab(positions);
  return found;
}
