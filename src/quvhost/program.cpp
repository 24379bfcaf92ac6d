#include "quvhost/program.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>

#include "modules/module_entry.h"
#include "quvhost/data_step.h"
#include "quvhost/datasets.h"
#include "quvhost/filerefs.h"
#include "quvhost/step_inputs.h"
#include "quvhost/stmt_lexer.h"

namespace quvhost {

namespace {

std::string upper(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// First word of a statement (letters, digits, '_', a leading '%').
std::string first_word(const std::string &s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  size_t j = i;
  if (j < s.size() && s[j] == '%') ++j;
  while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
  return upper(s.substr(i, j - i));
}

std::string after_word(const std::string &s, const std::string &word) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(std::min(s.size(), i + word.size()));
}

// `filename NAME 'path';` assigns a file reference; `filename NAME clear;`
// ends one. False (with a message) when the statement is not valid.
bool filename_statement(Session &s, const SourceStatement &st) {
  std::vector<Token> toks;
  scan_statement(st.text, st.line, toks);
  if (toks.size() == 3 && toks[1].cls == TK_NAMEX) {
    std::string ref = upper(toks[1].text);
    if (ref.size() > 8) {
      s.log.message(175, 43, st.line, ref.c_str());
      return false;
    }
    if (toks[2].cls == TK_QS) {
      if (int32_t rc = fileref_assign(s, ref, toks[2].text, nullptr)) {
        s.log.message(175, 47, st.line, ref.c_str(), return_code_text(rc).c_str());
        return false;
      }
      return true;
    }
    if (upper(toks[2].text) == "CLEAR") {
      fileref_release(s, ref);  // clearing an unassigned name is harmless
      return true;
    }
  }
  s.log.message(175, 42, st.line, "FILENAME");
  return false;
}

}  // namespace

FileFault read_program_file(const std::string &path, std::string &text, std::string &why) {
  text.clear();
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return FileFault::kFolder;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    why = std::strerror(errno);
    return FileFault::kUnreadable;
  }
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (text.size() + got > kMaxProgramBytes) {
      std::fclose(f);
      text.clear();
      return FileFault::kTooLarge;
    }
    text.append(buf, got);
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    why = "a read failed";
    text.clear();
    return FileFault::kUnreadable;
  }
  return FileFault::kNone;
}

bool next_statement(const std::string &text, size_t &pos, int &line, SourceStatement &out,
                    TextProblem *problem) {
  out = SourceStatement{};
  std::string buf;
  bool started = false;
  bool star_comment = false;
  size_t n = text.size();
  while (pos < n) {
    char c = text[pos];
    if (c == '/' && pos + 1 < n && text[pos + 1] == '*') {
      // Block comment: skipped, its newlines still count.
      size_t end = text.find("*/", pos + 2);
      if (end == std::string::npos && problem) *problem = {TextProblem::kUnclosedComment, line};
      size_t stop = end == std::string::npos ? n : end + 2;
      for (size_t k = pos; k < stop; ++k)
        if (text[k] == '\n') ++line;
      pos = stop;
      if (started) buf += ' ';
      continue;
    }
    if (!started) {
      if (std::isspace(static_cast<unsigned char>(c))) {
        if (c == '\n') ++line;
        ++pos;
        continue;
      }
      started = true;
      out.line = line;
      star_comment = c == '*' || (c == '%' && pos + 1 < n && text[pos + 1] == '*');
    }
    if (c == '\'' || c == '"') {
      size_t k = pos + 1;
      while (k < n) {
        if (text[k] == c) {
          if (k + 1 < n && text[k + 1] == c) {
            k += 2;
            continue;
          }
          break;
        }
        ++k;
      }
      if (k >= n && problem) *problem = {TextProblem::kUnclosedQuote, line};
      size_t stop = k < n ? k + 1 : n;
      for (size_t m = pos; m < stop; ++m)
        if (text[m] == '\n') ++line;
      buf.append(text, pos, stop - pos);
      pos = stop;
      continue;
    }
    if (c == ';') {
      out.end_line = line;
      ++pos;
      if (star_comment || trim(buf).empty()) {
        // "* ... ;" is a comment statement and ";" alone a null statement:
        // read on.
        buf.clear();
        started = star_comment = false;
        continue;
      }
      out.text = buf;
      return true;
    }
    if (c == '\n') ++line;
    buf += c;
    ++pos;
  }
  if (started && !star_comment && !trim(buf).empty()) {
    out.text = buf;
    out.end_line = line;
    return true;
  }
  return false;
}

