# The README's commands. Each one installs what the machine lacks, then configures and builds.
BUILD      ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc)
# Warnings stop the build of the tests; `make build WERROR=ON` does the same for the Release
# build of the programs.
WERROR     ?= OFF

.PHONY: run build test bench deps deps-test deps-bench clean format format-check

deps:
	@./scripts/install-deps.sh run

deps-test:
	@./scripts/install-deps.sh test

deps-bench:
	@./scripts/install-deps.sh bench

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRAILWAY_TESTS=OFF -DRAILWAY_WERROR=$(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target railway-desk railway-desk-q

run: build
	./$(BUILD)/railway-desk

test: deps-test
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRAILWAY_SANITIZE=ON -DRAILWAY_WERROR=ON -DRAILWAY_FUZZ=ON >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)
	./tests/pg/with_pg_server.sh ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

bench: deps-bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DRAILWAY_TESTS=OFF -DRAILWAY_BENCH=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	./bench/run.sh $(BENCH_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

format-check: deps-test
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD)
