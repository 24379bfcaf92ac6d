// The routine table: the one road from a module into the host.
//
// The host hands every module two anchors through mcn_main. The first one
// holds the address of a quv_host_table; every host routine a module calls
// (declared in host/host.h) is a stub that jumps through a slot of that
// table. A module links no host code, only these declarations and stubs.
//
// Layout rules, so that the table can grow without rework:
//  - the table starts with its size and version; slots are only ever added
//    at the end of a family block or as a new family;
//  - the families the host serves itself sit inline;
//  - the families that come with later host work (data sets, file
//    references, external files, the ordered-tree extension, national
//    language services and transcoders, destinations) are reached through a
//    pointer to their own sub-table. The sub-table types are only declared
//    here; the header that brings a family defines its struct and the host
//    fills the pointer. A null family pointer means "not served": the stubs
//    answer with QUV_RC_NOT_SERVED instead of crashing.
//  - tests may overwrite any slot (or any sub-table slot) of the live table
//    to inject failures.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct quv_stmt;      // host/statement.h
struct quv_stmt_slot; // host/statement.h
struct quv_pool;      // a host memory pool (opaque to modules)
struct quv_symtab;    // the macro symbol table (opaque to modules)

// Families served by later host work; see the comment above.
struct quv_dataset_routines;     // open/read/write/close data sets, indexes
struct quv_fileref_routines;     // file references (assign, info, exists, release)
struct quv_extfile_routines;     // external (non-data-set) files
struct quv_tkbplus_routines;     // ordered trees of fixed-size keys
struct quv_national_routines;    // encodings by name, transcoders
struct quv_destination_routines; // print and catalogue destinations
struct quv_format_routines;      // formats and informats by name (host/format_routines.h)
struct quv_tkeaa_routines;       // associative arrays of texts (host/tkeaa_routines.h)

// Common host codes.
enum : int32_t {
  QUV_RC_OK = 0,
  QUV_RC_FAILURE = static_cast<int32_t>(0x80000000u),
  QUV_RC_POOL_EXHAUSTED = static_cast<int32_t>(0x80000803u),
  QUV_RC_STATEMENT_ERRORS = 1012,
  QUV_RC_NO_GRAMMAR_MEMORY = 1016,
  // A routine of a family the running host does not serve.
  QUV_RC_NOT_SERVED = static_cast<int32_t>(0x80000805u),
};

// Flags of pool allocation.
enum : int32_t {
  QUV_ALLOC_ZERO = 0x1,
};

// Character classes of the session's 256-entry table.
enum : uint8_t {
  QUV_CC_UPPER = 0x01,
  QUV_CC_LOWER = 0x02,
  QUV_CC_DIGIT = 0x04,
  QUV_CC_BLANK = 0x08,
  QUV_CC_PUNCT = 0x10,
};

// Function modules: the implementation the host calls per function call and
// the exit routine it runs once at the end of the step.
using quv_function_impl = int32_t (*)(void *call_record, double *result);
using quv_exit_routine = int32_t (*)();

// The name-screening hook a procedure may install before the parse: the
// parser calls it with the option's slot, the name token and a kind the
// grammar gives (the procedure's own numbering). Nonzero marks the
// statement in error.
using quv_screen_hook = int32_t (*)(quv_stmt_slot *slot, const char *token, int32_t length,
                                    int32_t kind);

constexpr uint32_t QUV_HOST_TABLE_VERSION = 1;

struct quv_host_table {
  uint32_t size;     // sizeof(quv_host_table) as the host built it
  uint32_t version;  // QUV_HOST_TABLE_VERSION

  // --- Log ---------------------------------------------------------------
  // Numbered message of a set (175, 678, 710, 842) with printf-style inserts.
  int32_t (*vpmlog)(int32_t set, int32_t number, va_list args);
  // A formatted line as it stands.
  int32_t (*vpslog)(const char *format, va_list args);
  // A numbered message formatted into buf (1024 bytes); returns the length.
  int32_t (*vpmstr)(char *buf, int32_t set, int32_t number, va_list args);
  // The text of a return code into buf (1024 bytes); returns the length.
  int32_t (*rcstr)(char *buf, int32_t code);
  // Logs a return code's text (nothing for 0).
  void (*rclog)(int32_t code);
  // A numbered message's text without its inserts (each shown as "*")
  // into buf (1024 bytes); returns the length. For callers that store a
  // message's text without having its inserts.
  int32_t (*msgtext)(char *buf, int32_t set, int32_t number);

  // --- Procedure frame and statements ------------------------------------
  int32_t (*frame_open)();
  // Parses the step's statements against a table set; 0 when no statement
  // error was found. The records stay readable until the step ends.
  int32_t (*stmt_parse)(const void *grammar, int32_t flags);
  quv_stmt *(*stmt_first)();
  int32_t (*list_count)(const quv_stmt *stmt, int32_t slot);
  int32_t (*list_item)(const quv_stmt *stmt, int32_t slot, int32_t index,
                       const char **text, int32_t *length);
  // Ends the step. Never returns: it unwinds to the host.
  void (*step_exit)(int32_t code, int32_t flags);
  // Installs the name-screening hook of the step's parser context (null
  // removes it); 0, or a failure when no step is running.
  int32_t (*stmt_screen)(quv_screen_hook hook);

