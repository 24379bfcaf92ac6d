// Noun groups and entities from Oxle rule files and the Unicode tagger.
#include "driver/oxle_groups.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/byte_callbacks.h"
#include "driver/engine_state.h"
#include "driver/node_list.h"
#include "driver/tagged_words.h"
#include "driver/thread_scratch.h"
#include "driver/unicode_entries.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "host/host.h"
#include "lexorine/parse_options.h"
#include "morphology/hntagger_run.h"
#include "morphology/hntagger.h"
#include "morphology/htagger.h"
#include "morphology/mdic.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_match.h"
#include "oxle/ox/ox_result.h"
#include "oxle/ti/ti_build.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr size_t kTermLimit = 256;
constexpr size_t kLongText = size_t{1} << 20;
constexpr uint32_t kStems = 0x2000;

// A sentence of a chunked text kept until its chunk is matched: its start
// in the text, its text and its words.
struct keptSentence {
  int32_t start = 0;
  std::string text;
  std::vector<kxTaggedWord> words;
};

// The thread's text whose chunks the rules match while the sentence
// callback tags it (kxBeginChunkedWords).
struct chunkedText {
  uint64_t generation = 0;  // the load's once every chunk is matched; 0 before
  bool failed = false;      // a chunk's sentences or words could not be had
  std::string text;
  uint32_t chunkStart = 0, chunkEnd = 0;  // the chunk now filled
  std::vector<keptSentence> kept;          // its sentences so far (the first keptCount)
  size_t keptCount = 0;
  size_t keptWords = 0;
  // Each rule object's results of the chunks matched, and whether the
  // groups callback took them.
  std::vector<const ox *> rules;
  std::vector<ox_result *> results;
  std::vector<bool> taken;
  // A chunk's work: its text, sentences and words.
  std::string chunk;
  std::vector<kxSentenceSpan> spans;
  std::vector<kxTaggedWord> tagged, words;
  std::vector<uint32_t> sentences;
  kxChunkedCounts counts;
};

// One thread's matching objects.
struct oxleScratch {
  ox_engine *engine = nullptr;
  ox_context *context = nullptr;
  ox_result *result = nullptr;
  d_string *label = nullptr;
  d_string *match = nullptr;
  std::vector<ti_tagged_word> words;  // the words handed over, as the entry reads them
  chunkedText chunked;
};

struct oxleState {
  ox *rules = nullptr;  // the single rule file, when there is no list
  const ox *firstRules = nullptr;  // what the engines' lattices were made with
  bool arabic = false;
  // The rule objects whose tagging is the engine's own (same tagger, word
  // tokenizer and sentence tokenizer), and the engine's load they were
  // compared with: over these the sentence callback's words are handed
  // over instead of tagging the text again.
  std::vector<const ox *> sameTagging;
  uint64_t generation = 0;
  threadScratch<oxleScratch> sets;
};

oxleState &state() {
  static oxleState s;
  return s;
}

void releaseSet(oxleScratch *s, const ox *rules) {
  for (ox_result *r : s->chunked.results) rm_ox_result(r, r->owner);
  if (s->result) rm_ox_result(s->result, s->result->owner);
  if (s->context) rm_ox_context(s->context, 0);
  if (s->engine) rm_ox_engine(s->engine, rules, 1);
  free_d_string(s->label);
  free_d_string(s->match);
  delete s;
}

// The calling thread's set, made on its first call after a load.
oxleScratch *threadSet() {
  oxleState &g = state();
  return g.sets.get([&g]() -> oxleScratch * {
    auto *s = new (std::nothrow) oxleScratch;
    if (!s) return nullptr;
    s->engine = init_ox_engine();
    s->context = init_ox_context();
    s->result = init_ox_result();
    s->label = init_d_string(64);
    s->match = init_d_string(256);
    if (!s->engine || !s->context || !s->result || !s->label || !s->match) {
      releaseSet(s, g.firstRules);
      return nullptr;
    }
    set_threadid_ox_engine(s->engine, 1);
    set_match_type_ox_context(s->context, 2);
    set_longest_match_type_ox_context(s->context, 1);
    if (g.arabic) set_match_root_ox_context(s->context, 1);
    return s;
  });
}

