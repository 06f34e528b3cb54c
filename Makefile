# The README's commands. Each one installs what the machine lacks, then configures and builds.
BUILD      ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc)

.PHONY: run test bench deps clean format

deps:
	@./scripts/install-deps.sh

run: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRAILWAY_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target railway-desk railway-desk-q
	./$(BUILD)/railway-desk

test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRAILWAY_SANITIZE=ON >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)
	./tests/pg/with_pg_server.sh ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DRAILWAY_TESTS=OFF -DRAILWAY_BENCH=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	./bench/run.sh $(BENCH_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD)