TextProblem check_program_text(const std::string &text) {
  TextProblem problem;
  size_t pos = 0;
  int line = 1;
  SourceStatement st;
  while (next_statement(text, pos, line, st, &problem)) {
  }
  // A zero byte anywhere (a quoted path would be cut at it) comes first
  // when it comes before the other problem.
  size_t zero = text.find('\0');
  if (zero != std::string::npos) {
    int zero_line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(zero), '\n'));
    if (problem.kind == TextProblem::kNone || zero_line <= problem.line)
      problem = {TextProblem::kZeroByte, zero_line};
  }
  return problem;
}

bool resolve_macros(Session &s, const std::string &text, int line, std::string &result) {
  // A value that names its own macro is resolved again on every pass, and
  // the text around each reference is copied each time: that copying is
  // held within the limit too (beyond the text given).
  const size_t copy_limit = kMaxResolvedLength + text.size();
  auto refuse = [&] {
    s.log.message(175, 51, line, static_cast<int>(kMaxResolvedLength));
    result.clear();
    return false;
  };
  std::string cur = text;
  for (int pass = 0; pass < 10; ++pass) {
    std::string out;
    bool changed = false;
    bool in_single = false, in_double = false;
    for (size_t i = 0; i < cur.size(); ++i) {
      char c = cur[i];
      if (c == '\'' && !in_double) in_single = !in_single;
      if (c == '"' && !in_single) in_double = !in_double;
      if (c == '&' && !in_single && i + 1 < cur.size() &&
          (std::isalpha(static_cast<unsigned char>(cur[i + 1])) || cur[i + 1] == '_')) {
        size_t j = i + 1;
        while (j < cur.size() && (std::isalnum(static_cast<unsigned char>(cur[j])) || cur[j] == '_'))
          ++j;
        std::string name = cur.substr(i + 1, j - i - 1);
        const std::string *v = s.get_macro(name);
        if (v) {
          if (out.size() + v->size() > kMaxResolvedLength) return refuse();
          out += *v;
          if (j < cur.size() && cur[j] == '.') ++j;  // "&name." ends the name
          i = j - 1;
          changed = true;
          continue;
        }
        if (pass == 0) s.log.message(175, 40, line, name.c_str());
      }
      if (out.size() >= copy_limit) return refuse();
      out += c;
    }
    cur = std::move(out);
    if (!changed) break;
  }
  result = std::move(cur);
  return true;
}

bool ProgramRunner::global_statement(const SourceStatement &st, const std::string &kw) {
  if (kw == "%LET") {
    std::string rest = after_word(st.text, "%let");
    auto eq = rest.find('=');
    std::string name = trim(rest.substr(0, eq == std::string::npos ? rest.size() : eq));
    std::string value = eq == std::string::npos ? "" : trim(rest.substr(eq + 1));
    if (eq == std::string::npos || !session_.set_macro(name, value)) {
      session_.log.message(175, 41, st.line, name.c_str());
      failed_ = true;
    }
    return true;
  }
  if (kw == "%PUT") {
    session_.log.line(trim(after_word(st.text, "%put")));
    return true;
  }
  if (kw == "FILENAME") {
    if (!filename_statement(session_, st)) failed_ = true;
    return true;
  }
  if (kw == "LIBNAME") {
    std::vector<Token> toks;
    scan_statement(st.text, st.line, toks);
    if (toks.size() == 3 && toks[1].cls == TK_NAMEX && toks[2].cls == TK_QS) {
      std::string ref = upper(toks[1].text);
      if (ref.size() > 8) {
        session_.log.message(175, 43, st.line, ref.c_str());
        failed_ = true;
      } else {
        session_.librefs[ref] = toks[2].text;
      }
    } else {
      session_.log.message(175, 42, st.line, kw.c_str());
      failed_ = true;
    }
    return true;
  }
  if (kw == "OPTIONS" || kw == "OPTION") {
    std::vector<Token> toks;
    scan_statement(st.text, st.line, toks);
    for (size_t i = 1; i < toks.size(); ++i) {
      std::string name = upper(toks[i].text);
      if (i + 2 < toks.size() && toks[i + 1].text == "=") {
        session_.options[name] = toks[i + 2].text;
        i += 2;
      } else {
        session_.options[name] = "YES";
      }
    }
    return true;
  }
  if (kw == "RUN" || kw == "QUIT") return true;  // nothing to end
  return false;
}

