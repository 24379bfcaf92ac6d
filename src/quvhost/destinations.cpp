#include "quvhost/destinations.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>

#include "quvhost/datasets.h"
#include "quvhost/filerefs.h"
#include "quvhost/session.h"

namespace quvhost {

namespace {

std::string upper(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

OutputRouting &routing() { return *current_session().routing; }

// "lib.cat.entry.type" split in four (false when it is not four parts).
bool split_entry(const std::string &name, std::string parts[4]) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t dot = name.find('.', start);
    if ((dot == std::string::npos) != (i == 3)) return false;
    parts[i] = upper(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (parts[i].empty()) return false;
    start = dot + 1;
  }
  return true;
}

int32_t store_catalog_entry(Session &s, const std::string &name, const std::string &text) {
  std::string p[4];
  if (!split_entry(name, p)) return QUV_DS_BAD_NAME;
  int32_t rc = 0;
  Library *lib = s.datasets->library(p[0], &rc);
  if (!lib) return rc ? rc : QUV_DS_BAD_LIBRARY;
  if (!s.datasets->exec(lib, "CREATE TABLE IF NOT EXISTS \"_quv_catalog\" (catalog TEXT, entry TEXT, "
                             "type TEXT, text TEXT, PRIMARY KEY (catalog, entry, type))"))
    return QUV_DS_STORAGE;
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(lib->db, "INSERT OR REPLACE INTO \"_quv_catalog\" VALUES (?, ?, ?, ?)", -1, &st,
                         nullptr) != SQLITE_OK)
    return s.datasets->sql_fail(lib, "storing the catalogue entry " + name);
  for (int i = 1; i <= 3; ++i) sqlite3_bind_text(st, i, p[i].c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 4, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  const int step = sqlite3_step(st);
  sqlite3_finalize(st);
  if (step != SQLITE_DONE) return s.datasets->sql_fail(lib, "storing the catalogue entry " + name);
  return 0;
}

// Ends the current print routing: a file is closed, a catalogue entry stored.
int32_t end_route(Session &s) {
  OutputRouting &r = *s.routing;
  int32_t rc = 0;
  if (r.file) std::fclose(r.file);
  r.file = nullptr;
  if (r.kind == QUV_DEST_CATALOG) rc = store_catalog_entry(s, r.name, r.catalogText);
  r.catalogText.clear();
  r.kind = QUV_DEST_NONE;
  r.name.clear();
  return rc;
}

int32_t d_current(char *buf, int32_t size, int32_t *kind) {
  OutputRouting &r = routing();
  if (kind) *kind = r.kind;
  if (buf && size > 0) {
    size_t n = std::min(r.name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, r.name.data(), n);
    buf[n] = 0;
  }
  return 0;
}

int32_t d_route(int32_t kind, const char *name, int32_t name_len) {
  Session &s = current_session();
  OutputRouting &r = *s.routing;
  std::string n = name ? std::string(name, name_len < 0 ? std::strlen(name) : static_cast<size_t>(name_len))
                       : std::string();
  while (!n.empty() && n.back() == ' ') n.pop_back();
  int32_t rc = end_route(s);
  switch (kind) {
    case QUV_DEST_DEFAULT:
    case QUV_DEST_NONE:
    case QUV_DEST_PRINT:
      return rc;
    case QUV_DEST_LOG:
      r.kind = QUV_DEST_LOG;
      return rc;
    case QUV_DEST_FILEREF: {
      const std::string *path = fileref_path(s, upper(n));
      if (!path) return QUV_FR_NOT_ASSIGNED;
      r.file = std::fopen(path->c_str(), "w");
      if (!r.file) return QUV_RC_FAILURE;
      r.kind = kind;
      r.name = upper(n);
      return rc;
    }
    case QUV_DEST_CATALOG: {
      std::string p[4];
      if (!split_entry(n, p)) return QUV_DS_BAD_NAME;
      int32_t lrc = 0;
      if (!s.datasets->library(p[0], &lrc)) return lrc ? lrc : QUV_DS_BAD_LIBRARY;
      r.kind = kind;
      r.name = p[0] + "." + p[1] + "." + p[2] + "." + p[3];
      return rc;
    }
    default:
      return QUV_RC_FAILURE;
  }
}

int32_t d_select(int32_t which) {
  if (which != QUV_OUT_LOG && which != QUV_OUT_PRINT) return QUV_RC_FAILURE;
  routing().selected = which;
  return 0;
}

quv_dest_control *d_control() {
  OutputRouting &r = routing();
  return r.selected == QUV_OUT_LOG ? &r.logControl : &r.printControl;
}

int32_t d_put_line(const char *text, int32_t len) {
  Session &s = current_session();
  OutputRouting &r = *s.routing;
  std::string line(text, len < 0 ? std::strlen(text) : static_cast<size_t>(len));
  if (r.selected == QUV_OUT_LOG || r.kind == QUV_DEST_LOG) {
    ++r.logControl.linesWritten;
    s.log.line(line);
    return 0;
  }
  ++r.printControl.linesWritten;
  if (r.kind == QUV_DEST_CATALOG) {
    r.catalogText += line;
    r.catalogText += '\n';
    return 0;
  }
  FILE *f = r.file ? r.file : stdout;
  if (std::fwrite(line.data(), 1, line.size(), f) != line.size() || std::fputc('\n', f) == EOF)
    return QUV_RC_FAILURE;
  return 0;
}

int32_t d_flush() {
  OutputRouting &r = routing();
  std::fflush(r.file ? r.file : stdout);
  return 0;
}

int32_t d_new_page() {
  d_control()->linesWritten = 0;
  return 0;
}

int32_t d_set_option(const char *name, const char *value, int32_t value_len) {
  if (!name || !*name) return QUV_RC_FAILURE;
  current_session().options[upper(name)] =
      std::string(value, value_len < 0 ? std::strlen(value) : static_cast<size_t>(value_len));
  return 0;
}

}  // namespace

quv_destination_routines *destination_routines() {
  static quv_destination_routines r = {sizeof(quv_destination_routines), d_current, d_route, d_select,
                                       d_control, d_put_line, d_flush, d_new_page, d_set_option};
  return &r;
}

std::string catalog_entry_text(Session &s, const std::string &library, const std::string &catalog,
                               const std::string &entry, const std::string &type) {
  int32_t rc = 0;
  Library *lib = s.datasets->library(upper(library), &rc);
  if (!lib) return {};
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(lib->db,
                         "SELECT text FROM \"_quv_catalog\" WHERE catalog = ? AND entry = ? AND type = ?",
                         -1, &st, nullptr) != SQLITE_OK)
    return {};
  const std::string p[3] = {upper(catalog), upper(entry), upper(type)};
  for (int i = 0; i < 3; ++i) sqlite3_bind_text(st, i + 1, p[i].c_str(), -1, SQLITE_TRANSIENT);
  std::string text;
  if (sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char *t = sqlite3_column_text(st, 0);
    if (t) text.assign(reinterpret_cast<const char *>(t), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
  }
  sqlite3_finalize(st);
  return text;
}

void close_routing(Session &s) {
  if (s.routing) end_route(s);
}

}  // namespace quvhost
