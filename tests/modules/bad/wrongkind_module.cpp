// A module that declares itself a function module but is run as a procedure.
#include "host/host.h"
#include "modules/module_entry.h"

extern "C" void quvwrong() { xexit(0, 0); }

QUV_DEFINE_MODULE(QUVWRONG, "quvwrong", quvwrong, QUV_KIND_FUNCTION, 0x2u, 'M', "wrong kind")