bool begins(const char *text, const char *prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void languageOf(const parseOptions *o, char *out) {
  size_t n = 0;
  if (o)
    while (n < sizeof o->language && o->language[n]) ++n;
  if (o) std::memcpy(out, o->language, n);
  while (n > 0 && out[n - 1] == ' ') --n;
  out[n] = 0;
}

bool isFile(const char *path) {
  struct stat st;
  return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Message 966 in the log and in SYSLEXORINE, flag 0x40000.
void ruleFileFailed(parseOptions *o, const char *path) {
  const int32_t n = static_cast<int32_t>(std::strlen(path));
  xpmlog(710, 966, n, path);
  char text[1024];
  int32_t length = xpmstr(text, 710, 966, n, path);
  if (length <= 0) return;
  static const char kName[] = "SYSLEXORINE";
  if (xjsympc(xalanch(), kName, static_cast<int32_t>(sizeof kName - 1), text, length, 71, 0) &&
      o)
    o->flags |= PO_FAILURE_TEXT;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Runs of blanks as one blank.
std::string reduceBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (isBlank(text[i])) {
      if (!out.empty() && out.back() == ' ') continue;
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// A noun group's words are the rule file's, which may cut a word of the
// text ("bit" of "32-bit", "GNU" of "GNU/Linux", "pp" of "makehtm.pp" where
// a sentence ended at its "."). A group stands on the text's own words:
// runs of bytes between blanks, less the brackets and quotation marks
// before and the punctuation after them.
bool isOpening(char c) { return std::strchr("([{<\"'`", c) != nullptr && c != 0; }
bool isClosing(char c) { return std::strchr(")]}>\"'`,;:!?.", c) != nullptr && c != 0; }
// The bytes that join the pieces of one word: "32-bit", "GNU/Linux",
// "makehtm.pp", "file_name".
bool isJoin(char c) { return c == '-' || c == '/' || c == '.' || c == '_'; }
bool isWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) || isJoin(c) || c == '\'';
}
bool isAlnum(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u);
}

// Whether a group may begin at `at` / end at `at` (inclusive) of the text.
bool startsWord(std::string_view text, size_t at) {
  return at == 0 || isBlank(text[at - 1]) || isOpening(text[at - 1]);
}
bool endsWord(std::string_view text, size_t at) {
  if (at + 1 >= text.size() || isBlank(text[at + 1])) return true;
  const char c = text[at + 1];
  // A full stop before a letter or digit joins ("makehtm.pp").
  if (c == '.') return at + 2 >= text.size() || !isAlnum(text[at + 2]);
  return isClosing(c);
}

// The run of word bytes around a word byte of the text, the last one kept:
// the groups of one long run without blanks (a line of ideographs the
// rules' tokenizer cuts into many words) read it once, not once a group.
class wordRuns {
 public:
  explicit wordRuns(std::string_view text) : text_(text) {}
  std::pair<size_t, size_t> around(size_t at) {
    if (first_ > at || at > last_) {
      first_ = last_ = at;
      while (first_ > 0 && isWordByte(text_[first_ - 1])) --first_;
      while (last_ + 1 < text_.size() && isWordByte(text_[last_ + 1])) ++last_;
    }
    return {first_, last_};
  }

 private:
  std::string_view text_;
  size_t first_ = 1, last_ = 0;  // none yet
};

// The group [start, end] (inclusive) on the text's word boundaries: an end
// inside a word of letters, digits and joining bytes moves out to take the
// whole word ("32-bit code", "Debian GNU/Linux"); an end inside any other
// run ("Werner<twerner") moves in to the word before. Then the group is
// cut at each blank line, and the pieces of two words or more are kept.
std::vector<std::pair<size_t, size_t>> groupPieces(std::string_view text, size_t start,
                                                   size_t end, wordRuns &runs) {
  std::vector<std::pair<size_t, size_t>> pieces;
  if (!startsWord(text, start)) {
    size_t j = isWordByte(text[start - 1]) ? runs.around(start - 1).first : start;
    if (startsWord(text, j)) {
      while (j < start && !isAlnum(text[j])) ++j;  // "-foo" begins at "foo"
      start = j;
    } else {
      while (start <= end && !isBlank(text[start])) ++start;
    }
  }
  if (start <= end && !endsWord(text, end)) {
    size_t j = isWordByte(text[end + 1]) ? runs.around(end + 1).second : end;
    while (j > end && !isAlnum(text[j])) --j;  // "GNU/Linux." ends at "x"
    if (endsWord(text, j)) {
      end = j;
    } else {
      while (end > start && !isBlank(text[end])) --end;
      if (!isBlank(text[end]) || end == start) return pieces;  // one word left, or none
      --end;
    }
  }
  while (start <= end && isBlank(text[start])) ++start;
  while (end > start && isBlank(text[end])) --end;
  if (start > end || isBlank(text[end])) return pieces;
  // A blank line: a line end, blanks, another line end.
  size_t from = start;
  for (size_t i = start; i <= end + 1; ++i) {
    bool split = i > end;
    size_t resume = i;
    if (!split && text[i] == '\n') {
      size_t k = i + 1;
      while (k <= end && (text[k] == ' ' || text[k] == '\t' || text[k] == '\r')) ++k;
      if (k <= end && text[k] == '\n') {
        split = true;
        resume = k;
      }
    }
    if (!split) continue;
    size_t a = from, b = i;  // [a, b)
    while (a < b && isBlank(text[a])) ++a;
    while (b > a && isBlank(text[b - 1])) --b;
    bool twoWords = false;
    for (size_t k = a; k < b && !twoWords; ++k) twoWords = isBlank(text[k]);
    if (twoWords) pieces.emplace_back(a, b - 1);
    from = resume + 1;
    i = resume;
  }
  return pieces;
}

std::string cut(std::string_view text) {
  return std::string(text.substr(0, kxUtf8Cut(text.data(), text.size(), kTermLimit)));
}

// The dictionary stems of a group: each word lowered and replaced by its
// dictionary root where the dictionary knows it.
std::string dictionaryStem(const std::string &term) {
  const kxEngineState &g = kxEngine();
  // Stand-in engine objects are not the real mapping and dictionary.
  const bool real = &kxEngineOpsInUse() == &kxDefaultEngineOps();
  auto *mapping = real ? static_cast<const case_mapping *>(g.case_mapping) : nullptr;
  auto *dictionary = real ? static_cast<const mdic *>(g.mdic) : nullptr;
  d_string *lower = init_d_string(64), *found = init_d_string(64);
  std::string stem;
  if (!lower || !found) {
    free_d_string(lower);
    free_d_string(found);
    return stem;
  }
  size_t at = 0;
  while (at <= term.size()) {
    size_t blank = term.find(' ', at);
    if (blank == std::string::npos) blank = term.size();
    std::string word = term.substr(at, blank - at);
    at = blank + 1;
    if (word.empty()) continue;
    if (mapping && tolower_all_utf8_char_case_mapping(lower, word.c_str(), mapping) == 1)
      word.assign(lower->buffer, lower->length);
    if (dictionary && lookup_word_mdic(found, word.c_str(), dictionary) > 0) {
      std::string_view analysis(found->buffer, found->length);
      size_t colon = analysis.find(':');
      if (colon != 0) word = std::string(analysis.substr(0, colon));
    }
    if (!stem.empty()) stem += ' ';
    stem += word;
  }
  free_d_string(lower);
  free_d_string(found);
  return stem;
}

// The nodes of a matched result over the text appended to the list; false
// out of memory. The positions are bytes of the text matched, both ends
// inclusive, and the matched string is those bytes: a concept whose span
// the text cannot hold, or whose string is not the text there, belongs to
// no word of it and is dropped. Noun groups stand on the text's words
// (groupPieces); two that then share a word ("Debian GNU" and "Linux
// systems" of "Debian GNU/Linux systems") are one group, in the place of
// the first.
bool resultNodes(kxNodeList &list, const ox_result *result, const ox *rules,
                 std::string_view text, const char *language, uint32_t flags, d_string *label,
                 d_string *match) {
  struct Found {
    uint32_t index;  // the concept's in the result
    size_t first, last;
    std::string name;
  };
  std::vector<Found> entities, groups;
  wordRuns runs(text);
  const uint32_t n = get_nb_concepts_ox_result(result);
  for (uint32_t i = 0; i < n; ++i) {
    if (!get_concept_ox_result(label, i, result, rules)) continue;
    std::string name(label->buffer, label->length);
    const bool group = name == "NOUN_GROUP";
    if (group ? !(flags & PO_NOUN_GROUPS) : !(flags & PO_ENTITIES)) continue;
    uint32_t start = 0, end = 0, first = 0, last = 0;
    if (!get_concept_pos_ox_result(&start, &end, &first, &last, i, result, rules)) continue;
    if (start > end || end >= text.size()) continue;
    const std::string_view matched = text.substr(start, end - start + 1);
    if (get_concept_matching_string_ox_result(match, i, result, rules) && match->length > 0 &&
        matched != std::string_view(match->buffer, match->length))
      continue;
    if (!group) {
      entities.push_back(Found{i, start, end, std::move(name)});
      continue;
    }
    for (const auto &[a, b] : groupPieces(text, start, end, runs))
      groups.push_back(Found{i, a, b, name});
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Found &x, const Found &y) { return x.first < y.first; });
  std::vector<Found> found = std::move(entities);
  const size_t firstGroup = found.size();
  for (const Found &g : groups) {
    if (found.size() > firstGroup && g.first <= found.back().last) {
      Found &m = found.back();
      m.last = std::max(m.last, g.last);
      m.index = std::min(m.index, g.index);
      continue;
    }
    found.push_back(g);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Found &x, const Found &y) { return x.index < y.index; });
  for (const Found &f : found) {
    const bool group = f.name == "NOUN_GROUP";
    const std::string_view piece = text.substr(f.first, f.last - f.first + 1);
    const std::string term = group ? cut(reduceBlanks(piece))
                                   : reduceBlanks(piece.substr(
                                         0, kxUtf8Cut(piece.data(), piece.size(), kTermLimit)));
    termNode *node = list.make();
    if (!node || !list.set(&node->tag, &node->tagLength, f.name) ||
        !list.set(&node->term, &node->termLength, term))
      return false;
    node->attribute = group ? KX_ATTR_MIXED : KX_ATTR_ENTITY;
    node->offset = static_cast<int32_t>(f.first);
    if (group && (flags & kStems)) {
      std::string stem = begins(language, "arabic") ? term : cut(dictionaryStem(term));
      if (stem.empty()) stem = term;
      if (!list.set(&node->stem, &node->stemLength, stem)) return false;
    }
    list.append(node);
  }
  return true;
}

