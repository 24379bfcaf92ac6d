#include "quvhost/datasets.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "quvhost/session.h"

namespace quvhost {

int32_t flush_pending(quv_dataset *ds);

namespace {

// The length of a blank-padded value without its trailing blanks; eight
// bytes at a time, as wide variables hold short values.
int32_t unpadded(const char *at, int32_t n) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, at + n - 8, 8);
    if (w != kBlanks) break;
    n -= 8;
  }
  while (n > 0 && at[n - 1] == ' ') --n;
  return n;
}

// Rows kept by an output data set are inserted before it is read back.
int32_t settle(quv_dataset *ds) {
  return ds->mode == QUV_DS_OUTPUT && ds->pending_rows > 0 ? flush_pending(ds) : 0;
}

std::string trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

bool parse_count(const std::string &v, int64_t &out) {
  if (v.empty() || v.size() > 18) return false;
  int64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  out = n;
  return true;
}

std::vector<std::string> words(const std::string &s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string tab_name(int64_t tab) { std::string s = "t";
  return s.append(std::to_string(tab)); }

}  // namespace

std::string upper_ascii(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool valid_name(const std::string &n, size_t most) {
  if (n.empty() || n.size() > most) return false;
  if (!(std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_')) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

std::string correct_name(std::string n, size_t most) {
  for (auto &c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = '_';
  if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) n.insert(n.begin(), '_');
  if (n.size() > most) n.resize(most);
  return n;
}

bool parse_dataset_name(const std::string &text, DatasetName &out, std::string *error) {
  auto err = [&](const std::string &m) {
    if (error) *error = m;
    return false;
  };
  out = DatasetName{};
  std::string t = trim(text);
  std::string opts;
  size_t paren = t.find('(');
  if (paren != std::string::npos) {
    if (t.back() != ')') return err("the data set options of " + t + " lack their \")\"");
    opts = t.substr(paren + 1, t.size() - paren - 2);
    t = trim(t.substr(0, paren));
  }
  size_t dot = t.find('.');
  std::string lib = dot == std::string::npos ? "WORK" : t.substr(0, dot);
  std::string mem = dot == std::string::npos ? t : t.substr(dot + 1);
  if (!valid_name(lib) || lib.size() > 8) return err("\"" + lib + "\" is not a valid library name");
  if (!valid_name(mem)) return err("\"" + mem + "\" is not a valid data set name");
  out.library = upper_ascii(lib);
  out.member = mem;
  // Options: NAME=value pairs; keep= and drop= take the names up to the
  // next NAME= (or the end).
  std::vector<std::string> w;
  {
    std::string spaced;
    for (char c : opts) {
      if (c == '=') spaced += " = ";
      else spaced += c;
    }
    w = words(spaced);
  }
  for (size_t i = 0; i < w.size();) {
    if (i + 1 >= w.size() || w[i + 1] != "=")
      return err("data set option \"" + w[i] + "\" needs \"=\" and a value");
    std::string key = upper_ascii(w[i]);
    i += 2;
    std::vector<std::string> vals;
    while (i < w.size() && !(i + 1 < w.size() && w[i + 1] == "=")) vals.push_back(w[i++]);
    if (vals.empty()) return err("data set option " + key + "= needs a value");
    if (key == "OBS" || key == "FIRSTOBS") {
      int64_t n;
      if (vals.size() != 1 || !parse_count(vals[0], n) || (key == "FIRSTOBS" && n < 1))
        return err(key + "= needs a whole number" + (key == "FIRSTOBS" ? " of at least 1" : ""));
      (key == "OBS" ? out.options.obs : out.options.firstobs) = n;
    } else if (key == "KEEP" || key == "DROP") {
      for (auto &v : vals)
        if (!valid_name(v)) return err("\"" + v + "\" is not a valid variable name");
      auto &dst = key == "KEEP" ? out.options.keep : out.options.drop;
      dst.insert(dst.end(), vals.begin(), vals.end());
      if (key == "KEEP") out.options.has_keep = true;
    } else {
      return err("unknown data set option " + key + "=");
    }
  }
  return true;
}

// ---- Store ----------------------------------------------------------------

DatasetStore::DatasetStore(Session &s) : session_(s) {}

DatasetStore::~DatasetStore() {
  end_step(false);
  for (auto &[name, lib] : libs_) {
    if (lib->in_txn && !commit(lib.get())) abandon(lib.get());
    if (lib->reclaim) reclaim_own(lib.get());
    collect_garbage(lib.get());
    lib->flusher.reset();
    sqlite3_close_v2(lib->db);
    lib->db = nullptr;
    if (lib->read_db) sqlite3_close_v2(lib->read_db);
    lib->read_db = nullptr;
    // The writer's lock goes with the Library, after the connection: from
    // then on its leftovers are anybody's to collect.
  }
}

int32_t DatasetStore::fail(int32_t code, const std::string &text) {
  session_.log.error(text);
  return code;
}

namespace {

std::string seconds_text(int ms) {
  std::string s = std::to_string(ms / 1000);
  if (ms % 1000) {
    std::string frac = std::to_string(1000 + ms % 1000).substr(1);
    while (frac.back() == '0') frac.pop_back();
    s += "." + frac;
  }
  return s + (ms == 1000 ? " second" : " seconds");
}

}  // namespace

int32_t DatasetStore::sql_fail(Library *lib, const std::string &what) {
  return sql_fail(lib, lib ? lib->db : nullptr, what);
}

int32_t DatasetStore::sql_fail(Library *lib, sqlite3 *db, const std::string &what) {
  if (lib && db && (sqlite3_errcode(db) & 0xff) == SQLITE_BUSY)
    return fail(QUV_DS_STORAGE, what + ": another process is writing the library " + lib->name +
                                    " (" + lib->path + "); gave up waiting after " +
                                    seconds_text(busy_ms) + ".");
  return fail(QUV_DS_STORAGE, what + ": " + (lib && db ? sqlite3_errmsg(db) : "no database"));
}

int32_t DatasetStore::write_fail(Library *lib, const std::string &what) {
  int32_t rc = sql_fail(lib, what);
  abandon(lib);
  return rc;
}

namespace {

bool exec_on(sqlite3 *db, const char *sql) {
  char *msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (msg) sqlite3_free(msg);
  return rc == SQLITE_OK;
}

}  // namespace

bool DatasetStore::exec(Library *lib, const char *sql) { return exec_on(lib->db, sql); }

bool DatasetStore::begin(Library *lib) {
  if (lib->in_txn) return true;
  if (lib->reclaim) reclaim_own(lib);
  // IMMEDIATE: the write lock is taken (or waited for) here, never on a
  // later statement, where waiting would not help.
  sqlite3_busy_timeout(lib->db, busy_ms);
  if (!exec(lib, "BEGIN IMMEDIATE")) return false;
  lib->in_txn = true;
  lib->batch = 0;
  return true;
}

bool DatasetStore::commit(Library *lib) {
  if (!lib->in_txn) return true;
  if (!exec(lib, "COMMIT")) return false;
  lib->in_txn = false;
  lib->batch = 0;
  lib->updated.clear();
  // What the notes tell is saved now.
  for (auto &n : lib->notes) session_.log.note(n);
  lib->notes.clear();
  return true;
}

void DatasetStore::abandon(Library *lib) {
  bool had = lib->in_txn || !sqlite3_get_autocommit(lib->db);
  if (!sqlite3_get_autocommit(lib->db)) exec(lib, "ROLLBACK");
  lib->in_txn = false;
  lib->batch = 0;
  lib->updated.clear();
  if (!had) return;
  lib->notes.clear();
  for (auto &p : open_)
    if (p->lib == lib && p->mode == QUV_DS_OUTPUT) {
      p->broken = true;
      for (auto &part : p->parts) {
        if (part.insert) sqlite3_reset(part.insert);
        if (part.insert_many) sqlite3_reset(part.insert_many);
      }
      p->pending_bytes = 0;
      p->pending_rows = 0;
    }
  // Batches committed before the failure stay in pending tables of ours.
  lib->reclaim = true;
}

void DatasetStore::collect_garbage(Library *lib) {
  if (lib->in_txn) return;
  std::vector<int64_t> tabs;
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(lib->db, "SELECT tab FROM quv_garbage", -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) tabs.push_back(sqlite3_column_int64(st, 0));
  sqlite3_finalize(st);
  // Never wait: a busy database (another writer) keeps its garbage till later.
  sqlite3_busy_timeout(lib->db, 0);
  for (int64_t t : tabs) {
    // A table that a data set open here or in another process reads stays
    // listed, till a later collection.
    if (lib->readers->held(t)) continue;
    // Every table of the data set (a wide one has several). A table still
    // read by an open statement cannot go yet; the data set stays listed.
    std::vector<std::string> names;
    if (sqlite3_prepare_v2(lib->db,
                           "SELECT name FROM sqlite_master WHERE type='table' AND (name=?1 OR name "
                           "GLOB ?1 || '_[0-9]*')",
                           -1, &st, nullptr) == SQLITE_OK) {
      const std::string main = tab_name(t);
      sqlite3_bind_text(st, 1, main.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(st) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    bool dropped = true;
    for (const std::string &name : names)
      dropped = dropped && exec(lib, ("DROP TABLE IF EXISTS " + name).c_str());
    if (!dropped) continue;
    std::string sql = "DELETE FROM quv_garbage WHERE tab=" + std::to_string(t) +
                      "; DELETE FROM quv_vars WHERE tab=" + std::to_string(t);
    exec(lib, sql.c_str());
  }
  sqlite3_busy_timeout(lib->db, busy_ms);
}

// Pending tables whose writer is gone become garbage. Only when the
// database is free at once: this is housekeeping, never a reason to wait.
void DatasetStore::collect_abandoned(Library *lib) {
  sqlite3_busy_timeout(lib->db, 0);
  if (exec(lib, "BEGIN IMMEDIATE")) {
    std::vector<int64_t> gone;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(lib->db, "SELECT tab, owner FROM quv_pending", -1, &st, nullptr) ==
        SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) {
        // No owner: written before owners were recorded.
        bool dead = sqlite3_column_type(st, 1) == SQLITE_NULL ||
                    !lib->writers->held(sqlite3_column_int64(st, 1));
        if (dead) gone.push_back(sqlite3_column_int64(st, 0));
      }
    sqlite3_finalize(st);
    for (int64_t t : gone) {
      std::string sql = "INSERT OR IGNORE INTO quv_garbage(tab) VALUES(" + std::to_string(t) +
                        "); DELETE FROM quv_pending WHERE tab=" + std::to_string(t);
      exec(lib, sql.c_str());
    }
    if (!exec(lib, "COMMIT")) exec(lib, "ROLLBACK");
  }
  sqlite3_busy_timeout(lib->db, busy_ms);
}

// Takes this connection's writer slot inside the first write transaction
// and sweeps the pending tables recorded under it: their writers held the
// slot before and are gone, or it could not have been taken.
bool DatasetStore::claim_slot(Library *lib) {
  if (lib->claimed) return true;
  int64_t slot = lib->writers->claim();
  if (slot >= 0) {
    std::string s = std::to_string(slot);
    if (!exec(lib, ("INSERT OR IGNORE INTO quv_garbage(tab) SELECT tab FROM quv_pending WHERE "
                    "owner=" + s + "; DELETE FROM quv_pending WHERE owner=" + s)
                       .c_str()))
      return false;
  }
  lib->claimed = true;
  return true;
}

// After a rollback: pending tables of this connection that no open data set
// writes any more become garbage, in a transaction of their own, quietly
// (a full disk may refuse this too; the tables then wait for a collector).
void DatasetStore::reclaim_own(Library *lib) {
  int64_t slot = lib->writers->own();
  if (slot < 0 || lib->in_txn) {
    lib->reclaim = false;
    return;
  }
  sqlite3_busy_timeout(lib->db, 0);
  if (exec(lib, "BEGIN IMMEDIATE")) {
    std::string sql = "DELETE FROM quv_pending WHERE owner=" + std::to_string(slot);
    for (auto &p : open_)
      if (p->lib == lib && p->mode == QUV_DS_OUTPUT) sql += " AND tab<>" + std::to_string(p->tab);
    std::string keep = sql;
    keep.replace(0, std::string("DELETE").size(),
                 "INSERT OR IGNORE INTO quv_garbage(tab) SELECT tab");
    bool ok = exec(lib, (keep + "; " + sql).c_str()) && exec(lib, "COMMIT");
    if (!ok && !sqlite3_get_autocommit(lib->db)) exec(lib, "ROLLBACK");
    if (ok) lib->reclaim = false;
  }
  sqlite3_busy_timeout(lib->db, busy_ms);
}

namespace {

// Puts a library into WAL mode. The switch needs the file to itself, and
// SQLite does not wait for it: while another process holds the file (it is
// opening the same new library) it is tried again, for up to `busy_ms`.
bool use_wal(sqlite3 *db, int busy_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_ms);
  for (;;) {
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      }
      rc = sqlite3_finalize(st);
    }
    if (rc == SQLITE_OK || rc == SQLITE_DONE) return true;
    if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) return false;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

Library *DatasetStore::library(const std::string &name, int32_t *rc) {
  auto it = libs_.find(name);
  if (it != libs_.end()) return it->second.get();
  auto ref = session_.librefs.find(name);
  if (ref == session_.librefs.end()) {
    *rc = fail(QUV_DS_BAD_LIBRARY, "The library " + name + " is not assigned.");
    return nullptr;
  }
  auto lib = std::make_unique<Library>();
  lib->name = name;
  lib->path = ref->second;
  lib->writers = std::make_unique<WriterSlots>(lib->path);
  lib->readers = std::make_unique<TableReaders>(lib->path);
  // A connection is used by one thread at a time: no mutex per call.
  if (sqlite3_open_v2(lib->path.c_str(), &lib->db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    *rc = fail(QUV_DS_BAD_LIBRARY, "The library " + name + " (" + lib->path +
                                       ") cannot be opened: " + sqlite3_errmsg(lib->db));
    sqlite3_close_v2(lib->db);
    return nullptr;
  }
  sqlite3_busy_timeout(lib->db, busy_ms);
  // WAL: readers (in this or another process) never wait for a writer; a
  // killed process loses only the uncommitted batch of a table that is not
  // yet visible.
  // A new database gets 64 KiB pages: data sets are written and read in
  // long runs of rows, and a row costs less on a large page (OUT rows of a
  // LEXORINE step about a fifth less). An existing database keeps its size,
  // which can only be set before its first table.
  exec(lib.get(), "PRAGMA page_size=65536");
  // secure_delete=FAST: a dropped data set's pages go to the free list
  // unwritten. Where SQLite is built to zero them (Debian's is), replacing a
  // large OUT data set rewrote every page of the earlier one, seconds on
  // which the step's end waited; content moved or deleted inside pages that
  // are written anyway is still zeroed.
  bool ok = use_wal(lib->db, busy_ms) &&
            exec(lib.get(), "PRAGMA synchronous=NORMAL; PRAGMA cache_size=-65536;"
                            " PRAGMA secure_delete=FAST;");
  std::string why = ok ? "" : sqlite3_errmsg(lib->db);
  auto count = [&](const char *sql) {
    sqlite3_stmt *st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(lib->db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return n;
  };
  auto ready = [&] {
    return count("SELECT count(*) FROM sqlite_master WHERE name IN ('quv_members', "
                 "'quv_vars', 'quv_pending', 'quv_garbage')") == 4 &&
           // A library written before writers recorded their slot.
           count("SELECT count(*) FROM pragma_table_info('quv_pending') WHERE name='owner'") == 1 &&
           // A library written before variables had display formats.
           count("SELECT count(*) FROM pragma_table_info('quv_vars') WHERE name='fmt_width'") == 1 &&
           // A library written before data sets of several tables.
           count("SELECT count(*) FROM pragma_table_info('quv_vars') WHERE name='part'") == 1;
  };
  // The tables are made, or brought up to date, in a transaction that
  // waits for other processes opening the same new library.
  if (ok && !ready()) {
    ok = exec(lib.get(), "BEGIN IMMEDIATE");
    if (ok && count("SELECT count(*) FROM sqlite_master WHERE name IN ('quv_members', "
                    "'quv_vars', 'quv_pending', 'quv_garbage')") != 4)
      ok = exec(lib.get(),
                "CREATE TABLE IF NOT EXISTS quv_members(ukey TEXT PRIMARY KEY, member TEXT NOT "
                "NULL, tab INTEGER NOT NULL);"
                "CREATE TABLE IF NOT EXISTS quv_vars(tab INTEGER, varnum INTEGER, name TEXT, "
                "type INTEGER, length INTEGER, position INTEGER, label TEXT, "
                "fmt_width INTEGER DEFAULT 0, fmt_decimals INTEGER DEFAULT 0, part INTEGER DEFAULT 0, "
                "PRIMARY KEY(tab, varnum));"
                "CREATE TABLE IF NOT EXISTS quv_pending(tab INTEGER PRIMARY KEY, owner INTEGER);"
                "CREATE TABLE IF NOT EXISTS quv_garbage(tab INTEGER PRIMARY KEY);");
    if (ok && count("SELECT count(*) FROM pragma_table_info('quv_pending') WHERE name='owner'") == 0)
      ok = exec(lib.get(), "ALTER TABLE quv_pending ADD COLUMN owner INTEGER");
    if (ok && count("SELECT count(*) FROM pragma_table_info('quv_vars') WHERE name='fmt_width'") == 0)
      ok = exec(lib.get(), "ALTER TABLE quv_vars ADD COLUMN fmt_width INTEGER DEFAULT 0;"
                           " ALTER TABLE quv_vars ADD COLUMN fmt_decimals INTEGER DEFAULT 0");
    if (ok && count("SELECT count(*) FROM pragma_table_info('quv_vars') WHERE name='part'") == 0)
      ok = exec(lib.get(), "ALTER TABLE quv_vars ADD COLUMN part INTEGER DEFAULT 0");
    ok = ok && exec(lib.get(), "COMMIT");
    if (!ok) {
      why = sqlite3_errmsg(lib->db);
      if (!sqlite3_get_autocommit(lib->db)) exec(lib.get(), "ROLLBACK");
    }
  }
  if (!ok) {
    *rc = fail(QUV_DS_BAD_LIBRARY,
               "The library " + name + " (" + lib->path + ") is not a usable database: " + why);
    sqlite3_close_v2(lib->db);
    return nullptr;
  }
  collect_abandoned(lib.get());
  collect_garbage(lib.get());
  if (int frames = count("PRAGMA wal_autocheckpoint"); frames >= 0)
    lib->flusher = std::make_unique<WalFlusher>(lib->db, lib->path, frames);
  Library *p = lib.get();
  libs_[name] = std::move(lib);
  return p;
}

bool DatasetStore::exists(const std::string &library_name, const std::string &member) {
  int32_t rc = 0;
  Library *lib = library(upper_ascii(library_name), &rc);
  if (!lib) return false;
  sqlite3_stmt *st = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(lib->db, "SELECT 1 FROM quv_members WHERE ukey=?1", -1, &st, nullptr) ==
      SQLITE_OK) {
    std::string key = upper_ascii(member);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    found = sqlite3_step(st) == SQLITE_ROW;
  }
  sqlite3_finalize(st);
  return found;
}

namespace {

// Finalizes the statements that read the parts' rows (a reread prepares
// them again).
void finalize_reads(quv_dataset *ds) {
  for (auto &p : ds->parts) {
    sqlite3_finalize(p.read);
    sqlite3_finalize(p.point);
    p.read = p.point = nullptr;
  }
  ds->read_started = false;
}

void finalize_all(quv_dataset *ds) {
  finalize_reads(ds);
  for (auto &p : ds->parts) {
    sqlite3_finalize(p.insert);
    sqlite3_finalize(p.insert_many);
    p.insert = p.insert_many = nullptr;
  }
  sqlite3_finalize(ds->index_stmt);
  ds->index_stmt = nullptr;
}

std::string part_table(int64_t tab, int32_t part) {
  std::string s = tab_name(tab);
  return part == 0 ? s : s.append("_").append(std::to_string(part));
}

// The parts a data set's variables are read or written through: runs of
// variables of one table, at most kColumnsPerTable a run. Without
// variables, the main table alone (its rows are the observations).
void make_parts(quv_dataset *ds) {
  ds->parts.clear();
  const int32_t n = static_cast<int32_t>(ds->vars.size());
  for (int32_t i = 0; i < n; ++i) {
    const int32_t part = ds->vars[static_cast<size_t>(i)].part;
    if (ds->parts.empty() || ds->parts.back().count == kColumnsPerTable ||
        ds->vars[static_cast<size_t>(ds->parts.back().first)].part != part) {
      quv_dataset::Part p;
      p.table = part_table(ds->tab, part);
      p.first = i;
      ds->parts.push_back(std::move(p));
    }
    ++ds->parts.back().count;
  }
  if (ds->parts.empty()) {
    quv_dataset::Part p;
    p.table = ds->table;
    ds->parts.push_back(std::move(p));
  }
}

void index_names(quv_dataset *ds) {
  ds->by_name.clear();
  ds->by_name.reserve(ds->vars.size());
  for (size_t i = 0; i < ds->vars.size(); ++i)
    ds->by_name.emplace(upper_ascii(ds->vars[i].name), static_cast<int32_t>(i + 1));
}

// Loads the variables of a table, applying keep= and drop=.
int32_t load_vars(DatasetStore &store, quv_dataset *ds) {
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(ds->lib->db,
                         "SELECT varnum, name, type, length, position, label, fmt_width, fmt_decimals, "
                         "coalesce(part, 0) FROM quv_vars "
                         "WHERE tab=?1 ORDER BY varnum",
                         -1, &st, nullptr) != SQLITE_OK)
    return store.sql_fail(ds->lib, "reading the variables of " + ds->member);
  sqlite3_bind_int64(st, 1, ds->tab);
  std::vector<Variable> all;
  while (sqlite3_step(st) == SQLITE_ROW) {
    Variable v;
    v.column = sqlite3_column_int(st, 0);
    v.name = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
    v.type = sqlite3_column_int(st, 2);
    v.length = sqlite3_column_int(st, 3);
    v.position = sqlite3_column_int(st, 4);
    const unsigned char *l = sqlite3_column_text(st, 5);
    v.label = l ? reinterpret_cast<const char *>(l) : "";
    v.format_width = sqlite3_column_int(st, 6);
    v.format_decimals = sqlite3_column_int(st, 7);
    v.part = sqlite3_column_int(st, 8);
    all.push_back(std::move(v));
  }
  sqlite3_finalize(st);
  std::unordered_map<std::string, int> named;
  if (ds->options.has_keep || !ds->options.drop.empty())
    for (size_t i = 0; i < all.size(); ++i) named.emplace(upper_ascii(all[i].name), static_cast<int>(i));
  auto find = [&](const std::string &n) {
    auto it = named.find(upper_ascii(n));
    return it == named.end() ? -1 : it->second;
  };
  std::vector<bool> take(all.size(), !ds->options.has_keep);
  for (auto &k : ds->options.keep) {
    int i = find(k);
    if (i < 0)
      return store.fail(QUV_DS_BAD_VARIABLE, "The variable " + k + " in keep= is not on " +
                                                 ds->libname + "." + ds->member + ".");
    take[static_cast<size_t>(i)] = true;
  }
  for (auto &d : ds->options.drop) {
    int i = find(d);
    if (i < 0)
      return store.fail(QUV_DS_BAD_VARIABLE, "The variable " + d + " in drop= is not on " +
                                                 ds->libname + "." + ds->member + ".");
    take[static_cast<size_t>(i)] = false;
  }
  // The record keeps the stored positions; dropping a variable leaves its
  // bytes unused.
  size_t reclen = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const Variable &v = all[i];
    const bool sound = (v.type == QUV_VAR_NUMERIC ? v.length == 8
                        : v.type == QUV_VAR_CHARACTER && v.length >= 1 && v.length <= QUV_MAX_CHAR_LENGTH) &&
                       v.position >= 0 && int64_t{v.position} + v.length <= INT32_MAX && v.part >= 0 &&
                       v.column >= 1;
    if (!sound)
      return store.fail(QUV_DS_STORAGE, "The description of the variable " + v.name + " of " + ds->libname +
                                            "." + upper_ascii(ds->member) + " is damaged.");
    reclen = std::max(reclen, static_cast<size_t>(v.position) + static_cast<size_t>(v.length));
    if (take[i]) ds->vars.push_back(v);
  }
  ds->rec.assign(reclen, ' ');
  for (auto &v : ds->vars)
    if (v.type == QUV_VAR_NUMERIC) {
      double m = quv_missing();
      std::memcpy(ds->rec.data() + v.position, &m, 8);
    }
  ds->binds.assign(ds->vars.size(), nullptr);
  ds->bound = 0;
  make_parts(ds);
  index_names(ds);
  return 0;
}

std::string note_text(quv_dataset *ds) {
  return "The data set " + ds->libname + "." + upper_ascii(ds->member) + " has " +
         std::to_string(ds->nobs) + " observations and " + std::to_string(ds->vars.size()) +
         " variables.";
}

bool lookup_member(sqlite3 *db, const std::string &member, int64_t &tab, std::string &stored) {
  sqlite3_stmt *st = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, "SELECT tab, member FROM quv_members WHERE ukey=?1", -1, &st,
                         nullptr) == SQLITE_OK) {
    std::string key = upper_ascii(member);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      tab = sqlite3_column_int64(st, 0);
      stored = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
      found = true;
    }
  }
  sqlite3_finalize(st);
  return found;
}

bool is_garbage(Library *lib, int64_t tab) {
  sqlite3_stmt *st = nullptr;
  bool listed = false;
  if (sqlite3_prepare_v2(lib->db, "SELECT 1 FROM quv_garbage WHERE tab=?1", -1, &st, nullptr) ==
      SQLITE_OK) {
    sqlite3_bind_int64(st, 1, tab);
    listed = sqlite3_step(st) == SQLITE_ROW;
  }
  sqlite3_finalize(st);
  return listed;
}

int64_t count_rows(Library *lib, const std::string &table) {
  sqlite3_stmt *st = nullptr;
  int64_t n = 0;
  std::string sql = "SELECT max(rowid) FROM " + table;
  if (sqlite3_prepare_v2(lib->db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}

}  // namespace

int32_t DatasetStore::open(const std::string &spec, int32_t mode, quv_dataset **out) {
  if (out) *out = nullptr;
  if (!out) return QUV_RC_FAILURE;
  DatasetName dn;
  std::string err;
  if (!parse_dataset_name(spec, dn, &err)) return fail(QUV_DS_BAD_NAME, err + ".");
  if (mode != QUV_DS_INPUT && mode != QUV_DS_OUTPUT && mode != QUV_DS_UPDATE)
    return fail(QUV_DS_BAD_MODE, "Unknown open mode " + std::to_string(mode) + ".");
  int32_t rc = 0;
  Library *lib = library(dn.library, &rc);
  if (!lib) return rc;
  auto ds = std::make_unique<quv_dataset>();
  ds->store = this;
  ds->lib = lib;
  ds->libname = dn.library;
  ds->member = dn.member;
  ds->mode = mode;
  ds->options = dn.options;
  if (mode == QUV_DS_OUTPUT) {
    if (dn.options.obs >= 0 || dn.options.firstobs != 1 || dn.options.has_keep ||
        !dn.options.drop.empty())
      return fail(QUV_DS_BAD_MODE, "Data set options are for reading; " + spec +
                                       " is opened for writing.");
    std::string full = dn.library + "." + upper_ascii(dn.member);
    if (!begin(lib)) return sql_fail(lib, "writing " + full);
    if (!claim_slot(lib)) return write_fail(lib, "writing " + full);
    sqlite3_stmt *st = nullptr;
    int64_t tab = 1;
    if (sqlite3_prepare_v2(lib->db,
                           "SELECT coalesce(max(tab),0)+1 FROM (SELECT tab FROM quv_members "
                           "UNION ALL SELECT tab FROM quv_pending UNION ALL SELECT tab FROM "
                           "quv_garbage)",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      tab = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    std::string sql = "INSERT INTO quv_pending(tab, owner) VALUES(" + std::to_string(tab) + ", " +
                      std::to_string(lib->writers->own()) + ")";
    if (!exec(lib, sql.c_str())) return write_fail(lib, "writing " + full);
    ds->tab = tab;
    ds->table = tab_name(tab);
    ds->rec.clear();
  } else {
    std::string stored;
    // The table is held before anything of it is read, and looked up again
    // until the name is found on the table held (see datasets_readers.h).
    int64_t held = 0;
    bool found = false;
    for (int tries = 0; tries < 1000; ++tries) {
      found = lookup_member(lib->db, dn.member, ds->tab, stored);
      if (!found || ds->tab == held) break;
      if (held > 0) lib->readers->release(held);
      held = lib->readers->hold(ds->tab) ? ds->tab : 0;
      if (held == 0) break;  // no locks: read as it stands
    }
    if (held > 0 && (!found || held != ds->tab)) {
      lib->readers->release(held);
      held = 0;
    }
    if (!found) {
      const std::string full = dn.library + "." + upper_ascii(dn.member);
      if (session_.step) session_.step->missing_dataset = full;
      return fail(QUV_DS_NOT_FOUND, "The data set " + full + " does not exist.");
    }
    ds->held = held > 0;
    ds->member = stored;
    ds->table = tab_name(ds->tab);
    ds->defined = true;
    if ((rc = load_vars(*this, ds.get())) != 0) {
      if (ds->held) lib->readers->release(ds->tab);
      return rc;
    }
    ds->nobs = count_rows(lib, ds->table);
    if (mode == QUV_DS_UPDATE) updating(lib, ds->tab);
  }
  ds->reader = mode == QUV_DS_INPUT ? reader_for(ds.get()) : lib->db;
  *out = ds.get();
  open_.push_back(std::move(ds));
  return 0;
}

int32_t DatasetStore::close(quv_dataset *ds, int32_t mode) {
  auto it = std::find_if(open_.begin(), open_.end(), [&](auto &p) { return p.get() == ds; });
  if (!ds || it == open_.end()) return QUV_DS_BAD_MODE;
  if (step_failed_ && ds->mode == QUV_DS_OUTPUT) mode = QUV_DS_CLOSE_DISCARD;
  Library *lib = ds->lib;
  int32_t rc = 0;
  std::string full = ds->libname + "." + upper_ascii(ds->member);
  if (ds->mode == QUV_DS_OUTPUT && !ds->broken && mode != QUV_DS_CLOSE_DISCARD && ds->defined)
    rc = flush_pending(ds);
  finalize_all(ds);
  if (ds->mode == QUV_DS_OUTPUT && ds->broken) {
    // Its rows went with a rolled-back transaction, already reported; the
    // earlier data set of the name stays. What is left of the table is
    // reclaimed with the next transaction.
    if (mode != QUV_DS_CLOSE_DISCARD && rc == 0) rc = QUV_DS_STORAGE;
  } else if (ds->mode == QUV_DS_OUTPUT) {
    std::string t = std::to_string(ds->tab);
    bool ok = begin(lib);
    if (!ok) {
      rc = sql_fail(lib, "closing " + full);
      lib->reclaim = true;
    } else if (mode == QUV_DS_CLOSE_DISCARD || !ds->defined) {
      ok = exec(lib, ("DELETE FROM quv_pending WHERE tab=" + t +
                      "; INSERT OR IGNORE INTO quv_garbage(tab) VALUES(" + t + ")")
                         .c_str());
    } else {
      int64_t old = 0;
      std::string stored;
      bool had = lookup_member(lib->db, ds->member, old, stored);
      sqlite3_stmt *st = nullptr;
      ok = sqlite3_prepare_v2(lib->db,
                              "INSERT OR REPLACE INTO quv_members(ukey, member, tab) "
                              "VALUES(?1, ?2, ?3)",
                              -1, &st, nullptr) == SQLITE_OK;
      if (ok) {
        // One spelling whoever writes: the name in capitals, as the log
        // gives it, so that a look-up by name in quv_members finds every
        // writer's data sets. (Readers go by ukey, so a member written
        // before in another case is found all the same.)
        std::string key = upper_ascii(ds->member);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, ds->tab);
        ok = sqlite3_step(st) == SQLITE_DONE;
      }
      sqlite3_finalize(st);
      ok = ok && exec(lib, ("DELETE FROM quv_pending WHERE tab=" + t).c_str());
      if (ok && had)
        ok = exec(lib, ("INSERT OR IGNORE INTO quv_garbage(tab) VALUES(" + std::to_string(old) +
                        ")")
                           .c_str());
      if (ok) {
        session_.last_dataset = ds->libname + "." + ds->member;
        if (ds->note_on_close) lib->notes.push_back(note_text(ds));
      }
    }
    if (rc == 0 && !ok) rc = write_fail(lib, "closing " + full);
  }
  // A reader's table may have been replaced meanwhile: it goes once its
  // last reader is done.
  const bool reading = ds->mode != QUV_DS_OUTPUT;
  const bool replaced = reading && is_garbage(lib, ds->tab);
  if (ds->held) lib->readers->release(ds->tab);
  open_.erase(it);
  // Commit when no other writer of this library is still open; a writer
  // left open keeps its batch going.
  bool writers = std::any_of(open_.begin(), open_.end(), [&](auto &p) {
    return p->lib == lib && p->mode == QUV_DS_OUTPUT;
  });
  if (!writers && lib->in_txn && !commit(lib)) {
    int32_t c = write_fail(lib, "saving " + full);
    if (rc == 0) rc = c;
  }
  if (!writers && (!reading || replaced)) collect_garbage(lib);
  return rc;
}

sqlite3 *DatasetStore::reader_for(quv_dataset *ds) {
  Library *lib = ds->lib;
  if (ds->mode != QUV_DS_INPUT || lib->updated.count(ds->tab)) return lib->db;
  for (auto &p : open_)
    if (p->lib == lib && p->mode == QUV_DS_UPDATE && p->tab == ds->tab) return lib->db;
  if (!lib->read_db) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(lib->path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        !exec_on(db, "PRAGMA query_only=1")) {
      sqlite3_close_v2(db);
      return lib->db;
    }
    sqlite3_busy_timeout(db, busy_ms);
    lib->read_db = db;
  }
  // The same table under the name there: committed, so both see the same rows.
  int64_t tab = 0;
  std::string stored;
  if (!lookup_member(lib->read_db, ds->member, tab, stored) || tab != ds->tab) return lib->db;
  return lib->read_db;
}

void DatasetStore::updating(Library *lib, int64_t tab) {
  lib->updated.insert(tab);
  for (auto &p : open_)
    if (p->lib == lib && p->tab == tab && p->reader && p->reader != lib->db) {
      finalize_reads(p.get());
      p->read_started = false;  // the next read goes on after the current observation
      p->reader = lib->db;
    }
}

void DatasetStore::end_step(bool ok) {
  // Readers first: their statements would keep replaced tables alive.
  std::vector<quv_dataset *> left;
  for (auto &p : open_)
    if (p->mode != QUV_DS_OUTPUT) left.push_back(p.get());
  for (auto &p : open_)
    if (p->mode == QUV_DS_OUTPUT) left.push_back(p.get());
  for (auto *ds : left) close(ds, ok ? QUV_DS_CLOSE_KEEP : QUV_DS_CLOSE_DISCARD);
  step_failed_ = false;
}

// ---- Routines ---------------------------------------------------------------

namespace {

DatasetStore &store_of(quv_dataset *ds) { return *ds->store; }

bool usable(quv_dataset *ds) { return ds && ds->store && ds->open; }

const Variable *var_of(quv_dataset *ds, int32_t varnum) {
  if (varnum < 1 || static_cast<size_t>(varnum) > ds->vars.size()) return nullptr;
  return &ds->vars[static_cast<size_t>(varnum - 1)];
}

int32_t r_open(const char *name, int32_t name_len, int32_t mode, quv_dataset **out) {
  if (!name) return QUV_DS_BAD_NAME;
  std::string n(name, name_len < 0 ? std::strlen(name) : static_cast<size_t>(name_len));
  Session &s = current_session();
  return s.datasets->open(n, mode, out);
}

// Whether a data set is visible, without logging an absent one.
int32_t r_exists(const char *name, int32_t name_len, int32_t *exists) {
  if (exists) *exists = 0;
  if (!name || !exists) return QUV_DS_BAD_NAME;
  std::string n(name, name_len < 0 ? std::strlen(name) : static_cast<size_t>(name_len));
  Session &s = current_session();
  DatasetName dn;
  std::string err;
  if (!parse_dataset_name(n, dn, &err)) return s.datasets->fail(QUV_DS_BAD_NAME, err + ".");
  int32_t rc = 0;
  Library *lib = s.datasets->library(dn.library, &rc);
  if (!lib) return rc;
  int64_t tab = 0;
  std::string stored;
  *exists = lookup_member(lib->db, dn.member, tab, stored) ? 1 : 0;
  return 0;
}

int32_t r_info(quv_dataset *ds, int32_t item, int64_t *value, char *buf, int32_t size) {
  if (item == QUV_DSI_CHECK) return usable(ds) ? 0 : QUV_DS_BAD_MODE;
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  auto text = [&](const std::string &t) {
    if (buf && size > 0) {
      size_t n = std::min(t.size(), static_cast<size_t>(size - 1));
      std::memcpy(buf, t.data(), n);
      buf[n] = 0;
    }
    return 0;
  };
  switch (item) {
    case QUV_DSI_NOBS:
      if (value) *value = ds->nobs;
      return 0;
    case QUV_DSI_NVARS:
      if (value) *value = static_cast<int64_t>(ds->vars.size());
      return 0;
    case QUV_DSI_RECLEN:
      if (value) *value = static_cast<int64_t>(ds->rec.size());
      return 0;
    case QUV_DSI_MEMBER: return text(upper_ascii(ds->member));
    case QUV_DSI_LIBRARY: return text(ds->libname);
  }
  return QUV_DS_BAD_MODE;
}

int32_t r_var_find(quv_dataset *ds, const char *name, int32_t len) {
  if (!usable(ds) || !name) return 0;
  std::string n(name, len < 0 ? std::strlen(name) : static_cast<size_t>(len));
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  auto it = ds->by_name.find(upper_ascii(n));
  return it == ds->by_name.end() ? 0 : it->second;
}

int32_t r_var_info(quv_dataset *ds, int32_t varnum, quv_var_info *out) {
  if (!usable(ds) || !out) return QUV_DS_BAD_MODE;
  const Variable *v = var_of(ds, varnum);
  if (!v) return QUV_DS_BAD_VARIABLE;
  std::memset(out->name, 0, sizeof out->name);
  std::memcpy(out->name, v->name.data(), v->name.size());
  out->type = v->type;
  out->length = v->length;
  out->position = v->position;
  out->label = v->label.c_str();
  out->format_width = v->format_width;
  out->format_decimals = v->format_decimals;
  return 0;
}

// A data set being written is told about once it is saved: the note never
// claims observations that a failed commit then loses.
int32_t r_message(quv_dataset *ds) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  if (ds->mode == QUV_DS_OUTPUT) ds->note_on_close = true;
  else store_of(ds).session().log.note(note_text(ds));
  return 0;
}

int32_t r_close(quv_dataset *ds, int32_t mode) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  return store_of(ds).close(ds, mode);
}

int32_t r_bind(quv_dataset *ds, int32_t varnum, void *addr) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  if (!var_of(ds, varnum)) return QUV_DS_BAD_VARIABLE;
  void *&slot = ds->binds[static_cast<size_t>(varnum - 1)];
  ds->bound += (addr != nullptr) - (slot != nullptr);
  slot = addr;
  return 0;
}

