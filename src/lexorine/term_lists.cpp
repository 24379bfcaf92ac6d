#include "lexorine/term_lists.h"

#include <cstring>

#include "host/dataset_routines.h"
#include "host/tkbplus_routines.h"
#include "lexorine/roles.h"
#include "lexorine/term_case.h"

namespace {

constexpr int32_t kMinRoleWidth = 12;

// A pool block freed on every way out.
struct PoolBlock {
  char *p = nullptr;
  size_t n = 0;
  bool take(size_t size) {
    n = size;
    p = static_cast<char *>(xmalloc(size ? size : 1, QUV_ALLOC_ZERO));
    return p != nullptr;
  }
  ~PoolBlock() {
    if (p) xmfree(p, n ? n : 1);
  }
};

int32_t trimmed(const char *s, int32_t n) {
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

void reportDuplicate(quv_dataset *list, const stepDataSets *data, const char *key, int32_t n) {
  if (data && list == data->stop)
    xpmlog(842, 305, n, key);
  else if (data && list == data->start)
    xpmlog(710, 967, n, key);
  else if (data && list == data->ignore)
    xpmlog(710, 969, n, key);
  else
    xpmlog(710, 968, n, key);
}

}  // namespace

bool listHasRoles(quv_dataset *list) { return list && xvfind(list, "role", 4) > 0; }

int32_t makeStopList(quv_dataset *list, quv_tkb_tree **tree, quv_tkb_ext *ext, quv_pool *pool,
                     parseOptions *options, const stepDataSets *data) {
  if (tree) *tree = nullptr;
  if (!list || !tree || !options) return QUV_RC_FAILURE;
  int32_t rc = xffile(list, 70, 0, 0);
  if (rc != 0) return rc;
  // A list without a character variable `term` cannot be read.
  int32_t termVar = xvfind(list, "term", 4);
  quv_var_info info{};
  if (termVar > 0 && (rc = xvname(list, termVar, &info)) != 0) return rc;
  if (termVar <= 0 || info.type != QUV_VAR_CHARACTER || info.length <= 0) {
    char member[64] = {};
    xoinfo(list, QUV_DSI_MEMBER, nullptr, member, sizeof member);
    xpmlog(842, 123, 4, "term", static_cast<int>(std::strlen(member)), member);
    return QUV_DS_BAD_VARIABLE;
  }
  const int32_t T = info.length;

  int32_t roleVar = 0;
  int32_t R = 0;
  bool roles = false;
  if (options->flags & PO_TAGGING) {
    roleVar = xvfind(list, "role", 4);
    if (roleVar > 0) {
      options->flags |= PO_LIST_ROLES;
      quv_var_info rinfo{};
      if ((rc = xvname(list, roleVar, &rinfo)) != 0) return rc;
      R = rinfo.length;
    }
  }
  // Once one list carries roles, every list's keys do, so that they all
  // compare with the role-bearing keys of the term table.
  if (options->flags & PO_LIST_ROLES) {
    roles = true;
    if (R < kMinRoleWidth) R = kMinRoleWidth;
  }
  const int32_t width = roles ? T + R + 1 : T;

  PoolBlock termBuf, roleBuf, key;
  if (!termBuf.take(static_cast<size_t>(T)) || (roles && !roleBuf.take(static_cast<size_t>(R))) ||
      !key.take(static_cast<size_t>(width)))
    return QUV_RC_POOL_EXHAUSTED;

  quv_tkb_params params{};
  params.key_kind = QUV_TKB_KEY_FIXED;
  params.key_width = width;
  params.pool = pool;
  params.duplicates = 0;
  params.copy_data = 1;
  rc = tkb_create(ext, &params, tree);
  if (rc != 0 || !*tree) {
    // A key wider than the tree kind allows keeps the tree's own code.
    *tree = nullptr;
    return (rc == 0 || rc == QUV_TKB_NO_MEMORY) ? QUV_RC_POOL_EXHAUSTED : rc;
  }

  auto insert = [&](int32_t reportLength) -> int32_t {
    lowerTermText(options->sessionEncoding, key.p, width);
    int32_t code = tkb_insert(*tree, key.p, width, nullptr, 0, 0, nullptr, nullptr);
    if (code == QUV_TKB_KEY_EXISTS) {
      reportDuplicate(list, data, key.p, reportLength);
      return 0;
    }
    return code;
  };

  for (;;) {
    rc = xvread(list);
    if (rc != 0) break;
    if ((rc = xvget1c(list, termVar, termBuf.p, T)) != 0) break;
    std::memset(key.p, ' ', static_cast<size_t>(width));
    int32_t tl = trimmed(termBuf.p, T);
    std::memcpy(key.p, termBuf.p, static_cast<size_t>(tl));
    if (!roles) {
      if ((rc = insert(tl)) != 0) break;
      continue;
    }
    int32_t rl = 0;
    if (roleVar > 0) {
      if ((rc = xvget1c(list, roleVar, roleBuf.p, R)) != 0) break;
      rl = trimmed(roleBuf.p, R);
    }
    if (rl > 0) {
      key.p[tl] = ' ';
      std::memcpy(key.p + tl + 1, roleBuf.p, static_cast<size_t>(rl));
      if ((rc = insert(trimmed(key.p, width))) != 0) break;
      continue;
    }
    // A blank role: the term once with every part-of-speech role. A
    // duplicate is named by the key up to its first blank.
    int32_t firstBlank = 0;
    while (firstBlank < width && key.p[firstBlank] != ' ') ++firstBlank;
    for (const char *role : zx_pos) {
      std::memset(key.p + tl, ' ', static_cast<size_t>(width - tl));
      int32_t n = static_cast<int32_t>(std::strlen(role));
      if (n > R) n = R;
      std::memcpy(key.p + tl + 1, role, static_cast<size_t>(n));
      if ((rc = insert(firstBlank)) != 0) break;
    }
    if (rc != 0) break;
  }
  if ((rc & static_cast<int32_t>(0x803fffff)) == 0x801) rc = 0;
  if (rc == QUV_TKB_NO_MEMORY) rc = QUV_RC_POOL_EXHAUSTED;
  return rc;
}
