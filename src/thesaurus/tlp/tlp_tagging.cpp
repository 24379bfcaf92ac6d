#include "thesaurus/tlp/tlp_tagging.h"

#include <cstring>
#include <string>
#include <vector>

#include "encodings/lexicons/clmatcher.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "morphology/mdic.h"
#include "morphology/mrph_dic.h"
#include "morphology/sent_info_tags.h"
#include "morphology/wdic.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_engine.h"
#include "grammar/fso_algorithms/grep_output.h"
#include "thesaurus/tlp/lgrep.h"
#include "thesaurus/tlp/language_pkg.h"
#include "tokenize/sent_info.h"

namespace {

// The tagged words of a text: offsets and first tag labels.
struct Tagged {
  std::vector<int32_t> starts, ends, tags;
};

Tagged tag_words(const char *text, language_pkg *p, language_pkg_mem_engine *e) {
  Tagged t;
  if (p->tagger == nullptr || e == nullptr) return t;
  const uint32_t n = tag_str_wtagger(e->sentence, e->tags, text, p->tagger, e->tagging, 0);
  for (uint32_t i = 0; i < n; ++i) {
    t.starts.push_back(si_start(e->sentence, i));
    t.ends.push_back(si_end(e->sentence, i));
    t.tags.push_back(word_first_pps_sent_info_tags(static_cast<int32_t>(i), e->tags));
  }
  return t;
}

// Writes phrases into the caller's buffer without passing its capacity.
class PhraseWriter {
 public:
  PhraseWriter(char *buffer, int32_t capacity, int32_t *kinds)
      : buffer_(buffer), capacity_(capacity), kinds_(kinds) {}
  bool room_for_another() const { return count_ + 1 < capacity_; }
  void add(const char *bytes, int64_t length, int32_t kind) {
    if (!room_for_another() || length < 0 || position_ + length + 1 >= capacity_) return;
    memcpy(buffer_ + position_, bytes, static_cast<size_t>(length));
    buffer_[position_ + length] = 0;
    position_ += length + 1;
    if (kinds_ != nullptr) kinds_[count_] = kind;
    ++count_;
  }
  // Double quotes out of every phrase, each keeping its 0.
  void drop_quotes() {
    int64_t to = 0;
    for (int64_t from = 0; from < position_; ++from)
      if (buffer_[from] != '"') buffer_[to++] = buffer_[from];
    position_ = to;
  }
  int32_t count() const { return count_; }

 private:
  char *buffer_;
  int32_t capacity_;
  int32_t *kinds_;
  int64_t position_ = 0;
  int32_t count_ = 0;
};

struct Labels {
  int32_t a, n, npl, pn;
  bool noun(int32_t t) const { return t == n || t == npl; }
  bool group(int32_t t) const { return t == a || noun(t); }
};

bool fits(int32_t kind, const std::vector<int32_t> &run, const Labels &l) {
  switch (kind) {
    case TLP_PHRASE_A_N: return run.size() == 2 && run[0] == l.a && run[1] == l.n;
    case TLP_PHRASE_N_N: return run.size() == 2 && l.noun(run[0]) && run[1] == l.n;
    case TLP_PHRASE_A_NPL: return run.size() == 2 && run[0] == l.a && run[1] == l.npl;
    case TLP_PHRASE_N_NPL: return run.size() == 2 && l.noun(run[0]) && run[1] == l.npl;
    case TLP_PHRASE_A_A_N:
      return run.size() == 3 && run[0] == l.a && run[1] == l.a && run[2] == l.n;
    case TLP_PHRASE_A_A_NPL:
      return run.size() == 3 && run[0] == l.a && run[1] == l.a && run[2] == l.npl;
    default: return false;
  }
}

// The runs of words whose tags pass `in`, from the first word; after a run
// the scan resumes two words after its last word.
template <typename In, typename Emit>
void for_each_run(const Tagged &t, In in, Emit emit) {
  const size_t n = t.tags.size();
  size_t i = 0;
  while (i < n) {
    if (!in(t.tags[i])) {
      ++i;
      continue;
    }
    size_t k = i;
    while (k + 1 < n && in(t.tags[k + 1])) ++k;
    emit(i, k);
    i = k + 2;
  }
}

// The longest matches of a phrase automaton, copied while they fit whole.
int32_t extract_with(FSOBJECT *pattern, char *buffer, int32_t capacity, const char *text,
                     language_pkg *p, language_pkg_mem_engine *e) {
  if (pattern == nullptr || p->tagger == nullptr || e == nullptr) return 0;
  dl_tab *pairs = init_dl_tab(16), *longest = init_dl_tab(16);
  const uint32_t n = lgrep_str_with_wtagger(pairs, text, pattern, p->tagger, e->tagging);
  const auto length = static_cast<uint32_t>(strlen(text));
  const uint32_t kept =
      n > 0 ? extract_longest_matches(longest, reinterpret_cast<const uint32_t *>(pairs->cells), n, length,
                                      e->tagging->fso_pool)
            : 0;
  int64_t position = 0;
  int32_t copied = 0;
  for (uint32_t i = 0; i < kept; ++i) {
    const int32_t start = get_at_dl_tab(longest, 2 * i), end = get_at_dl_tab(longest, 2 * i + 1);
    const int64_t size = end - start;
    if (size < 0 || position + size + 1 > capacity) break;
    memcpy(buffer + position, text + start, static_cast<size_t>(size));
    buffer[position + size] = 0;
    position += size + 1;
    ++copied;
  }
  free_dl_tab(pairs);
  free_dl_tab(longest);
  return copied;
}

}  // namespace

