# make run  : install what is missing, build, copy the example data into work/
#              (never over a file there), start veldra in work/
# make test : install what is missing, build the program users run (build/,
#             Release) with every test and run them, then the same with
#             sanitizers (build-asan/, where the files of src/ are compiled
#             one by one: each must compile on its own, and no file can
#             reach another's private helpers); a failure in either stops it
# make tsan : build with ThreadSanitizer, run the tests of the worker pool, of
#             the permutation tests, the K searches and the simulator's
#             stage on it at several worker counts (.ci/run runs it)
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
# Only the test programs it runs (their layers and nothing else). The K
# searches compare pools of 1, 2 and 5 workers in one run (and of 3 where
# each worker forms DE's rows over the communities kept as it reads them,
# 600 communities); the joint test
# enumerates its occurrence-weighted lists on 1 and 3 workers; the simulator's
# stage runs at 2 and 5 workers of the process's pool (VELDRA_THREADS), its
# expected values unchanged.
TSAN_RUN = TSAN_OPTIONS=halt_on_error=1
tsan: deps
	cmake -S . -B build-tsan $(call GENERATOR,build-tsan) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDRA_TSAN=ON
	cmake --build build-tsan -j $(JOBS) --target test_base test_resemblance test_functional test_groups test_traitrank test_simulator
	$(TSAN_RUN) ./build-tsan/test_base --gtest_filter='WorkerCount*:WorkersFor*:WorkersInMemory*:WorkerPool*:OrderedRun*'
	$(TSAN_RUN) ./build-tsan/test_resemblance --gtest_filter='Rao.IndicesOfManyCommunities*:RaoPrepared.Sharing*:MatrixCorrFixedSide.SharedByThreads*'
	$(TSAN_RUN) ./build-tsan/test_functional --gtest_filter='*JointTestWorkers*:ProcrustesWorkers*:SingleStatisticWorkers*:CompositionWorkers*:TraitBelongingRaoWorkers*:MissingPatternPermutations.FewOccurrenceWeightedListsGiveTheExactP'
	$(TSAN_RUN) ./build-tsan/test_groups --gtest_filter='*ManovaWorkers*:*SefWorkers*'
	$(TSAN_RUN) ./build-tsan/test_traitrank --gtest_filter='SearchWorkers*:SearchWorkerMeasurement*'
	for w in 2 5; do \
	  $(TSAN_RUN) VELDRA_THREADS=$$w ./build-tsan/test_simulator --gtest_filter='SimulatorTestStage*:*Workers*' || exit 1; \
	done
