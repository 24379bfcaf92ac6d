#include "quvhost/loader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>
#include <climits>
#include <cstring>
#include <sys/stat.h>

#include "host/function_call.h"


// A module stays mapped until the process ends, even after dlclose: its
// process-wide tables (made once, on first use) are still reachable then,
// and a module loaded again in the same process finds them as it left them.
constexpr int kModuleOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
namespace quvhost {

constexpr uint64_t QUV_KIND_FUNCTION_MODULE = 1;

namespace {

uint64_t rd64(const unsigned char *p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint32_t rd32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
const unsigned char *rdptr(const unsigned char *p) {
  return reinterpret_cast<const unsigned char *>(static_cast<uintptr_t>(rd64(p)));
}
bool zero(const unsigned char *p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

LoadedModule loaded_module(const std::string &module, void *handle, const unsigned char *vi,
                           const unsigned char *rec, uint64_t kind) {
  LoadedModule m;
  m.name = module;
  m.handle = handle;
  m.vi = vi;
  m.entry_record = rec;
  m.entry = reinterpret_cast<void *>(static_cast<uintptr_t>(rd64(rec + 40)));
  m.kind = kind;
  return m;
}

}  // namespace

std::string check_module_records(const unsigned char *vi, const std::string &module,
                                 uint64_t expected_kind, const unsigned char **entry_record) {
  if (!vi) return "mcn_main returned no image-information record";
  static const char kText[24] = "Quv_Image_Information=";
  if (std::memcmp(vi, kText, 24) != 0) return "the image-information text is wrong";
  if (rd32(vi + 24) != 0xB0BDEBEDu)
    return "the image-information magic is wrong";
  if (rd32(vi + 28) != 0 || rd64(vi + 32) != 8) return "the image-information header is wrong";
  if (!std::isdigit(vi[40]) || vi[41] != '.' || !std::isdigit(vi[42]) || !std::isdigit(vi[43]) ||
      vi[44] != 0)
    return "the release text is malformed";
  if (vi[77] != 0 || !zero(vi + 78, 18)) return "reserved image-information bytes are not zero";
  if (std::memcmp(vi + 112, "001", 4) != 0) return "the record version is not 001";
  if (rd32(vi + 116) != 0) return "reserved image-information bytes are not zero";
  const unsigned char *list = rdptr(vi + 96);
  if (!list) return "the entry list is missing";
  const unsigned char *rec = rdptr(list);
  if (!rec) return "the entry list is empty";
  if (rdptr(list + 8) != nullptr) return "the entry list holds more than one entry";
  static const unsigned char kFF[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (rec[0] || rec[1] || std::memcmp(rec + 2, kFF, 6) != 0 || rd64(rec + 8) != 1024 ||
      rd64(rec + 16) != 1024 || rd64(rec + 56) != 9683 || rd32(rec + 68) != 0 ||
      rd64(rec + 72) != 15)
    return "the entry record does not hold the fixed values";
  char name[17] = {};
  std::memcpy(name, rec + 24, 16);
  if (name[8] != 0 || !zero(rec + 24 + std::strlen(name), 16 - std::strlen(name)))
    return "the entry name is not 8 characters NUL-padded";
  std::string lower = module;
  for (auto &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != name) return std::string("the entry is named \"") + name + "\", not \"" + lower + "\"";
  if (!rdptr(rec + 40)) return "the entry function address is missing";
  if (rd64(rec + 48) != expected_kind)
    return "the entry kind is " + std::to_string(rd64(rec + 48)) + ", not " +
           std::to_string(expected_kind);
  if (entry_record) *entry_record = rec;
  return {};
}

ModuleLoader::~ModuleLoader() {
  for (auto &[name, m] : loaded_)
    if (m.handle) dlclose(m.handle);
}

std::string ModuleLoader::module_for_procedure(const std::string &proc) {
  std::string p;
  for (char c : proc) p += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Procedure modules are named quv + the first five letters of the procedure.
  return "quv" + p.substr(0, 5);
}

std::string ModuleLoader::module_path(const std::string &module) const {
  return session_.root + "/lib/quv/" + module + ".so";
}

const LoadedModule *ModuleLoader::load(const std::string &module, uint64_t expected_kind) {
  auto it = loaded_.find(module);
  if (it != loaded_.end()) return &it->second;
  std::string path = module_path(module);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    session_.log.message(175, 30, module.c_str(), path.c_str());
    return nullptr;
  }
  void *h = dlopen(path.c_str(), kModuleOpenFlags);
  if (!h) {
    const char *e = dlerror();
    session_.log.message(175, 31, module.c_str(), e ? e : "unknown reason");
    return nullptr;
  }
  using mcn_main_fn = void *(*)(void *, void *);
  auto fn = reinterpret_cast<mcn_main_fn>(dlsym(h, "mcn_main"));
  if (!fn) {
    session_.log.message(175, 32, module.c_str(), path.c_str());
    dlclose(h);
    return nullptr;
  }
  auto *vi = static_cast<const unsigned char *>(fn(&session_.anchor1, &session_.anchor2));
  const unsigned char *rec = nullptr;
  std::string why = check_module_records(vi, module, expected_kind, &rec);
  if (!why.empty()) {
    session_.log.message(175, 33, module.c_str(), why.c_str());
    dlclose(h);
    return nullptr;
  }
  return &(loaded_[module] = loaded_module(module, h, vi, rec, expected_kind));
}

int ModuleLoader::load_function_modules() {
  std::string dir = module_path("x");
  dir.resize(dir.size() - std::strlen("x.so"));
  DIR *d = opendir(dir.c_str());
  if (!d) return 0;
  std::vector<std::string> names;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0) names.push_back(n.substr(0, n.size() - 3));
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  int registered = 0;
  for (const std::string &module : names) {
    if (loaded_.count(module)) continue;
    void *h = dlopen(module_path(module).c_str(), kModuleOpenFlags);
    if (!h) continue;
    // The kind is read from the records before anything in the library runs.
    auto *vi = static_cast<const unsigned char *>(dlsym(h, "vi_mcn"));
    const unsigned char *rec = nullptr;
    auto fn = reinterpret_cast<void *(*)(void *, void *)>(dlsym(h, "mcn_main"));
    if (!vi || !fn || !check_module_records(vi, module, QUV_KIND_FUNCTION_MODULE, &rec).empty()) {
      dlclose(h);
      continue;
    }
    fn(&session_.anchor1, &session_.anchor2);
    const LoadedModule &m = loaded_[module] = loaded_module(module, h, vi, rec, QUV_KIND_FUNCTION_MODULE);
    auto entry = reinterpret_cast<quv_fn_entry>(m.entry);
    auto *names_answer = static_cast<const quv_fn_names *>(entry(QUV_FN_REQUEST_NAMES));
    auto *impl = static_cast<const quv_fn_impl *>(entry(QUV_FN_REQUEST_IMPL));
    if (!names_answer || !impl || !impl->impl) continue;
    for (int32_t i = 0; i < names_answer->count; ++i) {
      std::string name = names_answer->names[i];
      for (auto &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      session_.functions[name] = impl->impl;
      ++registered;
    }
  }
  return registered;
}

std::string default_root() {
  if (const char *r = std::getenv("QUVROOT"); r && *r) return r;
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string exe = buf;
  auto slash = exe.rfind('/');
  std::string bin = slash == std::string::npos ? "." : exe.substr(0, slash);
  slash = bin.rfind('/');
  return slash == std::string::npos ? "." : bin.substr(0, slash);
}

}  // namespace quvhost
