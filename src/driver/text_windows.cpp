#include "driver/text_windows.h"

#include <algorithm>
#include <new>
#include <string>

#include "driver/byte_callbacks.h"
#include "driver/engine_state.h"
#include "driver/oxle_groups.h"
#include "driver/term_rules.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_match.h"

namespace {

// Windows a piece of the text split at once gives (at least 64 KiB): the
// split of a piece gives several windows' cuts.
constexpr int32_t kWindowsPerPiece = 16;
constexpr int32_t kLeastPiece = int32_t{64} << 10;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text as the callbacks read it: inner NULs as blanks.
std::string blanked(const char *text, int32_t length) {
  std::string out(text, static_cast<size_t>(length));
  for (char &c : out)
    if (c == 0) c = ' ';
  return out;
}

// Drops the cuts before windows that would read as HTML: such a window
// joins the one before it.
void joinHtmlLike(const char *text, std::vector<kxTextWindow> *windows) {
  std::vector<kxTextWindow> &w = *windows;
  size_t kept = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    if (kept > 0 && is_doc_html(text + w[i].start, w[i].length)) {
      w[kept - 1].length += w[i].length;
      continue;
    }
    w[kept++] = w[i];
  }
  w.resize(kept);
}

// Runs `cut`, which fills `out` with windows or gives false for none, then
// joins the windows that read as HTML to the ones before them. A cut kept
// is two windows or more; anything less, a refusal or running out of
// memory leaves `out` empty and gives false.
template <class Cut>
bool keptWindows(const char *text, std::vector<kxTextWindow> *out, Cut cut) {
  try {
    if (!cut()) {
      out->clear();
      return false;
    }
    joinHtmlLike(text, out);
  } catch (const std::bad_alloc &) {
    out->clear();
    return false;
  }
  if (out->size() < 2) {
    out->clear();
    return false;
  }
  return true;
}

// The group callback the step calls for the provider's byte-tagger groups
// and entities, when it is one of the rule files' own; the rule files'
// list nodes in the order the callback reads them.
bool ruleFilesOf(const engineProvider *p, std::vector<const oxleListNode *> *files) {
  if (!p) return false;
  if (p->oxleList && p->listNounGroups) {
    if (p->listNounGroups != KXoxleGroups) return false;
    for (const oxleListNode *n = p->oxleList; n; n = n->next)
      if (n->rules) files->push_back(n);
    return true;
  }
  return p->nounGroups == KXnounGroups;
}

}  // namespace

bool kxSentenceWindows(kxSentenceFn sentences, const char *text, int32_t length, int32_t size,
                       std::vector<kxTextWindow> *out) {
  out->clear();
  if (!text || size <= 0 || length <= size || sentences != KXsentence) return false;
  if (is_doc_html(text, length)) return false;
  const kxEngineState &g = kxEngine();
  if (!g.loaded || !g.sentence_tkzo) return false;
  kxScratch *s = kxThreadScratch();
  if (!s) return false;
  const kxEngineOps &ops = kxEngineOpsInUse();
  return keptWindows(text, out, [&] {
    std::vector<kxSentenceSpan> spans;
    int32_t at = 0;          // a sentence start: where the next window begins
    uint32_t before = 0;     // sentences before it
    int32_t piece = size > length / kWindowsPerPiece ? length : std::max(kLeastPiece, kWindowsPerPiece * size);
    while (at < length) {
      if (length - at <= size) {
        out->push_back(kxTextWindow{at, length - at, before});
        break;
      }
      const int32_t end = length - at <= piece ? length : at + piece;
      const bool whole = end == length;
      const std::string part = blanked(text + at, end - at);
      spans.clear();
      if (!ops.sentences(g.sentence_tkzo, s->stoken, s->ltk_engine, part.c_str(),
                         static_cast<int32_t>(part.size()), &spans))
        return false;
      // Every start but the last is where the whole text's split starts a
      // sentence: the piece holds the sentence before it whole, and what
      // its end was decided on. Over the rest of the text every start is.
      const size_t reliable = whole ? spans.size() : (spans.size() > 0 ? spans.size() - 1 : 0);
      int32_t from = 0;
      uint32_t fromIndex = 0;
      for (size_t j = 1; j < reliable; ++j) {
        const int32_t start = spans[j].start;
        if (start <= from || start - from < size) continue;
        out->push_back(kxTextWindow{at + from, start - from, before + fromIndex});
        from = start;
        fromIndex = static_cast<uint32_t>(j);
      }
      if (whole) {
        out->push_back(kxTextWindow{at + from, length - at - from, before + fromIndex});
        break;
      }
      if (from == 0) {
        // No cut in the piece (one long sentence): a longer piece.
        piece = piece > (int32_t{1} << 29) ? length : piece * 2;
        continue;
      }
      at += from;
      before += fromIndex;
    }
    return true;
  });
}

bool kxGroupWindows(const engineProvider *provider, const char *text, int32_t length,
                    int32_t size, std::vector<kxTextWindow> *out) {
  out->clear();
  if (!text || size <= 0 || length <= size || is_doc_html(text, length)) return false;
  return keptWindows(text, out, [&] {
    std::vector<const oxleListNode *> files;
    if (!ruleFilesOf(provider, &files)) return false;
    // The matcher's chunks over the text it reads (NULs as blanks).
    const bool nuls = std::find(text, text + length, '\0') != text + length;
    const std::string copy = nuls ? blanked(text, length) : std::string();
    const char *plain = nuls ? copy.c_str() : text;
    const auto n = static_cast<uint32_t>(length);
    int32_t from = 0;
    for (uint32_t at = 0; at < n;) {
      at += chunk_length_ox(plain, at, n, OX_DEFAULT_CHUNK_SIZE);
      const auto cut = static_cast<int32_t>(at);
      if (at < n && (cut - from < size || !isBlank(plain[at - 1]))) continue;
      out->push_back(kxTextWindow{from, cut - from, 0});
      from = cut;
    }
    return true;
  });
}

int32_t kxGroupRuleFiles(const engineProvider *provider) {
  std::vector<const oxleListNode *> files;
  if (!ruleFilesOf(provider, &files)) return 0;
  return provider->oxleList && provider->listNounGroups ? static_cast<int32_t>(files.size()) : 1;
}

termNode *kxWindowGroups(const engineProvider *provider, int32_t ruleFile, const char *text,
                         int32_t length, const char *language, const char *encoding,
                         uint32_t flags) {
  std::vector<const oxleListNode *> files;
  try {
    if (!ruleFilesOf(provider, &files)) return nullptr;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  if (!(provider->oxleList && provider->listNounGroups))
    return provider->nounGroups(text, length, language, encoding, flags);
  if (ruleFile < 0 || static_cast<size_t>(ruleFile) >= files.size()) return nullptr;
  // The callback over a list of that one file.
  oxleListNode one = *files[static_cast<size_t>(ruleFile)];
  one.next = nullptr;
  engineProvider over = *provider;
  over.oxleList = &one;
  return provider->listNounGroups(text, length, language, encoding, &over);
}