  // --- Memory --------------------------------------------------------------
  // The step's procedure pool.
  void *(*step_alloc)(size_t size, int32_t flags);
  void (*step_free)(void *p, size_t size);
  // Pools: a named pool is found again by name; flags QUV_POOL_LONG_LIVED
  // keeps it beyond the step.
  quv_pool *(*pool_create)(const char *name, size_t hint, int32_t block, int32_t flags);
  quv_pool *(*pool_find)(const char *name);
  void *(*pool_alloc)(quv_pool *pool, size_t size, int32_t flags);
  void (*pool_free)(quv_pool *pool, void *p);
  void (*pool_delete)(quv_pool *pool);
  quv_pool *(*pool_long_lived)();
  size_t (*memory_left)();

  // --- Macro variables -----------------------------------------------------
  quv_symtab *(*symtab)();
  // Stores a value; nonzero on success.
  int32_t (*sym_put)(quv_symtab *table, const char *name, int32_t name_len,
                     const char *value, int32_t value_len, int32_t flags, int32_t reserved);
  // Copies a value into buf (NUL-terminated, at most size-1 bytes); returns
  // its full length, or -1 when the variable does not exist.
  int32_t (*sym_get)(quv_symtab *table, const char *name, int32_t name_len, char *buf,
                     int32_t size);
  int32_t (*sym_delete)(quv_symtab *table, const char *name, int32_t name_len);

  // --- Session and toolkit ---------------------------------------------------
  // Environment variable into buf (1024 bytes); returns the length or -1.
  int32_t (*env_get)(const char *name, char *buf, int32_t size);
  // Session encoding name into buf; returns the length.
  int32_t (*encoding_name)(char *buf, int32_t size);
  // Locale code: first four characters of the encoding name.
  int32_t (*locale_code)(char *buf, int32_t size);
  const uint8_t *(*char_classes)();  // 256 entries
  const uint8_t *(*lower_map)();     // 256 entries
  double (*clock_seconds)();         // date-time seconds
  // System options by name (VALIDVARNAME, MISSING, ...); length or -1.
  int32_t (*option_get)(const char *name, char *buf, int32_t size);

  // --- Named anchors, function registry, exit routines ------------------------
  void **(*anchor_find)(const char *name, int32_t name_len);
  void **(*anchor_create)(const char *name, int32_t name_len);
  int32_t (*function_register)(const char *name, quv_function_impl impl);
  int32_t (*exit_register)(quv_exit_routine routine);

  // --- String helpers (the host's conventions: blank padding, ASCII case) ----
  int32_t (*str_len)(const char *s);
  int32_t (*str_casecmp)(const char *a, const char *b, int32_t n);
  int32_t (*str_unpadded)(const char *s, int32_t n);
  void (*str_lower)(char *s, int32_t n);
  void (*str_upper)(char *s, int32_t n);
  int32_t (*str_delete)(char *s, int32_t n, char c);
  int32_t (*str_index)(const char *s, int32_t n, const char *t, int32_t m);
  void (*str_move)(char *dst, int32_t dst_len, const char *src, int32_t src_len);
  void (*str_blank)(char *dst, int32_t n);
  int32_t (*str_from_int)(int64_t value, char *buf, int32_t size);
  int32_t (*str_strip)(const char *s, int32_t n);
  int32_t (*str_compare)(const char *a, int32_t alen, const char *b, int32_t blen);
  int32_t (*key_from_double)(double value, char *key8);
  int32_t (*key_from_double_trunc)(double value, char *key8);

  // --- Families served by later host work ------------------------------------
  quv_dataset_routines *datasets;
  quv_fileref_routines *filerefs;
  quv_extfile_routines *extfiles;
  quv_tkbplus_routines *tkbplus;
  quv_national_routines *national;
  quv_destination_routines *destinations;
  quv_format_routines *formats;

  // --- Names under the session's VALIDVARNAME setting ---------------------------
  // V6 allows 8 characters, V7 and ANY 32 (the data step writes names bare,
  // so ANY keeps V7's characters: a letter or '_' first, then letters,
  // digits or '_'); `most` > 0 caps the length further (a prefix that gets
  // a suffix). Trailing blanks are padding; a negative len means
  // NUL-terminated. 1 when the name is valid, 0 when not.
  int32_t (*name_valid)(const char *name, int32_t len, int32_t most);
  // The name made valid under the same rule into buf (NUL-terminated, cut to
  // size - 1): other characters become '_', an empty name or one starting
  // with a digit gets a '_' before it, the result is cut to the cap.
  // Returns the corrected name's full length.
  int32_t (*name_correct)(const char *name, int32_t len, int32_t most, char *buf, int32_t size);

  // --- A step's end that names its failure ---------------------------------------
  // Ends the step as step_exit does, and the host's closing line of the step
  // names `text` (length `len`, the failure's own message) where it would
  // give the text of the code. Never returns.
  void (*step_exit_text)(int32_t code, const char *text, int32_t len);

  // --- Families added later ---------------------------------------------------------
  quv_tkeaa_routines *tkeaa;
};

enum : int32_t {
  QUV_POOL_LONG_LIVED = 0x1,
};

// The record behind the first anchor.
constexpr uint32_t QUV_ANCHOR_MAGIC = 0x51564831u;  // "QVH1"
struct quv_anchor {
  uint32_t magic;
  uint32_t version;
  quv_host_table *routines;
  void *toolkit;  // toolkit handle: extensions and national-language services
  void *host;     // host-private
};