// The thread's last tagged words when they are of this text and of the
// engine these rules tag as; null otherwise.
const kxTaggedText *handedOver(const ox *rules, const std::string &text) {
  const oxleState &g = state();
  const kxTaggedText &t = kxThreadTagged();
  if (g.generation == 0 || t.generation != g.generation || t.words.size() != t.sentences.size())
    return nullptr;
  if (std::find(g.sameTagging.begin(), g.sameTagging.end(), rules) == g.sameTagging.end())
    return nullptr;
  return t.text == text ? &t : nullptr;
}

// The results the rules' chunks gave while the sentence callback tagged
// this text, when it did so on this thread for this load; swapped into the
// set's result, so that each is taken once. False otherwise.
bool takeChunked(oxleScratch *s, const ox *rules, const std::string &text) {
  const oxleState &g = state();
  chunkedText &c = s->chunked;
  if (g.generation == 0 || c.generation != g.generation || c.text != text) return false;
  for (size_t k = 0; k < c.rules.size(); ++k) {
    if (c.rules[k] != rules || c.taken[k]) continue;
    std::swap(s->result, c.results[k]);
    c.taken[k] = true;
    // A long text's copy is not kept once every rule object has its results.
    if (c.text.size() > kLongText && std::find(c.taken.begin(), c.taken.end(), false) == c.taken.end())
      std::string().swap(c.text);
    return true;
  }
  return false;
}