// Unpacks the row a statement stands on (column 0 rowid, then c<col> of
// each variable of a part) into the record and the bound addresses.
void unpack(quv_dataset *ds, sqlite3_stmt *st, const quv_dataset::Part &part) {
  ds->current = sqlite3_column_int64(st, 0);
  const size_t first = static_cast<size_t>(part.first);
  for (int col = 1; col <= part.count; ++col) {
    const size_t i = first + static_cast<size_t>(col - 1);
    const Variable &v = ds->vars[i];
    char *at = ds->rec.data() + v.position;
    if (v.type == QUV_VAR_NUMERIC) {
      // One fetch of the column for its type and its value: wide rows (a
      // hundred factors) pass here for every observation read.
      sqlite3_value *value = sqlite3_column_value(st, col);
      double d = sqlite3_value_type(value) == SQLITE_NULL ? quv_missing() : sqlite3_value_double(value);
      std::memcpy(at, &d, 8);
    } else {
      const void *b = sqlite3_column_blob(st, col);
      size_t n = std::min(static_cast<size_t>(sqlite3_column_bytes(st, col)),
                          static_cast<size_t>(v.length));
      if (n) std::memcpy(at, b, n);
      // Only the bytes the previous value took beyond this one are blanked
      // again: a document variable may be a megabyte wide.
      if (ds->filled.size() != ds->vars.size()) {
        ds->filled.resize(ds->vars.size());
        for (size_t k = 0; k < ds->vars.size(); ++k) ds->filled[k] = ds->vars[k].length;
      }
      size_t before = static_cast<size_t>(ds->filled[i]);
      if (before > n) std::memset(at + n, ' ', before - n);
      ds->filled[i] = static_cast<int32_t>(n);
    }
    if (ds->binds[i]) std::memcpy(ds->binds[i], at, static_cast<size_t>(v.length));
  }
}

