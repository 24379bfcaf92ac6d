// Preparing boolean queries from text: the "AND" group syntax, the word
// analysis with operator words and quoted two-word phrases, and the check
// of phrases against a document's file.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "classic_index/gf_document_adapter.h"
#include "classic_index/kx_index.h"
#include "classic_index/query_bool.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_fsearch.h"
#include "classic_index/postings.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dd_string.h"
#include "foundation/heaps_keyed.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kNone = 100000000;

std::mutex g_simple_lock;
tokenizer_o *g_simple = nullptr;

const char *simple_word_class() {
  return "['A-Za-z0-9"
         "\xE7\xF1\xD1\xC1\xC0\xC2\xC4\xE1\xE0\xE2\xE4\xE3\xC9\xC8\xCA\xCB\xE9\xE8\xEA\xEB"
         "\xCD\xCC\xCE\xCF\xEE\xED\xEC\xEF\xD3\xD2\xD4\xD6\xF3\xF2\xF4\xF6\xF5\xF8"
         "\xDA\xD9\xDB\xDC\xFA\xF9\xFB\xFC\xFD\xFF\xDF\xE5\xE6"
         "]";
}

const ALPH_O *lookup_alph(const kx_index *index) {
  return index->has_aux && index->aux != nullptr ? index->aux->alph : index->alph;
}

uint32_t in_string(const ALPH_O *alph, const char *word) {
  if (alph == nullptr || alph->inString == nullptr) return kNone;
  return alph->inString(const_cast<ALPH_O *>(alph), word, nullptr);
}

const char *word_of(const token *t) { return t->word != nullptr ? t->word->buffer : ""; }

// Sorts terms by ascending global frequency through the engine's heap.
void sort_by_frequency(int32_t *terms, uint32_t n, const kx_index *index, query_engine *engine) {
  if (n < 2) return;
  long_info_heap *heap = engine->term_heap;
  clear_long_info_heap(heap);
  for (uint32_t i = 0; i < n; ++i)
    push_long_info_heap(heap, get_global_ft_from_id_kx_index(static_cast<uint32_t>(terms[i]), index),
                        terms[i]);
  for (uint32_t i = 0; i < n; ++i) {
    int32_t term = 0;
    pop_long_info_heap(heap, &term);
    set_at_dl_tab(engine->term_tab1, i, term);
  }
  for (uint32_t i = 0; i < n; ++i) terms[i] = engine->term_tab1->cells[i];
}

}  // namespace

// ---- Simple tokenizer ---------------------------------------------------------------

void init_simple_tokenizer_boolquery() {
  std::lock_guard<std::mutex> hold(g_simple_lock);
  if (g_simple == nullptr)
    g_simple = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(simple_word_class()));
}

void rm_tkzo_simple() {
  std::lock_guard<std::mutex> hold(g_simple_lock);
  if (g_simple != nullptr) rm_tokenizer_o(g_simple, g_simple->owner);
  g_simple = nullptr;
}

void rm_simple_tokenizer_boolquery() { rm_tkzo_simple(); }

void rm_token_simple_tokenizer_boolquery(token *t) {
  if (t != nullptr && g_simple != nullptr && g_simple->rmToken != nullptr)
    g_simple->rmToken(g_simple, t, t->owner);
}

// ---- Group syntax -------------------------------------------------------------------

void sort_ranking_terms_internal_bool_query(internal_bool_query *q, const kx_index *index,
                                            query_engine *engine, void *) {
  if (q->group_sizes == nullptr) return;
  for (uint32_t g = 0; g <= q->nb_bool_groups; ++g)
    sort_by_frequency(q->group_terms[g], q->group_sizes[g], index, engine);
}

void preprocess_bool_query_kx_index(internal_bool_query *q, const char *text,
                                    const kx_index *index, const query_context *,
                                    query_engine *engine) {
  std::vector<std::vector<int32_t>> groups(1);
  tokenizer_o *tk = index->tokenizer;
  const ALPH_O *alph = lookup_alph(index);
  if (tk != nullptr && tk->getToken != nullptr && text != nullptr) {
    token *t = tk->getToken(tk);
    if (t != nullptr) {
      for (token *r = tk->first_token(tk, t, text); r != nullptr; r = tk->next_token(tk, t, text)) {
        const char *word = word_of(t);
        if (std::strcmp(word, "AND") == 0) {
          groups.emplace_back();
          continue;
        }
        const uint32_t id = in_string(alph, word);
        if (id != kNone) groups.back().push_back(static_cast<int32_t>(id));
      }
      if (tk->rmToken != nullptr) tk->rmToken(tk, t, t->owner);
    }
  }
  alloc_groups_internal_bool_query(q, static_cast<uint32_t>(groups.size() - 1));
  for (uint32_t g = 0; g < groups.size(); ++g)
    for (int32_t term : groups[g]) add_term_internal_bool_query(q, g, term);
  sort_ranking_terms_internal_bool_query(q, index, engine, nullptr);
  for (uint32_t g = 1; g <= q->nb_bool_groups; ++g)
    for (uint32_t j = 0; j < q->group_sizes[g]; ++j) {
      const uint32_t position =
          static_cast<uint32_t>(get_at_dl_tab(index->tdpos, static_cast<uint32_t>(q->group_terms[g][j])));
      q->read_counts[g][j] = 0;
      q->last_docs[g][j] = 0;
      q->patch_counts[g][j] = 0;
      q->extra[g][j] = 0;
      q->file_positions[g][j] = position;
      q->patch_positions[g][j] = position;
    }
}

