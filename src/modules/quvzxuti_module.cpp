// The quvzxuti module: the ZXUTIL utility procedure.
#include "host/host.h"
#include "modules/module_entry.h"
#include "zxutil/zx_entry.h"

QUV_DEFINE_MODULE(QUVZXUTI, "quvzxuti", quvzxuti, QUV_KIND_PROCEDURE, 0x51565A55u, '\0',
                  "quvzxuti: the ZXUTIL utility procedure.")
