// The host's message catalogue. Every insert that is a text is passed as
// (int length, const char *text) and written with "%.*s"; integers are int,
// seconds and rates are double.
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "host/host_table.h"
#include "host/dataset_routines.h"
#include "host/extfile_routines.h"
#include "host/fileref_routines.h"
#include "host/format_routines.h"
#include "host/national_routines.h"
#include "host/tkbplus_routines.h"
#include "quvhost/log.h"

namespace quvhost {

namespace {
constexpr MsgClass N = MsgClass::Note;
constexpr MsgClass W = MsgClass::Warning;
constexpr MsgClass E = MsgClass::Error;

const std::vector<CatalogueEntry> kCatalogue = {
    // ---- Set 175: the host itself (statements, loading, steps) ----
    {175, 1, E, "The catalogue name has more than four parts."},
    {175, 2, E, "A part of the catalogue name is longer than 8 characters."},
    {175, 20, E, "Line %d: %s is not valid here and was ignored."},
    {175, 21, E, "Line %d: %s was expected before %s and was assumed."},
    {175, 22, E, "Line %d: The statement could not be understood from %s on; the rest of it was ignored."},
    {175, 23, E, "Line %d: The value %s is outside the allowed range %d to %d."},
    {175, 24, E, "Line %d: In the data set name %s a library name is longer than 8 characters or a member name longer than 32."},
    {175, 25, E, "The statements of the step could not be parsed: the parser stopped after too many steps."},
    {175, 26, E, "The procedure handed over grammar tables the host cannot use: %s."},
    {175, 27, E, "Line %d: The value %s is below the smallest allowed value %d."},
    {175, 28, E, "Line %d: The value %s is outside the allowed range %g to %g."},
    {175, 29, E, "Line %d: The variable %s of the data set %s is not a character variable."},
    {175, 30, E, "The module %s was not found (looked for %s)."},
    {175, 31, E, "The module %s could not be loaded: %s"},
    {175, 32, E, "The module %s (%s) has no entry function mcn_main; it is not a procedure module."},
    {175, 33, E, "The module %s was refused: %s."},
    {175, 34, E, "Procedure %s is not available."},
    {175, 35, E, "Procedure %s returned without ending its step."},
    {175, 36, N, "The %s step ended normally."},
    {175, 37, E, "The %s step ended with code %s: %s"},
    {175, 38, E, "Procedure %s stopped on an unexpected failure: %s"},
    {175, 39, E, "Procedure %s stopped: there was not enough memory."},
    {175, 40, W, "Line %d: The macro variable %s is not defined; the reference is left as written."},
    {175, 41, E, "Line %d: %%LET needs a valid macro variable name and \"=\" (got \"%s\")."},
    {175, 42, E, "Line %d: %s needs a name of at most 8 characters and one quoted path."},
    {175, 43, E, "Line %d: The reference name %s is longer than 8 characters."},
    {175, 44, E, "Line %d: PROC needs the name of a procedure."},
    {175, 46, E, "Line %d: %s is not a valid statement outside a step."},
    {175, 47, E, "Line %d: The file reference %s could not be assigned: %s"},
    {175, 48, E, "Line %d: The comment that opens here with /* is not closed; the program was not run."},
    {175, 49, E, "Line %d: The quoted string that opens here is not closed; the program was not run."},
    {175, 50, E, "Line %d: The program text contains a zero byte, which no statement accepts; the program was not run."},
    {175, 51, E, "Line %d: Resolving the macro variables of the statement would give more than %d bytes; the statement was not run."},
    {175, 52, E, "The %s step was not run because of the errors in its statements."},
    {175, 53, E, "There were %lld errors; further errors of this program are not written."},
    {175, 54, N, "%lld further errors were not written."},
    {175, 55, W, "There were %lld warnings; further warnings of this program are not written."},
    {175, 56, N, "%lld further warnings were not written."},
    {175, 57, E, "The program stopped: there was not enough memory."},
    {175, 58, E, "The program stopped on an unexpected failure: %s"},
    {175, 61, E, "Line %d: %s; the DATA step was not run."},
    {175, 62, E, "Line %d: The function %s is not known; the DATA step was not run."},
    {175, 63, E, "Line %d: The variable %s of the array %s exists already; the DATA step was not run."},
    {175, 64, E, "Line %d: The subscript of the array %s is out of range (%s); the DATA step stopped."},
    {175, 65, E, "Line %d: A bound of the DO loop is missing; the DATA step stopped."},
    {175, 66, E, "Line %d: %%INCLUDE needs one quoted path or one file reference."},
    {175, 67, E, "Line %d: The file %s cannot be included: %s."},
    {175, 68, E, "Line %d: %%INCLUDE files nest more than %d deep; %s was not included."},
    {175, 69, E, "Line %d: The file reference %s is not assigned; nothing was included."},
    {175, 70, E, "The function calls of %lld of the %lld observations read failed; the DATA step failed."},
    {175, 71, N, "Numeric values have been converted to character values. %lld conversions, at %s."},
    {175, 72, N, "Character values have been converted to numeric values. %lld conversions, at %s."},
    {175, 73, E, "Line %d: %s takes %s; %s is not one of them."},
    {175, 74, E, "Line %d: %s takes %s; no value was given."},
    {175, 75, E, "The %s step was not run: %s."},
    {175, 60, N, "The %s step has run %lld seconds: %lld observations read (%lld a second), %lld written (%lld a second)."},

    // ---- Set 678: scoring code writer (CODE statement) ----
    {678, 1, E, "The %.*s statement could not be carried out."},
    {678, 2, E, "The %.*s statement (%.*s) could not be carried out."},
    {678, 21, E, "The %.*s statement cannot name both FILE= and a catalogue entry."},
    {678, 31, W, "The group name is longer than 4 characters, the most the VALIDVARNAME setting allows; it was shortened."},
    {678, 32, W, "The group name is not a valid name under the VALIDVARNAME setting; it was corrected."},
    {678, 33, N, "The group name used is %.*s."},
    {678, 34, W, "The FORMAT= value names no format known to the host; the default format is used."},
    {678, 35, W, "The FORMAT= value of the %.*s statement names no format known to the host."},
    {678, 36, W, "The FORMAT= value names no format known to the host; the default format is used."},
    {678, 37, N, "The scoring code was written to the file %.*s."},
    {678, 38, N, "The scoring code was written to the file reference %.*s."},
    {678, 39, N, "The scoring code was written to the catalogue entry %.*s."},
    {678, 40, E, "The scoring code cannot be written to the file %.*s: %.*s."},
    {678, 41, E, "The file reference %.*s of FILE= is not assigned."},
    {678, 42, E, "The library %.*s of the catalogue entry is not known."},

    // ---- Set 710: procedure and function messages ----
    {710, 1, E, "The host cannot tell how much memory the step may use."},
    {710, 5, N, "The factorisation converged after %d restarts."},
    {710, 6, W, "The factorisation stopped after 250 restarts without converging on every factor."},
    {710, 7, N, "Restart %d of the factorisation: %d factors have converged."},
    {710, 15, E, "The host could not give the number of observations of the data set."},
    {710, 19, N, "All requested factors have converged."},
    {710, 20, E, "SVDTOL= must not be greater than 0.1."},
    {710, 21, E, "The number of factors is too large for the number of documents and terms."},
    {710, 22, E, "The variables of an output data set could not be defined."},
    {710, 25, W, "Singular value %d and the ones after it may be inaccurate."},
    {710, 30, N, "The number of extra basis vectors was set to %d."},
    {710, 41, E, "The IN_WEIGHT= data set is empty."},
    {710, 48, N, "The number of factors was reduced to %d, the size of the matrix."},
    {710, 49, N, "The step uses %d factors."},
    {710, 50, W, "The singular values may be inaccurate."},
    {710, 52, W, "The factorisation broke down repeatedly and was restarted."},
    {710, 54, N, "The number of factors was set to %d."},
    {710, 59, E, "Observation %d of the factor data set has a key that is not a whole number."},
    {710, 60, E, "The matrix has rank %d, too low for the factorisation to go on; it was stopped."},
    {710, 61, E, "The dense singular value decomposition did not converge (code %d)."},
    {710, 291, E, "The scoring code file could not be closed."},
    {710, 500, E, "A search needs the DOC= data set of the OUTPUT statement."},
    {710, 502, E, "There is not enough memory for the search snippets."},
    {710, 503, N, "The search returned %d documents."},
    {710, 504, E, "The text could not be converted between the session encoding and UTF-8."},
    {710, 505, E, "The search query could not be converted into a boolean expression."},
    {710, 506, E, "The transcoders between the session encoding and UTF-8 could not be created."},
    {710, 508, W, "The search request failed; the results found so far are kept."},
    {710, 509, E, "A query text and a query data set cannot be given together."},
    {710, 510, E, "The query data set could not be read."},
    {710, 511, E, "The query data set has none of the variables QUERY, STOBSEARCH, SSEARCH or BSEARCH."},
    {710, 512, E, "The language %.*s is not supported by the text index."},
    {710, 513, E, "SEARCH and FILTER statements cannot be used in the same step."},
    {710, 514, N, "LANGUAGE= is ignored because the index paths are already set."},
    {710, 515, E, "No text index is open."},
    {710, 516, N, "LOAD and BUILD are ignored because the index paths are already set."},
    {710, 517, N, "The %.*s cannot be undone: the latest level is a %.*s level (level %d)."},
    {710, 518, N, "The %.*s cannot be undone while a %.*s level exists (level %d)."},
    {710, 520, W, "The OUT data set names a term number beyond the term table; such rows are skipped."},
    {710, 521, E, "The index files could not be found."},
    {710, 522, E, "The search index could not be released."},
    {710, 523, E, "Building an index needs the DOC= data set and a TEXT= variable."},
    {710, 524, N, "There is no search to undo."},
    {710, 525, W, "A loop in the term families was broken at the term with key %d."},
    {710, 526, E, "The KEY data set has a key that is missing, not a whole number, below 1 or too large."},
    {710, 527, E, "The data set lacks a variable that this statement needs."},
    {710, 530, E, "The SYNDATA= data set could not be read: it lacks the child or parent variable, or they cannot be read."},
    {710, 531, E, "The data set could not be read: it lacks variables or its information is not available."},
    {710, 532, E, "There is not enough memory for the matrix."},
    {710, 536, W, "REDUCENSQR= cannot be combined with another reduction of the SELECT statement."},
    {710, 537, W, "REDUCEN= cannot be combined with REDUCENSQR=."},
    {710, 538, E, "The TERMDATA= or DOCDATA= data set of the FILTER statement could not be read."},
    {710, 539, E, "The variable %.*s of the %.*s data set could not be read."},
    {710, 540, E, "The configuration data set could not be read."},
    {710, 541, N, "The documents data set holds more documents than the session; the document table was rebuilt."},
    {710, 542, E, "The documents data set holds fewer documents than the session."},
    {710, 543, E, "There is no matrix: give DATA= in the step that creates the session."},
    {710, 544, E, "The search request could not be prepared."},
    {710, 545, E, "The index token file %.*s could not be found."},
    {710, 547, W, "The %.*s value of observation %d is not Y or N; the row is skipped (variable %.*s)."},
    {710, 548, E, "The data set lacks the variable %.*s or it cannot be read."},
    {710, 549, W, "The ADD variable is not used when synonyms are removed."},
    {710, 550, W, "The KEEP variable of the DROPDATA= data set is not used."},
    {710, 551, N, "The number of terms to keep was lowered to the number of terms available."},
    {710, 552, N, "A complement search lists no documents."},
    {710, 553, W, "IN_WEIGHT= cannot be combined with a term weighting."},
    {710, 554, W, "IN_WEIGHT= needs RELEASE."},
    {710, 599, E, "The text index is not built yet: SEARCH statements are read and checked, but no index can be built, loaded or queried."},
    {710, 800, E, "There is not enough memory."},
    {710, 802, E, "There is not enough memory for the term table."},
    {710, 804, E, "No session is stored under the MEMLOC= name."},
    {710, 805, E, "The session address could not be formatted."},
    {710, 806, E, "The session address could not be read."},
    {710, 807, E, "The session address could not be stored in a macro variable."},
    {710, 808, W, "The session's macro variable could not be deleted."},
    {710, 809, E, "MEMLOC= must name the macro variable of the session."},
    {710, 810, W, "The session's macro variable did not exist."},
    {710, 811, W, "Term %d cannot be made a child of term %d."},
    {710, 812, E, "MEMLOC= names a macro variable that the procedure sets itself (SYSZXUTIL or SYSRANDOM)."},
    {710, 818, W, "Observation %d has a missing value in the %.*s data set."},
    {710, 819, E, "The %.*s data set has a value that is not a positive whole number at observation %d."},
    {710, 820, E, "Observation %d of the %.*s data set has a number above 2 to the power 53."},
    {710, 821, E, "TOPNTERMS= needs a topics data set."},
    {710, 822, E, "The terms could not be projected onto the factors."},
    {710, 824, E, "Term %d in document %d has the count %g, which is not positive."},
    {710, 825, W, "The variable %.*s is not in the %.*s data set."},
    {710, 827, E, "None of the variables %.*s is in the %.*s data set."},
    {710, 828, E, "The variable %.*s could not be read from the singular-value data set."},
    {710, 830, W, "RELEASE was cancelled because the step failed; the session is kept."},
    {710, 831, N, "No KEY data set was given; a default term table is built."},
    {710, 833, W, "Term %d is out of range."},
    {710, 834, W, "Document %d is out of range or already removed."},
    {710, 836, W, "Term weightings MI, IG and CHI need a target variable; no term weighting is used."},
    {710, 837, E, "DATA= must be given when the session is created and only then."},
    {710, 838, E, "A session already exists under the MEMLOC= name."},
    {710, 840, N, "The documents are sampled at the rate %g."},
    {710, 841, N, "There is no filter to undo."},
    {710, 842, N, "COMPLEMENT needs a filter source; it is ignored."},
    {710, 843, E, "The synonym data set's term variables must be numeric."},
    {710, 844, N, "SEED= is ignored when W= is given."},
    {710, 845, N, "%d rows of the factor data set have keys above %d; they were dropped."},
    {710, 846, N, "This factorisation method computes no singular values."},
    {710, 847, W, "A count is too large for a 32-bit integer."},
    {710, 848, E, "The projection data set does not hold the requested number of factors."},
    {710, 849, W, "Term %d is not a parent term."},
    {710, 850, E, "The synonym data set lacks the variable %.*s."},
    {710, 851, W, "Term %d cannot be changed: it is excluded or has no family (parent %d)."},
    {710, 853, W, "Term %d is out of range or a child term."},
    {710, 854, W, "Term %d cannot be filtered in."},
    {710, 855, N, "The session was released."},
    {710, 856, N, "%.*s: %.2f seconds"},
    {710, 857, W, "The value of %.*s in the %.*s data set is not a whole number of at least 1 (observation %d)."},
    {710, 858, E, "The KEY data set must have both PARENT and _ISPAR or neither."},
    {710, 859, W, "The TARGET= variable is not in the DOC= data set."},
    {710, 860, N, "The target variable has %d levels."},
    {710, 861, E, "The %.*s data set has no observations."},
    {710, 862, W, "Observation %d of the %.*s data set has an invalid %.*s value."},
    {710, 863, W, "Observation %d of the %.*s data set lacks a child or a parent; it is skipped."},
    {710, 864, W, "Term %d is excluded or not in the family."},
    {710, 865, W, "FILTER and SELECT reductions cannot be combined."},
    {710, 866, W, "REDUCEN= cannot be combined with another reduction."},
    {710, 867, N, "Fewer than %d terms could be kept."},
    {710, 868, N, "Fewer terms than REDUCEN=%d are available; all are kept."},
    {710, 869, E, "The factorisation parameters could not be set."},
    {710, 870, E, "The CODE statement's options are not valid."},
    {710, 872, E, "The name of a data set could not be obtained."},
    {710, 873, E, "Scoring code needs the KEY= data set of the OUTPUT statement."},
    {710, 874, E, "Scoring code needs the configuration data set."},
    {710, 875, N, "The matrix has no terms; no factorisation is done."},
    {710, 876, W, "Term %d has no row in the factors."},
    {710, 877, E, "The document could not be scored."},
    {710, 878, N, "Kept term %d is under dropped parent %d; it is dropped too."},
    {710, 879, E, "REINDEX cannot be used while filter or search levels exist."},
    {710, 880, E, "REINDEX needs OUT= and KEY= of the OUTPUT statement."},
    {710, 881, E, "REINDEX needs RELEASE."},
    {710, 882, E, "REINDEX cannot be combined with other work statements."},
    {710, 884, E, "INDOCS needs a term list or a term data set."},
    {710, 885, E, "The index of the term lookup data set could not be made."},
    {710, 886, N, "This factorisation method computes no factors; OUT_U= and OUT_V= are not written."},
    {710, 887, W, "A term appears twice in one document; the later rows are dropped."},
    {710, 888, N, "The all-terms option was turned off."},
    {710, 889, E, "Topics are already stored in the session."},
    {710, 890, E, "Only one filter source may be given."},
    {710, 891, E, "There is not enough memory for the postings."},
    {710, 892, W, "A value of %.*s in the %.*s data set is not a whole number; it was truncated."},
    {710, 893, E, "The search query could not be understood."},
    {710, 896, E, "The directory of the WORK library could not be found."},
    {710, 897, W, "The file %.*s of document %d could not be read."},
    {710, 898, W, "More documents could not be read; no further messages are written."},
    {710, 899, E, "QUVROOT is not set."},
    {710, 951, W, "The term %.*s is listed twice; the later entry is used."},
    {710, 952, W, "The synonym %.*s is listed twice; the later entry is used."},
    {710, 953, W, "Some characters of document %d could not be converted."},
    {710, 954, W, "The multi-word terms of %.*s could not be added to the tagger; parsing goes on without them."},
    {710, 955, N, "PLUGIN= is ignored: the built-in linguistic engine is always used."},
    {710, 956, E, "No terms: the language is not supported."},
    {710, 957, W, "The term %.*s at offset %d of document %d had characters that could not be converted."},
    {710, 958, N, "Multi-word terms are turned off."},
    {710, 959, W, "The file %.*s named by observation %lld does not exist; its document is empty."},
    {710, 960, W, "More named files do not exist; they are not listed, and the step's closing note counts them all."},
    {710, 961, N, "Stemming is turned off for Chinese."},
    {710, 962, E, "The input key data set has no usable index."},
    {710, 963, E, "The configuration encoding %.*s differs from the session encoding %.*s."},
    {710, 964, E, "The SYN= data set needs the variables term and parent, and category or both termrole and parentrole; no synonyms are used."},
    {710, 965, E, "The linguistic engine failed: %.*s"},
    {710, 966, E, "The rule file %.*s could not be loaded."},
    {710, 967, W, "The START= term %.*s is listed twice."},
    {710, 968, W, "The RETAIN= term %.*s is listed twice."},
    {710, 969, W, "The IGNORE= term %.*s is listed twice."},
    {710, 980, W, "The linguistic engine warned on document %lld: %.*s"},
    {710, 981, W, "The linguistic engine warned: %.*s"},
    {710, 987, E, "%.*s needs at least %d arguments; the call passes %d."},
    {710, 988, E, "The output data set %.*s is also read by the call; it is not written."},
    {710, 989, E, "No term of document %d is in the data set %.*s (%d looked up)."},
    {710, 990, N, "CONCEPTS= has no effect: the step takes no terms from a concepts file."},
    {710, 991, N, "No term of document %d is in the data set %.*s (%d looked up): its terms are new to it, and it counts as a document without terms."},
    {710, 992, N, "Later documents whose terms are all new to the data set are not noted."},

    // ---- Set 842: the text-parsing procedure ----
    {842, 101, E, "The VAR statement must name one or two variables."},
    {842, 103, E, "A file option may be given as a file reference or as a quoted path, not both."},
    {842, 104, E, "The MULTITERM= path could not be assigned."},
    {842, 105, E, "The path behind a file reference could not be found."},
    {842, 106, E, "The DATA= option is required: no data set was named and none was created earlier."},
    {842, 107, E, "The KEY= option is required."},
    {842, 108, E, "The OUT= option is required."},
    {842, 109, N, "No terms were found in the documents."},
    {842, 110, N, "The DATA= data set has no documents."},
    {842, 111, W, "The file %.*s does not exist."},
    {842, 112, E, "GROUP=%.*s is not valid: use ENTITIES, POS or ATTRIBUTES."},
    {842, 114, E, "The SELECT statement needs KEEP or DROP."},
    {842, 116, E, "The linguistic plug-in failed:"},
    {842, 117, E, "The linguistic plug-in failed without a message."},
    {842, 119, E, "The language %.*s is not supported."},
    {842, 120, E, "Nothing to do: noun groups, entities and parts of speech are all turned off."},
    {842, 122, E, "The SELECT statement lists no values."},
    {842, 123, E, "The variable %.*s is not in the %.*s data set."},
    {842, 124, E, "The dictionary parser could not be started."},
    {842, 125, E, "The dictionary directory is not known."},
    {842, 126, E, "The segmentation dictionary could not be loaded."},
    {842, 127, E, "The text dictionary could not be read."},
    {842, 129, E, "There is not enough memory to build the dictionary."},
    {842, 130, E, "The dictionary build buffer is full."},
    {842, 131, E, "The dictionary text file could not be read."},
    {842, 132, E, "The text dictionary is too small."},
    {842, 133, E, "A dictionary node has more than 65535 children."},
    {842, 134, E, "The dictionary has no character class function."},
    {842, 135, E, "The dictionary could not be written."},
    {842, 136, E, "The trace file %.*s could not be written."},
    {842, 138, E, "The text could not be converted to UTF-16."},
    {842, 139, W, "Some characters could not be converted back to the session encoding."},
    {842, 140, W, "A term could not be converted back to the session encoding."},
    {842, 141, E, "The dictionary file's byte-order mark could not be read."},
    {842, 142, E, "The dictionary file's flags could not be read."},
    {842, 143, E, "The dictionary file's text length could not be read."},
    {842, 144, E, "The dictionary file's text block could not be read."},
    {842, 145, E, "The dictionary file's check bytes could not be read."},
    {842, 146, E, "The dictionary file's size is missing or invalid."},
    {842, 147, E, "The dictionary file's body could not be read."},
    {842, 148, E, "There is not enough memory for the dictionary."},
    {842, 149, E, "The dictionary file is damaged: its check bytes differ."},
    {842, 151, E, "The dictionary parser does not know this language."},
    {842, 152, W, "A term of %d characters is too long and was dropped."},
    {842, 153, E, "NEWKEY= needs INKEY=."},
    {842, 200, N, "Using the data set %.*s of library %.*s."},
    {842, 201, N, "The configuration data set was read."},
    {842, 300, N, "The LEXORINE procedure is starting."},
    {842, 301, N, "The LEXORINE procedure has finished."},
    {842, 302, E, "The LEXORINE procedure stopped because of an error."},
    {842, 303, N, "The text variable names the files to read."},
    {842, 304, N, "The text is read from variable number %d."},
    {842, 305, W, "The STOP= term %.*s is listed twice."},
    {842, 306, N, "The options, lists and resource files are set; parsing documents is not available in this build yet, so the step ends here."},
    {842, 307, W, "ADDPARENT needs stemming; it is ignored."},
    {842, 308, W, "ADDTAG needs tagging; it is ignored."},
    {842, 310, W, "The path %.*s could not be assigned."},
    {842, 318, E, "IGNORE= and RETAIN= cannot be given together."},
    {842, 319, E, "STOP= and START= cannot be given together."},
    {842, 321, W, "The session encoding does not fit the language."},
};
}  // namespace

const std::vector<CatalogueEntry> &message_catalogue() { return kCatalogue; }

const CatalogueEntry *find_message(int32_t set, int32_t number) {
  // A function may write a message per call: the catalogue is indexed once.
  static const std::unordered_map<int64_t, const CatalogueEntry *> index = [] {
    std::unordered_map<int64_t, const CatalogueEntry *> m;
    for (const auto &e : kCatalogue) m.emplace((static_cast<int64_t>(e.set) << 32) | static_cast<uint32_t>(e.number), &e);
    return m;
  }();
  auto it = index.find((static_cast<int64_t>(set) << 32) | static_cast<uint32_t>(number));
  return it == index.end() ? nullptr : it->second;
}

std::string return_code_text(int32_t code) {
  switch (code) {
    case 0: return "The step ended normally.";
    case 2: return "The step could not learn how much memory it may use.";
    case 4: return "The step ended with warnings.";
    case 800: return "There was not enough memory.";
    case 1008: return "A data set could not be read.";
    case QUV_RC_STATEMENT_ERRORS: return "The statements of the step have errors.";
    case QUV_RC_NO_GRAMMAR_MEMORY: return "There is not enough memory for the statement grammar.";
    case 2000: return "The scoring code options are in conflict.";
    case 3000: return "The number of factors does not fit the matrix.";
    case QUV_RC_FAILURE: return "The step failed.";
    case QUV_RC_POOL_EXHAUSTED: return "The host memory pool is exhausted.";
    case QUV_RC_NOT_SERVED: return "The host does not serve this request.";
    case QUV_DS_NOT_FOUND: return "The data set does not exist.";
    case QUV_DS_BAD_NAME: return "The name is not a valid data set or variable name.";
    case QUV_DS_BAD_LIBRARY: return "The library is unknown or cannot be used.";
    case QUV_DS_BAD_VARIABLE: return "The variable does not exist or its definition is not valid.";
    case QUV_DS_BAD_MODE: return "The request does not fit the mode the data set was opened in.";
    case QUV_DS_STORAGE: return "The data set could not be stored.";
    case QUV_DS_NO_CURRENT: return "There is no current observation.";
    case QUV_DS_BAD_INDEX: return "The index does not exist or the key is not valid.";
    // File references, external files, ordered trees, national language.
    case QUV_FR_BAD_NAME: return "The name is not a valid file reference name.";
    case QUV_FR_NOT_ASSIGNED: return "The file reference is not assigned.";
    case QUV_FR_BAD_PATH: return "The path is empty or not valid.";
    case QUV_XF_NOT_FOUND: return "The physical file does not exist.";
    case QUV_XF_OPEN_FAILED: return "The physical file could not be opened.";
    case QUV_XF_BAD_MODE: return "The request does not fit the mode the file was opened in.";
    case QUV_XF_CONTINUED: return "The record continues in the next read.";
    case QUV_XF_IO_ERROR: return "The file could not be read, written or deleted.";
    case QUV_XF_BAD_HANDLE: return "The file handle is not valid.";
    case QUV_XF_BAD_DEVICE: return "The device is not available; only DISK is served.";
    case QUV_XF_NOT_OPEN: return "The file is not open.";
    case QUV_TKB_NO_MEMORY: return "The memory pool of the ordered tree is exhausted.";
    case QUV_TKB_BAD_ARGUMENT: return "The ordered tree request is not valid.";
    case QUV_TKB_BAD_KEY: return "The key does not fit the ordered tree.";
    case QUV_TKB_NO_EXTENSION: return "The toolkit has no extension of that name.";
    case QUV_TKB_KEY_EXISTS: return "The key already exists.";
    case QUV_TKB_NOT_FOUND: return "The key was not found.";
    case QUV_NLS_UNKNOWN_ENCODING: return "The encoding is not known.";
    case QUV_NLS_NO_TRANSCODER: return "The text cannot be converted between these encodings.";
    case QUV_NLS_NO_EXTENSION: return "The national-language extension is not available.";
    case QUV_NLS_BAD_ARGUMENT: return "The transcoding request is not valid.";
    case QUV_NLS_FAILED: return "The text could not be converted.";
    case QUV_NLS_PARTIAL: return "Some characters could not be converted.";
    case QUV_NLS_TRUNCATED: return "The converted text did not fit and was cut.";
    case QUV_NLS_UNASSIGNED: return "The code point has no Unicode class.";
    case QUV_FMT_BAD_WIDTH: return "The width is outside the range the format allows.";
    case QUV_FMT_BAD_VALUE: return "The text cannot be read with the informat.";
    case QUV_FMT_NO_ROOM: return "The formatted value does not fit its buffer.";
    default: break;
  }
  char buf[80];
  std::snprintf(buf, sizeof buf, "The step ended with code %d (0x%08X).", code,
                static_cast<unsigned>(code));
  return buf;
}

}  // namespace quvhost
