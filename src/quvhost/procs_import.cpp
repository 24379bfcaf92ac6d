// PROC IMPORT: a CSV file (header row of names) or a folder of text files
// into a data set.
//
// The input is read twice with bounded memory: the first pass checks it and
// finds each variable's type and length, the second writes the
// observations. Only one value (at most QUV_MAX_CHAR_LENGTH bytes) and the
// data set's record are held at a time. An input that cannot be read twice
// (a pipe, a device) is copied to a temporary file by the first pass. Bad
// input, or input that changes between the passes, never leaves a
// half-written data set.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "quvhost/datasets_procs.h"
#include "quvhost/step_inputs.h"

namespace quvhost {

namespace {

constexpr size_t kValueLimit = static_cast<size_t>(QUV_MAX_CHAR_LENGTH);

bool blank(const std::string &s) { return s.find_first_not_of(' ') == std::string::npos; }

// An open input file, closed at the end of the scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
};

// Where the first byte of `p[0..n)` that is one of `stops` (at most three
// bytes) lies, n when none is. Every byte of an imported file passes here,
// so the stops are compared inline rather than looked up per byte.
size_t stop_at(const char *p, size_t n, std::string_view stops) {
  if (stops.empty()) return n;
  const char a = stops[0], b = stops.size() > 1 ? stops[1] : a, c = stops.size() > 2 ? stops[2] : a;
  size_t i = 0;
  while (i < n && p[i] != a && p[i] != b && p[i] != c) ++i;
  return i;
}

// Buffered reading of a descriptor; with `copy` every byte read is also
// written there.
class ByteSource {
 public:
  ByteSource(int fd, int copy) : fd_(fd), copy_(copy), buf_(65536) {}
  // The next byte, or -1 at the end or on an error (see failed()).
  int get() {
    if (pos_ == len_ && !fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_++]);
  }
  int peek() {
    if (pos_ == len_ && !fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  // Appends the bytes up to (not including) the first that is one of
  // `stops`, within the bytes read so far and at most `room` of them;
  // answers how many. 0 only at a stop, the end or an error.
  size_t take_until(std::string_view stops, std::string &out, size_t room) {
    if (pos_ == len_ && !fill()) return 0;
    const size_t end = std::min(len_, pos_ + room);
    const size_t i = pos_ + stop_at(buf_.data() + pos_, end - pos_, stops);
    out.append(buf_.data() + pos_, i - pos_);
    size_t n = i - pos_;
    pos_ = i;
    return n;
  }
  // Appends the bytes up to (not including) the next double quote, within
  // the bytes read so far and at most `room` of them, and adds the line
  // feeds among them to `lines`; answers how many bytes. The text of a
  // quoted field is most of a document collection: both scans are the C
  // library's.
  size_t take_quoted(std::string &out, size_t room, int64_t &lines) {
    if (pos_ == len_ && !fill()) return 0;
    const char *from = buf_.data() + pos_;
    const size_t most = std::min(len_ - pos_, room);
    const char *q = static_cast<const char *>(std::memchr(from, '"', most));
    const size_t n = q ? static_cast<size_t>(q - from) : most;
    for (const char *at = from, *end = from + n;
         (at = static_cast<const char *>(std::memchr(at, '\n', static_cast<size_t>(end - at)))); ++at)
      ++lines;
    out.append(from, n);
    pos_ += n;
    return n;
  }
  // Skips `prefix` when the input goes on with it.
  void skip(std::string_view prefix) {
    while (len_ - pos_ < prefix.size() && fill()) {
    }
    if (len_ - pos_ >= prefix.size() && std::memcmp(buf_.data() + pos_, prefix.data(), prefix.size()) == 0)
      pos_ += prefix.size();
  }
  // Why reading stopped early: "" when it did not.
  const std::string &failed() const { return error_; }

 private:
  // Reads more bytes after those not yet taken.
  bool fill() {
    if (!error_.empty()) return false;
    std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
    ssize_t n;
    do n = ::read(fd_, buf_.data() + len_, buf_.size() - len_);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      error_ = std::strerror(errno);
      return false;
    }
    for (ssize_t done = 0; copy_ >= 0 && done < n;) {
      ssize_t w = ::write(copy_, buf_.data() + len_ + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error_ = std::string("its temporary copy cannot be written: ") + std::strerror(errno);
        return false;
      }
      done += w;
    }
    len_ += static_cast<size_t>(n);
    return n > 0;
  }
  int fd_, copy_;
  std::vector<char> buf_;
  size_t pos_ = 0, len_ = 0;
  std::string error_;
};

// RFC 4180 reading, one field at a time: quoted fields may hold
// separators, doubled quotes and line breaks; CRLF, LF and CR end a record;
// blank lines are skipped; a byte-order mark at the start is dropped.
class CsvReader {
 public:
  enum Status { kField, kRecordEnd, kEnd, kError };
  explicit CsvReader(ByteSource &in) : in_(in) { in_.skip("\xEF\xBB\xBF"); }

