# make run  : install what is missing, build, copy the example data into work/
#              (never over a file there), start veldra in work/
# make test : install what is missing, build the program users run (build/,
#             Release) with every test and run them, then the same with
#             sanitizers (build-asan/, where the files of src/ are compiled
#             one by one: each must compile on its own, and no file can
#             reach another's private helpers); a failure in either stops it
# make tsan : build with ThreadSanitizer, run the tests of the worker pool and
#             of the permutation tests on it at several worker counts
PACKAGES := g++ cmake make ninja-build libgsl-dev libgtest-dev libbenchmark-dev liblapacke-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# A new build folder uses Ninja (no waiting between the layers); one made
# earlier keeps its generator.
GENERATOR = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)

.PHONY: deps build run test bench clean

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $$missing; \
	fi

build: deps
	cmake -S . -B build $(call GENERATOR,build) -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS) --target veldra

run: build
	mkdir -p work
	@for f in examples/*.txt; do [ -e "work/$${f##*/}" ] || cp "$$f" work/; done
	cd work && ../build/veldra

test: build
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -LE long -j $(JOBS)
	cmake -S . -B build-asan $(call GENERATOR,build-asan) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDRA_SANITIZE=ON \
	  -DVELDRA_UNITY_BUILD_LIBRARIES=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -LE long -j $(JOBS)

bench: build
	cmake --build build -j $(JOBS)
	for b in build/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build build-asan

.PHONY: tsan
tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDRA_TSAN=ON
	cmake --build build-tsan -j $(JOBS) --target test_base test_functional test_groups
	TSAN_OPTIONS=halt_on_error=1 ./build-tsan/test_base --gtest_filter='WorkerCount*:WorkersFor*:OrderedRun*'
	TSAN_OPTIONS=halt_on_error=1 ./build-tsan/test_functional --gtest_filter='*JointTestWorkers*:ProcrustesWorkers*:SingleStatisticWorkers*:CompositionWorkers*:TraitBelongingRaoWorkers*'
	TSAN_OPTIONS=halt_on_error=1 ./build-tsan/test_groups --gtest_filter='*ManovaWorkers*:*SefWorkers*'
