// LEXORINE steps over small document collections: the rows of the KEY and
// OUT data sets read back by name, and the variable layout of a data set.
#pragma once

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/dataset_routines.h"
#include "lexorine_fixture.h"

class Documents : public LexorineHost {
 protected:
  using Row = std::map<std::string, std::string>;

  // Every observation of a data set as name -> value (trailing blanks off).
  std::vector<Row> rows(const std::string &spec) {
    std::vector<Row> out;
    quv_dataset *ds = nullptr;
    if (xoopen(spec.c_str(), -1, QUV_DS_INPUT, &ds) != 0) return out;
    std::vector<quv_var_info> vars;
    for (int32_t v = 1;; ++v) {
      quv_var_info info{};
      if (xvname(ds, v, &info) != 0 || !info.name[0]) break;
      vars.push_back(info);
    }
    while (xvread(ds) == 0) {
      Row r;
      for (size_t j = 0; j < vars.size(); ++j) {
        auto v = static_cast<int32_t>(j + 1);
        if (vars[j].type == QUV_VAR_NUMERIC) {
          double d = 0;
          xvget1f(ds, v, &d);
          std::ostringstream s;
          if (quv_is_missing(d)) s << "."; else s << d;
          r[vars[j].name] = s.str();
        } else {
          std::string t(static_cast<size_t>(vars[j].length), ' ');
          xvget1c(ds, v, t.data(), vars[j].length);
          while (!t.empty() && t.back() == ' ') t.pop_back();
          r[vars[j].name] = t;
        }
      }
      out.push_back(r);
    }
    xoclose(ds, 0);
    return out;
  }
  // The KEY term rows (not summary rows) by term.
  std::map<std::string, Row> keyRows(const std::string &spec = "work.k") {
    std::map<std::string, Row> out;
    for (Row &r : rows(spec))
      if (r["_ispar"] != "+") out[r["Term"]] = r;
    return out;
  }
  // Variables as "name:type:length@position".
  std::vector<std::string> layout(const std::string &spec) {
    std::vector<std::string> out;
    quv_dataset *ds = nullptr;
    if (xoopen(spec.c_str(), -1, QUV_DS_INPUT, &ds) != 0) return out;
    for (int32_t v = 1;; ++v) {
      quv_var_info info{};
      if (xvname(ds, v, &info) != 0 || !info.name[0]) break;
      out.push_back(std::string(info.name) + ":" + (info.type == QUV_VAR_NUMERIC ? "n" : "c") +
                    std::to_string(info.length) + "@" + std::to_string(info.position));
    }
    xoclose(ds, 0);
    return out;
  }
  bool exists(const std::string &spec) { return xoexist(spec.c_str(), -1) == 1; }
};
