// The session log: numbered messages from the host's catalogue, formatted
// lines and return-code texts, written to standard error and to --log.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quvhost {

enum class MsgClass : char { None = ' ', Note = 'N', Warning = 'W', Error = 'E' };

struct CatalogueEntry {
  int32_t set;
  int32_t number;
  MsgClass cls;
  const char *text;  // printf format
};

// The catalogue entry of a message, or null.
const CatalogueEntry *find_message(int32_t set, int32_t number);
// Every entry (for tests and listings).
const std::vector<CatalogueEntry> &message_catalogue();

// Text of a return code (without class prefix).
std::string return_code_text(int32_t code);

struct LogRecord {
  int32_t set = 0;     // 0 for lines that are not numbered messages
  int32_t number = 0;
  MsgClass cls = MsgClass::None;
  std::string text;    // the line as written, prefix included
};

class Log {
 public:
  ~Log();
  // Also write to this file (appending). False when it cannot be opened.
  bool open_file(const std::string &path);
  void set_stderr(bool on) { to_stderr_ = on; }

  void line(const std::string &text, MsgClass cls = MsgClass::None, int32_t set = 0,
            int32_t number = 0);
  void note(const std::string &text) { line(text, MsgClass::Note); }
  void warning(const std::string &text) { line(text, MsgClass::Warning); }
  void error(const std::string &text) { line(text, MsgClass::Error); }

  // Formats a numbered message; unknown numbers give a generic text.
  std::string format(int32_t set, int32_t number, va_list args) const;
  void message(int32_t set, int32_t number, va_list args);
  void message(int32_t set, int32_t number, ...);

  const std::vector<LogRecord> &records() const { return records_; }
  bool saw(int32_t set, int32_t number) const;
  bool contains(const std::string &fragment) const;
  void clear() { records_.clear(); }

 private:
  FILE *file_ = nullptr;
  bool to_stderr_ = true;
  std::vector<LogRecord> records_;
};

}  // namespace quvhost
