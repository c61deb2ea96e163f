# MIRALUX: `make` builds build/miralux (and the virtual Minitel build/minitel-sim), `make test` builds with sanitizers and
# runs every test, `make demo` converts the bundled sample picture, `make fuzz` runs every fuzz target for
# FUZZ_SECONDS, `make install` installs the programs and their manual pages under PREFIX.
# `make studio` starts miralux-studio, the whole job on a local web page.

# The builds print what they compile and what is wrong, not every directory
# their recursive makes enter and leave.
MAKEFLAGS  += --no-print-directory

BUILD      := build
TEST_BUILD := build-test
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages the build needs, and the file that shows each is there.
PACKAGES := cmake:/usr/bin/cmake g++:/usr/bin/g++ make:/usr/bin/make \
            libgtest-dev:/usr/include/gtest/gtest.h libgmock-dev:/usr/include/gmock/gmock.h \
            libbenchmark-dev:/usr/include/benchmark/benchmark.h \
            libpng-dev:/usr/include/png.h imagemagick:/usr/bin/convert \
            libjpeg62-turbo-dev:/usr/include/jpeglib.h \
            libmagick++-dev:/usr/include/ImageMagick-6/Magick++.h pkg-config:/usr/bin/pkg-config \
            python3-pil:/usr/lib/python3/dist-packages/PIL/Image.py \
            libjpeg-turbo-progs:/usr/bin/jpegtran \
            time:/usr/bin/time valgrind:/usr/bin/valgrind \
            clang-14:/usr/bin/clang++-14 libfuzzer-14-dev:/usr/lib/llvm-14/lib/libFuzzer.a \
            libclang-rt-14-dev:/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a \
            libcpp-httplib-dev:/usr/include/httplib.h chromium:/usr/bin/chromium \
            chromium-driver:/usr/bin/chromedriver \
            python3-selenium:/usr/lib/python3/dist-packages/selenium/__init__.py \
            libboost-dev:/usr/include/boost/beast.hpp libssl-dev:/usr/include/openssl/ssl.h \
            python3-websockets:/usr/lib/python3/dist-packages/websockets/__init__.py

.PHONY: all deps test demo studio bench measure-prep compare fuzz install clean

all: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --target miralux minitel-sim miralux-prep miralux-view miralux-studio -j $(JOBS)

deps:
	@missing=""; \
	for entry in $(PACKAGES); do \
	  pkg=$${entry%%:*}; file=$${entry#*:}; \
	  [ -e "$$file" ] || missing="$$missing $$pkg"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else \
	    echo "Missing packages. Install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMIRALUX_SANITIZE=ON -DMIRALUX_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# Converts the bundled sample picture in a scratch directory: a semigraphic
# page and a DRCS page.
DEMO_DIR := $(BUILD)/demo
demo: all
	rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR)
	cp samples/coffee.pcx $(DEMO_DIR)/
	cd $(DEMO_DIR) && ../miralux coffee.pcx < /dev/null
	cd $(DEMO_DIR) && ../miralux coffee.pcx COFFEE-D /D+ < /dev/null
	@echo
	@echo "Videotex page: $(DEMO_DIR)/COFFEE.VDT ($$(wc -c < $(DEMO_DIR)/COFFEE.VDT) bytes)"
	@echo "DRCS page:     $(DEMO_DIR)/COFFEE-D.VDT ($$(wc -c < $(DEMO_DIR)/COFFEE-D.VDT) bytes)"
	$(BUILD)/miralux-view $(DEMO_DIR)/COFFEE.VDT $(DEMO_DIR)/COFFEE.PNG
	@echo "As a Minitel shows it: $(DEMO_DIR)/COFFEE.PNG (see it in a terminal: $(BUILD)/miralux-view $(DEMO_DIR)/COFFEE.VDT)"
	$(BUILD)/miralux-view $(DEMO_DIR)/COFFEE-D.VDT $(DEMO_DIR)/COFFEE-D.PNG
	@echo "The DRCS page as a Minitel shows it: $(DEMO_DIR)/COFFEE-D.PNG"

