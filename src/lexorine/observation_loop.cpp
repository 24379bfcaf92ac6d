#include "lexorine/observation_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "driver/oxle_groups.h"
#include "driver/simple_provider.h"
#include "driver/term_arena.h"
#include "driver/text_windows.h"
#include "driver/uhtagger_entries.h"
#include "foundation/hooks.h"
#include "host/dataset_routines.h"
#include "host/host.h"
#include "host/national_routines.h"
#include "host/tkbplus_routines.h"
#include "lexorine/dict_parser.h"
#include "lexorine/doc_fold.h"
#include "lexorine/doc_text.h"
#include "lexorine/inkey.h"
#include "lexorine/key_dataset.h"
#include "lexorine/lexorine_options.h"
#include "lexorine/memory_reserve.h"
#include "lexorine/out_dataset.h"
#include "lexorine/parents.h"
#include "lexorine/roles.h"
#include "lexorine/simple_parser.h"
#include "lexorine/term_case.h"
#include "lexorine/term_table.h"

namespace {

constexpr int64_t kMaxDocumentNumber = int64_t{1} << 53;
constexpr int32_t kCatchTextLimit = 128;
constexpr int32_t kEndOfDefinitions = static_cast<int32_t>(0x8001f915u);
constexpr int32_t kVariableEnd = static_cast<int32_t>(0x8001f834u);

// The documents the threaded loop holds between reading and writing: at
// most this many per thread, and no more text than this per thread (one
// document always, however long). A document's jobs hold its text, its
// fold and its rows, so these bound the step's memory by the thread count
// whatever the collection.
constexpr int64_t kDocumentsAheadPerThread = 8;
constexpr int64_t kTextAheadPerThread = int64_t{1} << 20;
// Address space held while the threads run, for their end out of memory.
constexpr size_t kMemoryReserveBytes = size_t{16} << 20;
// A written document's buffer larger than this is given back rather than
// kept for the next document of its job: a few long documents would
// otherwise leave the window's jobs holding their size to the step's end.
constexpr size_t kKeptPerBuffer = size_t{64} << 10;

// What the last loop held at once (see lastLoopHeld).
loopHeld g_held;

// A document longer than this is parsed window by window (text_windows.h),
// so that no more than about a window's nodes (some 50 times its text)
// stand at once. With noun groups or entities only a document longer than
// kGroupsWhole is: the rules match a text over the words the sentence
// callback has just tagged only when both callbacks see the same text,
// while a document's groups and words have windows of their own, so the
// rules tag a document parsed by windows a second time. kGroupsWhole keeps
// a whole document's nodes (some 36 times its text with groups) within
// what a thread's arena keeps (kxArenaKept): each thread that takes a
// longer document whole would hold that many times its text to the end.
constexpr int32_t kDocumentWindow = int32_t{64} << 10;
constexpr int32_t kGroupsWhole = int32_t{256} << 10;
std::atomic<int32_t> g_documentWindow{kDocumentWindow}, g_groupsWhole{kGroupsWhole};

template <class T>
void noteMost(int64_t *most, T value) {
  const auto v = static_cast<int64_t>(value);
  int64_t seen = __atomic_load_n(most, __ATOMIC_RELAXED);
  while (v > seen && !__atomic_compare_exchange_n(most, &seen, v, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
  }
}

// Doubles an open-addressing table of slots (1024 at least), each kept
// slot at the first free place from its hash; a slot whose `at` is 0 is
// empty.
template <class Slot>
void growSlots(std::vector<Slot> &slots) {
  std::vector<Slot> old(std::max<size_t>(slots.size() * 2, 1024));
  old.swap(slots);
  const size_t mask = slots.size() - 1;
  for (const Slot &s : old) {
    if (s.at == 0) continue;
    size_t i = s.hash & mask;
    while (slots[i].at != 0) i = (i + 1) & mask;
    slots[i] = s;
  }
}

// What the catcher throws; only the loop catches it.
struct kxCaught {};

// On a worker thread the catcher keeps the text for the step's thread,
// which logs it when the document's turn comes.
thread_local std::string t_caughtText;

// A warning of the engine leaves the document's work standing: while a
// document is parsed the catcher keeps its first warning, which the
// document's turn logs; the rest of that document's warnings are dropped.
// A fixed buffer: the engine may warn with memory short.
struct caughtWarning {
  bool open = false;  // a document is being parsed on this thread
  int32_t length = -1;  // of the kept warning; -1: none
  char text[kCatchTextLimit];
};
thread_local caughtWarning t_warning;

// Each thread of the step claims the module's thread-local block first
// thing, while there is memory: the block of a loaded module is made at a
// thread's first use of it, and the C library ends the process when it
// cannot be made.
void claimThreadLocals() {
  volatile size_t n = t_caughtText.size();
  (void)n;
  t_warning.open = false;
}

// A document's parse on this thread: the warnings the engine gives meanwhile
// are the document's, and the first of them goes into the job.
struct documentWarnings {
  char *text;
  int32_t *length;
  documentWarnings(char *into, int32_t *into_length) : text(into), length(into_length) {
    t_warning.open = true;
    t_warning.length = -1;
    *length = -1;
  }
  ~documentWarnings() {
    t_warning.open = false;
    if (t_warning.length < 0) return;
    std::memcpy(text, t_warning.text, static_cast<size_t>(t_warning.length));
    *length = t_warning.length;
  }
  documentWarnings(const documentWarnings &) = delete;
  documentWarnings &operator=(const documentWarnings &) = delete;
};

// Languages whose named files the dictionary parser's reader takes whole.
bool dbcsLanguage(const parseOptions *o) {
  char language[33];
  std::memcpy(language, o->language, 32);
  language[std::clamp(o->languageLength, 0, 32)] = 0;
  return GetDBCSLanguageCode(language) != DBT_LANG_NONE;
}

// A provider's error report: a first node with a negative term length.
int32_t providerFailure(termNode *first) {
  if (first->term) {
    xpmlog(842, 116);
    int32_t n = static_cast<int32_t>(strnlen(first->term, 1024));
    xpslog("%.*s", static_cast<int>(n), first->term);
  } else {
    xpmlog(842, 117);
  }
  return QUV_RC_FAILURE;
}

// The term table while documents are read: records by key in a flat hash
// table, term numbers given in document order. A slot is one cache line that
// holds the counts a document changes and, for keys of up to 24 bytes, the
// key itself, so that a look-up touches one line. At the end of the reading
// the records go, in key order, into the ordered table that the parent
// normalisation and the KEY writer read.
class flatTerms {
 public:
  // The counts of a term as the merge changes them.
  struct counts {
    int32_t freq;
    int32_t numDocs;
    int64_t lastDoc;
    int32_t termNum;
  };
  // Where a key's slot lies, to be fetched ahead of its look-up.
  const void *slotOf(uint64_t hash) const {
    return slots_.empty() ? nullptr : &slots_[hash & (slots_.size() - 1)];
  }
  // The counts of a key; *added when it is new, and then `fresh` (the rest
  // of the record) is kept for it.
  counts *findOrAdd(const char *key, int32_t length, uint64_t hash, const termRecord &fresh,
                    bool *added) {
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      slot &s = slots_[i];
      if (!s.index) {
        s.hash = hash;
        s.length = length;
        s.index = static_cast<uint32_t>(entries_.size() + 1);
        if (length <= kInline) std::memcpy(s.key, key, static_cast<size_t>(length));
        entries_.push_back(entry{static_cast<uint32_t>(bytes_.size()), length, fresh});
        bytes_.insert(bytes_.end(), key, key + length);
        s.c = counts{fresh.freq, fresh.numDocs, fresh.lastDoc, fresh.termNum};
        *added = true;
        return &s.c;
      }
      if (s.hash == hash && s.length == length &&
          std::memcmp(length <= kInline ? s.key : bytes_.data() + entries_[s.index - 1].key, key,
                      static_cast<size_t>(length)) == 0) {
        *added = false;
        return &s.c;
      }
    }
  }
  // Takes over the records of an ordered table (the input key's terms).
  int32_t load(quv_tkb_tree *tree) {
    quv_tkb_cursor *c = nullptr;
    if (tkb_cursor_open(tree, &c) != 0 || !c) return QUV_RC_POOL_EXHAUSTED;
    const void *key = nullptr;
    int32_t keyLength = 0;
    void *data = nullptr;
    int32_t dataLength = 0;
    while (tkb_cursor_next(c, QUV_TKB_NEXT_KEY, &key, &keyLength, &data, &dataLength) == 0) {
      if (!data || dataLength < static_cast<int32_t>(sizeof(termRecord))) continue;
      termRecord r;
      std::memcpy(&r, data, sizeof r);
      const char *k = static_cast<const char *>(key);
      bool added = false;
      findOrAdd(k, keyLength, termKeyHash(k, keyLength), r, &added);
    }
    tkb_cursor_close(c);
    return tkb_empty(tree);
  }
  // Puts every record into the ordered table, in key order.
  int32_t store(quv_tkb_tree *tree) {
    for (const slot &s : slots_) {
      if (!s.index) continue;
      termRecord &r = entries_[s.index - 1].rec;
      r.freq = s.c.freq;
      r.numDocs = s.c.numDocs;
      r.lastDoc = s.c.lastDoc;
      r.termNum = s.c.termNum;
    }
    std::vector<uint32_t> order(entries_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    const char *b = bytes_.data();
    std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
      const entry &a = entries_[x], &c = entries_[y];
      const int32_t n = std::min(a.keyLength, c.keyLength);
      const int r = n > 0 ? std::memcmp(b + a.key, b + c.key, static_cast<size_t>(n)) : 0;
      return r < 0 || (r == 0 && a.keyLength < c.keyLength);
    });
    for (uint32_t i : order) {
      const entry &e = entries_[i];
      int32_t rc = tkb_insert(tree, b + e.key, e.keyLength, &e.rec, sizeof e.rec, 0, nullptr, nullptr);
      if (rc != 0) return rc;
    }
    return 0;
  }

 private:
  static constexpr int32_t kInline = 24;
  struct entry {
    uint32_t key;
    int32_t keyLength;
    termRecord rec;  // the counts live in the slot until store()
  };
  struct alignas(64) slot {
    uint64_t hash = 0;
    int32_t length = 0;
    uint32_t index = 0;  // entry + 1; 0: empty
    char key[kInline];
    counts c{};
  };
  static_assert(sizeof(slot) == 64, "a slot is one cache line");
  void grow() {
    std::vector<slot> fresh(std::max<size_t>(1024, slots_.size() * 2));
    const size_t mask = fresh.size() - 1;
    for (const slot &s : slots_) {
      if (!s.index) continue;
      size_t i = s.hash & mask;
      while (fresh[i].index) i = (i + 1) & mask;
      fresh[i] = s;
    }
    slots_.swap(fresh);
  }
  std::vector<char> bytes_;
  std::vector<entry> entries_;
  std::vector<slot> slots_;
};