  // The next field into `value` (kField; the last one of a record is
  // followed by kRecordEnd), kEnd after the last record, or kError.
  Status next(std::string &value) {
    if (state_ == kAfterField) {
      state_ = kBetween;
      return kRecordEnd;
    }
    if (state_ == kBetween) {
      while (true) {  // blank lines
        int c = in_.peek();
        if (c == -1) return in_.failed().empty() ? kEnd : read_error();
        if (c != '\n' && c != '\r') break;
        in_.get();
        if (c == '\r' && in_.peek() == '\n') in_.get();
        ++line_;
      }
      record_line_ = line_;
      state_ = kInRecord;
    }
    value.clear();
    field_line_ = line_;
    if (in_.peek() == '"') {
      in_.get();
      while (true) {
        if (value.size() > kValueLimit) return too_long();
        in_.take_quoted(value, kValueLimit + 1 - value.size(), line_);
        if (value.size() > kValueLimit) return too_long();
        int c = in_.get();
        if (c == -1) {
          if (!in_.failed().empty()) return read_error();
          error_ = "Line " + std::to_string(field_line_) + ": a quoted field is not closed";
          return kError;
        }
        if (c != '"') {  // what the buffer ended on
          if (c == '\n') ++line_;
        } else if (in_.peek() != '"') {
          break;
        } else {
          in_.get();  // a doubled quote
        }
        value += static_cast<char>(c);
      }
      if (value.size() > kValueLimit) return too_long();
      int c = in_.peek();
      if (c != -1 && c != ',' && c != '\n' && c != '\r') {
        error_ = "Line " + std::to_string(line_) + ": text follows a closing quote";
        return kError;
      }
    } else {
      while (in_.take_until(",\n\r", value, kValueLimit + 1 - value.size()) > 0)
        if (value.size() > kValueLimit) return too_long();
    }
    if (!in_.failed().empty()) return read_error();
    int c = in_.get();
    if (c != ',') {
      if (c == '\r' && in_.peek() == '\n') in_.get();
      ++line_;
      state_ = kAfterField;
    }
    return kField;
  }

  int64_t record_line() const { return record_line_; }
  int64_t field_line() const { return field_line_; }
  bool value_too_long() const { return too_long_; }
  // A file's fault starts "Line N:"; anything else is why it could not be read.
  const std::string &error() const { return error_; }

 private:
  Status too_long() {
    too_long_ = true;
    return kError;
  }
  Status read_error() {
    error_ = in_.failed();
    return kError;
  }

  enum State { kBetween, kInRecord, kAfterField };
  ByteSource &in_;
  State state_ = kBetween;
  bool too_long_ = false;
  int64_t line_ = 1, record_line_ = 1, field_line_ = 1;
  std::string error_;
};

struct Column {
  std::string name;
  bool numeric = true;
  size_t length = 1;
};

std::string line_text(int64_t n) { return "line " + std::to_string(n); }

// The CSV file being imported: where its bytes come from on each pass.
class CsvImport {
 public:
  CsvImport(Session &s, int line, std::string file, std::string out)
      : s_(s), line_(line), file_(std::move(file)), out_(std::move(out)) {}

