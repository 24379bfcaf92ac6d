// The state of one `quv` session: log, macro variables, options, pools,
// anchors, registered functions and the step being run. The host routines
// the modules reach through the routine table act on the current session.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host_table.h"
#include "host/statement.h"
#include "quvhost/log.h"
#include "quvhost/pools.h"
#include "quvhost/progress.h"
#include "quvhost/source_lines.h"

namespace quvhost {

class DatasetStore;
class ExtFileStore;
class TkbStore;
class TkeaaStore;
class NationalStore;
struct OutputRouting;

// Thrown by the step exit routine; only the host catches it.
struct StepExit {
  int32_t code;
  std::string text;  // the failure the closing line names; empty: the code's text
  bool not_run = false;  // the host ended the step before it did anything: `text` says why
};

// One statement of the program text: its text (without the ';') and the
// line of its first character.
struct SourceStatement {
  std::string text;
  int line = 0;
  int end_line = 0;  // line of the ';'
};

// Everything one step owns; freed when the step ends.
struct StepContext {
  std::string proc_name;                      // upper case
  std::vector<SourceStatement> statements;    // the procedure statement first
  quv_pool *pool = nullptr;                   // the step's procedure pool
  std::vector<quv_exit_routine> exit_routines;
  // Parsed statement records and the memory behind them.
  quv_stmt *first_stmt = nullptr;
  std::vector<std::unique_ptr<char[]>> arena;
  int32_t statement_errors = 0;
  bool frame_open = false;
  // LIB.MEMBER of the last data set the step asked to read and found
  // missing (the data-set layer logged it then): the code's text names it.
  std::string missing_dataset;
  // The data sets (LIB.MEMBER) the step reads and writes, as far as the
  // host knows them: the parsed statements' and its own procedures'.
  std::vector<std::string> reads, writes;
  quv_screen_hook screen = nullptr;  // the procedure's name-screening hook

  char *keep(const std::string &s);
  void *keep_zeroed(size_t n);
};

// A procedure the host runs itself (IMPORT, EXPORT, SORT, PRINT, CONTENTS
// come with the data-set layer). Returns the step's code.
using BuiltinProcedure = std::function<int32_t(StepContext &)>;

class Session {
 public:
  Session();
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  // Which file and line a statement's line number names (before the log,
  // which asks it).
  SourceLines sources;
  Log log;
  Pools pools;
  // Counts and notes of the running step (see progress.h).
  std::unique_ptr<StepProgress> progress;

  // Macro variables: names are case-blind (stored upper case).
  std::map<std::string, std::string> macros;
  bool set_macro(const std::string &name, const std::string &value);
  const std::string *get_macro(const std::string &name) const;
  bool delete_macro(const std::string &name);

  // Registries filled by global statements. The data-set layer gives them
  // their meaning (libraries are SQLite files, file references are paths).
  std::map<std::string, std::string> librefs;
  std::map<std::string, std::string> filerefs;
  std::map<std::string, std::string> options;  // VALIDVARNAME, MISSING, ...
  std::map<std::string, BuiltinProcedure> builtins;
  std::string work_dir;
  std::string last_dataset;  // the data set DATA= defaults to, once one exists
  // Data sets (LIB.MEMBER) that a failed step, or one that was not run, was
  // to write and did not: the step and the line it starts on.
  struct Unwritten {
    std::string step;
    int line = 0;
    bool ran = true;
  };
  std::map<std::string, Unwritten> unwritten;
  std::string encoding = "UTF-8";  // set with set_encoding
  std::string root;          // QUVROOT

  // Named anchors and the function registry.
  std::map<std::string, std::unique_ptr<void *>> anchors;
  std::map<std::string, quv_function_impl> functions;

  // The routine table and the two anchors handed to every module.
  quv_host_table table{};
  quv_anchor anchor1{};
  quv_anchor anchor2{};

  StepContext *step = nullptr;

  // The session's character classes and lower-case map, which follow its
  // encoding: see set_encoding.
  uint8_t char_class[256];
  uint8_t lower[256];
  // Sets the session encoding (a name the national-language services know)
  // and rebuilds the character classes for it.
  void set_encoding(const std::string &name);

  // Makes this the session the host routines act on.
  void make_current();

  // External files, ordered trees, associative arrays and national-language
  // services (their handles are checked against these stores).
  std::unique_ptr<NationalStore> national;
  std::unique_ptr<TkbStore> tkbplus;
  std::unique_ptr<TkeaaStore> tkeaa;
  std::unique_ptr<ExtFileStore> extfiles;
  // Where procedure output goes (destinations.h).
  std::unique_ptr<OutputRouting> routing;

  // The data-set layer (libraries in librefs); last, so it closes first.
  std::unique_ptr<DatasetStore> datasets;
};

// The text of a return code for the step: QUV_DS_NOT_FOUND names the data
// set the step found missing, when there is one; otherwise
// return_code_text.
std::string step_code_text(const StepContext *step, int32_t code);

// Releases what a step left of the host's services (external files still
// assigned, trees in the step's memory); called before the step's pools go.
void end_step_host_services(Session &s);

Session &current_session();
Session *current_session_or_null();

// Fills a routine table with the host's routines.
void fill_host_table(quv_host_table &table);

}  // namespace quvhost