// Where a VERBOSE step's time went, in nanoseconds summed over the threads
// that spent it; nothing is timed without VERBOSE.
struct stepTimes {
  bool on = false;
  std::atomic<int64_t> parse{0}, fold{0}, write{0};
  int64_t read = 0, table = 0, key = 0;
  static int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// Measures a stretch of the loop into one of the totals when timing is on.
class timedStretch {
 public:
  explicit timedStretch(const stepTimes *t) : on_(t && t->on), start_(on_ ? stepTimes::now() : 0) {}
  int64_t lap() {
    if (!on_) return 0;
    const int64_t t = stepTimes::now(), d = t - start_;
    start_ = t;
    return d;
  }

 private:
  bool on_;
  int64_t start_;
};

// One document on its way: read by the step's thread, parsed and folded
// (on a worker or on the step's thread), merged by the step's thread.
struct docJob {
  int64_t documentNumber = 0;
  std::vector<char> text;  // the provider's text, NUL-terminated
  int32_t length = 0;
  std::vector<char> utf8;  // the dictionary parser's text in UTF-8, for the text index
  // Where U+FFFD stands for a byte that is not UTF-8 (copyReplacingNotUtf8),
  // until the fold takes them.
  std::vector<int32_t> replaced;
  int64_t notUtf8 = 0;  // how many
  // The document's offsets of the provider's text of a session in another
  // encoding than UTF-8 (mapSessionOffsets), until the fold takes them.
  std::vector<int32_t> sessionOffsets;
  std::vector<int32_t> termNums;      // of fold.terms, once tabled
  std::atomic<bool> tabled{false};    // set by the table's thread
  // The rows' records for OUT= and OUTOFFSET=, made by the table's thread
  // when `made` (else the writer makes them).
  std::vector<char> outRecords, offsetRecords;
  int32_t outRows = 0, offsetRows = 0;
  bool made = false;
  docFold fold;
  // The engine's first warning while the document was parsed; -1: none.
  char warning[kCatchTextLimit];
  int32_t warningLength = -1;
  // The stem links the worker found, for the step's thread to enter: per
  // link the term's, role's and stem's lengths (int32_t each), then their
  // bytes, the stem lower-cased; and each link's hash.
  std::vector<char> stemLinks;
  std::vector<uint64_t> stemHashes;
  std::atomic<bool> done{false};  // set by the worker once the fold is made
};

// The size of the stem link at `p`: its three lengths and their bytes.
size_t stemLinkSize(const char *p) {
  int32_t lengths[3];
  std::memcpy(lengths, p, sizeof lengths);
  return sizeof lengths + static_cast<size_t>(lengths[0]) + static_cast<size_t>(lengths[1]) +
         static_cast<size_t>(lengths[2]);
}

uint64_t stemLinkHash(const char *bytes, size_t size) {
  return std::hash<std::string_view>{}(std::string_view(bytes, size));
}

// Distinct stem links in the order they first came, one after another in
// `bytes`, with an open-addressed index over them by the hash the worker
// computed: a link seen before costs the step's thread one probe and no
// copy.
class stemLinkSet {
 public:
  std::vector<char> bytes;

  // True when the link was new (and is added now).
  bool add(const char *link, size_t size, uint64_t hash) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      slot &s = slots_[i];
      if (s.at == 0) {
        s.hash = hash;
        s.at = bytes.size() + 1;
        bytes.insert(bytes.end(), link, link + size);
        ++count_;
        return true;
      }
      if (s.hash == hash && stemLinkSize(bytes.data() + s.at - 1) == size &&
          std::memcmp(bytes.data() + s.at - 1, link, size) == 0)
        return false;
    }
  }

  void clear() {
    bytes.clear();
    slots_.clear();
    count_ = 0;
  }

 private:
  struct slot {
    uint64_t hash = 0;
    size_t at = 0;  // offset in bytes + 1; 0: empty
  };
  std::vector<slot> slots_;
  size_t count_ = 0;

  void grow() { growSlots(slots_); }
};

struct loopState {
  engineProvider *provider = nullptr;
  parseOptions *options = nullptr;
  docState *state = nullptr;
  stepDataSets *sets = nullptr;
  stepLists *lists = nullptr;
  quv_tkb_ext *ext = nullptr;
  quv_tkb_tree *dupTree = nullptr, *terms = nullptr, *rows = nullptr;
  quv_tkb_tree *childToParent = nullptr, *parentToChildren = nullptr;
  char *text = nullptr;  // the text variable's value, or the named file's text
  int32_t textCapacity = 0;
  char *path = nullptr;  // the named file's path
  int32_t pathCapacity = 0;
  char *utf8 = nullptr;
  int32_t utf8Capacity = 0;
  char *record = nullptr;
  int32_t listKeyWidth = 0;
  termNode *mainList = nullptr, *groups = nullptr, *entities = nullptr;
  int64_t documents = 0;
  bool failed = false;  // the provider's release discards what it built
  int32_t code = 0;
  uint32_t lateFlags = 0;  // options' flags set on the writer's thread
  // Documents parsed on several threads (see runPipeline).
  flatTerms table;
  bool arenas = false;     // the provider parses into arenas (kxWorker)
  int32_t threads = 1;
  foldContext fold;        // lookups over copies of the lists
  // Stem links of documents parsed in arenas, each distinct link once, in
  // document order (a repeated link enters nothing): entered into the
  // parent table on the step's thread once the documents are merged.
  stemLinkSet stemLinks;
  // The term numbers of OUT's rows as written, for the parents' summary
  // rows in KEY (kept when there is a parent table).
  bool keepWritten = false;
  outTermsByDocument written;
  std::unordered_set<std::string> ignoreKeys, retainKeys;
  sbUtf8Tables utf8Tables{};
  std::unique_ptr<stepTimes> times = std::make_unique<stepTimes>();
  // Bytes of a UTF-8 session's documents that are not UTF-8, read as
  // U+FFFD, and the first document that had one (for the step's warning).
  int64_t notUtf8Bytes = 0;
  int64_t notUtf8Document = 0;
  // The arena the step's thread lends the engine's callbacks for the
  // documents it parses itself (parseOnStepThread), and whether the lists
  // are in it.
  kxArena stepArena;
  bool listsInArena = false;
  // The session encoding's lengths of the characters met (mapSessionOffsets).
  std::vector<uint8_t> sessionLengths;
};

void freeLists(loopState &l) {
  if (l.listsInArena) {
    // Their nodes go with the arena's reset.
    l.mainList = l.groups = l.entities = nullptr;
    l.stepArena.reset();
    l.listsInArena = false;
    return;
  }
  kxFreeListFn f = l.provider->freeList ? l.provider->freeList : KXfreeList;
  for (termNode **list : {&l.mainList, &l.groups, &l.entities}) {
    if (*list) f(*list);
    *list = nullptr;
  }
}

// A document's lists made in the step's arena while it is parsed on the
// step's thread: for the engine's own callbacks in a UTF-8 session, whose
// nodes nothing converts or frees one by one before they are folded.
class stepArenaLoan {
 public:
  stepArenaLoan(loopState &l, bool lend) : lent_(lend) {
    if (!lent_) return;
    l.listsInArena = true;
    kxLendArena(&l.stepArena);
  }
  ~stepArenaLoan() {
    if (lent_) kxLendArena(nullptr);
  }
  stepArenaLoan(const stepArenaLoan &) = delete;
  stepArenaLoan &operator=(const stepArenaLoan &) = delete;

 private:
  bool lent_;
};

quv_tkb_tree *makeTree(loopState &l, bool duplicates, bool scratch) {
  quv_tkb_params p{QUV_TKB_KEY_STRING, 0, l.options->treePool, duplicates ? 1 : 0, 1,
                   scratch ? 1 : 0};
  quv_tkb_tree *t = nullptr;
  if (tkb_create(l.ext, &p, &t) != 0) return nullptr;
  return t;
}