# The studio: MIRALUX on a local web page. It prints the address to open;
# STUDIO_ARGS passes it options (--open, --com 1, --port N).
STUDIO_ARGS ?=
studio: all
	$(BUILD)/miralux-studio $(STUDIO_ARGS)

# Benchmarks (Google Benchmark): speed and memory of reading and converting.
bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMIRALUX_BENCHMARKS=ON
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/benchmarks/*_bench; do echo "== $$b"; $$b; done

# The grey error of pages made with and without miralux-prep, on the pictures
# of tests/prep/data (tools/prep-measure/README.md).
PREP_PICTURES := $(filter-out %.md,$(wildcard tests/prep/data/*))
measure-prep: all
	cmake --build $(BUILD) --target prep-measure -j $(JOBS)
	$(BUILD)/prep-measure $(BUILD)/miralux $(BUILD)/miralux-prep $(PREP_PICTURES)

# The conversion against ImageMagick and cat on large generated pictures.
compare: all
	benchmarks/compare.sh

# Fuzzing (clang's libFuzzer with the address and undefined-behaviour
# sanitizers): every target runs FUZZ_SECONDS on a working copy of its seed
# corpus; a finding (a crash, a sanitizer report, a leak, a time-out) stops
# it, leaves the input in $(FUZZ_BUILD)/findings/<target>/ and fails the run.
# Leaks are found input by input (libFuzzer's -detect_leaks); the sanitizer's
# second look at the end of the process is off: its thread tracer once
# crashed there on its own (an empty "crash" after a clean run).
FUZZ_BUILD   := build-fuzz
FUZZ_DIR     := $(CURDIR)/$(FUZZ_BUILD)
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := pcx_reader command_line option_files probe_reply detection jpeg_wrapper videotex_decoder \
                companion_input link_name
FUZZ_FLAGS   ?= -timeout=30 -rss_limit_mb=2048
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DMIRALUX_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	@failed=""; \
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t $(FUZZ_DIR)/findings/$$t; \
	  echo "== fuzzing $$t for $(FUZZ_SECONDS) s"; \
	  ASAN_OPTIONS=$${ASAN_OPTIONS:+$$ASAN_OPTIONS:}leak_check_at_exit=0 $(FUZZ_DIR)/fuzz/$${t}_fuzz $(FUZZ_FLAGS) -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_DIR)/findings/$$t/ $(FUZZ_DIR)/corpus/$$t $(CURDIR)/fuzz/$$t/corpus \
	    > $(FUZZ_DIR)/findings/$$t.log 2>&1 || failed="$$failed $$t"; \
	  grep -E "stat::number_of_executed_units|ERROR|SUMMARY" $(FUZZ_DIR)/findings/$$t.log || true; \
	done; \
	if [ -n "$$failed" ]; then echo "Findings in:$$failed (see $(FUZZ_BUILD)/findings/)"; exit 1; fi; \
	echo "No findings."

# Installation: the programs that were built and their manual pages.
PREFIX  ?= /usr/local
DESTDIR ?=
PROGRAMS := miralux miralux-view miralux-prep minitel-sim miralux-studio
install:
	@test -x $(BUILD)/miralux || { echo "Run make first."; exit 1; }
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/man/man1
	@for p in $(PROGRAMS); do \
	  if [ -x $(BUILD)/$$p ]; then echo "install $(BUILD)/$$p"; install -m 755 $(BUILD)/$$p $(DESTDIR)$(PREFIX)/bin/$$p; fi; \
	done
	@for m in man/*.1; do \
	  [ -e "$$m" ] || continue; echo "install $$m"; install -m 644 $$m $(DESTDIR)$(PREFIX)/share/man/man1/; \
	done

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD)
