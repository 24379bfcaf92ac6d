#include "quvhost/stmt_lexer.h"

#include <cctype>

namespace quvhost {

namespace {

bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)); }

}  // namespace

void scan_statement(const std::string &s, int line, std::vector<Token> &out) {
  size_t i = 0, n = s.size();
  while (i < n) {
    char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    Token t;
    t.line = line;
    if (c == '\'' || c == '"') {
      // Quoted string; a doubled quote stands for itself.
      char q = c;
      std::string v;
      size_t j = i + 1;
      bool closed = false;
      while (j < n) {
        if (s[j] == q) {
          if (j + 1 < n && s[j + 1] == q) {
            v += q;
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        if (s[j] == '\n') ++line;
        v += s[j++];
      }
      (void)closed;  // an unclosed string runs to the end of the statement
      t.cls = TK_QS;
      // Suffixes: 'd date, 't time, 'dt date-time, 'n name literal.
      auto suffix = [&](const char *sfx) {
        size_t k = 0;
        while (sfx[k] && j + k < n &&
               std::tolower(static_cast<unsigned char>(s[j + k])) == sfx[k])
          ++k;
        if (sfx[k] != 0) return false;
        if (j + k < n && name_char(s[j + k])) return false;
        j += k;
        return true;
      };
      if (suffix("dt")) t.cls = TK_DATETIME;
      else if (suffix("d")) t.cls = TK_DATE;
      else if (suffix("t")) t.cls = TK_TIME;
      else if (suffix("n")) t.cls = TK_CONSTANT;
      t.text = v;
      i = j;
      out.push_back(t);
      continue;
    }
    if (name_start(c) || (c == '$' && i + 1 < n && name_start(s[i + 1]))) {
      size_t j = i + 1;
      while (j < n && name_char(s[j])) ++j;
      std::string word = s.substr(i, j - i);
      // name.name[.name[.name]]: compound or catalogue name.
      int parts = 1;
      size_t k = j;
      while (k + 1 < n && s[k] == '.' && name_start(s[k + 1]) && c != '$') {
        size_t m = k + 1;
        while (m < n && name_char(s[m])) ++m;
        ++parts;
        k = m;
      }
      if (parts >= 2) {
        t.cls = parts == 2 ? TK_COMPOUND : TK_CATNAME;
        t.text = s.substr(i, k - i);
        i = k;
        out.push_back(t);
        continue;
      }
      // name. or name12. or name12.3: a format name.
      if (j < n && s[j] == '.' && (j + 1 >= n || !name_start(s[j + 1]))) {
        size_t m = j + 1;
        while (m < n && digit(s[m])) ++m;
        t.cls = TK_FMT;
        t.text = s.substr(i, m - i);
        i = m;
        out.push_back(t);
        continue;
      }
      if (c == '$') {
        t.cls = TK_FMT;
        t.text = word;
        i = j;
        out.push_back(t);
        continue;
      }
      t.cls = TK_NAMEX;
      t.text = word;
      i = j;
      out.push_back(t);
      continue;
    }
    if (digit(c) || (c == '.' && i + 1 < n && digit(s[i + 1]))) {
      size_t j = i;
      bool real = false;
      while (j < n && digit(s[j])) ++j;
      if (j < n && s[j] == '.') {
        real = true;
        ++j;
        while (j < n && digit(s[j])) ++j;
      }
      if (j < n && (s[j] == 'e' || s[j] == 'E')) {
        size_t m = j + 1;
        if (m < n && (s[m] == '+' || s[m] == '-')) ++m;
        if (m < n && digit(s[m])) {
          real = true;
          j = m;
          while (j < n && digit(s[j])) ++j;
        }
      }
      t.cls = real ? TK_NBR : TK_INT;
      t.text = s.substr(i, j - i);
      i = j;
      out.push_back(t);
      continue;
    }
    if (c == '.') {
      // Missing value: "." or ".A" .. ".Z" or "._".
      size_t j = i + 1;
      if (j < n && (std::isalpha(static_cast<unsigned char>(s[j])) || s[j] == '_') &&
          (j + 1 >= n || !name_char(s[j + 1])))
        ++j;
      t.cls = TK_MISSING;
      t.text = s.substr(i, j - i);
      i = j;
      out.push_back(t);
      continue;
    }
    t.cls = TK_NONE;
    t.text = std::string(1, c);
    ++i;
    out.push_back(t);
  }
}

std::vector<Token> scan_step(const std::vector<SourceStatement> &statements) {
  std::vector<Token> out;
  for (size_t k = 0; k < statements.size(); ++k) {
    const auto &st = statements[k];
    size_t first = out.size();
    scan_statement(st.text, st.line, out);
    // The procedure statement starts with PROC, which the grammar leaves out.
    if (k == 0 && out.size() > first && out[first].cls == TK_NAMEX) {
      std::string w = out[first].text;
      for (auto &ch : w) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (w == "PROC" || w == "PROCEDURE") out.erase(out.begin() + static_cast<long>(first));
    }
    Token end;
    end.cls = TK_ENDJB;
    end.text = ";";
    end.line = st.end_line ? st.end_line : st.line;
    out.push_back(end);
  }
  Token mark;
  mark.cls = TK_END_MARK;
  mark.text = "end of step";
  mark.line = statements.empty() ? 0 : (statements.back().end_line ? statements.back().end_line
                                                                    : statements.back().line);
  out.push_back(mark);
  return out;
}

}  // namespace quvhost
