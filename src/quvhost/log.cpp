#include "quvhost/log.h"

#include <cstdio>
#include <cstring>

namespace quvhost {

namespace {
const char *prefix(MsgClass cls) {
  switch (cls) {
    case MsgClass::Note: return "NOTE: ";
    case MsgClass::Warning: return "WARNING: ";
    case MsgClass::Error: return "ERROR: ";
    default: return "";
  }
}
}  // namespace

Log::~Log() {
  if (file_) std::fclose(file_);
}

bool Log::open_file(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "a");
  if (!f) return false;
  if (file_) std::fclose(file_);
  file_ = f;
  return true;
}

void Log::line(const std::string &text, MsgClass cls, int32_t set, int32_t number) {
  std::string full = prefix(cls) + text;
  if (to_stderr_) {
    std::fputs(full.c_str(), stderr);
    std::fputc('\n', stderr);
  }
  if (file_) {
    std::fputs(full.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
  records_.push_back({set, number, cls, full});
}

std::string Log::format(int32_t set, int32_t number, va_list args) const {
  const CatalogueEntry *e = find_message(set, number);
  char buf[1024];
  if (!e) {
    std::snprintf(buf, sizeof buf, "Message %d of set %d has no text in this host.", number, set);
    return buf;
  }
  va_list copy;
  va_copy(copy, args);
  std::vsnprintf(buf, sizeof buf, e->text, copy);
  va_end(copy);
  return buf;
}

void Log::message(int32_t set, int32_t number, va_list args) {
  const CatalogueEntry *e = find_message(set, number);
  line(format(set, number, args), e ? e->cls : MsgClass::Note, set, number);
}

void Log::message(int32_t set, int32_t number, ...) {
  va_list ap;
  va_start(ap, number);
  message(set, number, ap);
  va_end(ap);
}

bool Log::saw(int32_t set, int32_t number) const {
  for (const auto &r : records_)
    if (r.set == set && r.number == number) return true;
  return false;
}

bool Log::contains(const std::string &fragment) const {
  for (const auto &r : records_)
    if (r.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace quvhost
