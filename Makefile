# Entry points: `make test` installs what is missing, builds and runs every test;
# `make test-sanitize` does the same in a separate AddressSanitizer/UBSan build and fails
# on any sanitizer report, also one of a child process;
# `make fuzz` builds the fuzz targets with clang's libFuzzer, ASan and UBSan and runs each
# for FUZZ_SECONDS;
# `make bench` installs ss, lsof and strace, builds and runs the scan benchmark;
# `make bench-app` runs the application benchmark (the app beside an ss loop, on a load);
# `make install` builds the application and installs it into PREFIX (default ~/.local);
# `make run` installs it and starts it in the background, replacing a running one.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local
CTEST_FLAGS ?= --output-on-failure --timeout 300 -j $(JOBS)

BENCH_ARGS ?=

.PHONY: deps test test-sanitize fuzz build bench bench-app install run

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
	$(BUILD_DIR)/bench/app_bench $(BENCH_ARGS)
