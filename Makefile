# The two commands of the README: `make demo` and `make test`. Both build
# and run with JOBS parallel jobs, by default one per core, and say so.
JOBS ?= $(shell nproc)
say_jobs = @echo "$(1): $(JOBS) parallel jobs (the machine has $$(nproc) cores); JOBS=n changes it, as in make $(1) JOBS=4"
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo bench sanitize tsan fuzz clean

# ctest starts the longest tests first when it knows their costs; a fresh
# tree starts from tests/ctest-costs.txt (seconds a sanitizer run took, the
# tests of 1.5 s and more) and ctest keeps them up to date from then on.
define seed_costs
	@mkdir -p $(1)/Testing/Temporary
	@[ -f $(1)/Testing/Temporary/CTestCostData.txt ] || cp tests/ctest-costs.txt $(1)/Testing/Temporary/CTestCostData.txt
endef

all: build

# Everything the build and the test suites need (CI's first stage).
deps:
	./scripts/install-deps.sh test

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUV_TESTS=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test:
	$(call say_jobs,test)
	@$(MAKE) --no-print-directory build
	$(call seed_costs,$(BUILD))
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 600

# The demo builds only the ready tree (no tests or benchmarks); the build's
# output goes to $(BUILD)/demo/build.log and shows only when it fails. It
# needs only the build's packages: a tree it configures first leaves the
# test suites out (their peers may be missing), and `make test` puts them in.
demo:
	$(call say_jobs,demo)
	@./scripts/install-deps.sh
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DQUV_TESTS=OFF) $(CMAKE_FLAGS) >/dev/null
	@./scripts/demo.sh $(BUILD) $(JOBS)

bench:
	./scripts/install-deps.sh bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUV_TESTS=OFF -DQUV_BENCH=ON >/dev/null
	cmake --build build-bench -j$(JOBS)
	./scripts/run-bench.sh build-bench

# The sanitizer builds are optimised a little (-O1), which runs their tests
# two to three times faster than -O0, and keep line tables only (-g1): enough
# for a report's stack to name files and lines, and quicker to link.
SANITIZER_FLAGS = -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"

# The whole suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer by clang, in one tree with the libFuzzer targets
# (their coverage instrumentation is in every object), so that the engine is
# compiled once for both: `make sanitize` then `make fuzz` builds nothing twice.
ASAN_CONFIGURE = CC=clang CXX=clang++ cmake -S . -B build-asan $(SANITIZER_FLAGS) \
	  -DQUV_SANITIZE=address,undefined -DQUV_FUZZ=ON >/dev/null

sanitize: deps
	$(ASAN_CONFIGURE)
	cmake --build build-asan -j$(JOBS)
	$(call seed_costs,build-asan)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ./scripts/sanitized-ctest.sh build-asan --output-on-failure -j$(JOBS) --timeout 900

# The threaded tests (suites named Threads*) built with ThreadSanitizer:
# the foundation's, the data sets' (one library read and written on two
# threads) and the LEXORINE step's (documents parsed on several threads and
# written on one, through the quv module), stopping LR parses on two threads,
# and compiling texts while the parse repository is replaced.
tsan: deps
	cmake -S . -B build-tsan $(SANITIZER_FLAGS) -DQUV_SANITIZE=thread >/dev/null
	cmake --build build-tsan -j$(JOBS) --target test_foundation test_quvhost test_lexorine test_grammar_ty test_grammar_parse_repository test_categories_mcatrules test_driver test_classic_index htagger_resources_en mdic_resources_en encodings_resources
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j$(JOBS) -R '^Threads' --timeout 600

# Every libFuzzer target for FUZZ_SECONDS from its seeds, one a core at once
# (FUZZ_JOBS sets how many run side by side), built in the sanitizer tree.
fuzz: deps
	$(ASAN_CONFIGURE)
	cmake --build build-asan -j$(JOBS) --target fuzz_targets
	./scripts/run-fuzz.sh build-asan $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
