// The context under its anchor, the arguments of a call, the set-up of a
// step's first call and the release at the end of the step.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "driver/oxle_groups.h"
#include "driver/simple_provider.h"
#include "host/dataset_routines.h"
#include "host/national_routines.h"
#include "host/tkbplus_routines.h"
#include "lexorine/lexorine_step.h"
#include "lexorine/term_case.h"
#include "scoring/score_context.h"

scoreContext *get_or_set_anchor_ptr(const char *anchor) {
  const int32_t n = static_cast<int32_t>(std::strlen(anchor));
  void **slot = xanfind(anchor, n);
  if (!slot) slot = xancrt(anchor, n);
  if (!slot) return nullptr;
  if (!*slot) {
    auto *ctx = static_cast<scoreContext *>(xmpalloc(xmglobal(), sizeof(scoreContext), QUV_ALLOC_ZERO));
    if (!ctx) return nullptr;
    *slot = ctx;
  }
  return static_cast<scoreContext *>(*slot);
}

char *scoreArgText(const quv_call_record *rec, int32_t position, int32_t *length) {
  *length = 0;
  if (!rec || position < 1 || position > rec->argc) return nullptr;
  const quv_call_arg &a = rec->args[position - 1];
  if (a.kind != QUV_ARG_CHARACTER || !a.text) return nullptr;
  int32_t n = a.length;
  // The padding eight blanks at a time, then byte by byte.
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  for (uint64_t word = 0; n >= 8; n -= 8) {
    std::memcpy(&word, a.text + n - 8, 8);
    if (word != kBlanks) break;
  }
  while (n > 0 && (a.text[n - 1] == ' ' || a.text[n - 1] == 0)) --n;
  *length = n;
  return a.text;
}

bool scoreArgCount(const quv_call_record *rec, const char *function, int32_t least) {
  const int32_t argc = rec ? rec->argc : 0;
  if (argc >= least) return true;
  xpmlog(710, 987, static_cast<int>(std::strlen(function)), function, static_cast<int>(least), static_cast<int>(argc));
  return false;
}

void scoreDatasetName(quv_dataset *ds, char *out, size_t size) {
  char library[16] = {}, member[40] = {};
  out[0] = 0;
  if (xoinfo(ds, QUV_DSI_LIBRARY, nullptr, library, sizeof library) != 0 ||
      xoinfo(ds, QUV_DSI_MEMBER, nullptr, member, sizeof member) != 0)
    return;
  std::snprintf(out, size, "%s.%s", library, member);
}

double scoreArgNumber(const quv_call_record *rec, int32_t position, double fallback) {
  if (!rec || position < 1 || position > rec->argc) return fallback;
  const quv_call_arg &a = rec->args[position - 1];
  if ((a.kind != QUV_ARG_NUMERIC && a.kind != QUV_ARG_ARRAY) || !a.value) return fallback;
  return *a.value;
}

double scoreNow(const scoreContext *ctx) { return ctx->timingOn ? wzdtime() : 0.0; }

namespace {

// Case-blind equality of two texts of their own lengths.
bool sameName(const char *a, int32_t alen, const char *b, int32_t blen) {
  return alen == blen && wzbcup(a, b, alen) == 0;
}

}  // namespace

