// The host's data sets on SQLite.
//
// A library is one SQLite database file. A data set is a table named by the
// host ("t<number>", never by outside text) with one column per variable
// ("c<varnum>"), plus its rows in the metadata tables:
//   quv_members(ukey, member, tab)   the visible data sets, name -> table
//   quv_vars(tab, varnum, ...)       name, type, length, position, label,
//                                    display width and decimals, and the
//                                    part of the data set holding it
//   quv_pending(tab, owner)          tables being written, not yet visible,
//                                    with their writer's slot
//   quv_garbage(tab)                 replaced tables, dropped when idle
// Observations are the table's rows in rowid order (rowid = observation
// number). A numeric missing value is stored as NULL, a character value as
// a BLOB without its trailing blanks.
//
// A data set of more variables than a table of SQLite holds is several
// tables: "t<number>" holds the first kColumnsPerTable variables (part 0),
// "t<number>_<k>" the next ones (part k), each with the same rows under the
// same rowids. They are made, written, committed, replaced and dropped
// together, under the one name; a data set of one table (every one written
// before wide data sets) is read as ever. A read takes every part's row of
// the observation, a statement a part (and at most kColumnsPerTable columns
// a statement, so that a table of 2,000 columns is read in two).
//
// A data set being created is written into a pending table; closing it
// switches the name to the new table in one transaction. A discarded or
// unfinished one never becomes visible, and rows are committed in batches,
// so a killed process leaves at worst a pending table. An open of the
// library collects the pending tables whose writer is gone (see
// datasets_writers.h), never those of a writer that still runs. A replaced
// table is dropped once no data set that reads it is open, in this process
// or another (datasets_readers.h): a reader sees the data set it opened,
// the earlier or the new one, whole, whatever writers do meanwhile.
//
// An input data set whose table is committed is read through a second
// connection of the library that only reads, so that one thread may read it
// while another writes data sets of the library; no other call of the store
// may be made meanwhile.
//
// The log of a library's connection is synced early, on a thread of its own,
// each time it has grown by a stretch (datasets_wal.h): the sync of a
// checkpoint after a long write then finds little left to write.
//
// A write that fails rolls back the library's transaction: every data set
// still being written there is then lost (its calls fail quietly after the
// first error) and the notes of those closed in it are never written.
//
// Added observations are kept, packed without their blanks, and inserted a
// few hundred rows a statement once a few hundred rows or a few MiB are
// held, before the data set is read back, closed or its transaction
// committed; a failure to insert them is reported by the call that inserts
// them. A
// number that is a whole number of at most 53 bits is stored as an SQLite
// integer (a few bytes; it reads back as the same double), any other one
// as a REAL, so that -0 keeps its sign.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/dataset_routines.h"
#include "quvhost/datasets_readers.h"
#include "quvhost/datasets_wal.h"
#include "quvhost/datasets_writers.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quvhost {

class Session;
class DatasetStore;
struct Library;

struct Variable {
  std::string name;
  int32_t type = QUV_VAR_NUMERIC;
  int32_t length = 8;
  int32_t position = 0;
  std::string label;
  int32_t format_width = 0;  // display format of a numeric variable (0: none)
  int32_t format_decimals = 0;
  int32_t column = 0;  // physical column number (c<column>)
  int32_t part = 0;    // the table holding it: 0 t<tab>, k t<tab>_<k>
};

// Data set options written after a name: (obs= firstobs= keep= drop=).
struct DatasetOptions {
  int64_t obs = -1;  // last observation to read; -1: all
  int64_t firstobs = 1;
  bool has_keep = false;
  std::vector<std::string> keep, drop;
};

struct DatasetName {
  std::string library;  // upper case
  std::string member;   // as written
  DatasetOptions options;
};

// A valid variable or member name: a letter or '_', then letters, digits
// or '_', at most `most` characters (32 unless told).
bool valid_name(const std::string &name, size_t most = QUV_MAX_NAME_LENGTH);
// The name made valid: other characters become '_', an empty name or one
// starting with a digit gets a '_' before it, the result is cut to `most`.
std::string correct_name(std::string name, size_t most = QUV_MAX_NAME_LENGTH);
// Parses "member", "lib.member", each optionally followed by options in
// parentheses. False with a message in *error.
bool parse_dataset_name(const std::string &text, DatasetName &out, std::string *error);