  int32_t run() {
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0)
      return proc_error(s_, line_, "The file " + file_ + " cannot be read: " + std::strerror(errno) + ".");
    if (S_ISDIR(st.st_mode))
      return proc_error(s_, line_, "The file " + file_ +
                                       " is a directory; DBMS=DIR imports a folder of text files.");
    input_.fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (input_.fd < 0)
      return proc_error(s_, line_, "The file " + file_ + " cannot be read: " + std::strerror(errno) + ".");
    if (!S_ISREG(st.st_mode) && !make_spool()) return QUV_RC_FAILURE;
    int32_t rc = scan();
    if (rc != 0) return rc;
    return write();
  }

 private:
  int32_t fail(const std::string &text) { return proc_error(s_, line_, file_ + ", " + text + "."); }

  // A pipe or device is read once; its bytes are kept in a temporary file
  // (removed at once, so it goes with the descriptor).
  bool make_spool() {
    d_string *path = init_d_string(256);
    int fd = -1;
    if (path && kx_tempfile(path, nullptr, &fd) == 0) {
      ::unlink(get_buff_d_string(path));
      spool_.fd = fd;
    }
    if (path) free_d_string(path);
    if (spool_.fd < 0)
      proc_error(s_, line_, "The file " + file_ + " cannot be imported: no temporary file for its copy.");
    return spool_.fd >= 0;
  }

  // `row` is the data row being read, 0 for the header.
  int32_t reader_error(const CsvReader &r, const std::vector<Column> &cols, size_t field, int64_t row) {
    if (r.value_too_long()) {
      if (row == 0)
        return fail(line_text(r.field_line()) + ": a name of the header is longer than " +
                    std::to_string(kValueLimit) + " bytes");
      // Whole documents are the usual reason: say how those are read.
      return fail("row " + std::to_string(row) + " (" + line_text(r.field_line()) + "): the value" +
                  (field < cols.size() ? " of " + cols[field].name : std::string()) +
                  " is longer than " + std::to_string(kValueLimit) +
                  " bytes, the most a character value holds. Longer documents are read from files "
                  "of their own: import their folder with DBMS=DIR and have LEXORINE read each "
                  "file whole by its path, with NAMEDFILE");
    }
    if (r.error().rfind("Line ", 0) == 0) return fail(r.error());
    return proc_error(s_, line_, "The file " + file_ + " cannot be read: " + r.error() + ".");
  }

  // The header row into cols_.
  int32_t read_header(CsvReader &r, std::string &value) {
    std::vector<Column> none;
    while (true) {
      CsvReader::Status st = r.next(value);
      if (st == CsvReader::kEnd) return proc_error(s_, line_, "The file " + file_ + " has no header row.");
      if (st == CsvReader::kError) return reader_error(r, none, cols_.size(), 0);
      if (st == CsvReader::kRecordEnd) return 0;
      Column c;
      c.name = value;
      while (!c.name.empty() && c.name.back() == ' ') c.name.pop_back();
      while (!c.name.empty() && c.name.front() == ' ') c.name.erase(0, 1);
      if (!valid_name(c.name))
        return fail(line_text(r.record_line()) + ": \"" + value.substr(0, 64) +
                    (value.size() > 64 ? "..." : "") + "\" is not a valid variable name");
      for (auto &o : cols_)
        if (upper_ascii(o.name) == upper_ascii(c.name))
          return fail(line_text(r.record_line()) + ": the variable " + c.name + " is named twice");
      cols_.push_back(std::move(c));
    }
  }

  int32_t wrong_count(const CsvReader &r, size_t fields) {
    if (fields > cols_.size())
      return fail(line_text(r.record_line()) + " has more than " + std::to_string(cols_.size()) +
                  " fields; the header has " + std::to_string(cols_.size()));
    return fail(line_text(r.record_line()) + " has " + std::to_string(fields) +
                " fields; the header has " + std::to_string(cols_.size()));
  }

