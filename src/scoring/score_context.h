// The scoring functions ZXSCORE and QDSCORE: the per-step context they keep
// between calls, the set-up of a step's first call, the one-document parse
// they share and the exit routines that end a step.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/engine_provider.h"
#include "host/function_call.h"
#include "host/host.h"
#include "lexorine/config_dataset.h"
#include "lexorine/parse_options.h"
#include "zxutil/zx_factors.h"

struct quv_dataset;
struct quv_tkb_ext;
struct quv_tkb_tree;

// Timing sums, in the order of the context's table.
enum : int32_t {
  ST_PARSING = 0,
  ST_DATASET = 1,  // projection data set (ZXSCORE) or output data set (QDSCORE)
  ST_LOOKUPS = 2,
  ST_PLUGIN = 3,
  ST_PARSER_INIT = 4,
  ST_PROJECTION_INIT = 5,
  ST_SCORING = 6,
  ST_EXIT = 7,
  ST_LIST_ALLOC = 8,
  ST_STRING_MOVES = 9,
  ST_BTREE = 10,
  ST_COUNT = 11,
};

// Weighting kinds of ZXSCORE.
enum : int32_t { SW_NONE = 0, SW_BIN = 1, SW_LOG = 2 };

struct scoreContext {
  int32_t callCount;
  quv_pool *stepPool;
  quv_pool *readerPools[2];
  configRecord config;
  int32_t numFactors;
  char *prefix;
  int32_t prefixLength;
  char *weighting;
  int32_t weightingLength;
  int32_t weightingKind;
  char *text;
  int32_t textLength;
  int32_t textSize;
  quv_dataset *input;
  quv_dataset *output;
  double *factorOutput;
  double *pairs;
  int32_t pairCount;
  double *termWeights;
  double outRow[3];
  void *varDefinition;
  void *addObservation;
  parseOptions options;
  quv_tkb_ext *trees;
  quv_tkb_tree *dupTree;
  int32_t termWidth, roleWidth;
  engineProvider provider;
  factorMatrix factors;
  int32_t varKeep, varParent, varKey, varTerm, varRole;
  double timing[ST_COUNT];
  int32_t lastParseStatus;
  // Not in the listed layout. A first call whose set-up did not complete
  // leaves `ready` 0 and the later calls of the step return at once;
  // `parseReady` says the same of the parse's own set-up.
  int32_t ready;
  int32_t parseReady;
  int32_t parseFailure;  // the status a later call of a failed set-up answers
  int32_t timingOn;
  int32_t indexId;
  int32_t outputDefined;
  quv_dataset *configData;
  char configName[48];  // LIBRARY.MEMBER of the configuration data set read
  // What the look-ups of the step found, by look-up key: the data set does
  // not change during a step, so a term is read through the index once.
  struct lookupCache *lookups;
  // Whether a document of the step has found a term in the data set, and
  // how many documents of new terms alone were noted since (710/991).
  int32_t termsFound;
  int32_t newTermsNoted;
};

// The anchors of the two functions' contexts.
inline constexpr const char *ZXSCORE_ANCHOR = "__FNC_UWUZXSCR";
inline constexpr const char *QDSCORE_ANCHOR = "__FNC_UWUQDSCO";

// The context under a named anchor, made zero-filled (with the anchor)
// when absent; null when the host cannot give one.
scoreContext *get_or_set_anchor_ptr(const char *anchor);
inline scoreContext *get_or_set_anchor_ptr2(const char *anchor) { return get_or_set_anchor_ptr(anchor); }

// The text of a character argument without its trailing blanks (length
// into *length); null with 0 for an argument of another kind or absent.
char *scoreArgText(const quv_call_record *rec, int32_t position, int32_t *length);
// The data set's LIBRARY.MEMBER into out (empty when the host cannot say).
void scoreDatasetName(quv_dataset *ds, char *out, size_t size);
// Whether the call passes at least `least` arguments; otherwise says so
// (710/987, with the function's name).
bool scoreArgCount(const quv_call_record *rec, const char *function, int32_t least);
// A numeric argument's value; `fallback` when absent or not numeric.
double scoreArgNumber(const quv_call_record *rec, int32_t position, double fallback);

// Steps 1 to 5 and 7 of the first call's set-up common to both functions
// (exit routine, step pool, configuration, parse options, transcoders);
// `qdscore` adds the encoding check between 5 and 7. 0 or a status (logged).
int32_t scoreSetupCommon(scoreContext *ctx, const quv_call_record *rec, quv_exit_routine exitRoutine,
                         bool qdscore);
// Loads the tree extension and clears the timing sums (all but
// `keepProjection`'s Projection Initialization).
int32_t scoreSetupFinish(scoreContext *ctx, bool keepProjection);

// The one-document parse: the context's text into its term pairs
// ((term number, count), ascending). 0 or a status; a document whose terms
// were looked up and none found fails (710/989) while no earlier document
// of the step found one, and otherwise counts as a document without terms
// (710/991 for the first ten, then 710/992).
int32_t parseScore(scoreContext *ctx);
// Looks the terms of one list up and adds the number of each one kept to
// the document's term numbers (kept with the look-up outcomes); a key's
// role part is the role LEXORINE keeps in its key for a list folded with
// `flags`. Errors are logged and end the list. Returns 0.
int32_t processList(termNode *list, scoreContext *ctx, char *key, uint32_t flags);
// A document's term numbers (one per occurrence) as pairs (term number,
// count), ascending, into `pairs` (2 values a distinct number); `terms` may
// be reordered. Whole numbers from 1 up to termPairsDense are counted in
// `counts` (the caller's, kept from call to call, all zero between calls)
// and only the distinct ones sorted; any other number sorts the document's
// numbers as they are. False when memory ran out (`counts` stays zero).
constexpr double termPairsDense = 1 << 22;
bool termPairs(std::vector<double> &terms, std::vector<uint32_t> &counts, std::vector<uint32_t> &seen,
               std::vector<double> &pairs);
// Frees the look-up outcomes kept for the step.
void releaseLookupCache(scoreContext *ctx);
// Gives the pairs back to the step pool.
void releasePairs(scoreContext *ctx);

// What the exit routines share: trees, engine, data sets, transcoders and
// pools released; the timing report written with `datasetLabel`'s line.
void scoreExit(scoreContext *ctx, bool qdscore);

// The host's clock, when timing is on.
double scoreNow(const scoreContext *ctx);

// ZXSCORE's weighting and projection.
void zxlApWeight(double *pairs, int32_t count, int32_t kind, const double *weights,
                 const factorMatrix *matrix);
int32_t zxlprj(double *out, int32_t k, const double *pairs, int32_t count, const factorMatrix *matrix);
int32_t zxlscp(scoreContext *ctx, int32_t k);
// QDSCORE's rows.
int32_t zxlapout(scoreContext *ctx, quv_dataset *out, const double *pairs, int32_t count);

// A module entry's answer to a request: the function's name (1) or its
// implementation (2) in a record from the global pool (host exit 1016 when
// there is no room), null for any other request.
void *scoreEntryAnswer(int32_t request, const char *const *names, quv_function_impl impl);
// The implementations and the exit routines.
extern "C" int32_t ufnscor(void *callRecord, double *result);
extern "C" int32_t ufnqdsco(void *callRecord, double *result);
extern "C" int32_t uwuzxext();
extern "C" int32_t uwuscexit();
// The module entries: request 1 names the function, 2 gives its implementation.
extern "C" void *uwuzxsco(int32_t request);
extern "C" void *uwuqdsco(int32_t request);