// Start: provider, buffers, trees, input key, transcoders, OUT=.
int32_t startLoop(loopState &l, const providerStart &start, const char *compoundFile) {
  (void)compoundFile;  // read by an outside plug-in's loader only
  parseOptions *o = l.options;
  if (o->providerNumber == PROVIDER_ENGINE) {
    int32_t rc = start.load ? start.load(l.provider) : QUV_RC_FAILURE;
    if (rc == 0 && (o->flags & (PO_NOUN_GROUPS | PO_ENTITIES)) && start.loadExtraction)
      rc = start.loadExtraction(l.provider);
    if (rc != 0) {
      l.failed = true;
      return QUV_RC_FAILURE;
    }
  }
  stepDataSets *d = l.sets;
  int32_t rc = xffile(d->data, 0, 0, 0);
  if (rc != 0) return rc;
  quv_var_info info{};
  if ((rc = xvname(d->data, d->textVar, &info)) != 0) return rc;
  if ((rc = xvallvr(d->data)) != 0) return rc;
  // A text is read where the data set holds it, by its own length; only
  // the path of a named file needs a buffer of the variable's width.
  if (o->flags & PO_NAMEDFILE) {
    int32_t width = std::max(info.length, 1);
    l.path = static_cast<char *>(xmalloc(static_cast<size_t>(width) + 1, QUV_ALLOC_ZERO));
    if (!l.path) return QUV_RC_POOL_EXHAUSTED;
    l.pathCapacity = width + 1;
  }

  docState *s = l.state;
  if ((rc = growKeyBuffer(s, TERM_BUFFER_START)) != 0) return rc;
  if (s->recordCapacity < TERM_BUFFER_START) s->recordCapacity = TERM_BUFFER_START;
  if (!(l.record = static_cast<char *>(xmalloc(static_cast<size_t>(s->recordCapacity), 0))))
    return QUV_RC_POOL_EXHAUSTED;
  if (quv_tkb_tree *list = l.lists->ignore ? l.lists->ignore : l.lists->retain) {
    l.listKeyWidth = std::max(tkb_key_width(list), 1);
    s->listKeyBuffer = static_cast<char *>(xmalloc(static_cast<size_t>(l.listKeyWidth), 0));
    if (!s->listKeyBuffer) return QUV_RC_POOL_EXHAUSTED;
  }
  // Row keys repeat within a document when every occurrence is kept.
  const bool detail = (o->flags & PO_OFFSETS) || d->outoffset;
  if (!(l.dupTree = makeTree(l, false, true)) || !(l.terms = makeTree(l, false, false)) ||
      !(l.rows = makeTree(l, detail, true)))
    return QUV_RC_POOL_EXHAUSTED;
  if (!l.lists->parents && (o->flags & PO_STEMMING) && !(l.lists->parents = makeTree(l, false, false)))
    return QUV_RC_POOL_EXHAUSTED;
  l.keepWritten = l.lists->parents != nullptr;

  if (d->inkey && (rc = popKeyIndex(l.lists->parents, l.terms, d, s, o)) != 0) return rc;
  if (d->outoffset && (rc = openOut(d->outoffset, o, d)) != 0) return rc;

  quv_nls *nls = nullptr;
  if ((rc = nls_load("tknls", -1, &nls)) != 0) return rc;
  o->national = nls;
  if ((rc = nls_session_encoding(nls, &o->sessionEncoding)) != 0 ||
      (rc = nls_encoding_number(nls, "utf-8", -1, &o->utf8Encoding)) != 0)
    return rc;
  quv_transcoder *to = nullptr, *from = nullptr;
  if ((rc = nls_transcoder_create(nls, o->sessionEncoding, o->utf8Encoding, &to)) != 0) return rc;
  o->toUtf8 = to;
  if ((rc = nls_transcoder_create(nls, o->utf8Encoding, o->sessionEncoding, &from)) != 0) return rc;
  o->fromUtf8 = from;
  char name[64] = {};
  int32_t n = wztxcnm(name, sizeof name);
  if (n > 0) o->encodingLength = setPaddedText(o->encoding, 16, name, std::min(n, 63));

  // The input key's terms move to the table the documents are merged into.
  if ((rc = l.table.load(l.terms)) != 0) return rc;
  // The fold's view of the lists: copies of IGNORE= and RETAIN=, which
  // threads other than this one read.
  if (l.lists->ignore) {
    l.ignoreKeys = copyListKeys(l.lists->ignore);
    l.fold.ignore = listLookup{nullptr, &l.ignoreKeys, tkb_key_width(l.lists->ignore)};
  }
  if (l.lists->retain) {
    l.retainKeys = copyListKeys(l.lists->retain);
    l.fold.retain = listLookup{nullptr, &l.retainKeys, tkb_key_width(l.lists->retain)};
  }
  l.fold.options = o;
  l.fold.newkey = d->newkey != nullptr;
  l.fold.outoffset = d->outoffset != nullptr;
  fillUtf8Tables(&l.utf8Tables);
  // Providers that promise it parse into arenas, on several threads. A
  // kept role list with stemming looks terms up in the parent table as it
  // grows, document by document, so it stays on the step's thread.
  l.arenas = l.provider->concurrent && o->providerNumber == PROVIDER_ENGINE &&
             o->sessionEncoding == o->utf8Encoding &&
             !((o->flags & PO_STEMMING) && o->posList.mode == SEL_KEEP);
  l.threads = stepThreads();
  l.times->on = (o->flags & PO_VERBOSE) != 0;
  return openOut(d->out, o, d);
}

// One group or entity list from the provider, converted and checked.
int32_t groupList(loopState &l, termNode **out, kxListGroupsFn withList, kxSentenceFn single,
                  const char *text, int32_t length, const char *language, const char *encoding,
                  bool sessionUtf8) {
  parseOptions *o = l.options;
  termNode *list = nullptr;
  if (l.provider->oxleList && withList)
    list = withList(text, length, language, encoding, l.provider);
  else if (single)
    list = single(text, length, language, encoding, o->flags);
  *out = list;
  if (!list) return 0;
  if (!sessionUtf8) {
    int32_t rc = utf8toQUV(o, list, l.state->documentNumber);
    if (rc != 0) return rc;
  } else if (list->termLength >= 0) {
    // The attributes of groups come from their characters, as the words'
    // do and as utf8toQUV gives them in the other sessions.
    utf8Attributes(list);
  }
  return list->termLength < 0 ? providerFailure(list) : 0;
}

// Links the nodes of a list to their stems (the selection relaxed for stem
// links), all or only those that carry a stem or the noun-group tag.
int32_t linkStems(loopState &l, termNode *list, bool onlyStemmed, bool onlyNounGroups) {
  for (termNode *n = list; n; n = n->next) {
    if (onlyStemmed && (!n->stem || n->stemLength <= 0)) continue;
    if (onlyNounGroups && !(n->tag && n->tagLength == 10 && std::memcmp(n->tag, "NOUN_GROUP", 10) == 0))
      continue;
    if (!n->stem || n->stemLength < 0) continue;
    if (!termSelected(n, l.state, l.lists, l.options, true)) continue;
    int32_t rc = InsertChild(n, l.state, &l.record, l.lists->parents, l.options, 0, 0, nullptr);
    if (rc != 0) return rc;
  }
  return 0;
}

// The links linkStems would enter for a list, taken on a worker: the same
// selection over the fold's copies of the lists, with the flags the list
// is linked with (`flags`), each linked stem lower-cased in the node as
// InsertChild does (the fold then reads it so), the link kept in the job
// for the step's thread. The role is kept in the link as InsertChild would
// keep it under those flags, so that entering it needs no flags of the
// list's own. Only nodes tagged NOUN_GROUP with `onlyNounGroups`.
//
// A link the same thread took before (`seen`: the links of its earlier
// documents and of this one so far) is left out: a thread takes documents
// in their order, so the first of a link's documents keeps it, and the
// step's thread sees each link once per thread instead of once per
// occurrence. A document that fails ends the step, so the links it took
// are never wanted by a later one.
void takeStemLinks(const loopState &l, termNode *list, uint32_t flags, bool onlyNounGroups,
                   stemLinkSet *seen, docJob &job) {
  const parseOptions *o = l.options;
  const bool dropRole = (flags & PO_ROLE_FILTER) && !(flags & PO_TAGGING);
  std::string key;
  for (termNode *n = list; n; n = n->next) {
    if (!n->stem || n->stemLength <= 0 || !n->term || n->termLength <= 0) continue;
    if (onlyNounGroups && !(n->tag && n->tagLength == 10 && std::memcmp(n->tag, "NOUN_GROUP", 10) == 0))
      continue;
    const int32_t keyLength = buildTermKey(n, keyRoleLength(n, flags, true), o->sessionEncoding, key);
    if (!nodeSelected(n, flags, l.fold, key.data(), keyLength, true)) continue;
    lowerTermText(o->sessionEncoding, n->stem, n->stemLength);
    const int32_t tagLength = !dropRole && n->tag && n->tagLength > 0 ? n->tagLength : 0;
    const int32_t lengths[3] = {n->termLength, tagLength, n->stemLength};
    const char *raw = reinterpret_cast<const char *>(lengths);
    const size_t at = job.stemLinks.size();
    job.stemLinks.insert(job.stemLinks.end(), raw, raw + sizeof lengths);
    job.stemLinks.insert(job.stemLinks.end(), n->term, n->term + n->termLength);
    if (tagLength) job.stemLinks.insert(job.stemLinks.end(), n->tag, n->tag + tagLength);
    job.stemLinks.insert(job.stemLinks.end(), n->stem, n->stem + n->stemLength);
    const size_t size = job.stemLinks.size() - at;
    const uint64_t hash = stemLinkHash(job.stemLinks.data() + at, size);
    if (seen && !seen->add(job.stemLinks.data() + at, size, hash)) {
      job.stemLinks.resize(at);
      continue;
    }
    job.stemHashes.push_back(hash);
  }
}

// The links of a document's groups and entities, as parseOnStepThread
// links them: entities that carry a stem with the role filter suspended,
// noun groups with tagging on.
void takeGroupStemLinks(const loopState &l, termNode *entities, termNode *groups, stemLinkSet *seen,
                        docJob &job) {
  const uint32_t flags = l.options->flags;
  takeStemLinks(l, entities, flags & ~PO_ROLE_FILTER, false, seen, job);
  if (flags & PO_NOUN_GROUPS) takeStemLinks(l, groups, flags | PO_TAGGING, true, seen, job);
}

// Calls `f` with each link of a stemLinks buffer: its bytes and a node
// holding the term, role and stem.
template <class F>
void eachStemLink(std::vector<char> &links, F f) {
  size_t at = 0;
  while (at + 3 * sizeof(int32_t) <= links.size()) {
    int32_t lengths[3];
    std::memcpy(lengths, links.data() + at, sizeof lengths);
    const size_t size = stemLinkSize(links.data() + at);
    char *bytes = links.data() + at + sizeof lengths;
    termNode n{};
    n.term = bytes;
    n.termLength = lengths[0];
    n.tag = lengths[1] > 0 ? bytes + lengths[0] : nullptr;
    n.tagLength = lengths[1];
    n.stem = bytes + lengths[0] + lengths[1];
    n.stemLength = lengths[2];
    f(links.data() + at, size, n);
    at += size;
  }
}

// Enters the links documents parsed in arenas brought, in their order.
// Each link holds the role it keeps, so tagging is on for InsertChild.
int32_t enterStemLinks(loopState &l) {
  int32_t rc = 0;
  if (!l.lists->parents) return 0;
  parseOptions withRoles = *l.options;
  withRoles.flags |= PO_TAGGING;
  eachStemLink(l.stemLinks.bytes, [&](const char *, size_t, termNode &n) {
    if (rc == 0) rc = InsertChild(&n, l.state, &l.record, l.lists->parents, &withRoles, 0, 0, nullptr);
  });
  l.stemLinks.clear();
  return rc;
}

// The text a provider parses into the job. The engine's text of a UTF-8
// session keeps the bytes that are not UTF-8 as U+FFFD (each provider
// would drop or mangle them in its own way); where they are goes to the
// job, for the fold. Returns 0 or 0x80000803.
int32_t takeDocumentText(docJob &job, const char *text, int32_t length, bool checkUtf8) {
  job.replaced.clear();
  job.notUtf8 = 0;
  if (!checkUtf8) {
    job.text.assign(text, text + length);
    job.text.push_back(0);
    job.length = length;
    return 0;
  }
  const int64_t count = copyReplacingNotUtf8(text, length, job.text, job.replaced);
  if (count < 0) return QUV_RC_POOL_EXHAUSTED;
  job.length = static_cast<int32_t>(job.text.size()) - 1;
  job.notUtf8 = count;
  return 0;
}

