// PROC EXPORT: a data set into a CSV file, header row first.
#include <cstdio>

#include "quvhost/datasets_procs.h"
#include "quvhost/step_inputs.h"

namespace quvhost {

namespace {

std::string csv_field(const std::string &v) {
  bool quote = v.find_first_of(",\"\r\n") != std::string::npos ||
               (!v.empty() && (v.front() == ' ' || v.back() == ' '));
  if (!quote) return v;
  std::string q = "\"";
  for (char c : v) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

}  // namespace

int32_t proc_export(StepContext &ctx) {
  Session &s = current_session();
  const SourceStatement &st = ctx.statements[0];
  std::vector<ProcOption> opts;
  std::string err;
  if (!split_options(st.text, 2, opts, &err)) return proc_error(s, st.line, err + ".");
  std::string data = s.last_dataset, file;
  for (auto &o : opts) {
    if (o.key == "DATA") data = o.value;
    else if (o.key == "OUTFILE") file = o.value;
    else if (o.key == "DBMS" && upper_ascii(o.value) == "CSV") continue;
    else if (o.key == "REPLACE") continue;
    else return proc_error(s, st.line, "EXPORT does not know the option " + o.key + ".");
  }
  if (data.empty() || file.empty())
    return proc_error(s, st.line, "EXPORT needs DATA= and OUTFILE=.");
  const quv_dataset_routines *r = DatasetStore::routines();
  quv_dataset *ds = nullptr;
  require_input(s, data);
  if (ds_open(s, data, QUV_DS_INPUT, &ds) != 0)
    return proc_error(s, st.line, "DATA=" + data + " cannot be read.");
  FILE *f = std::fopen(file.c_str(), "wb");
  if (!f) {
    r->close(ds, QUV_DS_CLOSE_KEEP);
    return proc_error(s, st.line, "The file " + file + " cannot be written.");
  }
  std::string line;
  for (size_t j = 0; j < ds->vars.size(); ++j) {
    if (j) line += ",";
    line += csv_field(ds->vars[j].name);
  }
  line += "\n";
  bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  int32_t rc = 0;
  int64_t rows = 0;
  while (ok && (rc = r->read_next(ds)) == 0) {
    line.clear();
    for (size_t j = 0; j < ds->vars.size(); ++j) {
      int32_t vn = static_cast<int32_t>(j + 1);
      if (j) line += ",";
      if (ds->vars[j].type == QUV_VAR_NUMERIC) {
        double v = ds_get_num(ds, vn);
        if (v == v) line += format_number(s, v);  // missing: an empty field
      } else {
        line += csv_field(ds_get_char(ds, vn));
      }
    }
    // A lone empty value is quoted: a blank line would be read as no record.
    if (line.empty() && ds->vars.size() == 1) line = "\"\"";
    line += "\n";
    ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    ++rows;
  }
  ok = (std::fclose(f) == 0) && ok;
  r->close(ds, QUV_DS_CLOSE_KEEP);
  if (rc != 0 && rc != QUV_DS_EOF) return rc;
  if (!ok) return proc_error(s, st.line, "Writing " + file + " failed.");
  s.log.note("" + std::to_string(rows) + " observations were written to " + file + ".");
  return 0;
}

}  // namespace quvhost
