// The body of a LEXORINE step: the provider is started, every observation of
// DATA= is parsed into term lists, folded into the term table and written to
// OUT=, and at the end parents are normalised and KEY= is written.
#pragma once

#include <cstdint>

#include "driver/engine_provider.h"
#include "lexorine/parse_options.h"
#include "lexorine/step_state.h"

struct quv_tkb_ext;
struct lexorineStep;

// How the loop starts the engine provider: the loader fills the callback,
// free-list and release slots; the extraction loader (may be null) the
// group slots, when noun groups or entities are on.
struct providerStart {
  kxProviderFn load;
  kxProviderFn loadExtraction;
};
// The engine driver's loaders.
providerStart engineProviderStart();

// Engine errors (level 0) and memory reports (level 2) end the step: the
// catcher logs 710/965 with the first 128 bytes of the text and unwinds to
// the loop, which ends with 0x80000000. Any other level is a warning, after
// which the engine goes on with what it has: the first warning of a
// document is logged as 710/980, naming the document, when the document's
// turn comes (in document order, on any number of threads), the document's
// later ones are dropped; a warning outside a document is logged at once
// as 710/981. Installed as error and memory hook for the loop's duration;
// the hooks in force before are restored when the loop returns.
void kxCatch(int32_t level, const char *text);

// Runs the loop. Returns 0 or the code the step ends with (its messages
// logged). Rows appended to OUT= before a failure stay in the open data
// set; KEY= is written only when reading ended without failure and a term
// was seen.
int32_t doctextd(engineProvider *provider, parseOptions *options, docState *state,
                 stepDataSets *sets, stepLists *lists, int32_t textVar, quv_tkb_ext *ext,
                 const char *compoundFile, const providerStart &start);

// What the last loop of this module held at once, for the tests of its
// bounds: the most documents read and not yet written, their bytes of text,
// and the largest buffer a written document's job kept for the next one.
// The serial road holds one document; only the largest buffer and the
// arena are noted there.
// arenaBytes: the most bytes of nodes and texts a document, or a window of
// a long one, took from a thread's arena at once; windows: how many windows
// of long documents were parsed (each list's windows counted).
struct loopHeld {
  int64_t documents = 0;
  int64_t textBytes = 0;
  int64_t largestKept = 0;
  int64_t arenaBytes = 0;
  int64_t windows = 0;
};
loopHeld lastLoopHeld();

// The bytes of text a long document is parsed by at a time, 64 KiB, a
// document being long above that, or above 256 KiB with noun groups or
// entities; a test sets another for both (0: back to those). Returns the
// previous window.
int32_t setDocumentWindow(int32_t bytes);

// The THREADS system option: how many threads a step may use (LEXORINE's
// documents parsed at once, ZXUTIL's factorisation); the machine's cores
// when it is not set or not a positive whole number (with a WARNING unless
// `warn` is false: a step that reads it more than once warns once).
int32_t stepThreads(bool warn = true);

// The loop over a started step's records.
int32_t lexorineLoop(lexorineStep *step, const providerStart &start);