// ---- Word analysis ------------------------------------------------------------------

uint32_t text_analysis_kx_index(dd_string *tokens, dl_tab *ids, const char *text, ALPH_O *lookup,
                                const kx_index *index, int collect, int phrases,
                                int32_t *must_count, uint32_t *excluded,
                                fsearch_parsed_query *parsed, query_engine *engine) {
  if (excluded != nullptr) *excluded = kNone;
  if (parsed != nullptr) parsed->nb_missing = 0;
  if (text == nullptr) text = "";
  bool conjunction = std::strstr(text, "vantand") != nullptr || std::strstr(text, " and ") != nullptr;
  bool missing = false;
  tokenizer_o *tk = index->tokenizer;
  if (engine->index_token == nullptr && tk != nullptr && tk->getToken != nullptr) {
    engine->index_token = tk->getToken(tk);
    engine->index_token_tokenizer = tk;
  }
  init_simple_tokenizer_boolquery();
  if (engine->simple_token == nullptr && g_simple != nullptr) {
    engine->simple_token = g_simple->getToken(g_simple);
    engine->simple_token_tokenizer = g_simple;
  }
  struct found {
    uint32_t id;
    uint32_t ft;
    std::string text;
  };
  std::vector<found> terms;
  auto add = [&](uint32_t id, const std::string &word) {
    terms.push_back({id, get_ft_kx_index(id, index), word});
  };

  if (phrases != 0 && std::strchr(text, '\'') != nullptr && engine->simple_token != nullptr) {
    std::string copy;
    for (const char *p = text; *p != '\0'; ++p) {
      if (*p == '\'') copy += " ' ";
      else copy += *p;
    }
    token *t = engine->simple_token;
    std::string previous;
    uint32_t start = kNone, end = kNone;
    bool open = false;
    auto close = [&]() {
      if (start != kNone && end != kNone && parsed != nullptr && end >= start &&
          end < copy.size()) {
        const uint32_t at = static_cast<uint32_t>(std::max(0, parsed->phrase_text_len));
        const uint32_t n = end - start + 1;
        memcpy_pos_d_string(parsed->phrase_text, at, copy.data() + start, n);
        set_at_d_string(parsed->phrase_text, at + n, '\0');
        set_at_dl_tab(parsed->phrase_starts, static_cast<uint32_t>(parsed->nb_phrases),
                      static_cast<int32_t>(at));
        parsed->phrase_text_len = static_cast<int32_t>(at + n + 1);
        ++parsed->nb_phrases;
      }
      previous.clear();
      start = end = kNone;
      open = false;
    };
    for (token *r = g_simple->first_token(g_simple, t, copy.c_str()); r != nullptr;
         r = g_simple->next_token(g_simple, t, copy.c_str())) {
      const char *word = word_of(t);
      if (std::strcmp(word, "vantand") == 0 || std::strcmp(word, "vantnot") == 0) continue;
      if (word[0] == '\'') {
        if (!open) open = true;
        else close();
        continue;
      }
      if (!open) continue;
      if (previous.empty()) {
        previous = word;
        start = static_cast<uint32_t>(t->start);
        end = static_cast<uint32_t>(t->end);
        continue;
      }
      end = static_cast<uint32_t>(t->end);
      const std::string pair = previous + " " + word;
      previous = word;
      char pseudo[32];
      std::snprintf(pseudo, sizeof pseudo, "__c%d", static_cast<int32_t>(bigram_to_num(pair.c_str())));
      const uint32_t id = in_string(lookup, pseudo);
      if (id != kNone) add(id, pseudo);
      else missing = true;
    }
    if (open) close();  // an unclosed phrase ends with the text
    conjunction = true;
  }

  if (tk != nullptr && engine->index_token != nullptr) {
    token *t = engine->index_token;
    bool negate = false;
    for (token *r = tk->first_token(tk, t, text); r != nullptr; r = tk->next_token(tk, t, text)) {
      const char *word = word_of(t);
      if (phrases != 0 && (std::strcmp(word, "and") == 0 || std::strcmp(word, "AND") == 0 ||
                           std::strcmp(word, "vantand") == 0)) {
        conjunction = true;
        continue;
      }
      if (std::strcmp(word, "or") == 0 || std::strcmp(word, "OR") == 0) continue;
      if (std::strcmp(word, "NOT") == 0 || std::strcmp(word, "not") == 0 ||
          std::strcmp(word, "vantnot") == 0) {
        negate = true;
        continue;
      }
      const unsigned char first = static_cast<unsigned char>(word[0]);
      if (first >= 0x80 || std::isalnum(first) == 0) continue;
      const uint32_t id = in_string(lookup, word);
      if (id == kNone) {
        missing = true;
        if (parsed != nullptr) {
          set_at_d_strings(parsed->missing_words, static_cast<uint32_t>(parsed->nb_missing), word);
          ++parsed->nb_missing;
        }
        continue;
      }
      if (negate) {
        if (excluded != nullptr) *excluded = id;
        negate = false;
        continue;
      }
      add(id, word);
    }
  }
  const uint32_t added = static_cast<uint32_t>(terms.size());
  if (conjunction && missing) terms.clear();
  std::stable_sort(terms.begin(), terms.end(),
                   [](const found &a, const found &b) { return a.ft < b.ft; });
  for (uint32_t i = 0; i < terms.size(); ++i) {
    set_at_dl_tab(ids, i, static_cast<int32_t>(terms[i].id));
    if (collect != 0 && tokens != nullptr) set_at_dd_string(tokens, i, terms[i].text.c_str());
  }
  if (phrases != 0 && must_count != nullptr)
    *must_count = conjunction && !terms.empty() ? static_cast<int32_t>(added) : 1;
  return static_cast<uint32_t>(terms.size());
}