// "SELECT rowid, c.. FROM <table>" of a part's variables.
std::string select_list(quv_dataset *ds, const quv_dataset::Part &part) {
  std::string s = "SELECT rowid";
  for (int32_t i = part.first; i < part.first + part.count; ++i)
    s.append(", c").append(std::to_string(ds->vars[static_cast<size_t>(i)].column));
  return s + " FROM " + part.table;
}

int64_t last_obs(quv_dataset *ds) { return ds->options.obs < 0 ? INT64_MAX : ds->options.obs; }

int32_t r_rewind(quv_dataset *ds) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  if (!ds->defined) return QUV_DS_BAD_MODE;
  ds->current = 0;
  ds->read_started = false;
  for (auto &p : ds->parts)
    if (p.read) sqlite3_reset(p.read);
  return 0;
}

// The parts of one observation disagree: a damaged library.
int32_t parts_disagree(quv_dataset *ds) {
  for (auto &p : ds->parts)
    if (p.read) sqlite3_reset(p.read);
  ds->read_started = false;
  return store_of(ds).fail(QUV_DS_STORAGE, "reading " + ds->member +
                                               ": its tables do not hold the same observations.");
}

// Prepares the statements that read the parts' rows in order (those not
// prepared yet) and starts them after the current observation (a read by
// number moves it).
int32_t start_reading(quv_dataset *ds, sqlite3 *db) {
  for (auto &p : ds->parts) {
    if (p.read) continue;
    std::string sql = select_list(ds, p) + " WHERE rowid >= ?1 AND rowid <= ?2 ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &p.read, nullptr) != SQLITE_OK)
      return store_of(ds).sql_fail(ds->lib, db, "reading " + ds->member);
  }
  const int64_t from = std::max(ds->options.firstobs, ds->current + 1);
  for (auto &p : ds->parts) {
    sqlite3_reset(p.read);
    sqlite3_bind_int64(p.read, 1, from);
    sqlite3_bind_int64(p.read, 2, last_obs(ds));
  }
  ds->read_started = true;
  return 0;
}

