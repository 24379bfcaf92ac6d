// The rules the byte-tagger callbacks share for one tagged word: the HTML
// test of a document, the term's normalisation, the stem rule and the
// stems and offsets of a German compound's parts. Pure functions over
// bytes: no host routine, no engine state, any bytes accepted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Longest term or stem the callbacks keep, in bytes.
constexpr int32_t KX_TERM_MOST = 256;

// True when "<html" or "<!doctype html" (letter case aside) starts within
// the first 512 bytes of the text.
bool is_doc_html(const char *text, int32_t length);

// The length of `text` cut to at most `most` bytes without splitting a
// UTF-8 character: a cut that would fall inside one (before a continuation
// byte that has its lead byte within three bytes) moves back to the
// character's start. Bytes that are not UTF-8 are cut where they fall.
int32_t kxCutLength(const char *text, int32_t length, int32_t most);

// The term of a word: "<EOL>" when the engine tag is exactly "newline";
// else, with `reduceBlanks`, every run of blanks (0x20) made one blank,
// and the result cut to 256 bytes; without it, the word cut to 256 bytes.
// Returns true when the word counts as changed ("<EOL>", blanks reduced,
// or cut).
bool kxNormaliseTerm(const char *word, int32_t length, const char *engineTag,
                     int32_t tagLength, bool reduceBlanks, std::string *term);
// The same, the term as a view: of the word itself when normalising leaves
// it as it is (most words), else of `scratch`, which holds it.
bool kxNormaliseTermView(const char *word, int32_t length, const char *engineTag,
                         int32_t tagLength, bool reduceBlanks, std::string *scratch,
                         std::string_view *term);

// The stem rule: the tagger's root (cut to 256 bytes) when there is one
// and the word did not count as changed, else the term. The answer views
// the root's or the term's bytes.
std::string_view kxStemOf(const char *root, int32_t rootLength, bool changed,
                          std::string_view term);

// One part of a compound as the analysis gives it: its surface text and
// its analysis (the root, ":" and further information).
struct kxCompoundPart {
  const char *text;
  int32_t length;
  const char *analysis;
  int32_t analysisLength;
};

// The part stems of a compound of `count` (two or more) parts. When the
// word's root is as long as the word, each part's stem is the root of its
// analysis' first noun reading (information "N" or "N" and a non-letter),
// else of its first reading (the analysis up to the first ":"); otherwise
// the root is walked part by part (a run of "-" after each part's length
// skipped), the first parts' stems from their analyses so and the last
// part's the rest of the root; a root that runs out first leaves one stem,
// the whole root. A word that is not `nominal` (a verb or an adjective) is
// always walked so: its last part is of its own class ("warmstellen": the
// verb "stellen", not the noun "Stelle").
std::vector<std::string> kxCompoundStems(int32_t wordLength, const char *root, int32_t rootLength,
                                         const kxCompoundPart *parts, int32_t count,
                                         bool nominal = true);

// Where each part node starts: the word's offset plus the surface lengths
// of the parts before it (the stems may be longer or shorter than the
// text they stand for). `stems` parts get an offset each.
std::vector<int32_t> kxCompoundOffsets(int32_t wordOffset, const kxCompoundPart *parts,
                                       int32_t stems);

// The compound node's stem: the part stems joined by "#".
std::string kxJoinedStem(const std::vector<std::string> &stems);