int32_t scoreSetupCommon(scoreContext *ctx, const quv_call_record *rec, quv_exit_routine exitRoutine,
                         bool qdscore) {
  // 1. The exit routine: without it nothing could be released.
  if (xexreg(exitRoutine) != 0) return QUV_RC_FAILURE;
  // 2. The step pool.
  ctx->lastParseStatus = 0;
  ctx->readerPools[0] = ctx->readerPools[1] = nullptr;
  ctx->stepPool = xmpoolcr(nullptr, 0, 4096, 0);
  if (!ctx->stepPool) {
    xpmlog(710, 800);
    xexit(800, 0);
  }
  // 3. The configuration data set (argument 2).
  int32_t length = 0;
  const char *name = scoreArgText(rec, 2, &length);
  if (!name || length == 0) {
    xprrlog(0, QUV_DS_BAD_NAME);
    return QUV_DS_BAD_NAME;
  }
  int32_t rc = xoopen(name, length, QUV_DS_INPUT, &ctx->configData);
  if (rc != 0) {
    xprrlog(0, rc);
    return rc;
  }
  // 4. Its observation into the parse options.
  scoreDatasetName(ctx->configData, ctx->configName, sizeof ctx->configName);
  initConfigRecord(&ctx->config, ctx->configData);
  rc = readConfig(&ctx->config);
  xoclose(ctx->configData, QUV_DS_CLOSE_KEEP);
  ctx->configData = nullptr;
  ctx->config.dataset = nullptr;
  if (rc != 0) return rc;
  initParseOptions(&ctx->options);
  rc = fillFlags(&ctx->config, &ctx->options);
  if (rc < 0) return rc;
  ctx->timingOn = ctx->config.debug == 'Y';
  ctx->options.provider = &ctx->provider;
  ctx->provider.options = &ctx->options;
  // 5. An index built while scoring takes its own default name. (Look-up
  // keys carry the roles LEXORINE's keys carry: see processList.)
  ctx->options.flags |= PO_SCORING_INDEX_NAME;
  // 6. QDSCORE's terms must be in the session's encoding as LEXORINE wrote them.
  if (qdscore) {
    char session[17] = {};
    const int32_t sessionLength = std::min(wztxcnm(session, sizeof session), 16);
    const int32_t configLength = wzbstrp(ctx->config.encoding, 16);
    if (!sameName(ctx->config.encoding, configLength, session, sessionLength)) {
      char buf[1024];
      xpmstr(buf, 710, 963, static_cast<int>(configLength), ctx->config.encoding,
             static_cast<int>(sessionLength), session);
      xpmlog(710, 963, static_cast<int>(configLength), ctx->config.encoding, static_cast<int>(sessionLength),
             session);
      setSyslexorine(buf, static_cast<int32_t>(std::strlen(buf)), 0);
      return QUV_RC_FAILURE;
    }
  }
  // 7. Encodings and the two transcoders.
  quv_nls *nls = nullptr;
  if ((rc = nls_load("tknls", -1, &nls)) != 0) return rc;
  ctx->options.national = nls;
  if ((rc = nls_session_encoding(nls, &ctx->options.sessionEncoding)) != 0 ||
      (rc = nls_encoding_number(nls, "utf-8", -1, &ctx->options.utf8Encoding)) != 0)
    return rc;
  quv_transcoder *to = nullptr, *from = nullptr;
  if ((rc = nls_transcoder_create(nls, ctx->options.sessionEncoding, ctx->options.utf8Encoding, &to)) != 0)
    return rc;
  ctx->options.toUtf8 = to;
  if ((rc = nls_transcoder_create(nls, ctx->options.utf8Encoding, ctx->options.sessionEncoding, &from)) != 0)
    return rc;
  ctx->options.fromUtf8 = from;
  // Terms are looked up folded as LEXORINE folded KEY's.
  return readyTermCase(&ctx->options);
}

int32_t scoreSetupFinish(scoreContext *ctx, bool keepProjection) {
  int32_t rc = tkb_load("tkbplus", -1, &ctx->trees);
  if (rc != 0 || !ctx->trees) {
    ctx->trees = nullptr;
    return QUV_RC_POOL_EXHAUSTED;
  }
  const double projection = ctx->timing[ST_PROJECTION_INIT];
  for (double &t : ctx->timing) t = 0.0;
  if (keepProjection) ctx->timing[ST_PROJECTION_INIT] = ctx->timing[ST_DATASET] = projection;
  return 0;
}

void releasePairs(scoreContext *ctx) {
  if (ctx->pairs) xmpfree(ctx->stepPool, ctx->pairs);
  ctx->pairs = nullptr;
  ctx->pairCount = 0;
}

namespace {

void reportLine(const char *label, double seconds) {
  xpmlog(710, 856, static_cast<int>(std::strlen(label)), label, std::floor(seconds * 100.0) / 100.0);
}

}  // namespace

