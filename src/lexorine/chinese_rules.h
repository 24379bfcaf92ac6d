// Chinese rules: after reverse maximum matching the dictionary leaves
// numbers, dates, measures, names and places as strings of single characters;
// these rules join such strings. They look only at single segments, so a
// dictionary word is never split or extended.
#pragma once

#include <cstdint>

#include "lexorine/dict_parser.h"

extern const uint16_t words_chinese_number[48];
extern const uint16_t number_quantifier_tail[314];
extern const uint16_t number_header[1];
extern const uint16_t number_middle[3];
extern const uint16_t number_tail[2];
extern const uint16_t person_name_stop[208];
extern const uint16_t placename_tail[47];

// Rules with the contract of CheckRule_EngString (kcj_matching.h).
int32_t CheckRule_ArabNumber(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t *p,
                             int32_t *count);
int32_t CheckRule_ChineseNumber(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t *p,
                                int32_t *count);
int32_t CheckRule_NumberHeaderWord(DBTParseContext *ctx, const uint16_t *run, int32_t n,
                                   int32_t *p, int32_t *count);
int32_t CheckRule_NumberTailQuantifier(DBTParseContext *ctx, const uint16_t *run, int32_t n,
                                       int32_t *p, int32_t *count);
int32_t CheckRule_PersonName_CN(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t *p,
                                int32_t *count);
int32_t CheckRule_PlaceName(DBTParseContext *ctx, const uint16_t *run, int32_t n, int32_t *p,
                            int32_t *count);

// Checks the Chinese tables: 0, or -1 after the first table's message.
int32_t CheckChineseArrays();