  // First pass: every record checked, types and lengths found.
  int32_t scan() {
    ByteSource in(input_.fd, spool_.fd);
    CsvReader r(in);
    std::string value;
    int32_t rc = read_header(r, value);
    if (rc != 0) return rc;
    size_t field = 0;
    while (true) {
      CsvReader::Status st = r.next(value);
      if (st == CsvReader::kEnd) break;
      if (st == CsvReader::kError) return reader_error(r, cols_, field, records_ + 1);
      if (st == CsvReader::kRecordEnd) {
        if (field != cols_.size()) return wrong_count(r, field);
        field = 0;
        ++records_;
        continue;
      }
      if (field == cols_.size()) return wrong_count(r, field + 1);
      Column &c = cols_[field++];
      c.length = std::max(c.length, value.size());
      double v;
      if (!blank(value) && c.numeric && !reads_as_number(value, v)) c.numeric = false;
    }
    // A column with no value at all stays numeric: it holds only missing
    // values, as the empty fields of an exported numeric variable are.
    return 0;
  }

  int32_t changed() {
    return proc_error(s_, line_, "The file " + file_ + " changed while it was imported.");
  }

  // Second pass: the observations, each checked against the first pass.
  int32_t write() {
    int fd = spool_.fd >= 0 ? spool_.fd : input_.fd;
    if (::lseek(fd, 0, SEEK_SET) != 0)
      return proc_error(s_, line_, "The file " + file_ + " cannot be read twice: " + std::strerror(errno) + ".");
    const quv_dataset_routines *rt = DatasetStore::routines();
    quv_dataset *ds = nullptr;
    if (ds_open(s_, out_, QUV_DS_OUTPUT, &ds) != 0)
      return proc_error(s_, line_, "OUT=" + out_ + " cannot be created.");
    int32_t rc = 0;
    for (auto &c : cols_) {
      rc = c.numeric ? ds_define(ds, c.name, QUV_VAR_NUMERIC, 8)
                     : ds_define(ds, c.name, QUV_VAR_CHARACTER, static_cast<int32_t>(c.length));
      if (rc != 0) break;
    }
    if (rc == 0) rc = rt->define_end(ds);
    if (rc == 0) rc = write_rows(ds, fd);
    if (rc != 0) {
      rt->close(ds, QUV_DS_CLOSE_DISCARD);
      return rc;
    }
    rt->message(ds);
    return rt->close(ds, QUV_DS_CLOSE_KEEP);
  }

  int32_t write_rows(quv_dataset *ds, int fd) {
    const quv_dataset_routines *rt = DatasetStore::routines();
    ByteSource in(fd, -1);
    CsvReader r(in);
    std::string value;
    // The header was checked; only its field count matters now.
    size_t field = 0;
    int64_t records = 0;
    CsvReader::Status st;
    while ((st = r.next(value)) == CsvReader::kField) ++field;
    if (st != CsvReader::kRecordEnd || field != cols_.size()) return changed();
    field = 0;
    while (true) {
      st = r.next(value);
      if (st == CsvReader::kEnd) break;
      if (st == CsvReader::kError) {
        if (!r.error().empty() && r.error().rfind("Line ", 0) != 0)
          return proc_error(s_, line_, "The file " + file_ + " cannot be read: " + r.error() + ".");
        return changed();
      }
      if (st == CsvReader::kRecordEnd) {
        if (field != cols_.size() || ++records > records_) return changed();
        field = 0;
        int32_t rc = rt->add(ds);
        if (rc != 0) return rc;
        continue;
      }
      if (field == cols_.size()) return changed();
      const Column &c = cols_[field];
      int32_t vn = static_cast<int32_t>(++field);
      int32_t rc;
      if (c.numeric) {
        double v = quv_missing();
        if (!blank(value) && !reads_as_number(value, v)) return changed();
        rc = ds_put_num(ds, vn, v);
      } else {
        if (value.size() > c.length) return changed();
        rc = ds_put_char(ds, vn, value);
      }
      if (rc != 0) return rc;
    }
    return records == records_ ? 0 : changed();
  }

  Session &s_;
  int line_;
  std::string file_, out_;
  Fd input_, spool_;
  std::vector<Column> cols_;
  int64_t records_ = 0;
};