// The rules over the text: over the words handed over when there are some
// (or the results of their chunks), else with the rules' own tagging.
void matchText(oxleScratch *s, const ox *rules, const std::string &text) {
  const kxTaggedText *t = handedOver(rules, text);
  if (!t) {
    if (!takeChunked(s, rules, text)) match_ox(s->result, text.c_str(), rules, s->context, s->engine);
    return;
  }
  std::vector<ti_tagged_word> &words = s->words;
  words.clear();
  for (size_t i = 0; i < t->words.size(); ++i) {
    const kxTaggedWord &w = t->words[i];
    // A word the text cannot hold: the entry refuses the lot and tags.
    const uint32_t start = w.start < 0 ? UINT32_MAX : static_cast<uint32_t>(w.start);
    const uint32_t end = w.end < 0 ? 0 : static_cast<uint32_t>(w.end);
    words.push_back(ti_tagged_word{start, end, w.word.c_str(), w.tag.c_str(), t->sentences[i]});
  }
  match_tagged_ox(s->result, text.c_str(), words.data(), static_cast<uint32_t>(words.size()),
                  rules, s->context, s->engine);
}

// The words of a chunk's sentences as the entry reads them: a word the text
// cannot hold makes the entry refuse the lot and tag.
void entryWords(std::vector<ti_tagged_word> &out, const std::vector<kxTaggedWord> &words,
                const std::vector<uint32_t> &sentences) {
  out.clear();
  for (size_t i = 0; i < words.size(); ++i) {
    const kxTaggedWord &w = words[i];
    const uint32_t start = w.start < 0 ? UINT32_MAX : static_cast<uint32_t>(w.start);
    const uint32_t end = w.end < 0 ? 0 : static_cast<uint32_t>(w.end);
    out.push_back(ti_tagged_word{start, end, w.word.c_str(), w.tag.c_str(), sentences[i]});
  }
}

