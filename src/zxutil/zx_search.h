// The SEARCH bridge's block of the session and the bridge operations the
// step driver calls: index paths, index build, index load, query, release.
#pragma once

#include <cstdint>

#include "zxutil/zx_matrix.h"
#include "zxutil/zx_options.h"

struct quv_pool;
struct quv_dataset;

constexpr int32_t ZXU_PATH_ROOM = 2048;

// The paths derived for an index; each in a buffer with its length.
struct zxuIndexPaths {
  int32_t pathsReady;
  char tokenFile[ZXU_PATH_ROOM];
  int32_t tokenFileLength;
  char configFile[ZXU_PATH_ROOM];
  int32_t configFileLength;
  char rootDir[ZXU_PATH_ROOM];
  int32_t rootDirLength;
  char indexPrefix[ZXU_PATH_ROOM];
  int32_t indexPrefixLength;
  char workPath[ZXU_PATH_ROOM];
  char *workPathPointer;
  int32_t workPathLength;
};

// The writer record of the search-results data set.
struct searchResultsWriter {
  int32_t snippetCapacity;
  char *snippet;
  double documentNumber;
  double relevance;
  quv_dataset *output;
  void *addRecord;
};

// The search block of the session.
struct zxuSearch {
  char *bsearchText;          // BSEARCH= (also receives a converted query)
  int64_t bsearchLength;
  char *ssearchText;          // SSEARCH=
  int64_t ssearchLength;
  char *simpleQueryText;      // STOBSEARCH=
  int64_t simpleQueryLength;
  int32_t ownsBsearch, ownsSsearch, ownsSimpleQuery, ownsConversion;
  char *utf8Text;
  int64_t utf8Length;
  int64_t utf8Capacity;
  char *resourcesDir;         // RESOURCES$=
  int32_t resourcesDirLength;
  void *queryState;
  void *buildState;
  int64_t maxResults;         // TO=, -1 all
  int64_t startNumber;        // FROM$=
  char *indexPath;            // INDEXPATH=
  int32_t indexPathLength;
  char *indexName;            // INDEXNAME=
  int32_t indexNameLength;
  searchResultsWriter results;
  quv_pool *searchPool;
  int32_t noSnippet;          // NOSNIPPET$
  int64_t relevanceWeights[5];  // cosine, proximity, position, density, freshness
  int32_t buildIndex;         // BUILD$
  int32_t loadIndex;          // LOAD
  zxuIndexPaths paths;
  char *language;             // LANGUAGE=
  int32_t languageLength;
  zxuDataSet queryData;       // QUERYDATA=
  char configLanguage[16];
  int32_t configLanguageLength;
  int32_t undoSearch, undoAllSearch, complementSearch;
  int32_t indexReady;
  int32_t languageGiven;      // LANGUAGE= in this step's SEARCH statement
  char *conversionText;
  int64_t conversionLength;
};

int32_t quvToVantInitPaths(zxuIndexPaths *paths, const char *indexName, int32_t indexNameLength,
                           const char *indexPath, int32_t indexPathLength,
                           const char *resourcesDir, int32_t resourcesDirLength,
                           const char *language, int32_t languageLength);
int32_t quvToVantBuildFromDataset(void *unused, const zxuDataSet *docs, int32_t textVar,
                                  zxuSearch *search);
int32_t quvToVantInitQ(zxuSearch *search);
int32_t quvToVantQ(zxuSearch *search, const zxuDataSet *results, termDocMatrix *matrix,
                   filterState *filter);
int32_t quvToVantRelease(zxuSearch *search);

// The results data set, already opened for output by the caller: its
// three variables defined (0, or 532 after 710/502 when the snippet
// buffer cannot be had), then one row per result, the snippet cut or
// blank-padded to 10000 characters (0 or the host's code).
int32_t zxuInitWriteSearchResults(searchResultsWriter *writer, quv_dataset *output);
int32_t zxuWriteSearchResult(searchResultsWriter *writer, int64_t document, const char *snippet,
                             int64_t length, double relevance);
