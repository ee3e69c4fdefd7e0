# Two entry points for a fresh machine:
#   make test   installs what is missing, builds everything and runs every test
#   make demo   installs what is missing, builds, and runs the register export
#               on the embedded sample firm
BUILD ?= build
JOBS ?= 2

.PHONY: test demo build deps configure clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@bash scripts/demo $(BUILD)

clean:
	rm -rf $(BUILD)