// The chunk now filled, matched by every rule object of the record: its
// sentences as the rules cut the chunk alone, each one's words those the
// sentence callback tagged when it has the same start and text, else
// tagged now; then the next chunk's bounds.
void matchChunk(oxleScratch *s, chunkedText &c) {
  const uint32_t length = c.chunkEnd - c.chunkStart;
  ++c.counts.chunks;
  if (!c.failed) {
    const kxEngineState &g = kxEngine();
    const kxEngineOps &ops = kxEngineOpsInUse();
    kxScratch *scratch = kxThreadScratch();
    c.chunk.assign(c.text, c.chunkStart, length);
    c.spans.clear();
    c.words.clear();
    c.sentences.clear();
    c.failed = !scratch || !ops.sentences(g.sentence_tkzo, scratch->stoken, scratch->ltk_engine,
                                          c.chunk.c_str(), static_cast<int32_t>(length), &c.spans);
    size_t next = 0;
    for (size_t k = 0; k < c.spans.size() && !c.failed; ++k) {
      const kxSentenceSpan &span = c.spans[k];
      const int64_t at = int64_t{c.chunkStart} + span.start;
      while (next < c.keptCount && c.kept[next].start < at) ++next;
      std::vector<kxTaggedWord> *from = &c.tagged;
      if (next < c.keptCount && c.kept[next].start == at && c.kept[next].text == span.text) {
        from = &c.kept[next++].words;
      } else {
        c.tagged.clear();
        ++c.counts.tagged_again;
        if (!ops.tag(g.htagger, scratch->engine, scratch->result, nullptr, nullptr,
                     span.text.c_str(), &c.tagged)) {
          c.failed = true;
          break;
        }
      }
      for (kxTaggedWord &w : *from) {
        w.start += span.start;
        w.end += span.start;
        c.words.push_back(std::move(w));
        c.sentences.push_back(static_cast<uint32_t>(k));
      }
    }
    c.counts.most_words = std::max<uint64_t>(c.counts.most_words, c.words.size());
    if (!c.failed) {
      entryWords(s->words, c.words, c.sentences);
      ++c.counts.handed;
      for (size_t k = 0; k < c.rules.size(); ++k)
        match_tagged_chunk_ox(c.results[k], c.text.c_str(), c.chunkStart, length, s->words.data(),
                              static_cast<uint32_t>(s->words.size()), c.rules[k], s->context,
                              s->engine);
    }
  }
  c.keptCount = 0;
  c.keptWords = 0;
  c.chunkStart = c.chunkEnd;
  const auto size = static_cast<uint32_t>(c.text.size());
  if (c.chunkStart < size)
    c.chunkEnd = c.chunkStart + chunk_length_ox(c.text.c_str(), c.chunkStart, size,
                                                get_chunk_size_ox_context(s->context));
}

// One rule object's groups and entities appended to the list; false out
// of memory.
bool matchRules(kxNodeList &list, const ox *rules, const std::string &text, const char *language,
                uint32_t flags) {
  oxleScratch *s = threadSet();
  if (!s) return false;
  clear_ox_result(s->result);
  matchText(s, rules, text);
  const bool ok = resultNodes(list, s->result, rules, text, language, flags, s->label, s->match);
  clear_ox_result(s->result);
  // The result held every group and entity of the text at once: after a
  // long text its tables go back rather than stay that large.
  if (text.size() > kLongText) {
    if (ox_result *fresh = init_ox_result()) {
      rm_ox_result(s->result, s->result->owner);
      s->result = fresh;
    }
    if (ox_engine *fresh = init_ox_engine()) {
      set_threadid_ox_engine(fresh, 1);
      rm_ox_engine(s->engine, state().firstRules, 1);
      s->engine = fresh;
    }
  }
  return ok;
}