// Reads at most `limit` + 1 bytes of a file: more than `limit` means the
// file is longer. False when it cannot be read.
bool read_prefix(const std::string &path, size_t limit, std::string &out) {
  Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) return false;
  out.clear();
  ByteSource in(f.fd, -1);
  while (out.size() <= limit && in.take_until("", out, limit + 1 - out.size()) > 0) {
  }
  return in.failed().empty();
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
  // First pass: lengths from the names and sizes; a text past the limit is
  // left blank.
  size_t lengths[3] = {1, 1, 1};
  std::vector<bool> too_long(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const fs::path &p = files[i];
    lengths[0] = std::max(lengths[0], p.filename().string().size());
    lengths[1] = std::max(lengths[1], p.string().size());
    uintmax_t size = fs::file_size(p, ec);
    if (ec) return proc_error(s, line, "The file " + p.string() + " cannot be read.");
    if (size > kValueLimit) {
      too_long[i] = true;
      s.log.warning(p.string() +
                    " is longer than 1048576 bytes; its text is left blank, its path is kept.");
    } else {
      lengths[2] = std::max(lengths[2], static_cast<size_t>(size));
    }
  }
  const quv_dataset_routines *rt = DatasetStore::routines();
  quv_dataset *ds = nullptr;
  if (ds_open(s, out, QUV_DS_OUTPUT, &ds) != 0)
    return proc_error(s, line, "OUT=" + out + " cannot be created.");
  const char *names[3] = {"name", "path", "text"};
  int32_t rc = 0;
  for (int j = 0; rc == 0 && j < 3; ++j)
    rc = ds_define(ds, names[j], QUV_VAR_CHARACTER, static_cast<int32_t>(lengths[j]));
  if (rc == 0) rc = rt->define_end(ds);
  std::string text;
  for (size_t i = 0; rc == 0 && i < files.size(); ++i) {
    text.clear();
    if (!too_long[i]) {
      if (!read_prefix(files[i].string(), lengths[2], text)) {
        rc = proc_error(s, line, "The file " + files[i].string() + " cannot be read.");
        break;
      }
      if (text.size() > lengths[2]) {
        rc = proc_error(s, line, "The file " + files[i].string() + " changed while it was imported.");
        break;
      }
    }
    rc = ds_put_char(ds, 1, files[i].filename().string());
    if (rc == 0) rc = ds_put_char(ds, 2, files[i].string());
    if (rc == 0) rc = ds_put_char(ds, 3, text);
    if (rc == 0) rc = rt->add(ds);
  }
  if (rc != 0) {
    rt->close(ds, QUV_DS_CLOSE_DISCARD);
    return rc;
  }
  rt->message(ds);
  return rt->close(ds, QUV_DS_CLOSE_KEEP);
}

}  // namespace

int32_t proc_import(StepContext &ctx) {
  Session &s = current_session();
  const SourceStatement &st = ctx.statements[0];
  std::vector<ProcOption> opts;
  std::string err;
  if (!split_options(st.text, 2, opts, &err)) return proc_error(s, st.line, err + ".");
  std::string file, out, dbms = "CSV", dbms_given;
  for (auto &o : opts) {
    if (o.key == "DATAFILE") file = o.value;
    else if (o.key == "OUT") out = o.value;
    else if (o.key == "DBMS") dbms = upper_ascii(dbms_given = o.value);
    else if (o.key == "REPLACE") continue;
    else return proc_error(s, st.line, "IMPORT does not know the option " + o.key + ".");
  }
  if (ctx.statements.size() > 1)
    return proc_error(s, ctx.statements[1].line, "IMPORT takes no further statements.");
  if (file.empty() || out.empty())
    return proc_error(s, st.line, "IMPORT needs DATAFILE= and OUT=.");
  step_writes(ctx, out);
  if (dbms == "CSV") return CsvImport(s, st.line, file, out).run();
  if (dbms == "DIR") return import_dir(s, st.line, file, out);
  return proc_error(s, st.line, "DBMS= takes CSV or DIR; \"" + dbms_given + "\" is not one of them.");
}

}  // namespace quvhost
