// The quvlexor module: the LEXORINE procedure.
#include "host/host.h"
#include "lexorine/lexorine_step.h"
#include "modules/module_entry.h"

QUV_DEFINE_MODULE(QUVLEXOR, "quvlexor", quvlexor, QUV_KIND_PROCEDURE, 0x51564C58u, 'M',
                  "quvlexor: the LEXORINE text-parsing procedure.")