namespace {

// Runs `f`, turning a standard exception into a logged error. False when
// one was caught.
template <typename F>
bool guarded(Session &s, const std::string &proc, F f) {
  try {
    f();
    return true;
  } catch (const std::bad_alloc &) {
    s.log.message(175, 39, proc.c_str());
  } catch (const std::exception &e) {
    s.log.message(175, 38, proc.c_str(), e.what());
  }
  return false;
}

}  // namespace

int32_t ProgramRunner::call_procedure(StepContext &ctx) {
  if (ctx.proc_name == "DATA") {
    DataStepProgram program;
    std::string error;
    int error_line = 0;
    const bool parsed = parse_data_step(ctx.statements, program, error, error_line);
    // A step refused for a bad statement after DATA still leaves its output
    // missing for the steps after it.
    if (!program.output.empty() && upper(program.output) != "_NULL_") step_writes(ctx, program.output);
    if (!parsed) {
      session_.log.message(175, 61, error_line, error.c_str());
      return QUV_RC_FAILURE;
    }
    require_input(session_, program.input);
    return run_data_step(session_, loader_, program);
  }
  auto bi = session_.builtins.find(ctx.proc_name);
  if (bi != session_.builtins.end()) return bi->second(ctx);
  std::string module = ModuleLoader::module_for_procedure(ctx.proc_name);
  const LoadedModule *m = loader_.load(module, QUV_KIND_PROCEDURE);
  if (!m) {
    session_.log.message(175, 34, ctx.proc_name.c_str());
    return QUV_RC_FAILURE;
  }
  auto entry = reinterpret_cast<void (*)()>(m->entry);
  entry();
  session_.log.message(175, 35, ctx.proc_name.c_str());
  return QUV_RC_FAILURE;
}

