// Korean, Chinese and Japanese paragraph parsers: the text is cut into runs
// of word units (language characters, alphanumerics, symbols), each run is
// segmented and its kept segments become terms.
//
// Chinese and Japanese runs are segmented by reverse maximum matching
// against the dictionary and then corrected by rules; Korean runs are cut by
// rules only. Term offsets count characters: a surrogate pair counts one, and
// in Chinese and Japanese a CR LF pair counts one and a single line break
// that joins two runs counts nothing.
#pragma once

#include <cstdint>

#include "lexorine/dict_parser.h"

// Paragraph parsers: reset the context's list and return its first node.
termNode *ParseParagraph_kr(DBTParseContext *ctx, uint16_t *units, int32_t count);
termNode *ParseParagraph_cn(DBTParseContext *ctx, uint16_t *units, int32_t count);
termNode *ParseParagraph_jp(DBTParseContext *ctx, uint16_t *units, int32_t count);

// Segments one run of n units (n <= 1,024) and emits its kept segments at
// base + their index.
void DoMatch(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t base);
void DoMatch_kr(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t base);
void DoMatch_cn(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t base);
void DoMatch_jp(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t base);

int32_t MatchFromDict(DBTParseContext *ctx, const uint16_t *run, int32_t n);
// Reverse maximum matching over section B: from the end of the run, the
// longest dictionary term ending at each unit becomes a segment.
int32_t MatchTerms_RMM(DBTParseContext *ctx, const uint16_t *run, int32_t n);
// Length of the longest dictionary term that ends at run[a] (1 when none).
int32_t LongestMatchEndingAt(const DictInfo *dict, const uint16_t *run, int32_t a);

// Rule passes over the single segments of a run.
void CheckSpecialRule_kr(DBTParseContext *ctx, const uint16_t *run, int32_t n);
void CheckSpecialRule_cn(DBTParseContext *ctx, const uint16_t *run, int32_t n);
void CheckSpecialRule_jp(DBTParseContext *ctx, const uint16_t *run, int32_t n);

// Rules: the length of the segment formed at *p (its end is set, *p moves to
// it and *count grows by its length), or 0 with nothing changed.
int32_t CheckRule_EngString(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t *p,
                            int32_t *count);
int32_t CheckRule_KoreanFullTerm(DBTParseContext *ctx, const uint16_t *run, int32_t n,
                                 int32_t *p, int32_t *count);

// The sorted units , . : and their full-width forms.
extern const uint16_t alpha_symbol_punctuation[6];

// Helpers shared with the Chinese rules.
inline bool dbtSingle(const DBTParseContext *ctx, int32_t i) {
  return ctx->segments[i].end == i + 1;
}
uint32_t dbtClass(const DBTParseContext *ctx, uint16_t unit);
