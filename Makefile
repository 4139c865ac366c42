# Thin wrapper over CMake and Ninja.  `make run` and `make test` are all a
# newcomer needs: both install what is missing first.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

# Debian packages the build, the tests, the benchmarks and the package need
# (dpkg-dev and file: CPack's dependency lookup; appstream, desktop-file-utils
# and groff-base: the package test's checks of what it installs).
PACKAGES = cmake ninja-build g++ pkg-config qt6-base-dev liburing-dev libsqlite3-dev \
           libgtest-dev libgmock-dev libbenchmark-dev xvfb fio jq fonts-dejavu-core \
           fuse3 python3-fusepy libfuse2 btrfs-progs python3-jsonschema \
           dpkg-dev file appstream desktop-file-utils groff-base shared-mime-info \
           libopenmpi-dev openmpi-bin python3-yaml
FUZZ_PACKAGES = clang libclang-rt-dev
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 120
SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps deps-fuzz configure build test test-sanitize test-tsan bench run fuzz fuzz-long install package clean

all: build

# Installs only what is missing, so a second run costs nothing.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" != 0 ] && ! command -v sudo >/dev/null; then \
	    echo "Missing packages:$$missing; install them as root (apt-get install$$missing)."; exit 1; \
	  fi; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

deps-fuzz:
	$(call install_missing,$(FUZZ_PACKAGES))

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# in a folder of its own; Debug, since unoptimised it compiles faster and the
# tests still take well under a minute. A finding (leaks included) ends its
# program with an error, so its test fails. The build runs the test programs
# too (to list their tests), so it gets the same settings.
# intercept_tls_get_addr=0: the leak check's scan of a loaded plugin's
# thread-local blocks (Qt's image plugins) crashes its own tracer on this
# glibc ("Tracer caught signal 11" at a bogus DTLS range) and so fails the
# test after it has passed; without that scan every other check stays.
SANITIZE_ENV = QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DTARNWICK_SANITIZE=address,undefined -DTARNWICK_BENCH=OFF
	$(SANITIZE_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) --timeout 300

# ThreadSanitizer over the tests of the layers where threads meet, in a
# folder of its own: engine (the worker, the test file, the queues at
# depth), platform (the io_uring and thread backends, cancel and drain),
# window (the run controller and the events the worker posts to it), app
# (whole runs in the window), bench (the console runner's window) and console (the
# headless run's worker and its event queue). The
# other layers run on one thread. Only those test programs are built. A
# finding fails its test through the exit status at the end (not by halting
# at once: a test killed midway would leave its stuck FUSE mount behind).
# Suppressions, each with its reason: tests/tsan.supp. Debug, for whole stacks.
TSAN_LABELS = engine|platform|window|app|bench|console
TSAN_TARGETS = test_engine test_platform test_window test_app test_bench test_console
TSAN_ENV = QT_QPA_PLATFORM=offscreen \
  TSAN_OPTIONS=exitcode=66:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=thread
	$(TSAN_ENV) cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	$(TSAN_ENV) ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) --timeout 300 -L '$(TSAN_LABELS)'

bench: build
	bench/run-bench.sh $(BUILD)
	bench/workers-bench.sh $(BUILD)
	bench/cancel-time.sh $(BUILD)

run: build
	scripts/run-quick.sh $(BUILD)

# The program, its help page, the .desktop entry, the icons, the AppStream
# metadata and the manual page. PREFIX=$$HOME/.local installs for one user
# without root.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The same files as a Debian package under /usr: $(BUILD)/tarnwick_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

# libFuzzer targets built with clang and the sanitizers, each run FUZZ_SECONDS on its seeds.
fuzz: deps deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTARNWICK_FUZZ=ON -DTARNWICK_GUI=OFF -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The same, ten minutes per fuzzer: for a reader that has changed.
fuzz-long:
	$(MAKE) fuzz FUZZ_SECONDS=600

clean:
	rm -rf $(BUILD)
