// Term normalisation, stems and the HTML test of the byte-tagger callbacks.
#include "driver/term_rules.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

unsigned char lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool matchesAt(const char *text, int32_t length, int32_t at, const char *lowerWord) {
  const int32_t n = static_cast<int32_t>(std::strlen(lowerWord));
  if (at + n > length) return false;
  for (int32_t i = 0; i < n; ++i)
    if (lowerAscii(static_cast<unsigned char>(text[at + i])) !=
        static_cast<unsigned char>(lowerWord[i]))
      return false;
  return true;
}

// Where a word's first run of two blanks begins, or null.
const char *firstBlankRun(const char *word, int32_t length) {
  const char *end = word + length;
  for (const char *p = word; p + 1 < end; ++p) {
    p = static_cast<const char *>(std::memchr(p, ' ', static_cast<size_t>(end - 1 - p)));
    if (!p) return nullptr;
    if (p[1] == ' ') return p;
  }
  return nullptr;
}

// A part's stem: the root of its first noun reading (information "N",
// alone or followed by a non-letter such as "N.nom"), else of its first
// reading. Readings are split at a "," only where the next piece holds a
// ":" ("1,5:N" is one reading); a reading's root is its text up to its
// first ":" (the whole analysis when it has none). A part read both ways
// is nearly always the noun inside a compound ("listen" of
// "Listenelement" is the noun "liste", not the verb).
std::string rootOfAnalysis(const kxCompoundPart &part) {
  if (!part.analysis || part.analysisLength <= 0) return std::string();
  const std::string_view all(part.analysis, static_cast<size_t>(part.analysisLength));
  std::vector<std::string_view> readings;
  size_t from = 0;
  for (size_t comma = all.find(','); comma != std::string_view::npos;
       comma = all.find(',', comma + 1)) {
    const size_t next = std::min(all.find(',', comma + 1), all.size());
    if (all.substr(comma + 1, next - comma - 1).find(':') == std::string_view::npos) continue;
    readings.push_back(all.substr(from, comma - from));
    from = comma + 1;
  }
  readings.push_back(all.substr(from));
  for (const std::string_view r : readings) {
    const size_t colon = r.find(':');
    if (colon != std::string_view::npos && colon + 1 < r.size() && r[colon + 1] == 'N' &&
        (colon + 2 == r.size() || !std::isalpha(static_cast<unsigned char>(r[colon + 2]))))
      return std::string(r.substr(0, colon));
  }
  const size_t colon = all.find(':');
  return std::string(all.substr(0, colon == std::string_view::npos ? all.size() : colon));
}

}  // namespace

bool is_doc_html(const char *text, int32_t length) {
  if (!text || length <= 0) return false;
  const int32_t window = std::min<int32_t>(length, 512);
  for (int32_t i = 0; i < window; ++i) {
    if (text[i] != '<') continue;
    // A match starts within the window; it may end past it.
    if (matchesAt(text, length, i, "<html") || matchesAt(text, length, i, "<!doctype html"))
      return true;
  }
  return false;
}

int32_t kxCutLength(const char *text, int32_t length, int32_t most) {
  if (!text || length <= 0 || most <= 0) return 0;
  if (length <= most) return length;
  int32_t cut = most;
  // The byte after the cut continues a character: move back to its lead
  // byte, at most three bytes (the longest character is four).
  for (int32_t back = 0; back < 3 && cut > 0 &&
                         continuation(static_cast<unsigned char>(text[cut]));
       ++back) {
    --cut;
  }
  const unsigned char lead = static_cast<unsigned char>(text[cut]);
  if (cut == most || continuation(lead) || lead < 0xC0) return most;  // not a character: as it falls
  return cut;
}

bool kxNormaliseTermView(const char *word, int32_t length, const char *engineTag,
                         int32_t tagLength, bool reduceBlanks, std::string *scratch,
                         std::string_view *term) {
  if (engineTag && tagLength == 7 && std::memcmp(engineTag, "newline", 7) == 0) {
    *term = "<EOL>";
    return true;
  }
  if (!word || length < 0) length = 0;
  const char *run = reduceBlanks && length > 1 ? firstBlankRun(word, length) : nullptr;
  if (!run) {
    // Nothing to reduce: the word, cut.
    const int32_t n = kxCutLength(word, length, KX_TERM_MOST);
    *term = std::string_view(n > 0 ? word : "", static_cast<size_t>(n));
    return n < length;
  }
  scratch->assign(word, static_cast<size_t>(run - word));
  for (const char *p = run; p < word + length; ++p) {
    if (*p == ' ' && !scratch->empty() && scratch->back() == ' ') continue;
    scratch->push_back(*p);
  }
  const int32_t n = kxCutLength(scratch->data(), static_cast<int32_t>(scratch->size()), KX_TERM_MOST);
  scratch->resize(static_cast<size_t>(n));
  *term = *scratch;
  return true;  // blanks were reduced
}

bool kxNormaliseTerm(const char *word, int32_t length, const char *engineTag, int32_t tagLength,
                     bool reduceBlanks, std::string *term) {
  std::string_view view;
  const bool changed =
      kxNormaliseTermView(word, length, engineTag, tagLength, reduceBlanks, term, &view);
  if (view.data() != term->data()) term->assign(view);
  return changed;
}

std::string_view kxStemOf(const char *root, int32_t rootLength, bool changed,
                          std::string_view term) {
  if (!root || rootLength <= 0 || changed) return term;
  return std::string_view(root, static_cast<size_t>(kxCutLength(root, rootLength, KX_TERM_MOST)));
}

std::vector<std::string> kxCompoundStems(int32_t wordLength, const char *root, int32_t rootLength,
                                         const kxCompoundPart *parts, int32_t count, bool nominal) {
  std::vector<std::string> stems;
  if (!parts || count <= 0) return stems;
  if (!root || rootLength < 0) rootLength = 0;
  if (rootLength == wordLength && nominal) {
    for (int32_t k = 0; k < count; ++k) stems.push_back(rootOfAnalysis(parts[k]));
    return stems;
  }
  int32_t at = 0;
  for (int32_t k = 0; k + 1 < count; ++k) {
    const int32_t step = std::max<int32_t>(parts[k].length, 0);
    if (at + step > rootLength) return {std::string(root ? root : "", static_cast<size_t>(rootLength))};
    at += step;
    while (at < rootLength && root[at] == '-') ++at;
    stems.push_back(rootOfAnalysis(parts[k]));
  }
  while (at < rootLength && root[at] == '-') ++at;
  stems.push_back(std::string(root + at, static_cast<size_t>(rootLength - at)));
  return stems;
}

std::vector<int32_t> kxCompoundOffsets(int32_t wordOffset, const kxCompoundPart *parts,
                                       int32_t stems) {
  std::vector<int32_t> offsets;
  int32_t at = wordOffset;
  for (int32_t k = 0; k < stems; ++k) {
    offsets.push_back(at);
    at += std::max<int32_t>(parts[k].length, 0);
  }
  return offsets;
}

std::string kxJoinedStem(const std::vector<std::string> &stems) {
  std::string joined;
  for (size_t k = 0; k < stems.size(); ++k) {
    if (k) joined.push_back('#');
    joined += stems[k];
  }
  return joined;
}