termNode *groupsOver(const std::vector<const ox *> &rules, const char *text, int32_t length,
                     const char *language, uint32_t flags) {
  if (!text || length <= 0) return nullptr;
  try {
    std::string plain;
    if (!kxPlainText(text, length, &plain)) return nullptr;
    kxNodeList list;
    for (const ox *r : rules)
      if (r && !matchRules(list, r, plain, language, flags)) return nullptr;
    return list.take();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

}  // namespace

termNode *kxOxleResultNodes(const ox_result *result, const ox *rules, const char *text,
                            size_t length, const char *language, uint32_t flags) {
  if (!result || !text) return nullptr;
  d_string *label = init_d_string(64), *match = init_d_string(256);
  termNode *first = nullptr;
  try {
    kxNodeList list;
    if (label && match &&
        resultNodes(list, result, rules, std::string_view(text, length), language, flags, label, match))
      first = list.take();
  } catch (const std::bad_alloc &) {
    first = nullptr;
  }
  free_d_string(label);
  free_d_string(match);
  return first;
}

namespace {

// The rule file's tagger caches look-ups in its automata unless readied
// for shared reads; threads match with them at once.
ox *loadShared(const char *path) {
  ox *rules = load_ox(path);
  if (!rules) return nullptr;
  if (auto *h = static_cast<htagger *>(get_htagger_from_ox(rules)))
    share_hntagger(get_hntagger_htagger(h));
  return rules;
}

// An object's bytes as its writer gives them; empty when it cannot write.
template <typename Write>
std::string writtenBytes(Write write) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  if (!stream) return std::string();
  set_binary_mode_file_cookies(stream);
  write(stream);
  std::string bytes;
  // Closed as every written stream is, so that its cookies go with it and
  // the next stream starts its own.
  if (p_fclose(stream) == 0 && buffer) bytes.assign(buffer, size);
  std::free(buffer);
  return bytes;
}

// Whether the rules tag a text as the loaded engine's sentence callback
// does: the same byte tagger, its own word tokenizer (the callback gives
// none), and the same sentence tokenizer, sentence by sentence. Compared
// by their written bytes, as the rule file holds copies of its own.
bool tagsAsTheEngine(const ox *rules) {
  const kxEngineState &g = kxEngine();
  if (!g.loaded || !g.htagger || !g.sentence_tkzo || &kxEngineOpsInUse() != &kxDefaultEngineOps())
    return false;
  if (!rules->classifier || rules->tokenization_mode != 1) return false;
  auto *own = static_cast<htagger *>(get_htagger_from_ox(rules));
  auto *engine = static_cast<htagger *>(g.htagger);
  sentence_tkzo *sentences = get_sentence_stkzo_ox(rules);
  if (!own || !sentences || own != get_tagger_ox(rules)) return false;
  // Only a wrapped tagger tags the rules' text sentence by sentence, as
  // the callback tags it; a classic one takes the text whole.
  if (!own->hntagger || !engine->hntagger) return false;
  auto wordTokenizer = [](htagger *h) { return h->hntagger ? h->hntagger->tokenizer : h->tokenizer; };
  tokenizer_o *words = get_tkzo_ox(rules);
  if (!words) words = wordTokenizer(own);
  tokenizer_o *engineWords = wordTokenizer(engine);
  if (!words || !engineWords) return false;
  const auto tokenizerBytes = [](tokenizer_o *tk) {
    return writtenBytes([tk](FILE *f) { write_tokenizer_o(tk, f); });
  };
  const auto sentenceBytes = [](sentence_tkzo *stk) {
    return writtenBytes([stk](FILE *f) { write_sentence_tkzo(f, stk); });
  };
  const auto taggerBytes = [](htagger *h) {
    return writtenBytes([h](FILE *f) { write_htagger(f, h); });
  };
  const std::string a = tokenizerBytes(words), b = tokenizerBytes(engineWords);
  if (a.empty() || a != b) return false;
  const std::string c = sentenceBytes(sentences),
                    d = sentenceBytes(static_cast<sentence_tkzo *>(g.sentence_tkzo));
  if (c.empty() || c != d) return false;
  const std::string e = taggerBytes(own), f = taggerBytes(engine);
  return !e.empty() && e == f;
}

void noteSameTagging(const ox *rules) {
  if (tagsAsTheEngine(rules)) state().sameTagging.push_back(rules);
}

void emptySlots(engineProvider *p) {
  p->uNounGroups = nullptr;
  p->nounGroups = nullptr;
  p->listNounGroups = nullptr;
  p->uListNounGroups = nullptr;
  p->freeOxle = nullptr;
  if (p->extract == KXnounGroups) p->extract = nullptr;
}

}  // namespace