int32_t r_read_next(quv_dataset *ds) {
  if (!usable(ds) || !ds->defined) return QUV_DS_BAD_MODE;
  if (int32_t rc = settle(ds); rc != 0) return rc;
  Library *lib = ds->lib;
  sqlite3 *db = ds->reader ? ds->reader : lib->db;
  if (!ds->read_started)
    if (int32_t rc = start_reading(ds, db); rc != 0) return rc;
  // Every part's row of the next observation, under the same rowid.
  quv_dataset::Part *part = ds->parts.data();
  int rc = sqlite3_step(part->read);
  if (rc == SQLITE_ROW) {
    unpack(ds, part->read, *part);
    for (size_t k = 1; k < ds->parts.size(); ++k) {
      rc = sqlite3_step(part[k].read);
      if (rc == SQLITE_ROW && sqlite3_column_int64(part[k].read, 0) == ds->current) {
        unpack(ds, part[k].read, part[k]);
        continue;
      }
      if (rc == SQLITE_ROW || rc == SQLITE_DONE) return parts_disagree(ds);
      ds->read_started = false;
      return store_of(ds).sql_fail(lib, db, "reading " + ds->member);
    }
    return 0;
  }
  ds->read_started = false;
  // At the end: a later call reads rows added since (a data set being
  // written) instead of repeating the finished statement.
  if (rc == SQLITE_DONE) return QUV_DS_EOF;
  return store_of(ds).sql_fail(lib, db, "reading " + ds->member);
}