// Hands a numbered job's replacements to its fold, and counts them for the
// step's warning (on the step's thread, in document order).
void takeReplacements(loopState &l, docJob &job) {
  if (job.notUtf8 > 0 && l.notUtf8Bytes == 0) l.notUtf8Document = job.documentNumber;
  l.notUtf8Bytes += job.notUtf8;
  job.fold.replaced.swap(job.replaced);
  job.fold.sessionOffsets.swap(job.sessionOffsets);
}

// The step's one warning about the bytes of its documents that are not
// UTF-8 (how many, the first document), pointing at the encoding options.
void warnNotUtf8(const loopState &l) {
  if (l.notUtf8Bytes <= 0) return;
  const bool one = l.notUtf8Bytes == 1;
  xpslog("WARNING: %lld %s not UTF-8 %s read as U+FFFD (the first in document %lld). The "
         "documents are read in the session encoding, UTF-8: if they are in another one, name "
         "it with --encoding (LEXORINE's ENCODING= does not convert them).",
         static_cast<long long>(l.notUtf8Bytes), one ? "byte that is" : "bytes that are",
         one ? "was" : "were", static_cast<long long>(l.notUtf8Document));
}

// Reads one observation into a job: its text (by its own length), in
// UTF-8 for the engine, and its document number. 0 to go on, QUV_DS_EOF at
// the end, else a failure. Runs on the step's thread.
int32_t readDocumentUnguarded(loopState &l, docJob &job) {
  parseOptions *o = l.options;
  stepDataSets *d = l.sets;
  docState *s = l.state;
  int32_t rc = xvread(d->data);
  if (rc == QUV_DS_EOF) return QUV_DS_EOF;
  if (rc != 0 && rc != kEndOfDefinitions) return rc;

  const char *text = nullptr;
  int32_t length = 0;
  if (o->flags & PO_NAMEDFILE) {
    rc = xvget1c(d->data, d->textVar, l.path, l.pathCapacity - 1);
    if (rc == kVariableEnd) return QUV_DS_EOF;
    if (rc != 0) return rc;
    int32_t n = wzstrip(l.path, l.pathCapacity - 1);
    namedFileObservation = l.documents + 1;
    if (dbcsLanguage(o)) {
      rc = getTextDB(l.path, n, &l.text, &length, &l.textCapacity);
      if (rc == 1) return 1;  // an empty file in a double-byte language ends the step
    } else {
      rc = getText(s, l.path, n, &l.text, &length, &l.textCapacity);
    }
    if (rc == QUV_RC_POOL_EXHAUSTED) return rc;
    if (rc != 0) return unreadableFile(o, l.path, n, l.documents + 1, rc);
    text = l.text ? l.text : "";
  } else {
    rc = xvget1v(d->data, d->textVar, &text, &length);
    if (rc == kVariableEnd) return QUV_DS_EOF;
    if (rc != 0) return rc;
  }
  ++l.documents;
  if (!text) text = "";

  // The dictionary parser decodes the text by the name of the session's
  // encoding (the options' encoding text), so it gets the text as the
  // session holds it; the engine gets UTF-8.
  const bool sessionUtf8 = o->sessionEncoding == o->utf8Encoding;
  const char *utf8 = text;
  int32_t utf8Length = length;
  if (!sessionUtf8 && length > 0) {
    rc = transcodeDocument(o, text, length, &l.utf8, &utf8Length, &l.utf8Capacity,
                           s->documentNumber + 1);
    if (rc != 0) return rc;
    utf8 = l.utf8;
  }
  const bool dictionary = o->providerNumber == PROVIDER_DICTIONARY;
  rc = dictionary ? takeDocumentText(job, text, length, false)
                  : takeDocumentText(job, utf8, utf8Length, sessionUtf8);
  if (rc != 0) return rc;
  // Offsets and lengths count the document's bytes in its own encoding.
  job.sessionOffsets.clear();
  if (!dictionary && !sessionUtf8 && ((o->flags & PO_OFFSETS) || d->outoffset != nullptr)) {
    rc = mapSessionOffsets(o, utf8, utf8Length, job.sessionOffsets, l.sessionLengths);
    if (rc != 0) return rc;
  }
  // The text index takes the UTF-8 text.
  if (dictionary && (o->flags & PO_BUILD_INDEX)) job.utf8.assign(utf8, utf8 + utf8Length);

  if (s->documentNumber == kMaxDocumentNumber) {
    s->documentNumber = 1;
  } else if (d->docIdVar > 0) {
    double v = 0;
    rc = xvget1f(d->data, d->docIdVar, &v);
    if (rc != 0) return rc;
    // A missing or unusable number falls back to the running count.
    if (!quv_is_missing(v) && v >= -9.0e15 && v <= 9.0e15)
      s->documentNumber = static_cast<int64_t>(v);
    else
      ++s->documentNumber;
  } else {
    ++s->documentNumber;
  }
  job.documentNumber = s->documentNumber;
  job.warningLength = -1;
  job.fold.clear();
  job.fold.documentNumber = s->documentNumber;
  takeReplacements(l, job);
  job.made = false;
  job.done.store(false, std::memory_order_relaxed);
  job.tabled.store(false, std::memory_order_relaxed);
  return 0;
}

// Reads the next document; no room for its text ends the step with the
// pool's code rather than the process.
int32_t readDocument(loopState &l, docJob &job) {
  try {
    return readDocumentUnguarded(l, job);
  } catch (const std::bad_alloc &) {
    return QUV_RC_POOL_EXHAUSTED;
  }
}

void nulTerminated(const parseOptions *o, char (&language)[33], char (&encoding)[17]) {
  std::memcpy(language, o->language, 32);
  language[std::clamp(o->languageLength, 0, 32)] = 0;
  std::memcpy(encoding, o->encoding, 16);
  encoding[std::clamp(o->encodingLength, 0, 16)] = 0;
}

// A provider's failure report (a first node with a negative length) into
// the fold; true when the list is one.
bool arenaFailure(const termNode *list, docFold &fold) {
  if (!list || list->termLength >= 0) return false;
  fold.failure = FOLD_PROVIDER;
  if (list->term) fold.failText.assign(list->term, strnlen(list->term, 1024));
  else fold.failText.clear();
  fold.code = 1;  // with a message, unless the text is absent
  if (!list->term) fold.code = 0;
  return true;
}

// The document's entity and group lists as the step's thread takes them
// (the Oxle list's callbacks when there is a list); false after a failure
// report, which is in the fold.
bool arenaGroups(const loopState &l, const docJob &job, const char *language,
                 const char *encoding, termNode **entities, termNode **groups, docFold &fold) {
  const parseOptions *o = l.options;
  const engineProvider *p = l.provider;
  auto call = [&](kxListGroupsFn withList, kxSentenceFn single) -> termNode * {
    termNode *list =
        p->oxleList && withList ? withList(job.text.data(), job.length, language, encoding, l.provider)
        : single               ? single(job.text.data(), job.length, language, encoding, o->flags)
                               : nullptr;
    // Attributes from the groups' characters, as on the step's thread.
    if (list && list->termLength >= 0) utf8Attributes(list);
    return list;
  };
  if (!doubleByteLanguage(o)) {
    *groups = call(p->listNounGroups, p->nounGroups);
    return !arenaFailure(*groups, fold);
  }
  if (o->flags & PO_ENTITIES) {
    *entities = call(p->listNounGroups, p->nounGroups);
    if (arenaFailure(*entities, fold)) return false;
  }
  if (p->oxleList || (o->flags & PO_NOUN_GROUPS)) {
    *groups = call(p->uListNounGroups, p->uNounGroups);
    if (arenaFailure(*groups, fold)) return false;
  }
  return true;
}

// removeDups over a document's own keys: the group nodes and main-list
// terms that repeat an entity or an earlier group (same offset and text)
// leave their lists. Arena nodes are not freed one by one.
void removeArenaDups(termNode *entities, termNode **groups, termNode **mainList) {
  if (!dropDuplicates(entities, groups, mainList, nullptr, nullptr)) throw std::bad_alloc();
}

// The duplicate keys (duplicateKey) of a document's groups and entities
// while it is parsed window by window: each key's bytes once, behind an
// open-addressed index.
class docKeySet {
 public:
  // True when the key was new (and is kept now).
  bool insert(const char *key, int32_t length) { return find(key, length, true); }
  bool contains(const char *key, int32_t length) { return !find(key, length, false); }
  bool empty() const { return count_ == 0; }

 private:
  struct slot {
    uint64_t hash = 0;
    uint32_t at = 0;  // offset in bytes_ + 1; 0: empty
    int32_t length = 0;
  };
  std::vector<char> bytes_;
  std::vector<slot> slots_;
  size_t count_ = 0;
  // False when the key is there; else true, after adding it when `add`.
  bool find(const char *key, int32_t length, bool add) {
    if (add && (count_ + 1) * 2 > slots_.size()) grow();
    if (slots_.empty()) return true;
    const uint64_t hash = termKeyHash(key, length);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      slot &s = slots_[i];
      if (s.at == 0) {
        if (!add) return true;
        s = slot{hash, static_cast<uint32_t>(bytes_.size() + 1), length};
        bytes_.insert(bytes_.end(), key, key + length);
        ++count_;
        return true;
      }
      if (s.hash == hash && s.length == length &&
          std::memcmp(bytes_.data() + s.at - 1, key, static_cast<size_t>(length)) == 0)
        return false;
    }
  }
  void grow() { growSlots(slots_); }
};

// The windows a document is parsed by, or none (it is parsed whole).
struct windowPlan {
  std::vector<kxTextWindow> groups, words;
  bool any() const { return !groups.empty() || !words.empty(); }
};

// The windows of a long document parsed in an arena: the groups' and the
// words' each where their callbacks give the whole text's nodes window by
// window. A list wanted whose callback gives no windows (another road)
// leaves the document whole; so does a kept role list with stemming, whose
// fold reads the parents found so far, and a language that takes its
// entities as a list apart.
bool planWindowsOf(const loopState &l, const docJob &job, windowPlan *plan) {
  const parseOptions *o = l.options;
  const bool groups = (o->flags & (PO_NOUN_GROUPS | PO_ENTITIES)) != 0;
  const int32_t size = g_documentWindow.load(std::memory_order_relaxed);
  const int32_t whole = groups ? std::max(size, g_groupsWhole.load(std::memory_order_relaxed)) : size;
  if (job.length <= whole || o->providerNumber != PROVIDER_ENGINE || doubleByteLanguage(o))
    return false;
  if ((o->flags & PO_STEMMING) && o->posList.mode == SEL_KEEP) return false;
  if (groups && !kxGroupWindows(l.provider, job.text.data(), job.length, size, &plan->groups))
    return false;
  if ((o->flags & PO_ROLES) && !kxSentenceWindows(sentenceCallback(l.provider, o->flags),
                                                  job.text.data(), job.length, size, &plan->words)) {
    plan->groups.clear();
    return false;
  }
  return plan->any();
}