// ---- Phrase check -------------------------------------------------------------------

int check_compound_fsearch_parsed_query(const char *url_line, const fsearch_parsed_query *parsed) {
  if (parsed == nullptr || parsed->nb_phrases <= 0 || url_line == nullptr ||
      std::strncmp(url_line, "url=", 4) != 0)
    return 1;
  const char *p = url_line + 4;
  const std::string path(p, std::strcspn(p, "\r\n"));
  // Only a regular file is read: a directory, device or pipe named by a
  // document's address is treated as a file that cannot be opened.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 1;
  std::vector<std::string> wanted;
  const int32_t len = std::min<int32_t>(parsed->phrase_text_len,
                                        static_cast<int32_t>(parsed->phrase_text->capacity));
  for (int32_t i = 0; i < parsed->nb_phrases; ++i) {
    const int32_t from = get_at_dl_tab(parsed->phrase_starts, static_cast<uint32_t>(i));
    int32_t to = i + 1 < parsed->nb_phrases
                     ? get_at_dl_tab(parsed->phrase_starts, static_cast<uint32_t>(i + 1))
                     : len;
    to = std::min(to, len);
    if (from < 0 || from >= to) continue;
    const char *s = parsed->phrase_text->buffer + from;
    const std::string phrase(s, strnlen(s, static_cast<size_t>(to - from)));
    if (!phrase.empty()) wanted.push_back(phrase);
  }
  if (wanted.empty()) return 1;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 1;
  // Blocks of 1 MiB; each block is searched with the last (longest phrase
  // - 1) bytes of the previous one before it, so no match across a block
  // boundary is lost.
  size_t longest = 0;
  for (const auto &w : wanted) longest = std::max(longest, w.size());
  constexpr size_t kBlock = 1 << 20;
  std::vector<bool> found(wanted.size(), false);
  size_t left = wanted.size();
  std::string window;
  std::vector<char> block(kBlock);
  size_t n;
  while (left > 0 && (n = std::fread(block.data(), 1, kBlock, f)) > 0) {
    for (size_t i = 0; i < n; ++i)
      block[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(block[i])));
    window.append(block.data(), n);
    for (size_t k = 0; k < wanted.size(); ++k)
      if (!found[k] && window.find(wanted[k]) != std::string::npos) {
        found[k] = true;
        --left;
      }
    const size_t keep = longest > 0 ? longest - 1 : 0;
    if (window.size() > keep) window.erase(0, window.size() - keep);
  }
  std::fclose(f);
  return left == 0 ? 1 : 0;
}
