// Information strings and concordances of query answers.
#include "classic_index/query_texts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/query_bool.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_result.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/heaps.h"
#include "foundation/tables.h"

namespace {

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

struct match {
  uint32_t start;
  uint32_t end;
};

// The document's bytes from concpos[d] through concpos[d + 1], as far as
// the store holds them.
void read_concordance_text(d_string *out, const kx_index *index, uint32_t d) {
  clear_d_string(out);
  if (index->concordance_file == nullptr || index->concpos == nullptr ||
      d + 1 >= index->concpos->size)
    return;
  const int64_t from = static_cast<uint32_t>(index->concpos->cells[d]);
  int64_t to = static_cast<uint32_t>(index->concpos->cells[d + 1]);
  FILE *f = index->concordance_file;
  if (std::fseek(f, 0, SEEK_END) != 0) return;
  const int64_t size = std::ftell(f);
  if (to >= size) to = size - 1;
  if (from > to) return;
  const uint64_t n = static_cast<uint64_t>(to - from + 1);
  if (std::fseek(f, static_cast<long>(from), SEEK_SET) != 0) return;
  fread_d_string(out, n, f);
}

}  // namespace

int compare_pos(const void *a, const void *b) {
  const auto *x = static_cast<const match *>(a);
  const auto *y = static_cast<const match *>(b);
  if (x->start < y->start) return -1;
  return x->end > y->end ? 1 : 0;
}

uint32_t get_matching_pos(dl_tab *out, const dd_string *words, uint32_t nb_words, const char *text,
                          uint32_t limit) {
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  uint32_t count = 0;
  for (uint32_t w = 0; w < nb_words && count < limit; ++w) {
    const char *word = get_at_dd_string(words, w);
    if (word == nullptr || word[0] == '\0') continue;
    const uint32_t wl = static_cast<uint32_t>(std::strlen(word));
    uint32_t pos = 0;
    while (pos < length && count < limit) {
      const char c = lower(text[pos]);
      if (c == word[0]) {
        uint32_t k = 1;
        while (k < wl && pos + k < length && lower(text[pos + k]) == word[k]) ++k;
        if (k == wl && (pos + wl >= length || !is_letter(text[pos + wl]))) {
          set_at_dl_tab(out, 2 * count, static_cast<int32_t>(pos));
          set_at_dl_tab(out, 2 * count + 1, static_cast<int32_t>(pos + wl));
          ++count;
          pos += wl;
        } else {
          uint32_t q = pos + k;  // the first character that differed
          if (q < length && text[q] == '\n')
            while (q < length && text[q] == '\n') ++q;
          else
            ++q;
          pos = q;
        }
      } else if (c == ' ' || c == '\n') {
        ++pos;
      } else {
        while (pos < length && text[pos] != ' ' && text[pos] != '\n') ++pos;
        ++pos;
      }
    }
  }
  return count;
}

void extract_concordance(d_string *out, const dd_string *words, uint32_t nb_words,
                         const char *text, uint32_t width, uint32_t lines) {
  clear_d_string(out);
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  if (length == 0 || lines == 0) return;
  dl_tab *pairs = init_dl_tab(64);
  const uint32_t n = get_matching_pos(pairs, words, nb_words, text, 10 * lines);
  std::vector<match> m(n);
  for (uint32_t i = 0; i < n; ++i)
    m[i] = {static_cast<uint32_t>(pairs->cells[2 * i]), static_cast<uint32_t>(pairs->cells[2 * i + 1])};
  free_dl_tab(pairs);
  if (n > 1) hsort(m.data(), n, sizeof(match), compare_pos, nullptr);
  uint32_t j = 0;
  for (uint32_t line = 0; line < lines && j < n; ++line) {
    const int64_t s = m[j].start;
    uint32_t k = j;
    while (k + 1 < n && static_cast<int64_t>(m[k + 1].end) - s + 7 <= width) ++k;
    const int64_t e = m[k].end;
    const int64_t t = std::max<int64_t>(0, (static_cast<int64_t>(width) + s - e - 7) / 2);
    int64_t from = s - t, to = e + t;
    if (from < 0) {
      from = 0;
      to = static_cast<int64_t>(width) + s - 7;
    }
    to = std::min<int64_t>(to, length - 1);
    strcat_d_string(out, "...");
    std::vector<uint32_t> open;  // end positions of marked matches
    uint32_t mi = j;
    for (int64_t p = from; p <= to; ++p) {
      while (mi < n && m[mi].start < p) ++mi;
      while (mi < n && m[mi].start == p) {
        strcat_d_string(out, "@#");
        open.push_back(m[mi].end);
        ++mi;
      }
      const char c = text[p];
      d_string_add_char(out, c == '\n' ? ' ' : c);
      // Closed after the character at the end position; a match that ends
      // the text is closed after its last character.
      for (auto it = open.begin(); it != open.end();) {
        if (*it == p || (*it >= length && p == static_cast<int64_t>(length) - 1)) {
          strcat_d_string(out, "#@");
          it = open.erase(it);
        } else {
          ++it;
        }
      }
    }
    strcat_d_string(out, "...\n");
    j = k + 1;
  }
}

int32_t extract_info_kx_index(query_result *result, const kx_index *index, const kx_index *other,
                              void *, const query_context *, query_engine *) {
  const uint32_t main_count = get_nb_doc_kx_index(index);
  if (result->nb_entries == 0) return static_cast<int32_t>(main_count);
  d_string *info = init_d_string(100);
  for (int32_t i = 0; i < result->nb_entries; ++i) {
    const uint32_t d = static_cast<uint32_t>(get_at_dl_tab(result->internal_ids, static_cast<uint32_t>(i)));
    clear_d_string(info);
    if (d < main_count) get_string_info_kx_index(info, index, d);
    else if (other != nullptr) get_string_info_kx_index(info, other, d - main_count);
    set_at_dd_string(result->infos, static_cast<uint32_t>(i), info->buffer);
  }
  free_d_string(info);
  return result->nb_entries;
}

int32_t extract_concordance_kx_index(query_result *result, const internal_bool_query *query,
                                     const kx_index *index, const kx_index *other, void *,
                                     const query_context *context, query_engine *engine) {
  // The query words: letter runs of the text, lower-cased.
  uint32_t nb_words = 0;
  const char *text = query != nullptr && query->text != nullptr ? query->text->buffer : "";
  std::string word;
  for (const char *p = text;; ++p) {
    if (*p != '\0' && is_letter(*p)) {
      word += lower(*p);
      continue;
    }
    if (!word.empty()) set_at_dd_string(engine->ccd_words, nb_words++, word.c_str());
    word.clear();
    if (*p == '\0') break;
  }
  const uint32_t main_count = get_nb_doc_kx_index(index);
  for (int32_t i = 0; i < result->nb_entries; ++i) {
    const uint32_t d = static_cast<uint32_t>(get_at_dl_tab(result->internal_ids, static_cast<uint32_t>(i)));
    clear_d_string(engine->doc_text);
    if (d < main_count) read_concordance_text(engine->doc_text, index, d);
    else if (other != nullptr) read_concordance_text(engine->doc_text, other, d - main_count);
    extract_concordance(engine->concordance, engine->ccd_words, nb_words, engine->doc_text->buffer,
                        context->ccd_width, context->ccd_lines);
    set_at_dd_string(result->concordances, static_cast<uint32_t>(i), engine->concordance->buffer);
    clear_d_string(engine->doc_text);
    clear_d_string(engine->concordance);
  }
  return 0;
}
