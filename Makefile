# Top-level wrapper around CMake. `make run` and `make test` install what is
# missing, configure, build, and then run tsl or the tests.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: all deps configure build run test bench clean keys-doc settings-doc

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/programs/tsl $(ARGS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Writes docs/keys.md again from the key map.
keys-doc: configure
	@cmake --build $(BUILD_DIR) --target keys-doc

# Writes docs/settings.md again from the settings table.
settings-doc: configure
	@cmake --build $(BUILD_DIR) --target settings-doc

clean:
	rm -rf $(BUILD_DIR)
