// The option blocks of the ZXUTIL session that the statements fill: the
// procedure block, the options of SYN, SELECT, FILTER, OUTPUT, SCORE and
// WEIGHT. The blocks of the term table, the factors, the topics, the
// scoring code and the search belong to their own headers.
//
// Statement values live in the step's memory; whatever a block keeps is a
// copy in the session's option pool (zx_session.h), so that a kept field
// stays valid in later steps.
#pragma once

#include <cstdint>

struct quv_pool;

// A data set named by a statement: its name and data set options as the
// host opens them ("LIB.MEMBER(options)"), and the mode it is wanted in.
struct zxuDataSet {
  char *spec;      // NUL-terminated; null when none is named
  int32_t length;
  int32_t mode;    // QUV_DS_INPUT or QUV_DS_OUTPUT
};

inline bool zxuNamed(const zxuDataSet &d) { return d.spec && d.length > 0; }

// The output block (OUTPUT statement).
struct outputOptions {
  zxuDataSet termData;       // KEY=
  zxuDataSet matrixData;     // OUT=
  zxuDataSet stopData;       // STOP=
  zxuDataSet synonymData;    // SYN=
  zxuDataSet documentsData;  // DOC=
  zxuDataSet childCountData; // OUTCHILD=
  int32_t unweighted;        // UNWEIGHTED
  int32_t writeTerms;        // FILTERVAR$ or WRITETERMS
  int32_t keepOnly;          // KEEPONLY (also set by KEYFORMAT= and REINDEX)
  int32_t termLayout;        // KEYFORMAT=: 0 DEFAULT, 1 SIMPLE, 2 ZXSCORE
  int32_t reindex;           // REINDEX
  zxuDataSet topicsData;     // TOPICS=
  int32_t unnamedFlag;       // flag 12 of the statement: no keyword, always 0
  // Not in the stored layout: a CODE statement asks for the scoring texts
  // (TERM, ROLE) and the factor loadings in KEY=.
  int32_t scoringTerms;
};

// Cell and term weighting (WEIGHT statement and the configuration).
enum : int32_t {
  ZXU_TW_NONE = 0, ZXU_TW_NORMAL = 1, ZXU_TW_GFIDF = 2, ZXU_TW_IDF = 3, ZXU_TW_ENTROPY = 4,
  ZXU_TW_MI = 5, ZXU_TW_IG = 6, ZXU_TW_CHI = 7,
};
enum : int32_t { ZXU_CW_NONE = 0, ZXU_CW_BINARY = 1, ZXU_CW_LOG = 2 };

struct weightingOptions {
  int32_t cellWeighting;
  int32_t termWeighting;
  zxuDataSet weightData;  // IN_WEIGHT=
};

// The projection block (SCORE statement).
struct projectionOptions {
  int32_t normDocs, normTerms, scaleDocs, scaleTerms;
  zxuDataSet termFactorsIn;   // IN_U= (and FACTOR W=)
  zxuDataSet docFactorsIn;    // IN_V=
  zxuDataSet singularIn;      // IN_S=
  int32_t projectTerms, projectDocs;
  int32_t distance;           // -1 in a new session, 0 when not given
  int32_t activation;
};

// The filter block (FILTER statement) with the stack of filter and
// search levels.
enum : int32_t { ZXU_LEVEL_FILTER = 0, ZXU_LEVEL_SEARCH = 1 };
constexpr int32_t ZXU_LEVEL_ROOM = 100;

struct filterState {
  double reduceW;
  int32_t reduceF;
  int32_t reduceN;
  int32_t reduceP;
  int32_t complement;
  int32_t filterLevel;   // number of the top level, 0 when there is none
  // Kind of each level (ZXU_LEVEL_*), levelKinds[0] the lowest. It starts
  // in levelRoom and moves to the option pool when the stack outgrows it
  // (zx_levels.h).
  int32_t *levelKinds;
  int32_t levelCapacity;
  int32_t levelRoom[ZXU_LEVEL_ROOM];
  int32_t undo, undoAll, inDocs;
  double *termList;
  double *docList;
  int64_t termCount;
  int64_t docCount;
  zxuDataSet termData;   // TERMDATA=
  zxuDataSet docData;    // DOCDATA=
};

// The synonym options (SYN statement).
struct synonymOptions {
  zxuDataSet synData;    // SYNDATA=
  int32_t parentKey;     // PARENT=
  double *childList;     // CHILDLIST=
  int64_t childCount;
  int32_t unset;         // UNSET
  char *parentTerm;      // PARENTTERM=
  int32_t parentTermLength;
};

// The select options (SELECT statement).
struct selectOptions {
  zxuDataSet keepData;   // KEEPDATA=
  zxuDataSet dropData;   // DROPDATA=
  double reduceW;
  int32_t reduceF;
  int32_t reduceN;
  int32_t reduceNSqr;
  int32_t reduceP;
  double *keepList;
  double *dropList;
  int64_t keepCount;
  int64_t dropCount;
};

// The procedure block: the procedure statement, CONTROL and what the
// readers learn about the data sets.
struct procedureBlock {
  zxuDataSet keyData;        // KEY= (kept)
  zxuDataSet matrixData;     // DATA=
  int32_t lookupIndexed;     // the term look-up data set has its index
  zxuDataSet docData;        // DOC=
  zxuDataSet configData;     // CONFIG=
  int32_t timing;            // TIME$
  int32_t targetVar;         // number of the TARGET= variable in DOC=, 0 none
  int32_t targetLevelCount;
  void *targetLevels;        // the document reader's level table
  int32_t targetType;        // 1 numeric, 2 character
  int32_t targetWidth;
  int32_t keyVarsFound;
  int64_t postingBytes;
  quv_pool *targetLevelPool;
  int32_t buildLookup;       // the KEY reader writes the term look-up data set
  char *sessionName;         // MEMLOC= text
  int32_t sessionNameLength;
  int32_t textVar;           // number of the TEXT= variable in DOC=, 0 none
  int64_t missingTargetDocs;
  int32_t release;           // RELEASE
  int32_t created;           // the session was created in this step
  // Not named by the statements: whether a DATA= matrix has been read
  // into the session, and the pool of the block copies.
  int32_t matrixRead;
  quv_pool *optionPool;
};

// The statements seen in this step.
struct statementsSeen {
  int32_t syn, output, filter, select, weight, score, factor, topic, code, search;
};