void scoreExit(scoreContext *ctx, bool qdscore) {
  const double start = scoreNow(ctx);
  if (ctx->dupTree) {
    if (int32_t rc = tkb_destroy(ctx->dupTree); rc != 0) xprrlog(0, rc);
    ctx->dupTree = nullptr;
  }
  for (quv_pool *&pool : ctx->readerPools) {
    if (pool) xmpooldl(pool);
    pool = nullptr;
  }
  if (ctx->trees) tkb_unload(ctx->trees);
  ctx->trees = nullptr;
  if (qdscore && (ctx->options.flags & PO_ENTITIES) && ctx->provider.freeExtraction)
    ctx->provider.freeExtraction(&ctx->provider);
  if (ctx->parseReady) {
    // A text index built during the step is kept only when the last parse succeeded.
    KXrelease(qdscore ? ctx->lastParseStatus : 0);
    KXfreeOXLE(&ctx->provider);
  }
  if (ctx->input) xoclose(ctx->input, QUV_DS_CLOSE_KEEP);
  ctx->input = nullptr;
  if (ctx->output) {
    xomsg(ctx->output);
    xoclose(ctx->output, QUV_DS_CLOSE_KEEP);
  }
  ctx->output = nullptr;
  if (ctx->options.toUtf8) nls_transcoder_destroy(static_cast<quv_transcoder *>(ctx->options.toUtf8));
  if (ctx->options.fromUtf8) nls_transcoder_destroy(static_cast<quv_transcoder *>(ctx->options.fromUtf8));
  ctx->options.toUtf8 = ctx->options.fromUtf8 = nullptr;
  if (ctx->options.national) nls_unload(static_cast<quv_nls *>(ctx->options.national));
  ctx->options.national = nullptr;
  if (ctx->stepPool) xmpooldl(ctx->stepPool);
  ctx->stepPool = nullptr;
  ctx->pairs = nullptr;
  if (ctx->textSize > 0 && ctx->text) xmfree(ctx->text, static_cast<size_t>(ctx->textSize));
  ctx->text = nullptr;
  ctx->textSize = 0;
  releaseConfigRecord(&ctx->config);
  releaseLookupCache(ctx);
  if (!ctx->timingOn) return;
  ctx->timing[ST_EXIT] = wzdtime() - start;
  ctx->timing[ST_SCORING] += ctx->timing[ST_EXIT];
  const double *t = ctx->timing;
  reportLine("Cumulative Scoring", t[ST_SCORING]);
  reportLine("     Cumulative Parsing", t[ST_PARSING]);
  reportLine("          Parser Initialization", t[ST_PARSER_INIT]);
  reportLine("          Lookups", t[ST_LOOKUPS]);
  reportLine("          LinkedList Allocation", t[ST_LIST_ALLOC]);
  reportLine("          String Moves", t[ST_STRING_MOVES]);
  reportLine("          B-Tree", t[ST_BTREE]);
  reportLine("          Plugin Parsing", t[ST_PLUGIN]);
  if (qdscore) {
    reportLine("     Output Dataset", t[ST_DATASET]);
  } else {
    reportLine("     Projection Dataset", t[ST_DATASET]);
    reportLine("          Projection Initialization", t[ST_PROJECTION_INIT]);
    reportLine("          Forming Projections", t[ST_DATASET] - t[ST_PROJECTION_INIT]);
  }
  reportLine("     Exit", t[ST_EXIT]);
}

void *scoreEntryAnswer(int32_t request, const char *const *names, quv_function_impl impl) {
  if (request != QUV_FN_REQUEST_NAMES && request != QUV_FN_REQUEST_IMPL) return nullptr;
  const size_t size = request == QUV_FN_REQUEST_NAMES ? sizeof(quv_fn_names) : sizeof(quv_fn_impl);
  void *answer = xmpalloc(xmglobal(), size, QUV_ALLOC_ZERO);
  if (!answer) xexit(1016, 0);
  if (request == QUV_FN_REQUEST_NAMES) {
    auto *a = static_cast<quv_fn_names *>(answer);
    a->count = 1;
    a->names = names;
  } else {
    static_cast<quv_fn_impl *>(answer)->impl = impl;
  }
  return answer;
}