std::string upper_ascii(std::string s);

// Variables of one table of a data set, and columns of one statement that
// reads it: SQLite's limit on the columns of a table and of a result (2,000,
// the rowid among them) with room to spare. A data set has as many
// variables as its observations' bytes hold (the record, at most
// INT32_MAX bytes long).
constexpr int32_t kColumnsPerTable = 1000;

}  // namespace quvhost

// The open data set behind the modules' opaque handle.
struct quv_dataset {
  quvhost::DatasetStore *store = nullptr;
  quvhost::Library *lib = nullptr;
  std::string libname, member;
  int32_t mode = 0;
  bool open = true;
  bool defined = false;   // output: definitions ended
  int64_t tab = 0;
  std::string table;      // "t<tab>"
  bool held = false;      // an input or update data set holds its table's reader lock
  std::vector<quvhost::Variable> vars;  // visible variables, in order
  std::vector<char> rec;
  std::vector<void *> binds;  // per variable (index varnum-1)
  int32_t bound = 0;          // addresses bound in binds
  // Per character variable: the record's bytes of its place beyond this
  // many are blank (set by a read, a put or a bound address), so that a
  // megabyte-wide variable is neither blanked nor scanned whole per row.
  std::vector<int32_t> filled;
  quvhost::DatasetOptions options;

  // The tables the variables are read from or written to, each with its
  // share of `vars`, in order: one for a data set of up to
  // kColumnsPerTable variables.
  struct Part {
    std::string table;              // t<tab> or t<tab>_<k>
    int32_t first = 0, count = 0;   // vars[first, first + count)
    sqlite3_stmt *read = nullptr;   // its rows in order
    sqlite3_stmt *point = nullptr;  // its row of one observation number
    sqlite3_stmt *insert = nullptr;       // one row
    sqlite3_stmt *insert_many = nullptr;  // many_rows rows
    int32_t many_rows = 0;
  };
  std::vector<Part> parts;
  // Upper-cased variable name -> number.
  std::unordered_map<std::string, int32_t> by_name;

  // Reading. Observations are read in order through `reader`: the
  // library's own connection, or its reading connection (see Library).
  sqlite3 *reader = nullptr;
  int64_t current = 0;  // observation number of the current row, 0: none
  bool read_started = false;
  // Writing. Added observations not yet inserted, `pending_rows` of them,
  // inserted many rows a statement (see flush_pending). Each row is packed
  // as it is stored: a number in 8 bytes, a character value as a 32-bit
  // length and its bytes without the trailing blanks; flushed once a few
  // MiB are held, so that wide variables cost their values, not their
  // widths.
  std::vector<char> pending;  // the rows in its first pending_bytes
  size_t pending_bytes = 0;
  int32_t pending_rows = 0;
  bool numbers_only = false;  // every variable numeric: a packed row is 8 bytes each
  bool packed_as_record = false;  // numbers only, at positions 0, 8, 16, ...: the record is the packed row
  int64_t nobs = 0;
  bool broken = false;        // a write failed: the rows are lost
  bool note_on_close = false; // the note is written once the data set is saved
  // Indexes: id -> physical index name and its columns. An index over
  // variables of two parts has no SQLite index (sql_name empty): its
  // look-ups join the parts.
  struct Index {
    std::string sql_name;
    std::vector<int32_t> varnums;
  };
  std::map<int32_t, Index> indexes;
  int32_t next_index = 1;
  // The rows of an index look-up: rowid and the visible variables of a
  // data set of one part, the rowid alone (its parts' rows then read by
  // number) of one of several.
  sqlite3_stmt *index_stmt = nullptr;
  std::string index_sql;  // the text index_stmt was prepared from
  // The index and the two comparisons (QUV_IK_NONE for a side without a
  // key) that index_stmt was prepared for; an id of -1 for none.
  int32_t index_shape[3] = {-1, 0, 0};
};