int32_t np_extract_language_pkg(char *buffer, int32_t capacity, const char *text, language_pkg *p,
                                language_pkg_mem_engine *e) {
  return extract_with(p->np_aut, buffer, capacity, text, p, e);
}

int32_t pn_extract_language_pkg(char *buffer, int32_t capacity, const char *text, language_pkg *p,
                                language_pkg_mem_engine *e) {
  return extract_with(p->pn_aut, buffer, capacity, text, p, e);
}

tag_result *init_tag_result_tlp(language_pkg *p) { return init_tag_result(p->tagger); }

uint32_t tag_string_tlp(tag_result *r, const char *text, language_pkg *p, language_pkg_mem_engine *e) {
  clear_tag_result(r);
  if (p->tagger == nullptr) return 0;
  const uint32_t n = tag_string_wtagger(r, text, p->tagger, e->tagging);
  if (p->compounds == nullptr) return n;
  clear_dl_tab(r->compound_pos);
  clear_dl_tab(r->compound_span);
  clear_d_string(r->compound_text);
  const int32_t m =
      match_string_clmatcher(r->compound_pos, r->compound_span, r->compound_text, text, 1, p->compounds);
  if (m > 0) {
    r->nb_compounds = m;
    clear_dl_tab(r->compound_info);
    uint64_t at = 0;
    for (int32_t i = 0; i < m && at <= r->compound_text->length; ++i) {
      set_at_dl_tab(r->compound_info, static_cast<uint32_t>(i), static_cast<int32_t>(at));
      at += strlen(r->compound_text->buffer + at) + 1;
    }
  }
  return n;
}

uint32_t tag_string(char *buffer, int32_t capacity, int32_t *starts, int32_t *ends, int32_t maximum,
                    const char *text, language_pkg *p, language_pkg_mem_engine *e) {
  const Tagged t = tag_words(text, p, e);
  if (t.tags.empty()) return 0;
  ALPH_O *alph = p->tagger->dic != nullptr && p->tagger->dic->codes != nullptr ? p->tagger->dic->codes->alph
                                                                               : nullptr;
  d_string *name = init_d_string(16);
  int64_t position = 0;
  bool full = capacity < 1;
  for (size_t i = 0; i < t.tags.size() && static_cast<int64_t>(i) < maximum; ++i) {
    starts[i] = t.starts[i];
    ends[i] = t.ends[i];
    if (full) continue;
    clear_d_string(name);
    if (alph != nullptr && t.tags[i] != 100000000)
      getDString_alph_o(alph, name, static_cast<uint32_t>(t.tags[i]));
    const int64_t blank = i > 0 ? 1 : 0;
    if (position + blank + static_cast<int64_t>(name->length) + 1 > capacity) {
      full = true;
      continue;
    }
    if (blank) buffer[position++] = ' ';
    memcpy(buffer + position, name->buffer, name->length);
    position += static_cast<int64_t>(name->length);
  }
  if (capacity >= 1) buffer[position] = 0;
  free_d_string(name);
  return static_cast<uint32_t>(t.tags.size());
}