// Reads observation `obs` of every part into the record: 0, QUV_DS_EOF when
// there is none, or a failure.
int32_t read_by_number(quv_dataset *ds, int64_t obs) {
  Library *lib = ds->lib;
  for (size_t k = 0; k < ds->parts.size(); ++k) {
    quv_dataset::Part &p = ds->parts[k];
    if (!p.point) {
      std::string sql = select_list(ds, p) + " WHERE rowid = ?1";
      if (sqlite3_prepare_v2(lib->db, sql.c_str(), -1, &p.point, nullptr) != SQLITE_OK)
        return store_of(ds).sql_fail(lib, "reading " + ds->member);
    }
    sqlite3_bind_int64(p.point, 1, obs);
    int rc = sqlite3_step(p.point);
    int32_t out = 0;
    if (rc == SQLITE_ROW) unpack(ds, p.point, p);
    else if (rc == SQLITE_DONE) out = k == 0 ? QUV_DS_EOF : parts_disagree(ds);
    else out = store_of(ds).sql_fail(lib, "reading " + ds->member);
    sqlite3_reset(p.point);
    if (out != 0) return out;
  }
  return 0;
}

int32_t r_read_obs(quv_dataset *ds, int64_t obs) {
  if (!usable(ds) || !ds->defined) return QUV_DS_BAD_MODE;
  if (int32_t rc = settle(ds); rc != 0) return rc;
  if (obs < ds->options.firstobs || obs > last_obs(ds)) return QUV_DS_EOF;
  const int32_t out = read_by_number(ds, obs);
  ds->read_started = false;  // read_next goes on after this observation
  return out;
}

int32_t r_get_num(quv_dataset *ds, int32_t varnum, double *value) {
  if (!usable(ds) || !value) return QUV_DS_BAD_MODE;
  const Variable *v = var_of(ds, varnum);
  if (!v || v->type != QUV_VAR_NUMERIC) return QUV_DS_BAD_VARIABLE;
  std::memcpy(value, ds->rec.data() + v->position, 8);
  return 0;
}

int32_t r_get_char(quv_dataset *ds, int32_t varnum, char *buf, int32_t size) {
  if (!usable(ds) || !buf || size < 0) return QUV_DS_BAD_MODE;
  const Variable *v = var_of(ds, varnum);
  if (!v || v->type != QUV_VAR_CHARACTER) return QUV_DS_BAD_VARIABLE;
  int32_t n = std::min(size, v->length);
  std::memcpy(buf, ds->rec.data() + v->position, static_cast<size_t>(n));
  if (size > n) std::memset(buf + n, ' ', static_cast<size_t>(size - n));
  return 0;
}

const char *r_record(quv_dataset *ds) { return usable(ds) ? ds->rec.data() : nullptr; }

int32_t r_get_char_view(quv_dataset *ds, int32_t varnum, const char **text, int32_t *length) {
  if (!usable(ds) || !text || !length) return QUV_DS_BAD_MODE;
  const Variable *v = var_of(ds, varnum);
  if (!v || v->type != QUV_VAR_CHARACTER) return QUV_DS_BAD_VARIABLE;
  const char *at = ds->rec.data() + v->position;
  size_t i = static_cast<size_t>(varnum - 1);
  int32_t n = unpadded(at, i < ds->filled.size() ? std::min(ds->filled[i], v->length) : v->length);
  *text = at;
  *length = n;
  return 0;
}

int32_t r_define(quv_dataset *ds, const char *name, int32_t name_len, int32_t type,
                 int32_t length, int32_t position, const char *label) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  DatasetStore &s = store_of(ds);
  if (ds->mode != QUV_DS_OUTPUT || ds->defined)
    return s.fail(QUV_DS_BAD_MODE, "Variables of " + ds->member + " can no longer be defined.");
  std::string n(name ? name : "", name ? (name_len < 0 ? std::strlen(name) : static_cast<size_t>(name_len)) : 0);
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  if (!valid_name(n))
    return s.fail(QUV_DS_BAD_NAME, "\"" + n + "\" is not a valid variable name.");
  if (ds->by_name.count(upper_ascii(n)))
    return s.fail(QUV_DS_BAD_VARIABLE, "The variable " + n + " is defined twice on " + ds->member + ".");
  if (type == QUV_VAR_NUMERIC) {
    if (length != 8)
      return s.fail(QUV_DS_BAD_VARIABLE, "The numeric variable " + n + " must have length 8.");
  } else if (type == QUV_VAR_CHARACTER) {
    if (length < 1 || length > QUV_MAX_CHAR_LENGTH)
      return s.fail(QUV_DS_BAD_VARIABLE, "The character variable " + n +
                                             " needs a length from 1 to 1048576.");
  } else {
    return s.fail(QUV_DS_BAD_VARIABLE, "The variable " + n + " has an unknown type.");
  }
  const size_t end = ds->rec.size();
  if (int64_t{position < 0 ? static_cast<int64_t>(end) : position} + length > INT32_MAX)
    return s.fail(QUV_DS_BAD_VARIABLE, "The data set " + ds->libname + "." + upper_ascii(ds->member) +
                                           " cannot hold the variable " + n + ": its observations would "
                                           "be longer than " + std::to_string(INT32_MAX) + " bytes.");
  if (position < 0) position = static_cast<int32_t>(end);
  // A variable placed after the record ends overlaps none (every variable
  // appended is).
  if (static_cast<size_t>(position) < end)
    for (auto &v : ds->vars)
      if (int64_t{position} < int64_t{v.position} + v.length && v.position < int64_t{position} + length)
        return s.fail(QUV_DS_BAD_VARIABLE, "The variable " + n + " overlaps " + v.name + ".");
  Variable v;
  v.name = n;
  v.type = type;
  v.length = length;
  v.position = position;
  v.label = label ? label : "";
  v.column = static_cast<int32_t>(ds->vars.size() + 1);
  v.part = static_cast<int32_t>(ds->vars.size() / kColumnsPerTable);
  size_t need = static_cast<size_t>(position) + static_cast<size_t>(length);
  if (need > ds->rec.size()) ds->rec.resize(need, ' ');
  if (type == QUV_VAR_NUMERIC) {
    double m = quv_missing();
    std::memcpy(ds->rec.data() + position, &m, 8);
  } else {
    std::memset(ds->rec.data() + position, ' ', static_cast<size_t>(length));
  }
  ds->by_name.emplace(upper_ascii(n), static_cast<int32_t>(ds->vars.size() + 1));
  ds->vars.push_back(std::move(v));
  ds->binds.push_back(nullptr);
  return 0;
}

