# Entry points: `make test` installs what is missing, builds and runs every test;
# `make test-sanitize` does the same in a separate AddressSanitizer/UBSan build and fails
# on any sanitizer report, also one of a child process;
# `make test-tsan` builds the threaded parts' tests with ThreadSanitizer and runs them;
# `make fuzz` builds the fuzz targets with clang's libFuzzer, ASan and UBSan and runs each
# for FUZZ_SECONDS;
# `make bench` installs ss, lsof and strace, builds and runs the scan benchmark;
# `make bench-app` runs the application benchmark (the app beside an ss loop) on both load
# shapes, the default one and the wide one;
# `make install` builds the application and installs it into PREFIX (default ~/.local);
# `make run` installs it and starts it in the background, replacing a running one;
# `make format` formats every C++ source file with clang-format; `make format-check` fails on
# any file that differs from its formatted form (CI runs it);
# `make snapshots` renders every screen with the demonstration data, light and dark, into
# docs/screenshots (the README's pictures).
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
space := $(subst ,, )
TSAN_DIR ?= build-tsan
# The tests of the code that runs on several threads: the scanners' helper threads and
# concurrent scans, the killer's pool, the store's background work.
TSAN_TESTS = tst_portscanner tst_incrementalscanner tst_churn tst_processkiller \
	tst_portstore tst_portstorekill tst_portstoreactions
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local
CTEST_FLAGS ?= --output-on-failure --timeout 300 -j $(JOBS)

BENCH_ARGS ?=

.PHONY: deps test test-sanitize test-tsan fuzz build bench bench-app install run snapshots \
	format format-check

deps:
	scripts/install-deps.sh build

CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_INSTALL_PREFIX=$(abspath $(PREFIX))

build: deps
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS)

install: deps
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tidewarden
	cmake --install $(BUILD_DIR)

run: install
	scripts/run-installed.sh $(abspath $(PREFIX))

snapshots: deps
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tidewarden
	scripts/render-snapshots.sh $(BUILD_DIR)/src/tidewarden/tidewarden docs/screenshots

test: build
	cd $(BUILD_DIR) && ctest $(CTEST_FLAGS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTIDEWARDEN_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	rm -f $(SANITIZE_DIR)/sanitizer-reports/*
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest $(CTEST_FLAGS); \
		status=$$?; \
		if [ -n "$$(ls sanitizer-reports)" ]; then \
			cat sanitizer-reports/*; \
			echo "Sanitizer reports in $(SANITIZE_DIR)/sanitizer-reports (above)" >&2; \
			exit 1; \
		fi; \
		exit $$status

test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDEWARDEN_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS)
	# die_after_fork=0: QProcess forks from a test that runs threads; the child execs at once.
	# ignore_noninstrumented_modules=1: Qt's library is not instrumented (tests/tsan.supp).
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 \
		ignore_noninstrumented_modules=1 second_deadlock_stack=1 \
		suppressions=$(CURDIR)/tests/tsan.supp" \
		ctest $(CTEST_FLAGS) -R '^($(subst $(space),|,$(strip $(TSAN_TESTS))))$$'

fuzz:
	scripts/install-deps.sh build fuzz
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_COMPILER=clang++-14 -DTIDEWARDEN_FUZZ=ON -DTIDEWARDEN_WERROR=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS)

bench:
	scripts/install-deps.sh build bench
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target scan_bench
	$(BUILD_DIR)/bench/scan_bench $(BENCH_ARGS)

bench-app:
	scripts/install-deps.sh build bench
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target app_bench
	$(BUILD_DIR)/bench/app_bench --shape default $(BENCH_ARGS)
	$(BUILD_DIR)/bench/app_bench --shape wide $(BENCH_ARGS)

# The tracked C++ files, as git lists them (the build folders are not tracked).
SOURCES = git ls-files -z -- '*.cpp' '*.h'

format:
	scripts/install-deps.sh build format
	$(SOURCES) | xargs -0 clang-format -i

format-check:
	scripts/install-deps.sh build format
	$(SOURCES) | xargs -0 clang-format --dry-run -Werror
