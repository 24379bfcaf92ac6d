// A module whose image-information record carries a wrong magic number.
#include "host/host.h"
#include "modules/module_entry.h"

extern "C" void quvbadma() { xexit(0, 0); }

QUV_DEFINE_MODULE(QUVBADMA, "quvbadma", quvbadma, QUV_KIND_PROCEDURE, 0x1u, 'M', "bad magic")

namespace {
struct Spoil {
  Spoil() { vi_mcn.magic = 0xDEADBEEFu; }
} spoil;
}  // namespace