int32_t get_compounds_language_pkg(dl_tab *token_pairs, dl_tab *byte_pairs, d_string *infos,
                                   const char *text, language_pkg *p) {
  if (p->compounds == nullptr) return 0;
  return match_string_clmatcher(token_pairs, byte_pairs, infos, text, 1, p->compounds);
}

int32_t phrase_extract(char *buffer, int32_t capacity, int32_t *kinds, const char *text,
                       const int32_t *requested, int32_t nb_requested, language_pkg *p,
                       language_pkg_mem_engine *e) {
  if (nb_requested <= 0 || capacity < 2) return 0;
  const Tagged t = tag_words(text, p, e);
  const Labels l{p->adj_tag, p->noun_tag, p->plural_noun_tag, p->proper_noun_tag};
  PhraseWriter out(buffer, capacity, kinds);
  auto span = [&](size_t i, size_t k, int32_t kind) {
    out.add(text + t.starts[i], t.ends[k] - t.starts[i] + 1, kind);
  };
  for (int32_t r = 0; r < nb_requested && out.room_for_another(); ++r) {
    switch (requested[r]) {
      case TLP_PHRASE_PN_RUN:
        for_each_run(t, [&](int32_t tag) { return tag == l.pn; },
                     [&](size_t i, size_t k) { span(i, k, TLP_PHRASE_PN_RUN); });
        break;
      case TLP_PHRASE_NOUN_GROUP:
        for_each_run(t, [&](int32_t tag) { return l.group(tag); }, [&](size_t i, size_t k) {
          if (l.noun(t.tags[k])) span(i, k, TLP_PHRASE_NOUN_GROUP);
          const size_t length = k - i + 1;
          if (length != 2 && length != 3) return;
          const std::vector<int32_t> run(t.tags.begin() + static_cast<long>(i),
                                         t.tags.begin() + static_cast<long>(k) + 1);
          for (int32_t s = 0; s < nb_requested; ++s)
            if (fits(requested[s], run, l)) span(i, k, requested[s]);
        });
        break;
      case TLP_PHRASE_N_AND_N_N:
        if (t.tags.size() == 4 && l.noun(t.tags[0]) && strncmp(text + t.starts[1], "and", 3) == 0 &&
            l.noun(t.tags[2]) && l.noun(t.tags[3]))
          out.add(text, static_cast<int64_t>(strlen(text)), TLP_PHRASE_N_AND_N_N);
        break;
      default: break;  // the two- and three-word kinds come with kind 4
    }
  }
  if (out.count() > 0) out.drop_quotes();
  return out.count();
}

int32_t morpho_analyze(d_string *out, const char *word, const mdic *md) {
  clear_d_string(out);
  if (md == nullptr) return 0;
  const int32_t n = lookup_word_mdic(out, word, md);
  const char sep = md->morpho_dic != nullptr && md->morpho_dic->separator != 0 ? md->morpho_dic->separator : ',';
  for (uint64_t i = 0; i < out->length; ++i)
    if (out->buffer[i] == sep) out->buffer[i] = 0;
  return n;
}

int32_t morpho_analyze_tlp(char *buffer, int32_t capacity, const char *word, language_pkg *p,
                           language_pkg_mem_engine *) {
  d_string *answer = init_d_string(64);
  const int32_t n = morpho_analyze(answer, word, analysis_mdic_language_pkg(p));
  int32_t copied = 0;
  int64_t position = 0;
  uint64_t at = 0;
  for (int32_t i = 0; i < n && at < answer->length; ++i) {
    const auto length = static_cast<int64_t>(strlen(answer->buffer + at));
    if (position + length + 1 > capacity) break;
    memcpy(buffer + position, answer->buffer + at, static_cast<size_t>(length) + 1);
    position += length + 1;
    at += static_cast<uint64_t>(length) + 1;
    ++copied;
  }
  free_d_string(answer);
  return copied;
}