size_t kxUtf8Cut(const char *text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t n = limit;
  // Back over continuation bytes to the first byte of the character that
  // the limit would split.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

int32_t KXloadOXLE(engineProvider *provider) {
  if (!provider) return 0;
  oxleState &g = state();
  if (g.rules || !g.sets.empty()) KXfreeOXLE(nullptr);
  parseOptions *o = provider->options;
  char language[33];
  languageOf(o, language);
  g.arabic = begins(language, "arabic");

  if (provider->oxleList) {
    bool any = false;
    for (oxleListNode *n = provider->oxleList; n; n = n->next) {
      if (!n->path || !*n->path) continue;  // an empty name in the list
      n->rules = loadShared(n->path);
      if (!n->rules) {
        ruleFileFailed(o, n->path);
        KXfreeOXLE(provider);
        return -1;
      }
      if (!any) g.firstRules = static_cast<ox *>(n->rules);
      any = true;
      noteSameTagging(static_cast<ox *>(n->rules));
    }
    provider->listNounGroups = KXoxleGroups;
    provider->uListNounGroups = KXoxleGroup2;
  } else {
    const char *path = provider->oxlePath;
    if (!isFile(path)) {
      // As with the taggers: the language has no rules of its own. The
      // Unicode tagger's noun phrases need none.
      xpslog("NOTE: The linguistic engine has no noun-group and entity rules for the language "
             "%s; its documents get no noun groups or entities from rules.",
             *language ? language : "(none)");
      provider->uNounGroups = KXuGroups;
      provider->freeOxle = KXfreeOXLE;
      return 0;
    }
    g.rules = loadShared(path);
    if (!g.rules) {
      ruleFileFailed(o, path);
      return -1;
    }
    g.firstRules = g.rules;
    noteSameTagging(g.rules);
  }
  g.generation = g.sameTagging.empty() ? 0 : kxTaggingGeneration();
  kxWantTaggedWords(!g.sameTagging.empty());
  provider->uNounGroups = KXuGroups;
  provider->nounGroups = KXnounGroups;
  provider->freeOxle = KXfreeOXLE;
  provider->extract = KXnounGroups;
  // The step's thread makes its set now.
  if (!threadSet()) {
    KXfreeOXLE(provider);
    return static_cast<int32_t>(0x80000803u);
  }
  return 0;
}

int32_t KXfreeOXLE(engineProvider *provider) {
  oxleState &g = state();
  g.sets.releaseAll([&g](oxleScratch *s) { releaseSet(s, g.firstRules); });
  if (g.rules) rm_ox(g.rules, g.rules->owner);
  g.rules = nullptr;
  g.firstRules = nullptr;
  g.sameTagging.clear();
  g.generation = 0;
  kxWantTaggedWords(false);
  if (provider) {
    for (oxleListNode *n = provider->oxleList; n; n = n->next) {
      auto *r = static_cast<ox *>(n->rules);
      if (r) rm_ox(r, r->owner);
      n->rules = nullptr;
    }
    freeOxleList(provider->oxleList);
    provider->oxleList = nullptr;
    emptySlots(provider);
  }
  return 0;
}

size_t kxOxleRulesTaggingAsTheEngine() { return state().sameTagging.size(); }

bool kxBeginChunkedWords(const std::string &text) {
  const oxleState &g = state();
  if (g.generation == 0 || g.generation != kxTaggingGeneration() || g.sameTagging.empty())
    return false;
  oxleScratch *s = threadSet();
  if (!s) return false;
  const uint32_t size = get_chunk_size_ox_context(s->context);
  if (size == 0 || text.size() <= size || text.size() >= UINT32_MAX) return false;
  chunkedText &c = s->chunked;
  c.generation = 0;
  c.failed = false;
  c.counts = kxChunkedCounts{};
  c.text = text;
  c.keptCount = 0;
  c.keptWords = 0;
  c.chunkStart = 0;
  c.chunkEnd = chunk_length_ox(c.text.c_str(), 0, static_cast<uint32_t>(c.text.size()), size);
  // A result per rule object, made once and kept from text to text.
  c.rules = g.sameTagging;
  while (c.results.size() < c.rules.size()) {
    ox_result *r = init_ox_result();
    if (!r) return false;
    c.results.push_back(r);
  }
  for (size_t k = 0; k < c.rules.size(); ++k) clear_ox_result(c.results[k]);
  c.taken.assign(c.rules.size(), false);
  return true;
}

void kxChunkedSentence(int32_t start, const std::string &sentence,
                       std::vector<kxTaggedWord> &words) {
  oxleScratch *s = threadSet();
  if (!s) return;
  chunkedText &c = s->chunked;
  const auto size = static_cast<uint32_t>(c.text.size());
  while (c.chunkStart < size && start >= 0 && static_cast<uint32_t>(start) >= c.chunkEnd)
    matchChunk(s, c);
  // Only a sentence inside the chunk can be one of the chunk's own.
  if (c.failed || start < static_cast<int64_t>(c.chunkStart) ||
      static_cast<uint64_t>(start) + sentence.size() > c.chunkEnd)
    return;
  if (c.keptCount == c.kept.size()) c.kept.emplace_back();
  keptSentence &k = c.kept[c.keptCount++];
  k.start = start;
  k.text = sentence;
  k.words.swap(words);
  c.keptWords += k.words.size();
  c.counts.most_words = std::max<uint64_t>(c.counts.most_words, c.keptWords);
}

void kxEndChunkedWords() {
  oxleScratch *s = threadSet();
  if (!s) return;
  chunkedText &c = s->chunked;
  while (c.chunkStart < c.text.size()) matchChunk(s, c);
  if (c.failed) return;
  for (ox_result *r : c.results) end_chunks_ox(r, s->context);
  c.generation = state().generation;
}

kxChunkedCounts kxThreadChunkedCounts() {
  oxleScratch *s = threadSet();
  return s ? s->chunked.counts : kxChunkedCounts{};
}

termNode *KXnounGroups(const char *text, int32_t length, const char *language, const char *,
                       uint32_t flags) {
  return groupsOver({state().rules}, text, length, language, flags);
}

termNode *KXoxleGroups(const char *text, int32_t length, const char *language, const char *,
                       engineProvider *provider) {
  if (!provider) return nullptr;
  std::vector<const ox *> rules;
  for (oxleListNode *n = provider->oxleList; n; n = n->next)
    if (n->rules) rules.push_back(static_cast<const ox *>(n->rules));
  const uint32_t flags = provider->options ? provider->options->flags : 0;
  return groupsOver(rules, text, length, language, flags);
}

namespace {

// The Unicode noun groups of a text appended to the list; false on failure.
bool uGroupsInto(kxNodeList &list, const char *text, int32_t length, const char *language) {
  const kxUnicodeEntries *u = kxUnicodeEntriesInUse();
  kxEngineState &g = kxEngine();
  if (!u || !u->sentences || !u->nounPhrases || !g.loaded || !g.uhtagger) return false;
  kxScratch *s = kxThreadScratch();
  if (!s) return false;
  std::string copy(text, static_cast<size_t>(length));
  for (char &c : copy)
    if (c == 0) c = ' ';
  std::vector<std::string> sentences;
  if (!u->sentences(g.uhtagger, g.ustkzo, s->ustk, copy.c_str(),
                    static_cast<int32_t>(copy.size()), &sentences))
    return false;
  const bool korean = begins(language, "korean");
  std::vector<kxUnicodePhrase> phrases;
  // The sentences keep their separators and follow one another, so a
  // sentence's byte start in the text is the sum of the ones before.
  size_t start = 0;
  for (const std::string &sentence : sentences) {
    if (!u->nounPhrases(g.uhtagger, s->uengine, sentence.c_str(),
                        static_cast<int32_t>(sentence.size()), &phrases))
      return false;
    for (const kxUnicodePhrase &p : phrases) {
      // A phrase is taken where its text stands in the sentence; one whose
      // words are apart there (across a line end) or whose start the
      // sentence cannot hold is none of its text.
      if (p.start < 0 || static_cast<size_t>(p.start) >= sentence.size() || p.text.empty() ||
          sentence.compare(static_cast<size_t>(p.start), p.text.size(), p.text) != 0)
        continue;
      // Blanks the tagger kept as words at either end are no part of it.
      std::string_view text(p.text);
      size_t lead = 0;
      while (lead < text.size() && isBlank(text[lead])) ++lead;
      text.remove_prefix(lead);
      while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
      if (text.empty()) continue;
      const std::string term = cut(text);
      termNode *node = list.make();
      if (!node || !list.set(&node->tag, &node->tagLength, "NOUN_GROUP") ||
          !list.set(&node->term, &node->termLength, term) ||
          !list.set(&node->stem, &node->stemLength,
                    korean && !p.root.empty() ? cut(p.root) : term))
        return false;
      node->attribute = KX_ATTR_MIXED;
      node->offset = static_cast<int32_t>(start + lead) + p.start;
      list.append(node);
    }
    start += sentence.size();
  }
  return true;
}

}  // namespace

termNode *KXuGroups(const char *text, int32_t length, const char *language, const char *,
                    uint32_t) {
  if (!text || length <= 0) return nullptr;
  try {
    kxNodeList list;
    return uGroupsInto(list, text, length, language) ? list.take() : nullptr;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

termNode *KXoxleGroup2(const char *text, int32_t length, const char *language, const char *,
                       engineProvider *provider) {
  if (!provider || !text || length <= 0) return nullptr;
  try {
    kxNodeList list;
    for (oxleListNode *n = provider->oxleList; n; n = n->next)
      if (n->rules && !uGroupsInto(list, text, length, language)) return nullptr;
    return list.take();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
