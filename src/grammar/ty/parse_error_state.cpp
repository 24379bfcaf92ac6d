// The stop flag and message through which a callback aborts a parse. Each
// running parse has its own (installed for the thread by the parse run and
// put back after it, so nested parses keep theirs apart); outside a parse
// the calls act on the thread's idle state. Nothing here is shared between
// threads.
#include "foundation/d_string.h"
#include "grammar/ty/parse_stop_internal.h"
#include "grammar/ty/ty_engine.h"

namespace {

thread_local ty_parse_stop idle_stop = {0, nullptr};
thread_local ty_parse_stop *running_stop = nullptr;

ty_parse_stop *current() { return running_stop != nullptr ? running_stop : &idle_stop; }

}  // namespace

ty_parse_stop *swap_parse_stop_ty(ty_parse_stop *frame) {
  ty_parse_stop *previous = running_stop;
  running_stop = frame;
  return previous;
}

void set_parse_error_from_callback(const char *message) {
  ty_parse_stop *s = current();
  s->flag = 1;
  if (s->message == nullptr) s->message = init_d_string(100);
  strcpy_d_string(s->message, message != nullptr ? message : "");
}

void reset_parse_error_variables() {
  ty_parse_stop *s = current();
  s->flag = 0;
  if (s->message == nullptr)
    s->message = init_d_string(100);
  else
    clear_d_string(s->message);
}

void free_parse_error_variables() {
  if (idle_stop.message != nullptr) free_d_string(idle_stop.message);
  idle_stop.message = nullptr;
  idle_stop.flag = 0;
}

int32_t get_should_stop_parsing() { return current()->flag; }

d_string *get_parsing_errmsg() { return current()->message; }