bool planWindows(const loopState &l, const docJob &job, windowPlan *plan) {
  const bool planned = planWindowsOf(l, job, plan);
  if (planned)
    __atomic_fetch_add(&g_held.windows, static_cast<int64_t>(plan->groups.size() + plan->words.size()),
                       __ATOMIC_RELAXED);
  return planned;
}

// The first warning of the groups' windows, held while the words are
// parsed: the whole text gives the words' warnings first (its words are
// parsed before its groups), so a warning of the words is the document's
// first when there is one.
struct groupsWarning {
  int32_t length = -1;
  char text[kCatchTextLimit];
  void hold() {
    length = t_warning.length;
    if (length >= 0) std::memcpy(text, t_warning.text, static_cast<size_t>(length));
    t_warning.length = -1;
  }
  void putBack() const {
    if (t_warning.length >= 0 || length < 0) return;
    std::memcpy(t_warning.text, text, static_cast<size_t>(length));
    t_warning.length = length;
  }
};

// Moves a window's nodes into the document: offsets by the window's start,
// sentence numbers by the sentences before it.
void intoDocument(termNode *list, const kxTextWindow &w, bool sentences) {
  for (termNode *n = list; n; n = n->next) {
    n->offset += w.start;
    if (sentences && n->sentence) n->sentence += w.sentences;
  }
}

// Parses a long document window by window in the thread's arena, emptied
// after each window: its groups and entities over the group windows (rule
// file by rule file), then its words over the word windows, each window's
// nodes moved into the document, their stem links taken, their duplicates
// dropped and folded before the next. The fold is the one the whole text
// gives: the group list's nodes and then the main list's in the same order,
// the same duplicates dropped (the keys of every group and entity kept for
// the words). The stem links of groups and words are of different keys, so
// taking the groups' first enters the same parents.
void parseWindowsInArena(const loopState &l, docJob &job, stemLinkSet *seen, kxArena &arena,
                         const windowPlan &plan, const char *language, const char *encoding) {
  const parseOptions *o = l.options;
  docFold &fold = job.fold;
  const bool stemming = (o->flags & PO_STEMMING) != 0;
  const char *text = job.text.data();
  docKeySet keys;
  char key[256];
  timedStretch clock(l.times.get());
  auto windowDone = [&] {
    noteMost(&g_held.arenaBytes, arena.used());
    arena.reset();
  };
  groupsWarning held;
  const int32_t files = plan.groups.empty() ? 0 : kxGroupRuleFiles(l.provider);
  for (int32_t file = 0; file < files; ++file) {
    for (const kxTextWindow &w : plan.groups) {
      termNode *groups =
          kxWindowGroups(l.provider, file, text + w.start, w.length, language, encoding, o->flags);
      l.times->parse += clock.lap();
      if (arenaFailure(groups, fold)) return;
      // Attributes from the groups' characters, as for a whole document.
      if (groups) utf8Attributes(groups);
      intoDocument(groups, w, false);
      if (stemming) takeGroupStemLinks(l, nullptr, groups, seen, job);
      for (termNode **link = &groups; *link;) {
        if (!keys.insert(key, duplicateKey(*link, key))) *link = (*link)->next;
        else link = &(*link)->next;
      }
      const bool folded = foldList(groups, o->flags, l.fold, &fold);
      l.times->fold += clock.lap();
      windowDone();
      if (!folded) return;
    }
  }
  held.hold();
  if (o->flags & PO_ROLES) {
    kxSentenceFn f = sentenceCallback(l.provider, o->flags);
    for (const kxTextWindow &w : plan.words) {
      termNode *list = f ? f(text + w.start, w.length, language, encoding, o->flags) : nullptr;
      l.times->parse += clock.lap();
      if (list && list->termLength >= 0) {
        utf8Attributes(list);
        intoDocument(list, w, true);
        if (stemming) takeStemLinks(l, list, o->flags, false, seen, job);
      }
      if (arenaFailure(list, fold)) return held.putBack();
      if (!keys.empty()) {
        for (termNode **link = &list; *link;) {
          if (keys.contains(key, duplicateKey(*link, key))) *link = (*link)->next;
          else link = &(*link)->next;
        }
      }
      const bool folded = foldList(list, o->flags, l.fold, &fold);
      l.times->fold += clock.lap();
      windowDone();
      if (!folded) return held.putBack();
    }
  }
  held.putBack();
  finishFold(&fold);
  l.times->fold += clock.lap();
}

// Parses and folds a document whose provider works in the thread's arena:
// the main list, groups and entities, nothing logged (a failure waits in
// the fold). Runs on any thread; reads the loop's settings only. A long
// document is parsed window by window.
void parseInArena(const loopState &l, docJob &job, stemLinkSet *seen, kxArena &arena) {
  const parseOptions *o = l.options;
  docFold &fold = job.fold;
  const bool groupsWanted = (o->flags & (PO_NOUN_GROUPS | PO_ENTITIES)) != 0;
  if (!(o->flags & PO_ROLES) && !groupsWanted) return;
  char language[33], encoding[17];
  nulTerminated(o, language, encoding);
  job.stemLinks.clear();
  job.stemHashes.clear();
  windowPlan plan;
  if (planWindows(l, job, &plan)) {
    parseWindowsInArena(l, job, seen, arena, plan, language, encoding);
    return;
  }
  timedStretch clock(l.times.get());
  termNode *list = nullptr;
  if (o->flags & PO_ROLES) {
    kxSentenceFn f = sentenceCallback(l.provider, o->flags);
    list = f ? f(job.text.data(), job.length, language, encoding, o->flags) : nullptr;
  }
  l.times->parse += clock.lap();
  if (list && list->termLength >= 0) utf8Attributes(list);
  const bool stemming = (o->flags & PO_STEMMING) != 0;
  if (list && list->termLength >= 0 && stemming) takeStemLinks(l, list, o->flags, false, seen, job);
  if (arenaFailure(list, fold)) return;
  termNode *entities = nullptr, *groups = nullptr;
  if (groupsWanted) {
    if (!arenaGroups(l, job, language, encoding, &entities, &groups, fold)) return;
    l.times->parse += clock.lap();
    if (stemming) takeGroupStemLinks(l, entities, groups, seen, job);
    if (entities || groups) removeArenaDups(entities, &groups, &list);
  }
  if (foldList(entities, o->flags & ~PO_ROLE_FILTER, l.fold, &fold) &&
      foldList(groups, o->flags, l.fold, &fold) && foldList(list, o->flags, l.fold, &fold))
    finishFold(&fold);
  l.times->fold += clock.lap();
  noteMost(&g_held.arenaBytes, arena.used());
}

// The step's thread's window by window parse (see parseWindowsInArena):
// each window's lists from the host's pools, converted to the session
// encoding, their stems linked into the parent table and their duplicates
// given back as parseOnStepThread does, released before the next window.
int32_t parseWindowsOnStepThread(loopState &l, docJob &job, const windowPlan &plan,
                                 const char *language, const char *encoding) {
  parseOptions *o = l.options;
  docState *s = l.state;
  docFold &fold = job.fold;
  const bool sessionUtf8 = o->sessionEncoding == o->utf8Encoding;
  const bool linking = (o->flags & PO_STEMMING) && l.lists->parents;
  const kxFreeListFn freeNodes = l.provider->freeList ? l.provider->freeList : KXfreeList;
  const char *text = job.text.data();
  docKeySet keys;
  char key[256];
  auto dropped = [&](termNode **link) {
    termNode *n = *link;
    *link = n->next;
    n->next = nullptr;
    freeNodes(n);
  };
  l.fold.parents = l.lists->parents;
  groupsWarning held;
  int32_t rc = 0;
  const int32_t files = plan.groups.empty() ? 0 : kxGroupRuleFiles(l.provider);
  for (int32_t file = 0; file < files; ++file) {
    for (const kxTextWindow &w : plan.groups) {
      l.groups = kxWindowGroups(l.provider, file, text + w.start, w.length, language, encoding, o->flags);
      if (l.groups && !sessionUtf8 && (rc = utf8toQUV(o, l.groups, s->documentNumber)) != 0) return rc;
      if (l.groups && l.groups->termLength < 0) return providerFailure(l.groups);
      if (l.groups && sessionUtf8) utf8Attributes(l.groups);
      intoDocument(l.groups, w, false);
      if (linking && (o->flags & PO_NOUN_GROUPS)) {
        const uint32_t saved = o->flags;
        o->flags |= PO_TAGGING;
        rc = linkStems(l, l.groups, false, true);
        o->flags = saved;
        if (rc != 0) return rc;
      }
      for (termNode **link = &l.groups; *link;) {
        if (!keys.insert(key, duplicateKey(*link, key))) dropped(link);
        else link = &(*link)->next;
      }
      const bool folded = foldList(l.groups, o->flags, l.fold, &fold);
      freeLists(l);
      if (!folded) return 0;
    }
  }
  held.hold();
  if (o->flags & PO_ROLES) {
    kxSentenceFn f = sentenceCallback(l.provider, o->flags);
    for (const kxTextWindow &w : plan.words) {
      l.mainList = f ? f(text + w.start, w.length, language, encoding, o->flags) : nullptr;
      if (l.mainList && !sessionUtf8 && (rc = utf8toQUV(o, l.mainList, s->documentNumber)) != 0)
        return rc;
      if (l.mainList && sessionUtf8 && l.mainList->termLength >= 0) utf8Attributes(l.mainList);
      if (l.mainList && l.mainList->termLength < 0) return providerFailure(l.mainList);
      intoDocument(l.mainList, w, true);
      if (linking && (rc = linkStems(l, l.mainList, false, false)) != 0) return rc;
      if (!keys.empty()) {
        for (termNode **link = &l.mainList; *link;) {
          if (keys.contains(key, duplicateKey(*link, key))) dropped(link);
          else link = &(*link)->next;
        }
      }
      const bool folded = foldList(l.mainList, o->flags, l.fold, &fold);
      freeLists(l);
      if (!folded) return 0;
    }
  }
  held.putBack();
  finishFold(&fold);
  return 0;
}

