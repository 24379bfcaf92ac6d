// PROC IMPORT: a CSV file (header row of names) or a folder of text files
// into a data set. The whole input is read and checked before the data set
// is written, so bad input never leaves a half-written data set.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "quvhost/datasets_procs.h"

namespace quvhost {

namespace {

struct CsvRecord {
  std::vector<std::string> fields;
  int line = 0;  // line of the record's first character
};

// RFC 4180 reading: quoted fields may hold separators, doubled quotes and
// line breaks; CRLF and LF both end a record; blank lines are skipped.
bool parse_csv(const std::string &text, std::vector<CsvRecord> &out, std::string &error) {
  size_t i = 0, n = text.size();
  int line = 1;
  if (n >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;  // byte-order mark
  while (i < n) {
    CsvRecord rec;
    rec.line = line;
    if (text[i] == '\n' || text[i] == '\r') {  // blank line
      if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      ++i;
      ++line;
      continue;
    }
    std::string field;
    bool done = false;
    while (!done) {
      field.clear();
      if (i < n && text[i] == '"') {
        int start = line;
        ++i;
        while (true) {
          if (i >= n) {
            error = "Line " + std::to_string(start) + ": a quoted field is not closed";
            return false;
          }
          char c = text[i];
          if (c == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (c == '\n') ++line;
          field += c;
          ++i;
        }
        if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          error = "Line " + std::to_string(line) + ": text follows a closing quote";
          return false;
        }
      } else {
        while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') field += text[i++];
      }
      rec.fields.push_back(field);
      if (i < n && text[i] == ',') {
        ++i;
        continue;
      }
      if (i < n && text[i] == '\r') ++i;
      if (i < n && text[i] == '\n') ++i;
      ++line;
      done = true;
    }
    out.push_back(std::move(rec));
  }
  return true;
}

bool as_number(const std::string &s, double &v) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  if (a == b) return false;
  const char *p = s.data() + a;
  if (*p == '+') ++p;
  auto r = std::from_chars(p, s.data() + b, v);
  return r.ec == std::errc() && r.ptr == s.data() + b && std::isfinite(v);
}

bool read_file(const std::string &path, std::string &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

struct Column {
  std::string name;
  bool numeric = true;
  bool any = false;
  size_t length = 1;
};

// Writes columns and rows into OUT; the data set is discarded on any failure.
int32_t write_table(Session &s, int line, const std::string &out_name, const std::vector<Column> &cols,
                    const std::vector<std::vector<std::string>> &rows) {
  const quv_dataset_routines *r = DatasetStore::routines();
  quv_dataset *ds = nullptr;
  int32_t rc = ds_open(s, out_name, QUV_DS_OUTPUT, &ds);
  if (rc != 0) return proc_error(s, line, "OUT=" + out_name + " cannot be created.");
  for (auto &c : cols) {
    rc = c.numeric ? ds_define(ds, c.name, QUV_VAR_NUMERIC, 8)
                   : ds_define(ds, c.name, QUV_VAR_CHARACTER, static_cast<int32_t>(c.length));
    if (rc != 0) break;
  }
  if (rc == 0) rc = r->define_end(ds);
  for (size_t k = 0; rc == 0 && k < rows.size(); ++k) {
    for (size_t j = 0; rc == 0 && j < cols.size(); ++j) {
      int32_t vn = static_cast<int32_t>(j + 1);
      if (cols[j].numeric) {
        double v;
        if (!as_number(rows[k][j], v)) v = quv_missing();
        rc = ds_put_num(ds, vn, v);
      } else {
        rc = ds_put_char(ds, vn, rows[k][j]);
      }
    }
    if (rc == 0) rc = r->add(ds);
  }
  if (rc != 0) {
    r->close(ds, QUV_DS_CLOSE_DISCARD);
    return rc;
  }
  r->message(ds);
  return r->close(ds, QUV_DS_CLOSE_KEEP);
}

int32_t import_csv(Session &s, int line, const std::string &file, const std::string &out) {
  std::string text;
  if (!read_file(file, text)) return proc_error(s, line, "The file " + file + " cannot be read.");
  std::vector<CsvRecord> recs;
  std::string err;
  if (!parse_csv(text, recs, err)) return proc_error(s, line, file + ", " + err + ".");
  if (recs.empty()) return proc_error(s, line, "The file " + file + " has no header row.");
  std::vector<Column> cols;
  for (auto &h : recs[0].fields) {
    Column c;
    c.name = h;
    while (!c.name.empty() && c.name.back() == ' ') c.name.pop_back();
    while (!c.name.empty() && c.name.front() == ' ') c.name.erase(0, 1);
    if (!valid_name(c.name))
      return proc_error(s, line, file + ", line " + std::to_string(recs[0].line) + ": \"" + h +
                                     "\" is not a valid variable name.");
    for (auto &o : cols)
      if (upper_ascii(o.name) == upper_ascii(c.name))
        return proc_error(s, line, file + ", line " + std::to_string(recs[0].line) +
                                       ": the variable " + c.name + " is named twice.");
    cols.push_back(c);
  }
  std::vector<std::vector<std::string>> rows;
  for (size_t k = 1; k < recs.size(); ++k) {
    auto &f = recs[k].fields;
    if (f.size() != cols.size())
      return proc_error(s, line, file + ", line " + std::to_string(recs[k].line) + " has " +
                                     std::to_string(f.size()) + " fields; the header has " +
                                     std::to_string(cols.size()) + ".");
    for (size_t j = 0; j < f.size(); ++j) {
      Column &c = cols[j];
      if (f[j].size() > static_cast<size_t>(QUV_MAX_CHAR_LENGTH))
        return proc_error(s, line, file + ", line " + std::to_string(recs[k].line) +
                                       ": a value of " + c.name + " is longer than 1048576 bytes.");
      c.length = std::max(c.length, f[j].size());
      bool blank = f[j].find_first_not_of(' ') == std::string::npos;
      double v;
      if (!blank) {
        c.any = true;
        if (!as_number(f[j], v)) c.numeric = false;
      }
    }
    rows.push_back(std::move(f));
  }
  // A column with no value at all is character.
  for (auto &c : cols)
    if (!c.any) c.numeric = false;
  return write_table(s, line, out, cols, rows);
}

int32_t import_dir(Session &s, int line, const std::string &dir, const std::string &out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec))
    return proc_error(s, line, "The folder " + dir + " cannot be read.");
  std::vector<fs::path> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  if (ec) return proc_error(s, line, "The folder " + dir + " cannot be read: " + ec.message() + ".");
  std::sort(files.begin(), files.end());
  std::vector<Column> cols(3);
  cols[0].name = "name";
  cols[1].name = "path";
  cols[2].name = "text";
  for (auto &c : cols) c.numeric = false;
  std::vector<std::vector<std::string>> rows;
  for (auto &p : files) {
    std::vector<std::string> row{p.filename().string(), p.string(), ""};
    uintmax_t size = fs::file_size(p, ec);
    if (!ec && size <= static_cast<uintmax_t>(QUV_MAX_CHAR_LENGTH)) {
      if (!read_file(p.string(), row[2]))
        return proc_error(s, line, "The file " + p.string() + " cannot be read.");
    } else {
      s.log.warning(p.string() +
                    " is longer than 1048576 bytes; its text is left blank, its path is kept.");
    }
    for (size_t j = 0; j < 3; ++j) cols[j].length = std::max(cols[j].length, row[j].size());
    rows.push_back(std::move(row));
  }
  return write_table(s, line, out, cols, rows);
}

}  // namespace

int32_t proc_import(StepContext &ctx) {
  Session &s = current_session();
  const SourceStatement &st = ctx.statements[0];
  std::vector<ProcOption> opts;
  std::string err;
  if (!split_options(st.text, 2, opts, &err)) return proc_error(s, st.line, err + ".");
  std::string file, out, dbms = "CSV";
  for (auto &o : opts) {
    if (o.key == "DATAFILE") file = o.value;
    else if (o.key == "OUT") out = o.value;
    else if (o.key == "DBMS") dbms = upper_ascii(o.value);
    else if (o.key == "REPLACE") continue;
    else return proc_error(s, st.line, "IMPORT does not know the option " + o.key + ".");
  }
  if (ctx.statements.size() > 1)
    return proc_error(s, ctx.statements[1].line, "IMPORT takes no further statements.");
  if (file.empty() || out.empty())
    return proc_error(s, st.line, "IMPORT needs DATAFILE= and OUT=.");
  if (dbms == "CSV") return import_csv(s, st.line, file, out);
  if (dbms == "DIR") return import_dir(s, st.line, file, out);
  return proc_error(s, st.line, "DBMS=" + dbms + " is not known; use CSV or DIR.");
}

}  // namespace quvhost
