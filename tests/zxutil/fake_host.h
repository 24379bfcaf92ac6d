// A small host for the numerical tests: messages, pools, macro variables,
// the clock and the step exit are observable and can be made to fail.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace zxtest {

struct StepExit {
  int32_t code;
};

struct Message {
  int32_t set, number, first;  // first integer insert (0 when none is read)
};

class FakeHost {
 public:
  FakeHost() {
    current() = this;
    table_.size = sizeof table_;
    table_.version = QUV_HOST_TABLE_VERSION;
    table_.vpmlog = [](int32_t set, int32_t number, va_list ap) -> int32_t {
      int32_t first = 0;
      // Messages with an integer insert; the others read nothing.
      static const std::set<int32_t> withInt = {5, 7, 30, 54, 60, 61};
      if (set == 710 && withInt.count(number)) first = va_arg(ap, int);
      current()->messages.push_back({set, number, first});
      return 0;
    };
    table_.vpslog = [](const char *format, va_list ap) -> int32_t {
      char buf[1024];
      std::vsnprintf(buf, sizeof buf, format, ap);
      current()->lines.emplace_back(buf);
      return 0;
    };
    table_.step_exit = [](int32_t code, int32_t) { throw StepExit{code}; };
    table_.pool_create = [](const char *name, size_t, int32_t, int32_t) -> quv_pool * {
      FakeHost *h = current();
      if (h->failPools) return nullptr;
      auto *p = reinterpret_cast<quv_pool *>(new int(0));
      h->pools[p] = name ? name : "";
      return p;
    };
    table_.pool_find = [](const char *name) -> quv_pool * {
      for (auto &[p, n] : current()->pools)
        if (name && n == name) return p;
      return nullptr;
    };
    table_.pool_alloc = [](quv_pool *p, size_t size, int32_t flags) -> void * {
      FakeHost *h = current();
      if (h->failAllocAfter == 0) return nullptr;
      if (h->failAllocAfter > 0) --h->failAllocAfter;
      void *b = flags & QUV_ALLOC_ZERO ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
      h->blocks[p].insert(b);
      return b;
    };
    table_.pool_free = [](quv_pool *p, void *b) {
      if (current()->blocks[p].erase(b)) std::free(b);
    };
    table_.pool_delete = [](quv_pool *p) {
      FakeHost *h = current();
      for (void *b : h->blocks[p]) std::free(b);
      h->blocks.erase(p);
      h->pools.erase(p);
      delete reinterpret_cast<int *>(p);
    };
    table_.symtab = []() { return reinterpret_cast<quv_symtab *>(current()); };
    table_.sym_put = [](quv_symtab *, const char *name, int32_t nl, const char *value, int32_t vl,
                        int32_t, int32_t) -> int32_t {
      current()->symbols[std::string(name, nl)] = std::string(value, vl);
      return 1;
    };
    table_.clock_seconds = []() { return current()->clock; };
    anchor_ = {QUV_ANCHOR_MAGIC, 1, &table_, nullptr, nullptr};
    quv_host_attach(&anchor_, &anchor_);
  }
  ~FakeHost() {
    quv_host_attach(nullptr, nullptr);
    for (auto &[p, set] : blocks)
      for (void *b : set) std::free(b);
    for (auto &[p, n] : pools) delete reinterpret_cast<int *>(p);
    current() = nullptr;
  }
  FakeHost(const FakeHost &) = delete;
  FakeHost &operator=(const FakeHost &) = delete;

  bool logged(int32_t number) const {
    for (const Message &m : messages)
      if (m.set == 710 && m.number == number) return true;
    return false;
  }
  int32_t insertOf(int32_t number) const {
    for (const Message &m : messages)
      if (m.set == 710 && m.number == number) return m.first;
    return -1;
  }
  size_t livePools() const { return pools.size(); }

  std::vector<Message> messages;
  std::vector<std::string> lines;
  std::map<std::string, std::string> symbols;
  std::map<quv_pool *, std::string> pools;
  std::map<quv_pool *, std::set<void *>> blocks;
  bool failPools = false;
  int failAllocAfter = -1;  // -1: never
  double clock = 2000000000.125;

 private:
  static FakeHost *&current() {
    static FakeHost *h = nullptr;
    return h;
  }
  quv_host_table table_{};
  quv_anchor anchor_{};
};

}  // namespace zxtest