int32_t ProgramRunner::run_step(const std::string &proc, std::vector<SourceStatement> statements) {
  StepContext ctx;
  ctx.proc_name = upper(proc);
  ctx.statements = std::move(statements);
  session_.make_current();
  session_.step = &ctx;
  session_.progress->begin(ctx.proc_name);
  int32_t code = QUV_RC_FAILURE;
  std::string failure;  // what the procedure named as its failure, if anything
  bool not_run = false;  // the host ended it before it did anything (failure says why)
  // Whatever the procedure throws (running out of memory included) ends
  // the step, not quv: the clean-up below still runs.
  guarded(session_, ctx.proc_name, [&] {
    try {
      code = call_procedure(ctx);
    } catch (const StepExit &e) {
      code = e.code;
      failure = e.text;
      not_run = e.not_run;
    } catch (const std::exception &) {
      code = QUV_RC_FAILURE;
      throw;
    } catch (...) {
      code = QUV_RC_FAILURE;
      session_.log.message(175, 38, ctx.proc_name.c_str(), "an exception of an unknown kind");
    }
  });
  session_.progress->end();
  // What the exit routines close of a failed step is discarded with it.
  if (code != 0) session_.datasets->step_failed();
  // Exit routines of function modules, once per step, in registration order.
  for (auto routine : ctx.exit_routines) {
    guarded(session_, ctx.proc_name, [&] {
      try {
        routine();
      } catch (const StepExit &) {
      }
    });
  }
  // Data sets the step left open: kept on success, discarded on failure.
  if (!guarded(session_, ctx.proc_name, [&] { session_.datasets->end_step(code == 0); }))
    code = QUV_RC_FAILURE;
  guarded(session_, ctx.proc_name, [&] { end_step_host_services(session_); });
  session_.step = nullptr;
  session_.pools.end_step();
  note_step_outputs(session_, ctx, code == 0, !not_run);
  if (code == 0) {
    session_.log.message(175, 36, ctx.proc_name.c_str());
  } else if (not_run) {
    session_.log.message(175, 75, ctx.proc_name.c_str(), failure.c_str());
    // A module's own macro variable (SYSLEXORINE, SYSZXUTIL) would have
    // said why its step failed; the module did not get to say it.
    if (ctx.proc_name != "DATA" && !session_.builtins.count(ctx.proc_name))
      session_.set_macro("SYS" + ctx.proc_name, "The step was not run: " + failure + ".");
    failed_ = true;
  } else {
    std::string text = failure.empty() ? step_code_text(&ctx, code) : failure;
    char num[32];
    if (code < 0) std::snprintf(num, sizeof num, "0x%08X", static_cast<unsigned>(code));
    else std::snprintf(num, sizeof num, "%d", code);
    session_.log.message(175, 37, ctx.proc_name.c_str(), num, text.c_str());
    failed_ = true;
  }
  results_.push_back({ctx.proc_name, code, ctx.statements.empty() ? 0 : ctx.statements[0].line});
  return code;
}

bool ProgramRunner::next_resolved(SourceStatement &st, bool &resolved) {
  while (!sources_.empty()) {
    Source &src = sources_.back();
    if (!next_statement(src.text, src.pos, src.line, st)) {
      if (sources_.size() == 1) return false;
      sources_.pop_back();  // the file ends: the text that included it goes on
      continue;
    }
    st.line += src.base;
    st.end_line += src.base;
    std::string out;
    resolved = resolve_macros(session_, st.text, st.line, out);
    st.text = std::move(out);
    const std::string kw = resolved ? first_word(st.text) : std::string();
    if (kw == "%INCLUDE" || kw == "%INC") {
      if (include(st)) continue;
      resolved = false;
      st.text.clear();
    }
    return true;
  }
  return false;
}

bool ProgramRunner::include(const SourceStatement &st) {
  std::vector<Token> toks;
  scan_statement(after_word(st.text, first_word(st.text)), st.line, toks);
  if (toks.size() != 1 || (toks[0].cls != TK_QS && toks[0].cls != TK_NAMEX)) {
    session_.log.message(175, 66, st.line);
    return false;
  }
  // A quoted path is taken from the working folder, as written; a file
  // reference names its path.
  std::string path = toks[0].text;
  if (toks[0].cls == TK_NAMEX) {
    const std::string ref = upper(path);
    const std::string *assigned = fileref_path(session_, ref);
    if (!assigned) {
      session_.log.message(175, 69, st.line, ref.c_str());
      return false;
    }
    path = *assigned;
  }
  if (sources_.size() > static_cast<size_t>(kMaxIncludeDepth)) {
    session_.log.message(175, 68, st.line, kMaxIncludeDepth, path.c_str());
    return false;
  }
  Source file;
  std::string why;
  switch (read_program_file(path, file.text, why)) {
    case FileFault::kNone: break;
    case FileFault::kFolder: why = "it is a folder"; break;
    case FileFault::kTooLarge: why = "it is larger than 64 MiB"; break;
    case FileFault::kUnreadable: break;
  }
  if (why.empty()) {
    // Its own comments and quotes must close in it, as the program's do.
    const TextProblem problem = check_program_text(file.text);
    const std::string at = "its line " + std::to_string(problem.line);
    if (problem.kind == TextProblem::kUnclosedComment) why = at + " opens a /* comment that is not closed";
    if (problem.kind == TextProblem::kUnclosedQuote) why = at + " opens a quoted string that is not closed";
    if (problem.kind == TextProblem::kZeroByte) why = at + " holds a zero byte";
  }
  if (why.empty()) {
    const auto lines = 1 + std::count(file.text.begin(), file.text.end(), '\n');
    file.base = session_.sources.range(path, static_cast<int>(lines));
    if (file.base < 0) why = "the program has included more lines than can be numbered";
  }
  if (!why.empty()) {
    session_.log.message(175, 67, st.line, path.c_str(), why.c_str());
    return false;
  }
  sources_.push_back(std::move(file));
  return true;
}

