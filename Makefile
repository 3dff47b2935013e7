# Entry points for a fresh Debian 12 machine:
#   make run    install packages, build, make a development package, start it
#   make test   install packages, build with sanitizers, run every test
#   make demo   generated tender and bidder folders made into bids (build/demo/bids)
JOBS ?= $(shell nproc)
# The build folders are those of CMakePresets.json (sanitizers, release).
TEST_BUILD ?= build/sanitizers
RUN_BUILD ?= build/release
PACKAGE_DIR ?= build/package

.PHONY: deps run test package bench demo format clean

deps:
	bash scripts/install-deps.sh

$(TEST_BUILD)/build.ninja: | deps
	cmake --preset sanitizers -B $(TEST_BUILD)

$(RUN_BUILD)/build.ninja: | deps
	cmake --preset release -B $(RUN_BUILD)

test: deps $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

package: deps $(RUN_BUILD)/build.ninja
	cmake --build $(RUN_BUILD) -j $(JOBS)
	bash tools/make-package.sh $(RUN_BUILD) $(PACKAGE_DIR)

run: package
	bash tools/run-package.sh $(PACKAGE_DIR)

DEMO_BUILD ?= build/demo/build
demo: deps
	cmake --preset release -B $(DEMO_BUILD) -DORVANE_BUILD_TESTS=ON
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target orvane-cli ovn-fixtures
	bash tools/make-demo.sh $(DEMO_BUILD) build/demo

bench: deps
	cmake --preset release -B build/bench -DORVANE_BUILD_BENCHMARKS=ON -DORVANE_BUILD_TESTS=ON
	cmake --build build/bench -j $(JOBS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