int32_t r_define_end(quv_dataset *ds) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  DatasetStore &s = store_of(ds);
  if (ds->mode != QUV_DS_OUTPUT || ds->defined) return QUV_DS_BAD_MODE;
  if (ds->broken) return QUV_DS_STORAGE;
  Library *lib = ds->lib;
  std::string full = ds->libname + "." + upper_ascii(ds->member);
  if (!s.begin(lib)) return s.sql_fail(lib, "writing " + full);
  // A table a part, made in the transaction that describes them.
  make_parts(ds);
  for (auto &p : ds->parts) {
    std::string cols, params;
    for (int32_t i = p.first; i < p.first + p.count; ++i) {
      cols.append(i > p.first ? ", c" : "c").append(std::to_string(ds->vars[static_cast<size_t>(i)].column));
      params += i > p.first ? ", ?" : "?";
    }
    std::string sql = "CREATE TABLE " + p.table + "(" + (cols.empty() ? "c0" : cols) + ")";
    if (!s.exec(lib, sql.c_str())) return s.write_fail(lib, "creating " + full);
    sql = "INSERT INTO " + p.table + (cols.empty() ? "(c0) VALUES(NULL)" : " VALUES(" + params + ")");
    if (sqlite3_prepare_v2(lib->db, sql.c_str(), -1, &p.insert, nullptr) != SQLITE_OK)
      return s.write_fail(lib, "preparing to write " + full);
  }
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(lib->db,
                         "INSERT INTO quv_vars(tab, varnum, name, type, length, position, label, "
                         "fmt_width, fmt_decimals, part) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                         -1, &st, nullptr) != SQLITE_OK)
    return s.write_fail(lib, "describing " + full);
  for (size_t i = 0; i < ds->vars.size(); ++i) {
    const Variable &v = ds->vars[i];
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, ds->tab);
    sqlite3_bind_int(st, 2, v.column);
    sqlite3_bind_text(st, 3, v.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 4, v.type);
    sqlite3_bind_int(st, 5, v.length);
    sqlite3_bind_int(st, 6, v.position);
    sqlite3_bind_text(st, 7, v.label.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 8, v.format_width);
    sqlite3_bind_int(st, 9, v.format_decimals);
    sqlite3_bind_int(st, 10, v.part);
    if (sqlite3_step(st) != SQLITE_DONE) {
      sqlite3_finalize(st);
      return s.write_fail(lib, "describing " + full);
    }
  }
  sqlite3_finalize(st);
  ds->defined = true;
  // The record is blank in every character variable's place.
  ds->filled.assign(ds->vars.size(), 0);
  ds->numbers_only = std::all_of(ds->vars.begin(), ds->vars.end(),
                                 [](const Variable &v) { return v.type == QUV_VAR_NUMERIC; });
  ds->packed_as_record = ds->numbers_only;
  for (size_t i = 0; i < ds->vars.size(); ++i)
    ds->packed_as_record = ds->packed_as_record && ds->vars[i].position == static_cast<int32_t>(8 * i);
  return 0;
}

int32_t r_put(quv_dataset *ds, int32_t varnum, const void *value, int32_t len) {
  if (!usable(ds) || !value) return QUV_DS_BAD_MODE;
  const Variable *v = var_of(ds, varnum);
  if (!v) return QUV_DS_BAD_VARIABLE;
  char *at = ds->rec.data() + v->position;
  if (v->type == QUV_VAR_NUMERIC) {
    std::memcpy(at, value, 8);
  } else {
    int32_t n = std::clamp(len, 0, v->length);
    std::memmove(at, value, static_cast<size_t>(n));
    // Only what the previous value took beyond this one is blanked again.
    size_t i = static_cast<size_t>(varnum - 1);
    const int32_t before = i < ds->filled.size() ? std::min(ds->filled[i], v->length) : v->length;
    if (before > n) std::memset(at + n, ' ', static_cast<size_t>(before - n));
    if (i < ds->filled.size()) ds->filled[i] = n;
  }
  return 0;
}

// Copies the values of bound addresses into the record.
void apply_binds(quv_dataset *ds) {
  if (ds->bound == 0) return;
  for (size_t i = 0; i < ds->vars.size(); ++i)
    if (ds->binds[i]) {
      std::memmove(ds->rec.data() + ds->vars[i].position, ds->binds[i],
                   static_cast<size_t>(ds->vars[i].length));
      if (i < ds->filled.size()) ds->filled[i] = ds->vars[i].length;
    }
}

// Binds one number: whole numbers within 2^53 as integers (-0 keeps its
// sign as a double), every NaN as the missing value.
inline void bind_number(sqlite3_stmt *st, int p, double d) {
  // A NaN fails the first test.
  if (std::fabs(d) <= 9007199254740992.0) {
    const auto whole = static_cast<int64_t>(d);
    if (static_cast<double>(whole) == d && (whole != 0 || !std::signbit(d))) sqlite3_bind_int64(st, p, whole);
    else sqlite3_bind_double(st, p, d);
  } else if (d != d) {
    sqlite3_bind_null(st, p);
  } else {
    sqlite3_bind_double(st, p, d);
  }
}

// Rows of one multi-row INSERT into a table of `columns` columns: a few
// hundred, within SQLite's limit on parameters of a statement.
int32_t rows_per_insert(int32_t columns) {
  return std::clamp<int32_t>(32000 / std::max<int32_t>(1, columns), 1, 1024);
}

// Packed rows held before they are inserted, whatever their count.
constexpr size_t kPendingBytes = size_t{4} << 20;

// The filled parts of the record's character variables, when known.
const int32_t *filled_of(const quv_dataset *ds) {
  return ds->filled.size() == ds->vars.size() ? ds->filled.data() : nullptr;
}

// Room for n more bytes after the first `used` of a buffer that only grows
// (every row passes here: no zeroing or shrinking in between).
inline char *room(std::vector<char> &buf, size_t used, size_t n) {
  if (buf.size() < used + n) buf.resize(std::max(buf.size() * 2, used + n));
  return buf.data() + used;
}

// Packs a record (laid out as ds->rec) after the first `used` bytes of
// `out`; returns the bytes used then. With `filled`, a character value is
// looked for only within its filled part.
size_t pack_row(const quv_dataset *ds, const char *rec, const int32_t *filled, std::vector<char> &out, size_t used) {
  const Variable *vars = ds->vars.data();
  const size_t n = ds->vars.size();
  if (ds->numbers_only) {
    // Rows of numbers only (LEXORINE's OUT), copied whole when the record
    // holds them in order.
    char *to = room(out, used, 8 * n);
    if (ds->packed_as_record) {
      std::memcpy(to, rec, 8 * n);
    } else {
      for (size_t i = 0; i < n; ++i) std::memcpy(to + 8 * i, rec + vars[i].position, 8);
    }
    return used + 8 * n;
  }
  for (size_t i = 0; i < n; ++i) {
    const Variable &v = vars[i];
    const char *at = rec + v.position;
    if (v.type == QUV_VAR_NUMERIC) {
      std::memcpy(room(out, used, 8), at, 8);
      used += 8;
      continue;
    }
    const uint32_t len = static_cast<uint32_t>(unpadded(at, filled ? std::min(filled[i], v.length) : v.length));
    char *to = room(out, used, 4 + size_t{len});
    std::memcpy(to, &len, 4);
    std::memcpy(to + 4, at, len);
    used += 4 + size_t{len};
  }
  return used;
}

// Binds the values of variables [from, from + count) of a packed row, `row`
// at the first of them, to parameters first..; returns where the values
// after them start. The row must outlive the statement's step.
const char *bind_packed(const quv_dataset *ds, sqlite3_stmt *st, int first, const char *row, int32_t from,
                        int32_t count) {
  const Variable *vars = ds->vars.data() + from;
  const size_t n = static_cast<size_t>(count);
  for (size_t i = 0; i < n; ++i) {
    const int p = first + static_cast<int>(i);
    if (vars[i].type == QUV_VAR_NUMERIC) {
      double d;
      std::memcpy(&d, row, 8);
      bind_number(st, p, d);
      row += 8;
      continue;
    }
    uint32_t len;
    std::memcpy(&len, row, 4);
    row += 4;
    if (len == 0) sqlite3_bind_zeroblob(st, p, 0);
    else sqlite3_bind_blob(st, p, row, static_cast<int>(len), SQLITE_STATIC);
    row += len;
  }
  return row;
}

// Where the values of a packed row start after those of its first `count`
// variables.
const char *skip_packed(const quv_dataset *ds, const char *row, size_t count) {
  if (ds->numbers_only) return row + 8 * count;
  for (size_t i = 0; i < count; ++i) {
    if (ds->vars[i].type == QUV_VAR_NUMERIC) {
      row += 8;
      continue;
    }
    uint32_t len;
    std::memcpy(&len, row, 4);
    row += 4 + size_t{len};
  }
  return row;
}

}  // namespace

// Inserts the rows kept by r_add: whole statements of rows_per_insert rows,
// the rest one row a statement. A failure rolls the library back.
int32_t flush_pending(quv_dataset *ds) {
  if (ds->pending_rows == 0) return 0;
  if (ds->broken) return QUV_DS_STORAGE;
  DatasetStore &s = *ds->store;
  Library *lib = ds->lib;
  auto full = [&] { return ds->libname + "." + upper_ascii(ds->member); };
  if (!lib->in_txn && !s.begin(lib)) return s.sql_fail(lib, "writing " + full());
  // A data set of several tables is written a table at a time, every row's
  // values of that table; `at` keeps where each row's next values start.
  const bool split = ds->parts.size() > 1;
  std::vector<const char *> at;
  if (split) {
    at.resize(static_cast<size_t>(ds->pending_rows));
    const char *row = ds->pending.data();
    for (auto &a : at) {
      a = row;
      row = skip_packed(ds, row, ds->vars.size());
    }
  }
  for (auto &p : ds->parts) {
    const int32_t nvars = p.count;
    const int32_t many = rows_per_insert(nvars);
    const char *row = ds->pending.data();
    auto bind_row = [&](sqlite3_stmt *st, int first, int32_t r) {
      if (!split) {
        row = bind_packed(ds, st, first, row, p.first, nvars);
      } else {
        const size_t k = static_cast<size_t>(r);
        at[k] = bind_packed(ds, st, first, at[k], p.first, nvars);
      }
    };
    int32_t done = 0;
    if (nvars > 0 && ds->pending_rows >= many && many > 1) {
      if (!p.insert_many) {
        std::string one = "(";
        for (int32_t i = 0; i < nvars; ++i) one += i ? ", ?" : "?";
        one += ")";
        std::string sql = "INSERT INTO " + p.table + " VALUES";
        for (int32_t r = 0; r < many; ++r) sql += (r ? ", " : " ") + one;
        if (sqlite3_prepare_v2(lib->db, sql.c_str(), -1, &p.insert_many, nullptr) != SQLITE_OK)
          return s.write_fail(lib, "writing " + full());
        p.many_rows = many;
      }
      for (; ds->pending_rows - done >= many; done += many) {
        for (int32_t r = 0; r < many; ++r) bind_row(p.insert_many, 1 + r * nvars, done + r);
        int rc = sqlite3_step(p.insert_many);
        sqlite3_reset(p.insert_many);
        if (rc != SQLITE_DONE) return s.write_fail(lib, "writing " + full());
      }
    }
    for (; done < ds->pending_rows; ++done) {
      if (nvars > 0) bind_row(p.insert, 1, done);
      int rc = sqlite3_step(p.insert);
      sqlite3_reset(p.insert);
      if (rc != SQLITE_DONE) return s.write_fail(lib, "writing " + full());
    }
  }
  ds->pending_bytes = 0;
  ds->pending_rows = 0;
  return 0;
}