int ProgramRunner::run(const std::string &text) {
  session_.log.begin_program();
  TextProblem problem = check_program_text(text);
  if (problem.kind != TextProblem::kNone) {
    int number = problem.kind == TextProblem::kUnclosedComment ? 48
                 : problem.kind == TextProblem::kUnclosedQuote ? 49
                                                               : 50;
    session_.log.message(175, number, problem.line);
    failed_ = true;
  } else {
    sources_.assign(1, Source{text});
    try {
      run_statements();
    } catch (const std::bad_alloc &) {
      session_.log.message(175, 57);
      failed_ = true;
    } catch (const std::exception &e) {
      session_.log.message(175, 58, e.what());
      failed_ = true;
    }
  }
  sources_.clear();
  session_.log.end_program();
  return failed_ ? 1 : 0;
}

void ProgramRunner::run_statements() {
  SourceStatement st;
  bool resolved = true;
  bool have = next_resolved(st, resolved);
  while (have) {
    if (!resolved) {
      failed_ = true;
      have = next_resolved(st, resolved);
      continue;
    }
    std::string kw = first_word(st.text);
    if (kw == "PROC" || kw == "PROCEDURE" || kw == "DATA") {
      // A step: its statements up to RUN (or QUIT, or the next step). A
      // data step runs as the step named DATA.
      std::vector<Token> toks;
      scan_statement(st.text, st.line, toks);
      std::string proc = kw == "DATA" ? "DATA"
                         : toks.size() >= 2 && toks[1].cls == TK_NAMEX ? upper(toks[1].text)
                                                                       : "";
      std::vector<SourceStatement> stmts{st};
      bool all_resolved = true;
      have = false;
      SourceStatement next;
      bool ok = true;
      while (next_resolved(next, ok)) {
        if (!ok) {
          all_resolved = false;
          continue;
        }
        std::string k = first_word(next.text);
        if (k == "RUN" || k == "QUIT") break;
        if (k == "PROC" || k == "PROCEDURE" || k == "DATA") {
          st = next;
          have = true;
          break;
        }
        if (k == "%LET" || k == "%PUT" || k == "LIBNAME" || k == "FILENAME" || k == "OPTIONS") {
          global_statement(next, k);
          continue;
        }
        stmts.push_back(next);
      }
      if (proc.empty()) {
        session_.log.message(175, 44, stmts[0].line);
        failed_ = true;
      } else if (!all_resolved) {
        session_.log.message(175, 52, proc.c_str());
        failed_ = true;
        // What a DATA step that was not run was to write is missing for
        // the steps after it (the PROC statement of a module tells no
        // outputs before its grammar reads it).
        StepContext skipped;
        skipped.proc_name = proc;
        skipped.statements = {stmts[0]};
        if (proc == "DATA" && toks.size() >= 2 && (toks[1].cls == TK_NAMEX || toks[1].cls == TK_COMPOUND) &&
            upper(toks[1].text) != "_NULL_")
          step_writes(skipped, toks[1].text);
        note_step_outputs(session_, skipped, false, false);
      } else {
        run_step(proc, std::move(stmts));
      }
      if (have) {
        resolved = true;
        continue;
      }
      have = next_resolved(st, resolved);
      continue;
    }
    if (!global_statement(st, kw)) {
      session_.log.message(175, 46, st.line, kw.c_str());
      failed_ = true;
    }
    have = next_resolved(st, resolved);
  }
}

}  // namespace quvhost
