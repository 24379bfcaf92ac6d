// A host procedure that runs out of memory: the step fails with an error,
// nothing escapes to end the process, the earlier data set stays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "quvhost/datasets_literal.h"
#include "quvhost/program.h"
#include "quvhost/session.h"

namespace {

// While armed, every allocation through operator new of at least this many
// bytes fails as on an exhausted machine; small ones still succeed.
std::atomic<size_t> refuse_from{0};

void *allocate(size_t n) {
  size_t limit = refuse_from.load(std::memory_order_relaxed);
  if (limit && n >= limit) return nullptr;
  return std::malloc(n ? n : 1);
}

// Out of line, so that the compiler does not pair this free() with the
// operator new it sees inlined.
[[gnu::noinline]] void release(void *p) { std::free(p); }

}  // namespace

void *operator new(size_t n) {
  if (void *p = allocate(n)) return p;
  throw std::bad_alloc();
}
void *operator new(size_t n, const std::nothrow_t &) noexcept { return allocate(n); }
void operator delete(void *p) noexcept { release(p); }
void operator delete(void *p, size_t) noexcept { release(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { release(p); }

namespace {

namespace fs = std::filesystem;

TEST(OutOfMemory, ImportEndsItsStepWithAnError) {
  fs::path dir = fs::temp_directory_path() / ("quvoom" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    quvhost::Session s;
    s.log.set_stderr(false);
    s.make_current();
    s.librefs["WORK"] = (dir / "work.db").string();
    ASSERT_EQ(quvhost::make_dataset(s, "docs", "keep num", {{"1"}}), 0);
    std::ofstream(dir / "d.csv") << "a\n" << std::string(600000, 'x') << "\n";
    quvhost::ProgramRunner r(s);
    int rc = -1;
    refuse_from = 512 * 1024;
    try {
      rc = r.run("proc import datafile='" + (dir / "d.csv").string() + "' out=docs; run;");
    } catch (const std::bad_alloc &) {
      ADD_FAILURE() << "the allocation failure left the step";
    }
    refuse_from = 0;
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(s.log.contains("ERROR: Line 1: IMPORT ran out of memory."));
    EXPECT_EQ(quvhost::dump_dataset(s, "docs"), "keep=1\n");
  }
  fs::remove_all(dir);
}

}  // namespace