namespace {

// Adds `count` records laid out as ds->rec; with `filled` (one record,
// ds->rec itself) its character values are looked for within their filled
// parts only.
int32_t add_records(quv_dataset *ds, const char *records, int32_t count, const int32_t *filled) {
  if (!usable(ds) || count < 0 || (count > 0 && !records)) return QUV_DS_BAD_MODE;
  DatasetStore &s = store_of(ds);
  if (ds->mode != QUV_DS_OUTPUT || !ds->defined || ds->parts.empty() || !ds->parts[0].insert)
    return s.fail(QUV_DS_BAD_MODE, "Observations cannot be added to " + ds->member + " now.");
  if (ds->broken) return QUV_DS_STORAGE;
  Library *lib = ds->lib;
  auto full = [&] { return ds->libname + "." + upper_ascii(ds->member); };
  if (!lib->in_txn && !s.begin(lib)) return s.sql_fail(lib, "writing " + full());
  const size_t width = ds->rec.size();
  const int32_t many = rows_per_insert(ds->parts[0].count);
  // Row by row, so that the rows held stay within their count and bytes and
  // a transaction ends after batch_rows rows.
  for (int32_t k = 0; k < count; ++k, records += width) {
    ds->pending_bytes = pack_row(ds, records, filled, ds->pending, ds->pending_bytes);
    ++ds->pending_rows;
    ++ds->nobs;
    ++lib->batch;
    if (ds->pending_rows >= 4 * many || ds->pending_bytes >= kPendingBytes) {
      if (int32_t rc = flush_pending(ds); rc != 0) return rc;
    }
    if (lib->batch >= s.batch_rows) {
      if (int32_t rc = flush_pending(ds); rc != 0) return rc;
      if (!s.commit(lib)) return s.write_fail(lib, "writing " + full());
    }
  }
  return 0;
}

int32_t r_add_many(quv_dataset *ds, const void *records, int32_t count) {
  return add_records(ds, static_cast<const char *>(records), count, nullptr);
}

// One observation from the values put (and the bound addresses).
int32_t r_add(quv_dataset *ds) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  apply_binds(ds);
  return add_records(ds, ds->rec.data(), 1, filled_of(ds));
}

int32_t r_update(quv_dataset *ds) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  DatasetStore &s = store_of(ds);
  if (ds->mode != QUV_DS_UPDATE)
    return s.fail(QUV_DS_BAD_MODE, ds->member + " is not open for update.");
  if (ds->current <= 0) return QUV_DS_NO_CURRENT;
  if (ds->vars.empty()) return 0;
  apply_binds(ds);
  std::vector<char> row;
  pack_row(ds, ds->rec.data(), filled_of(ds), row, 0);
  // The parts of one observation change together.
  const bool split = ds->parts.size() > 1;
  if (split && !s.exec(ds->lib, "SAVEPOINT quv_update")) return s.sql_fail(ds->lib, "updating " + ds->member);
  const char *at = row.data();
  for (auto &p : ds->parts) {
    std::string sql = "UPDATE " + p.table + " SET ";
    for (int32_t i = 0; i < p.count; ++i)
      sql.append(i ? ", c" : "c")
          .append(std::to_string(ds->vars[static_cast<size_t>(p.first + i)].column))
          .append("=?")
          .append(std::to_string(i + 1));
    sql += " WHERE rowid=?" + std::to_string(p.count + 1);
    sqlite3_stmt *st = nullptr;
    const bool prepared = sqlite3_prepare_v2(ds->lib->db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
    int rc = SQLITE_ERROR;
    if (prepared) {
      at = bind_packed(ds, st, 1, at, p.first, p.count);
      sqlite3_bind_int64(st, p.count + 1, ds->current);
      rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
      if (split) s.exec(ds->lib, "ROLLBACK TO quv_update; RELEASE quv_update");
      return prepared ? s.write_fail(ds->lib, "updating " + ds->member) : s.sql_fail(ds->lib, "updating " + ds->member);
    }
  }
  if (split && !s.exec(ds->lib, "RELEASE quv_update")) return s.write_fail(ds->lib, "updating " + ds->member);
  return 0;
}

int32_t r_reopen(quv_dataset *ds) {
  if (!usable(ds) || !ds->defined) return QUV_DS_BAD_MODE;
  if (int32_t rc = settle(ds); rc != 0) return rc;
  // The same connection sees its own uncommitted rows; reading starts over.
  finalize_reads(ds);
  sqlite3_finalize(ds->index_stmt);
  ds->index_stmt = nullptr;
  ds->read_started = false;
  ds->current = 0;
  return 0;
}

int32_t r_index_define(quv_dataset *ds, const char *name, int32_t nvars, const int32_t *varnums,
                       int32_t *id) {
  if (!usable(ds) || !ds->defined || nvars < 1 || !varnums) return QUV_DS_BAD_INDEX;
  if (int32_t rc = settle(ds); rc != 0) return rc;
  DatasetStore &s = store_of(ds);
  std::string cols;
  quv_dataset::Index ix;
  std::set<int32_t> parts;
  for (int32_t i = 0; i < nvars; ++i) {
    const Variable *v = var_of(ds, varnums[i]);
    if (!v) return s.fail(QUV_DS_BAD_INDEX, "An index on " + ds->member + " names an unknown variable.");
    cols += "c" + std::to_string(v->column) + ", ";
    ix.varnums.push_back(varnums[i]);
    parts.insert(v->part);
  }
  int32_t n = ds->next_index++;
  // Index entries carry the rowid: equal keys come back in stored order. A
  // key over two tables has no index of SQLite's; its look-ups join them.
  if (parts.size() == 1) {
    ix.sql_name = "x" + std::to_string(ds->tab) + "_" + std::to_string(n);
    std::string sql = "CREATE INDEX IF NOT EXISTS " + ix.sql_name + " ON " + part_table(ds->tab, *parts.begin()) +
                      "(" + cols.substr(0, cols.size() - 2) + ")";
    if (!s.exec(ds->lib, sql.c_str()))
      return s.write_fail(ds->lib, "indexing " + ds->member + (name ? std::string(" (") + name + ")" : ""));
  }
  ds->indexes[n] = std::move(ix);
  if (id) *id = n;
  return 0;
}

const char *op_of(int32_t cmp, bool low) {
  switch (cmp) {
    case QUV_IK_EQ: return "=";
    case QUV_IK_GE: return low ? ">=" : "<=";
    case QUV_IK_GT: return low ? ">" : "<";
    case QUV_IK_LE: return low ? "<=" : ">=";
    case QUV_IK_LT: return low ? "<" : ">";
  }
  return nullptr;
}

double double_from_key(const char *k) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u = (u << 8) | static_cast<unsigned char>(k[i]);
  u = (u >> 63) ? (u & ~(uint64_t(1) << 63)) : ~u;
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

// One side of an index look-up: its key and comparison.
struct IndexBound {
  const char *key;
  int32_t cmp;
  bool low;
};

// Binds the keys of an index look-up to the prepared statement's
// parameters, each bound's key columns in the index's order.
int32_t bind_index_keys(quv_dataset *ds, const quv_dataset::Index &ix, const std::vector<const IndexBound *> &used) {
  int p = 1;
  // Key values are kept alive in the statement (transient copies).
  for (const IndexBound *b : used) {
    const char *k = b->key;
    for (int32_t vn : ix.varnums) {
      const Variable *v = var_of(ds, vn);
      if (v->type == QUV_VAR_NUMERIC) {
        double d = double_from_key(k);
        if (d != d) sqlite3_bind_null(ds->index_stmt, p);
        else sqlite3_bind_double(ds->index_stmt, p, d);
        k += 8;
      } else {
        int n = v->length;
        while (n > 0 && k[n - 1] == ' ') --n;
        if (n == 0) sqlite3_bind_zeroblob(ds->index_stmt, p, 0);
        else sqlite3_bind_blob(ds->index_stmt, p, k, n, SQLITE_TRANSIENT);
        k += v->length;
      }
      ++p;
    }
  }
  return 0;
}

