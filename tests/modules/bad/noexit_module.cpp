// A procedure whose entry returns instead of ending its step.
#include "host/host.h"
#include "modules/module_entry.h"

extern "C" void quvnoexi() {}

QUV_DEFINE_MODULE(QUVNOEXI, "quvnoexi", quvnoexi, QUV_KIND_PROCEDURE, 0x3u, 'M', "no exit")