namespace quvhost {

struct Library {
  std::string name, path;
  sqlite3 *db = nullptr;
  // A second connection that only reads: an input data set whose table is
  // committed and unchanged by the open transaction is read through it, so
  // that it may be read on one thread while another writes through `db`
  // (a LEXORINE step reads its documents while OUT= is written). It sees
  // only committed data; opened when first needed.
  sqlite3 *read_db = nullptr;
  // Tables opened for update since the last commit: their rows may differ
  // from what the reading connection sees.
  std::set<int64_t> updated;
  bool in_txn = false;
  int64_t batch = 0;
  std::unique_ptr<WriterSlots> writers;
  std::unique_ptr<TableReaders> readers;
  // Syncs the log of `db` early (see datasets_wal.h); goes before `db` closes.
  std::unique_ptr<WalFlusher> flusher;
  bool claimed = false;          // slot taken and its stale tables swept
  bool reclaim = false;          // own pending tables may have lost their writer
  std::vector<std::string> notes;  // written when the transaction commits
};

class DatasetStore {
 public:
  explicit DatasetStore(Session &s);
  ~DatasetStore();
  DatasetStore(const DatasetStore &) = delete;
  DatasetStore &operator=(const DatasetStore &) = delete;

  // Opens "lib.member(options)" in a mode (QUV_DS_*). Errors are logged.
  int32_t open(const std::string &spec, int32_t mode, quv_dataset **out);
  int32_t close(quv_dataset *ds, int32_t mode);
  bool exists(const std::string &library, const std::string &member);

  // Closes what a step left open: kept when the step succeeded, discarded
  // when it failed.
  void end_step(bool ok);
  // The running step has failed: from now until end_step, an output data
  // set closed to be kept (by a function module's exit routine) is
  // discarded, as the step's own outputs are.
  void step_failed() { step_failed_ = true; }

  // Rows added per transaction while writing.
  int64_t batch_rows = 500000;
  // How long a writer waits for another process writing the same library.
  int busy_ms = 5000;

  // The routine table's family, filled with this layer's routines.
  static quv_dataset_routines *routines();

  Session &session() { return session_; }
  int32_t fail(int32_t code, const std::string &text);
  int32_t sql_fail(Library *lib, const std::string &what);
  // The same for a failure of another connection of the library.
  int32_t sql_fail(Library *lib, sqlite3 *db, const std::string &what);
  // A write that failed: logs like sql_fail, then rolls the library's
  // transaction back (see abandon).
  int32_t write_fail(Library *lib, const std::string &what);

  // Internals shared with the routines.
  Library *library(const std::string &name, int32_t *rc);
  bool exec(Library *lib, const char *sql);
  bool begin(Library *lib);
  bool commit(Library *lib);
  // Rolls back what the library's transaction holds: the data sets being
  // written there are lost, the notes of those closed in it dropped.
  void abandon(Library *lib);
  void collect_garbage(Library *lib);
  // The connection an input data set is read through (see Library::read_db).
  sqlite3 *reader_for(quv_dataset *ds);
  // A table is opened for update: its readers go on through the library's
  // own connection, after the observation they stand on.
  void updating(Library *lib, int64_t tab);

 private:
  Session &session_;
  std::map<std::string, std::unique_ptr<Library>> libs_;
  std::vector<std::unique_ptr<quv_dataset>> open_;
  bool step_failed_ = false;
  void collect_abandoned(Library *lib);
  bool claim_slot(Library *lib);
  void reclaim_own(Library *lib);
  friend int32_t ds_close_impl(quv_dataset *, int32_t);
};

// A small C++ face over the routines, for the host's own procedures and
// tests. Each throws nothing; failures come back as codes.
int32_t ds_open(Session &s, const std::string &spec, int32_t mode, quv_dataset **out);
int32_t ds_define(quv_dataset *ds, const std::string &name, int32_t type, int32_t length,
                  const std::string &label = "");
int32_t ds_put_num(quv_dataset *ds, int32_t varnum, double v);
int32_t ds_put_char(quv_dataset *ds, int32_t varnum, const std::string &v);
std::string ds_get_char(quv_dataset *ds, int32_t varnum);  // trailing blanks removed
// The next observation, not counted in the step's progress: for a pass over
// observations that a counted pass reads again (PRINT's widths).
int32_t ds_read_next_uncounted(quv_dataset *ds);
double ds_get_num(quv_dataset *ds, int32_t varnum);

}  // namespace quvhost

namespace quvhost {
// Registers IMPORT, EXPORT, SORT, PRINT and CONTENTS in Session::builtins.
void register_host_procedures(Session &s);
}  // namespace quvhost
