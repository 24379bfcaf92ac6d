// Outside bytes into the segmentation dictionary loader, through the
// in-process host (its pools and log), then a short text matched against
// whatever the loader accepted. A damaged image must be refused with the
// loader's message, never read out of bounds.
#include <cstdint>
#include <cstring>
#include <memory>

#include "host/host.h"
#include "lexorine/dict_parser.h"
#include "lexorine/seg_dictionary.h"
#include "quvhost/session.h"

namespace {

struct Host {
  Host() {
    session = std::make_unique<quvhost::Session>();
    session->log.set_stderr(false);
    session->make_current();
    quv_host_attach(&session->anchor1, &session->anchor2);
  }
  std::unique_ptr<quvhost::Session> session;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Host host;
  DBTParseContext ctx{};
  ctx.languageCode = DBT_LANG_SIMPLIFIED_CHINESE;
  if (LoadDictImage(&ctx, data, size) == 0) {
    // Every class entry the loader accepted must stay inside the image.
    for (uint16_t unit : {0x4E00, 0x5927, 0x5B66, 0x0041, 0xAC00, 0x3042})
      (void)dictSectionBPosition(ctx.dictionary, unit);
  }
  UnloadDict(&ctx);
  if (ctx.dictionary) xmfree(ctx.dictionary, sizeof(DictInfo));
  return 0;
}