// Parses and folds a document on the step's thread with the host's pools:
// every provider slot, stems, groups and entities, transcoding back to the
// session encoding. Failures are logged here and left in the fold's code.
// A long document is parsed window by window.
int32_t parseOnStepThread(loopState &l, docJob &job) {
  parseOptions *o = l.options;
  docState *s = l.state;
  docFold &fold = job.fold;
  const char *text = job.text.data();
  const int32_t length = job.length;
  const bool sessionUtf8 = o->sessionEncoding == o->utf8Encoding;
  char language[33], encoding[17];
  nulTerminated(o, language, encoding);
  engineProvider *p = l.provider;
  int32_t rc = 0;
  try {
    windowPlan plan;
    if (planWindows(l, job, &plan)) return parseWindowsOnStepThread(l, job, plan, language, encoding);
  } catch (const std::bad_alloc &) {
    return QUV_RC_POOL_EXHAUSTED;
  }
  const stepArenaLoan loan(l, o->providerNumber == PROVIDER_ENGINE && sessionUtf8 &&
                                  p->concurrent && p->freeList == KXfreeList);

  if (o->flags & PO_ROLES) {
    if (o->providerNumber == PROVIDER_DICTIONARY) {
      std::string copy(text, static_cast<size_t>(length));
      int32_t table[SB_TABLE_CELLS];
      table[0] = -1;
      l.mainList = zxobspar(copy.data(), length, language, encoding, 0, table);
    } else {
      kxSentenceFn f = sentenceCallback(p, o->flags);
      l.mainList = f ? f(text, length, language, encoding, o->flags) : nullptr;
      if (l.mainList && !sessionUtf8 && o->providerNumber == PROVIDER_ENGINE &&
          (rc = utf8toQUV(o, l.mainList, s->documentNumber)) != 0)
        return rc;
      if (l.mainList && sessionUtf8 && o->providerNumber == PROVIDER_ENGINE &&
          l.mainList->termLength >= 0)
        utf8Attributes(l.mainList);
    }
    if (l.mainList && l.mainList->termLength < 0) return providerFailure(l.mainList);
  }
  if ((o->flags & PO_STEMMING) && l.lists->parents &&
      (rc = linkStems(l, l.mainList, false, false)) != 0)
    return rc;

  if (o->providerNumber == PROVIDER_ENGINE && (o->flags & (PO_NOUN_GROUPS | PO_ENTITIES))) {
    if (!doubleByteLanguage(o)) {
      rc = groupList(l, &l.groups, p->listNounGroups, p->nounGroups, text, length, language,
                     encoding, sessionUtf8);
    } else {
      rc = 0;
      if (o->flags & PO_ENTITIES)
        rc = groupList(l, &l.entities, p->listNounGroups, p->nounGroups, text, length, language,
                       encoding, sessionUtf8);
      if (rc == 0 && (p->oxleList || (o->flags & PO_NOUN_GROUPS)))
        rc = groupList(l, &l.groups, p->uListNounGroups, p->uNounGroups, text, length, language,
                       encoding, sessionUtf8);
    }
    if (rc != 0) return rc;
  }
  if ((o->flags & PO_STEMMING) && l.lists->parents) {
    uint32_t saved = o->flags;
    o->flags &= ~PO_ROLE_FILTER;
    rc = linkStems(l, l.entities, true, false);
    o->flags = saved;
    if (rc != 0) return rc;
    if (o->flags & PO_NOUN_GROUPS) {
      o->flags |= PO_TAGGING;
      rc = linkStems(l, l.groups, false, true);
      o->flags = saved;
      if (rc != 0) return rc;
    }
  }

  // Duplicates can only repeat an entity or a group node.
  if (l.entities || l.groups) {
    termNode *noMain = nullptr;
    termNode **main = (o->flags & PO_ROLES) ? &l.mainList : &noMain;
    rc = !l.listsInArena ? removeDups(l.entities, &l.groups, main, p, l.dupTree)
         : dropDuplicates(l.entities, &l.groups, main, nullptr, nullptr) ? 0
                                                                          : QUV_RC_POOL_EXHAUSTED;
    if (rc != 0) return rc;
  }
  // Parents are read with stemming only, on this thread.
  l.fold.parents = l.lists->parents;
  if (foldList(l.entities, o->flags & ~PO_ROLE_FILTER, l.fold, &fold) &&
      foldList(l.groups, o->flags, l.fold, &fold) && foldList(l.mainList, o->flags, l.fold, &fold))
    finishFold(&fold);
  freeLists(l);
  return 0;
}

// Adds a folded document to the term table, in document order: its
// terms' numbers (new terms numbered as they come) into job.termNums.
// Touches the term table and the running lengths only, so it may run on a
// thread of its own while the step's thread writes earlier documents.
// Returns false for a document that failed: nothing of it is added.
bool tableDocumentUnguarded(loopState &l, docJob &job) {
  docState *s = l.state;
  const docFold &fold = job.fold;
  if (fold.failure == FOLD_TOO_LONG) {
    s->longestRole = std::max(s->longestRole, fold.longestRole);
    s->longestTerm = std::max(s->longestTerm, fold.longestTerm);
  }
  if (fold.failure != FOLD_OK) return false;
  s->longestRole = std::max(s->longestRole, fold.longestRole);
  s->longestTerm = std::max(s->longestTerm, fold.longestTerm);
  timedStretch clock(l.times.get());
  job.termNums.resize(fold.terms.size());
  const int64_t doc = fold.documentNumber;
  termRecord fresh{};
  fresh.numDocs = 1;
  fresh.lastDoc = doc;
  fresh.flags = l.fold.newkey ? TERM_FLAG_NEW : 0;
  constexpr size_t kAhead = 6;
  const size_t n = fold.terms.size();
  for (size_t i = 0; i < std::min(n, kAhead); ++i)
    __builtin_prefetch(l.table.slotOf(fold.terms[i].hash), 1);
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(l.table.slotOf(fold.terms[i + kAhead].hash), 1);
    const foldedTerm &t = fold.terms[i];
    fresh.termLength = t.termLength;
    fresh.roleLength = t.roleLength;
    assignAttNum(static_cast<int32_t>(t.attribute), &fresh);
    fresh.freq = t.count;
    fresh.termNum = s->distinctTerms + 1;
    bool added = false;
    flatTerms::counts *c = l.table.findOrAdd(fold.keyOf(t), t.keyLength, t.hash, fresh, &added);
    if (added) {
      ++s->distinctTerms;
    } else {
      c->freq += t.count;
      if (c->lastDoc != doc) {
        c->lastDoc = doc;
        ++c->numDocs;
      }
    }
    job.termNums[i] = c->termNum;
  }
  size_t link = 0;
  eachStemLink(job.stemLinks, [&](const char *bytes, size_t size, termNode &) {
    const uint64_t hash =
        link < job.stemHashes.size() ? job.stemHashes[link] : stemLinkHash(bytes, size);
    ++link;
    l.stemLinks.add(bytes, size, hash);
  });
  l.times->table += clock.lap();
  return true;
}

// Folds a document into the term table; a table that cannot grow fails the
// document with the pool's code, as a parse out of memory does, so that the
// step ends with its error instead of the process. The table is left as it
// was before the growth was tried.
bool tableDocument(loopState &l, docJob &job) {
  try {
    return tableDocumentUnguarded(l, job);
  } catch (const std::bad_alloc &) {
    job.fold.failure = FOLD_CODE;
    job.fold.code = QUV_RC_POOL_EXHAUSTED;
    return false;
  }
}

// Writes a tabled document's rows, or logs its failure, on the step's
// thread in document order. Returns 0 or the step's code.
int32_t writeDocument(loopState &l, docJob &job) {
  parseOptions *o = l.options;
  stepDataSets *d = l.sets;
  const docFold &fold = job.fold;
  if (job.warningLength >= 0)
    xpmlog(710, 980, static_cast<long long>(fold.documentNumber), static_cast<int>(job.warningLength),
           job.warning);
  switch (fold.failure) {
    case FOLD_OK:
      break;
    case FOLD_TOO_LONG: {
      // The flag the report sets waits for the loop's end: other threads
      // read the options' flags meanwhile.
      parseOptions reported = *o;
      const int32_t rc = reportFoldFailure(fold, &reported);
      l.lateFlags |= reported.flags & PO_FAILURE_TEXT;
      return rc;
    }
    case FOLD_PROVIDER:
      if (fold.code) {
        xpmlog(842, 116);
        xpslog("%.*s", static_cast<int>(fold.failText.size()), fold.failText.data());
      } else {
        xpmlog(842, 117);
      }
      return QUV_RC_FAILURE;
    case FOLD_CAUGHT:
      xpmlog(710, 965, static_cast<int>(fold.failText.size()), fold.failText.data());
      return QUV_RC_FAILURE;
    case FOLD_CODE:
      return fold.code ? fold.code : QUV_RC_FAILURE;
  }
  timedStretch clock(l.times.get());
  int32_t rc = 0;
  if (job.made) {
    rc = addRecords(d->out, job.outRecords, job.outRows);
    if (rc == 0 && d->outoffset) rc = addRecords(d->outoffset, job.offsetRecords, job.offsetRows);
  } else {
    rc = appendFold(fold, job.termNums.data(), d->out, o, d);
    if (rc == 0 && d->outoffset) rc = appendFold(fold, job.termNums.data(), d->outoffset, o, d);
  }
  if (rc == 0 && l.keepWritten) {
    try {
      for (uint32_t i : fold.order) l.written.terms.push_back(job.termNums[i]);
      l.written.documents.push_back(static_cast<double>(fold.documentNumber));
      l.written.ends.push_back(l.written.terms.size());
    } catch (const std::bad_alloc &) {
      rc = QUV_RC_POOL_EXHAUSTED;
    }
  }
  l.times->write += clock.lap();
  if (rc != 0) return rc;
  if (o->flags & PO_BUILD_INDEX) {
    const int64_t doc = fold.documentNumber;
    if (o->providerNumber == PROVIDER_DICTIONARY)
      KXdocInsert(job.utf8.data(), static_cast<int32_t>(job.utf8.size()), doc);
    else
      KXdocInsert(job.text.data(), job.length, doc);
  }
  return 0;
}

template <class T>
void trimBuffer(std::vector<T> &v, size_t *largest) {
  if (v.capacity() * sizeof(T) > kKeptPerBuffer) std::vector<T>().swap(v);
  *largest = std::max(*largest, v.capacity() * sizeof(T));
}

