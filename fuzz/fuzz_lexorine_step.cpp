// Arbitrary document text through a whole LEXORINE step in-process: the
// real host (SQLite data sets, pools, log), the step's start-up, its
// observation loop over the stand-in provider, and its end. The first byte
// picks the session's encoding, the second the step's options; the rest is
// the documents, one per line. A step that ends well must leave KEY and
// OUT in agreement (every term's frequency and document count are those of
// its OUT rows) and must give back all the pool memory it took.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/dataset_routines.h"
#include "host/grammar_tables.h"
#include "host/host.h"
#include "lexorine/kxparseg.h"
#include "lexorine/lexorine_options.h"
#include "lexorine/observation_loop.h"
#include "quvhost/datasets.h"
#include "quvhost/datasets_literal.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "quvhost/stmt_parser.h"

namespace {

constexpr size_t kMaxDocuments = 32;
constexpr size_t kMaxDocumentBytes = 8192;

const char *const kEncodings[] = {"UTF-8", "cp_1252", "latin1", "latin9",
                                  "big5",  "shift-jis", "gbk", "euc-kr", "euc-jp"};

// Option bits of the second byte.
enum : uint8_t {
  OPT_OFFSETS = 0x01,     // ADDOFFSET: OUT in detail form
  OPT_TERMS = 0x02,       // ADDTERM
  OPT_OUTOFFSET = 0x04,   // OUTOFFSET=
  OPT_KEEP_ALPHA = 0x08,  // an attribute keep list
  OPT_VERBOSE = 0x10,
};

struct Host {
  Host() {
    // A memory-backed folder where there is one: the step commits its data
    // sets, and a disk makes each run many times slower.
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/fuzz_lexorine_XXXXXX";
    const char *made = mkdtemp(pattern.data());
    if (!made) std::abort();
    dir = made;
    session = std::make_unique<quvhost::Session>();
    session->log.set_stderr(false);
    session->make_current();
    session->root = QUV_BUILD_ROOT;
    session->librefs["WORK"] = dir + "/work.db";
    quv_host_attach(&session->anchor1, &session->anchor2);
    quv_fill_grammar_header(lexorine_grammar_image, header);
  }
  ~Host() {
    parsed.clear();
    quv_host_attach(nullptr, nullptr);
    session.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // The statements of a program, parsed once: the options take a few
  // values only, and parsing them is most of a small step's time.
  quvhost::StepContext *statements(const std::string &program) {
    std::unique_ptr<quvhost::StepContext> &context = parsed[program];
    if (context) return context.get();
    context = std::make_unique<quvhost::StepContext>();
    context->proc_name = "LEXORINE";
    size_t pos = 0;
    int line = 1;
    quvhost::SourceStatement statement;
    while (quvhost::next_statement(program, pos, line, statement))
      context->statements.push_back(statement);
    session->step = context.get();
    if (quvhost::parse_statements(*session, *context, header) != 0) {
      std::fprintf(stderr, "the statements do not parse: %s\n", program.c_str());
      std::abort();
    }
    session->step = nullptr;
    return context.get();
  }

  // One step, ended as the host ends a module's step.
  int32_t step(const std::string &program) {
    quvhost::StepContext *context = statements(program);
    context->pool = nullptr;  // the previous step's pool went with its end
    session->step = context;
    lexorineStep st;
    initLexorineStep(&st);
    int32_t rc = lexorineStartup(&st);
    if (rc == 0) rc = lexorineLoop(&st, engineProviderStart());
    if (rc == 0) rc = writeLexorineConfig(&st);
    int32_t released = lexorineRelease(&st, rc != 0);
    if (rc == 0) rc = released;
    if (session->pools.live_blocks() != 0) {
      std::fprintf(stderr, "the step kept %zu pool blocks\n", session->pools.live_blocks());
      std::abort();
    }
    session->datasets->end_step(rc == 0);
    quvhost::end_step_host_services(*session);
    session->step = nullptr;
    session->pools.end_step();
    session->log.clear();  // runs are many; the log would only grow
    return rc;
  }

  std::string dir;
  std::unique_ptr<quvhost::Session> session;
  std::map<std::string, std::unique_ptr<quvhost::StepContext>> parsed;
  unsigned char header[QUV_GRAMMAR_HEADER_SIZE];
};

// The numeric variables of every observation of a data set, by position.
std::vector<std::vector<double>> numbers(const char *spec, const std::vector<int32_t> &vars) {
  std::vector<std::vector<double>> rows;
  quv_dataset *ds = nullptr;
  if (xoopen(spec, -1, QUV_DS_INPUT, &ds) != 0) std::abort();
  while (xvread(ds) == 0) {
    std::vector<double> row;
    for (int32_t v : vars) {
      double d = 0;
      if (xvget1f(ds, v, &d) != 0) std::abort();
      row.push_back(d);
    }
    rows.push_back(row);
  }
  xoclose(ds, QUV_DS_CLOSE_KEEP);
  return rows;
}

// KEY's Freq and numdocs (variables 4 and 5) against OUT's rows of the same
// term number (OUT's _TERMNUM_ and _COUNT_, variables 1 and 3; one row per
// term and document). KEY rows of terms that occur are checked; summary
// rows (_ispar "+") repeat the term number with their children's counts.
void keyAgreesWithOut() {
  std::map<double, std::pair<double, double>> out;  // term number -> occurrences, documents
  for (const auto &row : numbers("work.o", {1, 3})) {
    out[row[0]].first += row[1];
    out[row[0]].second += 1;
  }
  quv_dataset *key = nullptr;
  if (xoopen("work.k", -1, QUV_DS_INPUT, &key) != 0) std::abort();
  size_t termRows = 0;
  while (xvread(key) == 0) {
    double freq = 0, docs = 0, number = 0;
    char ispar = ' ';
    if (xvget1f(key, 4, &freq) != 0 || xvget1f(key, 5, &docs) != 0 ||
        xvget1f(key, 7, &number) != 0 || xvget1c(key, 10, &ispar, 1) != 0)
      std::abort();
    if (ispar == '+') continue;
    ++termRows;
    auto it = out.find(number);
    if (it == out.end() || it->second.first != freq || it->second.second != docs) {
      std::fprintf(stderr, "KEY term %g: Freq %g numdocs %g; OUT has %g in %g documents\n",
                   number, freq, docs, it == out.end() ? 0.0 : it->second.first,
                   it == out.end() ? 0.0 : it->second.second);
      std::abort();
    }
  }
  xoclose(key, QUV_DS_CLOSE_KEEP);
  if (termRows != out.size()) {
    std::fprintf(stderr, "KEY has %zu terms, OUT %zu\n", termRows, out.size());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Host host;
  if (size < 2) return 0;
  const char *encoding = kEncodings[data[0] % (sizeof kEncodings / sizeof *kEncodings)];
  const uint8_t options = data[1];
  std::vector<std::vector<std::string>> documents;
  size_t width = 1;
  std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
  for (size_t start = 0; start <= text.size() && documents.size() < kMaxDocuments;) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string document = text.substr(start, std::min(end - start, kMaxDocumentBytes));
    width = std::max(width, document.size());
    documents.push_back({document});
    start = end + 1;
  }

  host.session->set_encoding(encoding);
  if (quvhost::make_dataset(*host.session, "work.docs", "text char(" + std::to_string(width) + ")",
                            documents) != 0)
    std::abort();
  std::string program = "proc lexorine data=docs out=o key=k";
  if (options & OPT_OFFSETS) program += " addoffset";
  if (options & OPT_TERMS) program += " addterm";
  if (options & OPT_OUTOFFSET) program += " outoffset=offs";
  if (options & OPT_VERBOSE) program += " verbose";
  program += "; var text;";
  if (options & OPT_KEEP_ALPHA) program += " select 'Alpha' 'Num' / group='attributes' keep;";
  // The statements of the step, as the host hands them over (no RUN).
  if (host.step(program) == 0 && !(options & OPT_OFFSETS)) keyAgreesWithOut();
  return 0;
}
