// Getting a usable character map: load_chmap of chmap.bin (parsing the
// stored form) against get_mmap_chmap of its memory image (one mapping and
// the relocation of the headers, every stored pointer checked) and
// get_shmem_chmap of the same image in a shared segment. Memory: the bytes
// each form allocates on the heap or in its region, reported as counters.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "encodings/chmap.h"
#include "encodings/chmap_images.h"
#include "foundation/checksum.h"
#include "foundation/plmr.h"

namespace {

std::string build_dir() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return "";
  std::string path(exe, static_cast<size_t>(n));
  path = path.substr(0, path.rfind('/'));  // build/bench
  return path.substr(0, path.rfind('/'));
}

std::string chmap_path() { return build_dir() + "/root/misc/zxine/chmap.bin"; }

// The memory image of chmap.bin, written once into a temporary file.
const std::string &image_path() {
  static std::string path = [] {
    std::string p = std::string(P_tmpdir) + "/quv_bench_chmap_XXXXXX";
    const int fd = mkstemp(p.data());
    if (fd < 0) return std::string();
    close(fd);
    chmap *map = load_chmap(chmap_path().c_str());
    if (map == nullptr || create_mmapfile_direct_chmap(map, p.c_str()) == 0) p.clear();
    rm_chmap(map, 0);
    return p;
  }();
  return path;
}

void BM_load_chmap(benchmark::State &state) {
  kx_do_checksum = static_cast<int>(state.range(0));
  for (auto _ : state) {
    chmap *map = load_chmap(chmap_path().c_str());
    if (map == nullptr) {
      state.SkipWithError("chmap.bin does not load");
      break;
    }
    benchmark::DoNotOptimize(map);
    rm_chmap(map, 0);
  }
  kx_do_checksum = 0;
}
BENCHMARK(BM_load_chmap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_get_mmap_chmap(benchmark::State &state) {
  if (image_path().empty()) {
    state.SkipWithError("no image");
    return;
  }
  uint32_t region_bytes = 0;
  for (auto _ : state) {
    chmap *map = get_mmap_chmap(image_path().c_str());
    if (map == nullptr) {
      state.SkipWithError("the image does not map");
      break;
    }
    region_bytes = mem_plmr(map->region);
    benchmark::DoNotOptimize(map);
    free_mmap_chmap(map);
  }
  state.counters["region_bytes"] = region_bytes;
}
BENCHMARK(BM_get_mmap_chmap)->Unit(benchmark::kMillisecond);

void BM_get_shmem_chmap(benchmark::State &state) {
  chmap *loaded = load_chmap(chmap_path().c_str());
  const int32_t key = static_cast<int32_t>((static_cast<uint32_t>(getpid()) << 8) ^ 0x3e000000u);
  uint64_t size = 0;
  void *segment = loaded != nullptr ? share_mem_chmap(loaded, key, &size) : nullptr;
  rm_chmap(loaded, 0);
  if (segment == nullptr) {
    state.SkipWithError("no segment");
    return;
  }
  uint32_t region_bytes = 0;
  for (auto _ : state) {
    chmap *map = get_shmem_chmap(key, size);
    if (map == nullptr) {
      state.SkipWithError("the segment does not attach");
      break;
    }
    region_bytes = mem_plmr(map->region);
    benchmark::DoNotOptimize(map);
    free_plmr(map->region);
    // Each attach maps the segment anew: detach it from where its first
    // table's cells lie (the record, the table's header and row index).
    shmdt(reinterpret_cast<const char *>(map->euc_to_uni->table[0]) - (512 + 48 + 2048));
  }
  state.counters["region_bytes"] = region_bytes;
  state.counters["image_bytes"] = static_cast<double>(size);
  shmdt(segment);
  const int id = shmget(key, 0, 0);
  if (id >= 0) shmctl(id, IPC_RMID, nullptr);
}
BENCHMARK(BM_get_shmem_chmap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!image_path().empty()) std::remove(image_path().c_str());
  return 0;
}
