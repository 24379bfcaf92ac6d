// A document's text: from the text variable or, with NAMEDFILE, from the
// file it names; transcoded to UTF-8 for the provider, and the provider's
// terms transcoded back to the session encoding.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/term_node.h"
#include "lexorine/parse_options.h"
#include "lexorine/step_state.h"

// Message budgets, module-wide (one step runs at a time): warnings about
// characters that could not be converted (documents and terms together),
// and messages about missing named files.
extern int32_t transcodeBudget;
extern int32_t namedFileBudget;
// The observation of DATA= whose named file is being read (1 for the first
// the step reads), which the message about a missing file gives, and the
// named files the step found missing, which its closing note counts. Set
// and read on the step's thread (NAMEDFILE steps read on one thread).
extern int64_t namedFileObservation;
extern int64_t namedFilesMissing;
constexpr int32_t TRANSCODE_BUDGET = 3;
constexpr int32_t NAMED_FILE_BUDGET = 7;

// Reads the file a document names (trailing blanks of the path dropped)
// into *text, a pool buffer of *capacity bytes that grows by doubling (16384
// bytes to start). The bytes come as they stand, line ends included, and a
// NUL follows them; *length is the text's own length, without the NUL. A
// file that cannot be assigned or does not exist gives an empty text and 0,
// after message 710/959 with the file and namedFileObservation (at most
// NAMED_FILE_BUDGET times a step, then one 710/960), and counts in
// namedFilesMissing. Returns 0, 0x80000803, or the host's code when the file is
// there but cannot be opened or read, which the caller reports (see
// unreadableFile).
int32_t getText(const docState *state, const char *path, int32_t pathLength, char **text,
                int32_t *length, int32_t *capacity);

// The reader for languages the dictionary parser treats as double-byte: the
// whole file in a pool buffer of exactly its size (*capacity), no NUL.
// A path that cannot be assigned (842/310) or a missing file (710/959, every
// time, counted as getText counts it) gives no text and 0; an empty file
// answers 1, which ends the step; a file
// that cannot be opened or read gives the host's code, which the caller
// reports.
int32_t getTextDB(const char *path, int32_t pathLength, char **text, int32_t *length,
                  int32_t *capacity);

// Reports a named file that is there but cannot be read: the file, the
// observation of DATA= that named it and the host's reason, as the step's
// failure (stepFailure). Returns `code`.
int32_t unreadableFile(parseOptions *options, const char *path, int32_t pathLength,
                       int64_t observation, int32_t code);

// The step's closing note on the documents whose named files were missing
// (namedFilesMissing of `documents`); nothing when none was.
void noteMissingFiles(int64_t documents);

// Converts a document to UTF-8 through the options' session-to-UTF-8
// transcoder into *out (a pool buffer of *capacity bytes, at least twice the
// converted size, NUL-terminated). Characters that could not be converted
// are a warning (710/953 with VERBOSE or while the budget lasts). Returns 0,
// 0x80000803 or the transcoder's failure code.
int32_t transcodeDocument(parseOptions *options, const char *text, int32_t length, char **out,
                          int32_t *outLength, int32_t *capacity, int64_t document);

// Where each byte of a document's UTF-8 text (the output of
// transcodeDocument) stands in the document as the session holds it:
// `offsets` gets one value for each byte and one past the end, the
// document's offset of the character that holds the byte, as -1 - that
// offset for a byte that is not the character's first. A character's
// length in the session encoding is that of its conversion back through
// the options' UTF-8-to-session transcoder (an ASCII character is one
// byte); `lengths` caches them by code point below U+10000 (0: not known
// yet) from one document to the next. Returns 0, or 0x80000803 when the
// text is too long.
int32_t mapSessionOffsets(parseOptions *options, const char *utf8, int32_t length,
                          std::vector<int32_t> &offsets, std::vector<uint8_t> &lengths);

// A document of a UTF-8 session as the engine gets it: the text copied into
// `out` with a NUL after it, each byte that starts no well-formed UTF-8
// character (driver/utf8_chars.h) replaced by U+FFFD, EF BF BD, so that no
// provider drops or mangles it; `replaced` gets the offset in `out` of each
// replacement, in order (each stands for one byte of the document). Returns
// the number of bytes replaced, or -1 when the copy would be longer than
// INT32_MAX - 1 bytes (nothing is then copied).
int64_t copyReplacingNotUtf8(const char *text, int32_t length, std::vector<char> &out,
                             std::vector<int32_t> &replaced);

// Converts the tag, term and stem of every node back to the session
// encoding. The UTF-8 texts move to the node's spare pairs (so that the
// free-list operation releases them with the node); unconvertible bytes
// become '?' (710/957 with VERBOSE or while the budget lasts); the attribute
// code of every node but an entity is made from its UTF-8 term, as
// utf8Attributes makes it. Returns 0, 0x80000803 or the transcoder's
// failure code.
int32_t utf8toQUV(parseOptions *options, termNode *first, int64_t document);
// The attribute codes of a list's UTF-8 terms from the Unicode classes of
// their characters (utf8NumAttr, driver/term_attributes.h), in place of the
// codes the provider gave; entities keep theirs. It asks nothing of the
// host: a worker thread calls it too.
void utf8Attributes(termNode *first);