int32_t r_index_point(quv_dataset *ds, int32_t id, const char *low, int32_t low_cmp,
                      const char *high, int32_t high_cmp) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  if (int32_t rc = settle(ds); rc != 0) return rc;
  DatasetStore &s = store_of(ds);
  auto it = ds->indexes.find(id);
  if (it == ds->indexes.end()) return s.fail(QUV_DS_BAD_INDEX, "No such index on " + ds->member + ".");
  const auto &ix = it->second;
  IndexBound bounds[2] = {{low, low_cmp, true}, {high, high_cmp, false}};
  std::vector<const IndexBound *> used;
  for (auto &b : bounds)
    if (b.cmp != QUV_IK_NONE && b.key) used.push_back(&b);
  // Look-ups of one shape (a key's rows, key after key) reuse the prepared
  // statement with new values, without making its text again.
  const int32_t shape[3] = {id, low ? low_cmp : QUV_IK_NONE, high ? high_cmp : QUV_IK_NONE};
  if (ds->index_stmt && std::equal(shape, shape + 3, ds->index_shape)) {
    sqlite3_reset(ds->index_stmt);
    sqlite3_clear_bindings(ds->index_stmt);
    return bind_index_keys(ds, ix, used);
  }
  // The comparison of a composite key runs over the tuple of its columns.
  // A data set of one part reads its rows from the index's table; one of
  // several reads the rowids there (the key's tables joined), then the
  // parts' rows by number.
  const bool split = ds->parts.size() > 1;
  std::vector<int32_t> tables;  // the key's parts, k<j> for the j-th
  auto column_of = [&](int32_t vn) {
    const Variable *v = var_of(ds, vn);
    std::string c = "c" + std::to_string(v->column);
    if (!split) return c;
    size_t j = std::find(tables.begin(), tables.end(), v->part) - tables.begin();
    if (j == tables.size()) tables.push_back(v->part);
    return "k" + std::to_string(j) + "." + c;
  };
  std::string tuple = "(";
  for (size_t i = 0; i < ix.varnums.size(); ++i) tuple += (i ? ", " : "") + column_of(ix.varnums[i]);
  tuple += ")";
  std::string ph = "(";
  for (size_t i = 0; i < ix.varnums.size(); ++i) ph += i ? ", ?" : "?";
  ph += ")";
  std::string where;
  for (const IndexBound *b : used) {
    const char *op = op_of(b->cmp, b->low);
    if (!op) return s.fail(QUV_DS_BAD_INDEX, "Unknown index comparison " + std::to_string(b->cmp) + ".");
    where += (where.empty() ? " WHERE " : " AND ") + tuple + " " + op + " " + ph;
  }
  std::string order = " ORDER BY ";
  for (size_t i = 0; i < ix.varnums.size(); ++i) order += column_of(ix.varnums[i]) + ", ";
  order += split ? "k0.rowid" : "rowid";
  const std::string indexed = ix.sql_name.empty() ? "" : " INDEXED BY " + ix.sql_name;
  std::string sql;
  if (!split) {
    sql = select_list(ds, ds->parts[0]) + indexed + where + order;
  } else {
    sql = "SELECT k0.rowid FROM " + part_table(ds->tab, tables[0]) + " AS k0" + indexed;
    for (size_t j = 1; j < tables.size(); ++j)
      sql += " JOIN " + part_table(ds->tab, tables[j]) + " AS k" + std::to_string(j) + " ON k" +
             std::to_string(j) + ".rowid = k0.rowid";
    sql += where + order;
  }
  if (ds->index_stmt && ds->index_sql == sql) {
    sqlite3_reset(ds->index_stmt);
    sqlite3_clear_bindings(ds->index_stmt);
  } else {
    sqlite3_finalize(ds->index_stmt);
    ds->index_stmt = nullptr;
    ds->index_sql.clear();
    ds->index_shape[0] = -1;
    if (sqlite3_prepare_v2(ds->lib->db, sql.c_str(), -1, &ds->index_stmt, nullptr) != SQLITE_OK)
      return s.sql_fail(ds->lib, "reading " + ds->member + " by index");
    ds->index_sql = sql;
  }
  std::copy(shape, shape + 3, ds->index_shape);
  return bind_index_keys(ds, ix, used);
}

int32_t r_index_next(quv_dataset *ds) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  if (!ds->index_stmt) return QUV_DS_BAD_INDEX;
  int rc;
  while ((rc = sqlite3_step(ds->index_stmt)) == SQLITE_ROW) {
    const int64_t obs = sqlite3_column_int64(ds->index_stmt, 0);
    if (obs < ds->options.firstobs || obs > last_obs(ds)) continue;
    if (ds->parts.size() == 1) {
      unpack(ds, ds->index_stmt, ds->parts[0]);
      return 0;
    }
    const int32_t got = read_by_number(ds, obs);
    return got == QUV_DS_EOF ? parts_disagree(ds) : got;
  }
  if (rc == SQLITE_DONE) return QUV_DS_EOF;
  return store_of(ds).sql_fail(ds->lib, "reading " + ds->member + " by index");
}

int32_t r_index_drop(quv_dataset *ds, int32_t id) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  auto it = ds->indexes.find(id);
  if (it == ds->indexes.end()) return QUV_DS_BAD_INDEX;
  sqlite3_finalize(ds->index_stmt);
  ds->index_stmt = nullptr;
  DatasetStore &s = store_of(ds);
  std::string sql = "DROP INDEX IF EXISTS " + it->second.sql_name;
  if (!s.exec(ds->lib, sql.c_str())) return s.write_fail(ds->lib, "dropping an index of " + ds->member);
  ds->indexes.erase(it);
  return 0;
}

// Once the variables are stored (an output data set after define_end, or
// any input or update data set) a change of a variable's description is
// stored too: `sql` updates columns ?1 ... of the variable's row, its table
// and number bound after the values.
template <typename Bind>
int32_t store_description(quv_dataset *ds, const Variable *v, const char *sql, int values, Bind bind,
                          const std::string &what) {
  if (ds->mode == QUV_DS_OUTPUT && !ds->defined) return 0;
  DatasetStore &s = store_of(ds);
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(ds->lib->db, sql, -1, &st, nullptr) != SQLITE_OK)
    return s.sql_fail(ds->lib, what + " a variable of " + ds->member);
  bind(st);
  sqlite3_bind_int64(st, values + 1, ds->tab);
  sqlite3_bind_int(st, values + 2, v->column);
  int rc = sqlite3_step(st);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return s.write_fail(ds->lib, what + " a variable of " + ds->member);
  return 0;
}

// Labels are kept to 256 bytes.
int32_t r_set_label(quv_dataset *ds, int32_t varnum, const char *label, int32_t label_len) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  if (!var_of(ds, varnum)) return QUV_DS_BAD_VARIABLE;
  Variable *v = &ds->vars[static_cast<size_t>(varnum - 1)];
  std::string l;
  if (label) l.assign(label, label_len < 0 ? std::strlen(label) : strnlen(label, static_cast<size_t>(label_len)));
  while (!l.empty() && l.back() == ' ') l.pop_back();
  if (l.size() > 256) l.resize(256);
  int32_t rc = store_description(
      ds, v, "UPDATE quv_vars SET label=?1 WHERE tab=?2 AND varnum=?3", 1,
      [&](sqlite3_stmt *st) { sqlite3_bind_text(st, 1, l.c_str(), -1, SQLITE_TRANSIENT); }, "labelling");
  if (rc == 0) v->label = l;
  return rc;
}

// A display format belongs to a numeric variable.
int32_t r_set_format(quv_dataset *ds, int32_t varnum, int32_t width, int32_t decimals) {
  if (!usable(ds)) return QUV_DS_BAD_MODE;
  if (!var_of(ds, varnum)) return QUV_DS_BAD_VARIABLE;
  Variable *v = &ds->vars[static_cast<size_t>(varnum - 1)];
  DatasetStore &s = store_of(ds);
  if (v->type != QUV_VAR_NUMERIC)
    return s.fail(QUV_DS_BAD_VARIABLE, "The character variable " + v->name + " takes no display format.");
  if (width == 0) decimals = 0;
  if (width < 0 || width > QUV_MAX_FORMAT_WIDTH || decimals < 0 || (width > 0 && decimals >= width))
    return s.fail(QUV_DS_BAD_VARIABLE, "The display format " + std::to_string(width) + "." +
                                           std::to_string(decimals) + " of " + v->name +
                                           " is not a width from 1 to 32 with fewer decimals.");
  int32_t rc = store_description(
      ds, v, "UPDATE quv_vars SET fmt_width=?1, fmt_decimals=?2 WHERE tab=?3 AND varnum=?4", 2,
      [&](sqlite3_stmt *st) {
        sqlite3_bind_int(st, 1, width);
        sqlite3_bind_int(st, 2, decimals);
      },
      "formatting");
  if (rc == 0) {
    v->format_width = width;
    v->format_decimals = decimals;
  }
  return rc;
}

}  // namespace

quv_dataset_routines *DatasetStore::routines() {
  static quv_dataset_routines t = [] {
    quv_dataset_routines r{};
    r.size = sizeof r;
    r.open = r_open;
    r.info = r_info;
    r.var_find = r_var_find;
    r.var_info = r_var_info;
    r.message = r_message;
    r.close = r_close;
    r.bind = r_bind;
    r.read_next = r_read_next;
    r.read_obs = r_read_obs;
    r.rewind = r_rewind;
    r.get_num = r_get_num;
    r.get_char = r_get_char;
    r.record = r_record;
    r.define = r_define;
    r.define_end = r_define_end;
    r.put = r_put;
    r.add = r_add;
    r.update = r_update;
    r.reopen = r_reopen;
    r.index_define = r_index_define;
    r.index_point = r_index_point;
    r.index_next = r_index_next;
    r.index_drop = r_index_drop;
    r.set_label = r_set_label;
    r.exists = r_exists;
    r.get_char_view = r_get_char_view;
    r.add_many = r_add_many;
    r.set_format = r_set_format;
    return r;
  }();
  return &t;
}

int32_t ds_open(Session &s, const std::string &spec, int32_t mode, quv_dataset **out) {
  return s.datasets->open(spec, mode, out);
}

int32_t ds_define(quv_dataset *ds, const std::string &name, int32_t type, int32_t length,
                  const std::string &label) {
  return r_define(ds, name.data(), static_cast<int32_t>(name.size()), type, length, -1,
                  label.c_str());
}

int32_t ds_put_num(quv_dataset *ds, int32_t varnum, double v) { return r_put(ds, varnum, &v, 8); }

int32_t ds_put_char(quv_dataset *ds, int32_t varnum, const std::string &v) {
  return r_put(ds, varnum, v.data(), static_cast<int32_t>(v.size()));
}

std::string ds_get_char(quv_dataset *ds, int32_t varnum) {
  const Variable *v = usable(ds) ? var_of(ds, varnum) : nullptr;
  if (!v || v->type != QUV_VAR_CHARACTER) return {};
  const char *at = ds->rec.data() + v->position;
  int n = v->length;
  while (n > 0 && at[n - 1] == ' ') --n;
  return std::string(at, static_cast<size_t>(n));
}

int32_t ds_read_next_uncounted(quv_dataset *ds) { return r_read_next(ds); }

double ds_get_num(quv_dataset *ds, int32_t varnum) {
  double d = quv_missing();
  r_get_num(ds, varnum, &d);
  return d;
}

}  // namespace quvhost