// A written document's job, kept for a later document: its fold emptied
// and its larger buffers given back. Notes the largest buffer it keeps.
void releaseDocument(docJob &job) {
  job.fold.clear();
  size_t largest = 0;
  trimBuffer(job.text, &largest);
  trimBuffer(job.utf8, &largest);
  trimBuffer(job.replaced, &largest);
  trimBuffer(job.termNums, &largest);
  trimBuffer(job.outRecords, &largest);
  trimBuffer(job.offsetRecords, &largest);
  trimBuffer(job.stemLinks, &largest);
  trimBuffer(job.stemHashes, &largest);
  docFold &f = job.fold;
  trimBuffer(f.bytes, &largest);
  trimBuffer(f.terms, &largest);
  trimBuffer(f.occurrences, &largest);
  trimBuffer(f.order, &largest);
  trimBuffer(f.slots, &largest);
  trimBuffer(f.replaced, &largest);
  if (f.failText.capacity() > kKeptPerBuffer) std::string().swap(f.failText);
  noteMost(&g_held.largestKept, largest);
}

// Both, on the step's thread.
int32_t mergeDocument(loopState &l, docJob &job) {
  tableDocument(l, job);
  return writeDocument(l, job);
}

// Parses a job where the loop runs it: in the thread's arena (the caller set
// the thread's worker context) or on the step's thread with the pools.
void parseInArenaGuarded(const loopState &l, docJob &job, kxArena &arena, stemLinkSet &seen) {
  documentWarnings warnings(job.warning, &job.warningLength);
  try {
    parseInArena(l, job, &seen, arena);
  } catch (const kxCaught &) {
    job.fold.failure = FOLD_CAUGHT;
    // Taken over, not copied: the message is often that memory ran out, and
    // a copy would need memory again and end the process from this thread.
    job.fold.failText.swap(t_caughtText);
  } catch (const std::bad_alloc &) {
    job.fold.failure = FOLD_CODE;
    job.fold.code = QUV_RC_POOL_EXHAUSTED;
  }
  arena.reset();
}

// Every document on the step's thread, one after the other.
int32_t runSerial(loopState &l, bool *clean) {
  docJob job;
  kxArena arena;
  stemLinkSet seen;  // the stem links of earlier documents
  kxWorkerContext worker{&arena, l.utf8Tables.classes, l.utf8Tables.lower};
  for (;;) {
    timedStretch clock(l.times.get());
    int32_t rc = readDocument(l, job);
    l.times->read += clock.lap();
    if (rc == QUV_DS_EOF) {
      *clean = true;
      return 0;
    }
    if (rc != 0) return rc;
    if (l.arenas) {
      kxSetWorker(&worker);
      parseInArenaGuarded(l, job, arena, seen);
      kxSetWorker(nullptr);
    } else {
      {
        documentWarnings warnings(job.warning, &job.warningLength);
        rc = parseOnStepThread(l, job);
      }
      // A document that failed here logged its failure already: its
      // warning comes after it.
      if (rc != 0) {
        if (job.warningLength >= 0)
          xpmlog(710, 980, static_cast<long long>(job.documentNumber),
                 static_cast<int>(job.warningLength), job.warning);
        return rc;
      }
    }
    if ((rc = mergeDocument(l, job)) != 0) return rc;
    releaseDocument(job);
  }
}

// Writes a document on the writer's thread: the catcher's throw ends the
// step there as it would on the step's thread.
int32_t writeDocumentGuarded(loopState &l, docJob &job) {
  try {
    return writeDocument(l, job);
  } catch (const kxCaught &) {
    return QUV_RC_FAILURE;
  } catch (const std::bad_alloc &) {
    return QUV_RC_POOL_EXHAUSTED;
  }
}

// Documents parsed and folded on `l.threads` workers, tabled on a thread
// of their own and written (rows, and the messages of a failed document)
// on one writer thread, all in document order, so that term numbers, rows
// and messages come out as with one thread; the step's thread reads the
// documents ahead, a window of jobs bounded by their count and by their
// text (kDocumentsAheadPerThread, kTextAheadPerThread), which bounds the
// memory. After a failure nothing of a later document is tabled or
// written.
//
// The writer and the step's thread use the host at once: the writer adds
// OUT= rows through the library's connection, the step's thread reads the
// input through the reading connection the host gives a committed input
// data set (quvhost/datasets.h); nothing else of the host is called until
// the writer has stopped.
//
// The threads meet through counters only: the step's thread publishes how
// many documents are read, a worker claims the next one, the table's thread
// and the writer find a job done by its flag, and the writer publishes how
// many are written, which frees their jobs for reading. An idle worker naps
// for a moment rather than being woken: waking a thread costs the waker
// more than the document's parse (on a virtual machine most of all), and
// the writer, which writes every row, is the one to keep busy.
int32_t runPipeline(loopState &l, bool *clean) {
  const int64_t window = int64_t{l.threads} * kDocumentsAheadPerThread;
  const int64_t textBudget = int64_t{l.threads} * kTextAheadPerThread;
  std::vector<std::unique_ptr<docJob>> ring(static_cast<size_t>(window));
  for (auto &j : ring) j = std::make_unique<docJob>();
  auto jobAt = [&](int64_t seq) -> docJob & { return *ring[static_cast<size_t>(seq % window)]; };
  std::atomic<int64_t> published{0}, claimed{0}, written{0};
  // Bytes of text of the documents read and not yet written.
  std::atomic<int64_t> heldText{0};
  // The documents read in all, once reading has ended; -1 before.
  std::atomic<int64_t> readTotal{-1};
  std::atomic<bool> stop{false}, abandon{false}, writerDone{false};
  int32_t writeCode = 0;  // the writer's, read after writerDone
  constexpr auto kNap = std::chrono::microseconds(200);
  constexpr auto kLongestNap = std::chrono::microseconds(2000);
  // Threads that have their thread-local blocks: reading starts once all
  // have, so that none makes its block after the documents took the memory.
  std::atomic<int32_t> readyThreads{0};
  auto threadStart = [&] {
    claimThreadLocals();
    readyThreads.fetch_add(1, std::memory_order_release);
  };
  // Out of memory, the C library ends a process that cannot make a thread's
  // local data or register its destructor: the reserve, given back at the
  // first failed allocation, leaves the threads room to end the step.
  memoryReserve reserve(kMemoryReserveBytes);

  auto worker = [&] {
    threadStart();
    kxArena arena;
    stemLinkSet seen;  // the stem links of this worker's earlier documents
    kxWorkerContext context{&arena, l.utf8Tables.classes, l.utf8Tables.lower};
    kxSetWorker(&context);
    auto nap = kNap;
    for (;;) {
      int64_t next = claimed.load(std::memory_order_relaxed);
      if (next < published.load(std::memory_order_acquire)) {
        if (!claimed.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) continue;
        nap = kNap;
        docJob &job = jobAt(next);
        if (!abandon.load(std::memory_order_relaxed)) parseInArenaGuarded(l, job, arena, seen);
        job.done.store(true, std::memory_order_release);
        continue;
      }
      if (stop.load(std::memory_order_acquire)) break;
      // Longer naps while there is nothing to do, up to two milliseconds.
      std::this_thread::sleep_for(nap);
      nap = std::min(nap * 2, kLongestNap);
    }
    kxSetWorker(nullptr);
  };
  // The term table's thread: the documents in order, as they are done,
  // until one that failed.
  auto tabler = [&] {
    threadStart();
    auto nap = kNap;
    for (int64_t seq = 0;;) {
      if (seq < published.load(std::memory_order_acquire) &&
          jobAt(seq).done.load(std::memory_order_acquire)) {
        nap = kNap;
        docJob &job = jobAt(seq);
        const bool more = tableDocument(l, job);
        job.made = more;
        if (more) {
          // The records too, so that the writer only adds them; without
          // room for them the writer makes them itself.
          timedStretch clock(l.times.get());
          const stepDataSets *d = l.sets;
          try {
            job.outRows = foldRecords(job.fold, job.termNums.data(), d->out, l.options, d, job.outRecords);
            if (d->outoffset)
              job.offsetRows = foldRecords(job.fold, job.termNums.data(), d->outoffset, l.options, d,
                                           job.offsetRecords);
          } catch (const std::bad_alloc &) {
            job.made = false;
          }
          l.times->write += clock.lap();
        }
        job.tabled.store(true, std::memory_order_release);
        ++seq;
        if (!more) break;
        continue;
      }
      if (stop.load(std::memory_order_acquire)) break;
      std::this_thread::sleep_for(nap);
      nap = std::min(nap * 2, kLongestNap);
    }
  };
  // The writer's thread: the documents in order, as they are tabled, until
  // the last one read or one that fails.
  auto writer = [&] {
    threadStart();
    for (int64_t seq = 0;;) {
      if (seq < published.load(std::memory_order_acquire) &&
          jobAt(seq).tabled.load(std::memory_order_acquire)) {
        docJob &job = jobAt(seq);
        const int32_t rc = writeDocumentGuarded(l, job);
        if (rc != 0) {
          writeCode = rc;
          break;
        }
        heldText.fetch_sub(job.length, std::memory_order_relaxed);
        releaseDocument(job);
        written.store(++seq, std::memory_order_release);
        continue;
      }
      if (seq == readTotal.load(std::memory_order_acquire) || stop.load(std::memory_order_acquire))
        break;
      std::this_thread::sleep_for(kNap / 5);
    }
    writerDone.store(true, std::memory_order_release);
  };
  // Every slot exists before the first thread starts: a vector growing
  // while threads run would destroy a running one if the growth failed.
  std::vector<std::thread> pool(static_cast<size_t>(l.threads) + 2);
  // Whatever ends this function (the catcher's throw among them), the
  // threads are stopped and joined before their slots go.
  struct joinAll {
    std::vector<std::thread> &pool;
    std::atomic<bool> &abandon, &stop;
    ~joinAll() {
      abandon.store(true, std::memory_order_relaxed);
      stop.store(true, std::memory_order_release);
      for (std::thread &t : pool)
        if (t.joinable()) t.join();
    }
  } joiner{pool, abandon, stop};
  try {
    for (int32_t i = 0; i < l.threads; ++i) pool[static_cast<size_t>(i)] = std::thread(worker);
    pool[static_cast<size_t>(l.threads)] = std::thread(tabler);
    pool[static_cast<size_t>(l.threads) + 1] = std::thread(writer);
  } catch (const std::exception &) {
    // Without the table's or the writer's thread nothing would be merged
    // (a thread not made, or no memory for its state): one thread then.
    stop.store(true, std::memory_order_release);
    for (std::thread &t : pool)
      if (t.joinable()) t.join();
    return runSerial(l, clean);
  }
  while (readyThreads.load(std::memory_order_acquire) < static_cast<int32_t>(pool.size()))
    std::this_thread::sleep_for(kNap / 5);

  int64_t read = 0;
  bool end = false;
  int32_t readFailure = 0;
  // Reads while there is room in the window; the writer frees the jobs.
  while (!end && readFailure == 0 && !writerDone.load(std::memory_order_acquire)) {
    if (reserve.spent()) {
      readFailure = QUV_RC_POOL_EXHAUSTED;
      break;
    }
    const int64_t ahead = read - written.load(std::memory_order_acquire);
    if (ahead >= window || (ahead > 0 && heldText.load(std::memory_order_relaxed) >= textBudget)) {
      std::this_thread::sleep_for(kNap / 5);
      continue;
    }
    timedStretch clock(l.times.get());
    docJob &job = jobAt(read);
    int32_t r = readDocument(l, job);
    l.times->read += clock.lap();
    if (r == QUV_DS_EOF) {
      end = true;
    } else if (r != 0) {
      readFailure = r;
    } else {
      const int64_t text = heldText.fetch_add(job.length, std::memory_order_relaxed) + job.length;
      g_held.documents = std::max(g_held.documents, ahead + 1);
      g_held.textBytes = std::max(g_held.textBytes, text);
      published.store(++read, std::memory_order_release);
    }
  }
  // The documents read before the end (or a failure to read) are written.
  readTotal.store(read, std::memory_order_release);
  while (!writerDone.load(std::memory_order_acquire)) std::this_thread::sleep_for(kNap / 5);
  abandon.store(true, std::memory_order_relaxed);
  stop.store(true, std::memory_order_release);
  for (std::thread &t : pool) t.join();
  if (writeCode != 0) return writeCode;
  if (readFailure != 0) return readFailure;
  *clean = end;
  return 0;
}

