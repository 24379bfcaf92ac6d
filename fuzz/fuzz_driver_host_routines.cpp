// Outside bytes through the driver's calls of the host on the step's own
// thread: a term's attribute code over the host's transcoder into code
// points and its Unicode classes, and tag mapping through the host's
// "tkeaa" array, which must give the same role as the workers' frozen
// copy. The host is quv's own, in-process.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/tag_mapping.h"
#include "driver/term_arena.h"
#include "driver/term_attributes.h"
#include "driver/term_node.h"
#include "host/host.h"
#include "quvhost/national.h"
#include "quvhost/session.h"

namespace {

std::string mapped(termNode &node) {
  std::string role = node.tag ? std::string(node.tag, static_cast<size_t>(node.tagLength)) : "";
  if (node.tag) xmfree(node.tag, static_cast<size_t>(node.tagLength) + 1);
  node = termNode{};
  return role;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::unique_ptr<quvhost::Session> session = [] {
    auto s = std::make_unique<quvhost::Session>();
    s->log.set_stderr(false);
    s->make_current();
    quv_host_attach(&s->anchor1, &s->anchor2);
    return s;
  }();
  static kxArena arena;
  static kxWorkerContext worker{&arena, nullptr, nullptr};
  if (size < 1) return 0;
  // A heap copy of exactly the bytes, so reading past them is caught.
  const std::vector<char> text(data + 1, data + size);
  const int32_t length = static_cast<int32_t>(text.size());

  const int32_t code = DBCSnumAttr(text.data(), length);
  if (code != KX_ATTR_ALPHA && code != KX_ATTR_NUM && code != KX_ATTR_PUNCT &&
      code != KX_ATTR_ABBR && code != KX_ATTR_MIXED)
    __builtin_trap();
  if (!session->national->exts_.empty() || !session->national->transcoders_.empty())
    __builtin_trap();

  static const char *const kLanguages[] = {"english", "arabic", "korean"};
  if (bldAssocArray(kLanguages[data[0] % 3]) != 0) __builtin_trap();
  termNode node{};
  node.tagLength = length;
  fillTag(0, &node, text.data(), length);
  const std::string onHost = mapped(node);
  kxSetWorker(&worker);
  node.tagLength = length;
  fillTag(0, &node, text.data(), length);
  kxSetWorker(nullptr);
  const std::string onWorker(node.tag ? node.tag : "", static_cast<size_t>(node.tagLength));
  arena.reset();
  if (onHost != onWorker) __builtin_trap();
  kxFreeAssocArray();
  return 0;
}