// End of a loop whose reading stopped cleanly: parents, then KEY=.
int32_t finishKey(loopState &l) {
  docState *s = l.state;
  int32_t rc = enterStemLinks(l);
  if (rc != 0) return rc;
  rc = l.table.store(l.terms);
  if (rc != 0) return rc;
  if (l.lists->parents) {
    rc = normalizeParentTree(l.ext, l.terms, l.lists->parents, s->distinctTerms + 1,
                             &l.childToParent, &l.parentToChildren);
    if (rc != 0) return rc;
  }
  if (s->longestTerm > 0)
    rc = makeKey(l.ext, l.sets, l.terms, l.childToParent, l.parentToChildren, s->longestTerm,
                 s->longestRole, l.lists->start, l.lists->stop, l.options,
                 l.keepWritten ? &l.written : nullptr);
  return rc;
}

// Gives back what the loop took; the first failing release's code.
// OUT= and KEY= stay open for the step's end, which keeps them only when
// the whole step succeeds.
int32_t releaseLoop(loopState &l) {
  parseOptions *o = l.options;
  docState *s = l.state;
  int32_t first = 0;
  auto note = [&](int32_t rc) {
    if (rc != 0 && first == 0) first = rc;
  };
  freeLists(l);
  for (auto [buffer, capacity] : {std::pair{&l.utf8, l.utf8Capacity}, std::pair{&l.text, l.textCapacity},
                                  std::pair{&l.path, l.pathCapacity}, std::pair{&l.record, s->recordCapacity}}) {
    if (*buffer) xmfree(*buffer, static_cast<size_t>(capacity));
    *buffer = nullptr;
  }
  if (s->keyBuffer) xmfree(s->keyBuffer, static_cast<size_t>(s->keyCapacity));
  s->keyBuffer = nullptr;
  if (s->listKeyBuffer) xmfree(s->listKeyBuffer, static_cast<size_t>(l.listKeyWidth));
  s->listKeyBuffer = nullptr;
  if (o->toUtf8) note(nls_transcoder_destroy(static_cast<quv_transcoder *>(o->toUtf8)));
  if (o->fromUtf8) note(nls_transcoder_destroy(static_cast<quv_transcoder *>(o->fromUtf8)));
  o->toUtf8 = o->fromUtf8 = nullptr;
  if (o->national) note(nls_unload(static_cast<quv_nls *>(o->national)));
  o->national = nullptr;
  if ((o->flags & (PO_NOUN_GROUPS | PO_ENTITIES)) && l.provider->freeOxle)
    note(l.provider->freeOxle(l.provider));
  for (quv_tkb_tree **t : {&l.dupTree, &l.terms, &l.rows, &l.childToParent, &l.parentToChildren}) {
    if (*t) note(tkb_destroy(*t));
    *t = nullptr;
  }
  return first;
}

}  // namespace

int32_t stepThreads(bool warn) {
  char value[64] = {};
  int32_t n = wzoptgt("THREADS", value, sizeof value);
  const int32_t cores = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  if (n <= 0) return cores;
  char *end = nullptr;
  long v = std::strtol(value, &end, 10);
  if (end == value || *end != 0 || v < 1) {
    if (warn)
      xpslog("WARNING: The option THREADS=%s is not a positive whole number; %d threads are used.",
             value, static_cast<int>(cores));
    return cores;
  }
  return static_cast<int32_t>(std::min<long>(v, 1024));
}

namespace {

// The engine's loader over the step's options, which the record points to.
// Chinese and Japanese reach the Unicode tagger through its entry table.
int32_t loadEngine(engineProvider *provider) {
  if (!provider) return QUV_RC_FAILURE;
  kxSetUnicodeEntries(kxUhtaggerEntries());
  return KXload(provider, provider->options);
}

}  // namespace

providerStart engineProviderStart() { return providerStart{loadEngine, KXloadOXLE}; }

void kxCatch(int32_t level, const char *text) {
  const char *t = text ? text : "";
  int32_t n = static_cast<int32_t>(strnlen(t, kCatchTextLimit));
  if (level != KX_LEVEL_ERROR && level != KX_LEVEL_MEMORY) {
    // A warning: the engine goes on with what it has. The document being
    // parsed names it when its turn comes; outside a document it is logged
    // now.
    caughtWarning &w = t_warning;
    if (w.open) {
      if (w.length < 0) {
        std::memcpy(w.text, t, static_cast<size_t>(n));
        w.length = n;
      }
      return;
    }
    xpmlog(710, 981, static_cast<int>(n), t);
    return;
  }
  if (level == KX_LEVEL_MEMORY) releaseActiveMemoryReserve();
  if (kxWorker()) {
    // A document being parsed apart: its turn logs the message.
    t_caughtText.assign(t, static_cast<size_t>(n));
    throw kxCaught{};
  }
  xpmlog(710, 965, static_cast<int>(n), t);
  throw kxCaught{};
}

loopHeld lastLoopHeld() { return g_held; }

int32_t setDocumentWindow(int32_t bytes) {
  g_groupsWhole.store(bytes > 0 ? bytes : kGroupsWhole);
  return g_documentWindow.exchange(bytes > 0 ? bytes : kDocumentWindow);
}

int32_t doctextd(engineProvider *provider, parseOptions *options, docState *state,
                 stepDataSets *sets, stepLists *lists, int32_t textVar, quv_tkb_ext *ext,
                 const char *compoundFile, const providerStart &start) {
  g_held = loopHeld{};
  transcodeBudget = TRANSCODE_BUDGET;
  namedFileBudget = NAMED_FILE_BUDGET;
  namedFileObservation = namedFilesMissing = 0;
  const kx_hook savedError = pup_catch, savedMemory = imem_catch;
  set_pcatch(kxCatch);
  set_pmemcatch(kxCatch);
  loopState l;
  l.provider = provider;
  l.options = options;
  l.state = state;
  l.sets = sets;
  l.lists = lists;
  l.ext = ext;
  sets->textVar = textVar;
  bool clean = false;
  try {
    l.code = startLoop(l, start, compoundFile);
    if (l.code == 0) {
      const bool ahead = l.arenas && l.threads > 1 && !(options->flags & PO_NAMEDFILE);
      l.code = ahead ? runPipeline(l, &clean) : runSerial(l, &clean);
      options->flags |= l.lateFlags;
      if (l.code != 0) clean = false;
    }
    if (clean) {
      timedStretch clock(l.times.get());
      l.code = finishKey(l);
      l.times->key += clock.lap();
    }
    // A step that found nothing fails; OUT= is then dropped with the rest.
    if (clean && l.code == 0 && l.documents == 0) {
      xpmlog(842, 110);
      l.code = QUV_RC_FAILURE;
    }
    if (clean && l.code == 0 && (state->longestTerm == 0 || state->distinctTerms <= 0)) {
      xpmlog(842, 109);
      l.code = QUV_RC_FAILURE;
    }
  } catch (const kxCaught &) {
    l.code = QUV_RC_FAILURE;
    clean = false;
  }
  warnNotUtf8(l);
  noteMissingFiles(l.documents);
  if (l.code != 0) {
    clean = false;
    l.failed = true;
  }
  int32_t rc = 0;
  try {
    rc = releaseLoop(l);
  } catch (const kxCaught &) {
    rc = QUV_RC_FAILURE;
  }
  if (l.code == 0) l.code = rc;
  if (l.times->on && l.code == 0) {
    const stepTimes &t = *l.times;
    auto sec = [](int64_t ns) { return static_cast<double>(ns) / 1e9; };
    xpslog("NOTE: LEXORINE on %d thread(s), seconds (summed over threads): reading %.3f, "
           "parsing %.3f, folding %.3f, term table %.3f, writing OUT %.3f, KEY %.3f.",
           static_cast<int>(l.arenas && !(options->flags & PO_NAMEDFILE) ? l.threads : 1),
           sec(t.read), sec(t.parse.load()), sec(t.fold.load()), sec(t.table), sec(t.write.load()),
           sec(t.key));
  }
  options->statistics[0] = static_cast<double>(l.documents);
  options->statistics[1] = state->distinctTerms;
  options->statistics[2] = 0;
  if (options->providerNumber != PROVIDER_DICTIONARY && provider->release) {
    try {
      int32_t r = provider->release(l.failed || l.code != 0 ? 1 : 0);
      if (l.code == 0) l.code = r;
    } catch (const kxCaught &) {
      if (l.code == 0) l.code = QUV_RC_FAILURE;
    }
  }
  if (l.code == QUV_TKB_NO_MEMORY) {
    l.code = QUV_RC_POOL_EXHAUSTED;
    xprrlog(0, l.code);
  }
  set_pcatch(savedError);
  set_pmemcatch(savedMemory);
  return l.code;
}

int32_t lexorineLoop(lexorineStep *st, const providerStart &start) {
  return doctextd(&st->provider, &st->options, &st->doc, &st->data, &st->lists, st->data.textVar,
                  st->trees, st->provider.compoundsPath, start);
}
