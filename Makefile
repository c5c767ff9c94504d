# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
# The same code and tests built with AddressSanitizer and UBSan.
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test lint lint-format bench clean configure-sanitize build-sanitize test-sanitize

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake --preset normal -B $(BUILD_DIR) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

configure-sanitize: setup
	@cmake --preset sanitize -B $(SANITIZE_DIR) >/dev/null

build-sanitize: configure-sanitize
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD_DIR)/bin/BrindleCalendar

# The rules no compiler checks: the layout first (it needs no build), then the
# checks that parse the code of src/, tests/, bench/ and fuzz/, over the
# normal build's compile database once its moc step is done: every source
# compiles on its own, no class but a plain record has public data, the
# members' names follow .clang-tidy. A check is redone only when what its
# verdict reads changed (scripts/lint/parse_checks.py says what that is).
lint-format: setup
	@bash scripts/lint.sh format

lint: lint-format configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target brindle_lint_prepare
	@bash scripts/lint.sh parse $(BUILD_DIR) $(JOBS)

# Each test runs once: a test that fails fails the suite.
# The sanitizer build's tests run after the normal ones, so that a plain fault
# is reported by the quicker build first. The normal build runs alone: it
# keeps every core busy to its end, and compiles beside it only took their
# share of its cores and their caches (on 2 cores it took 625 s beside them,
# 455 s alone). Then the sanitizer build's compiles, and the lint's parse
# checks (which need nothing of the normal build but its moc step: they make
# their own precompiled headers), start at a low priority beside the normal
# tests: they fill the cores the tests' waits on timers, servers and child
# processes leave idle. Nice 10, not 19: against the tests it
# takes a tenth of a core at most, while against a job of the lowest priority
# elsewhere on the machine it keeps nine tenths of the idle cores, where nice
# 19 would share them half and half. Once the normal tests end, what is left
# of the sanitizer build runs at normal priority (reniced where the user may,
# else stopped and finished by a second ninja): on a machine busy with other
# work a low priority gets almost nothing. The parse checks go on at the low
# priority beside it and the sanitizer tests, and what is left of them
# afterwards at normal priority (reniced or stopped and finished by a second
# run, which keeps what the first one checked); their findings fail make test
# as they fail make lint. The lint's layout check runs first. A failed build
# or test, or make stopped, stops both.
test: lint-format configure configure-sanitize
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target brindle_lint_prepare
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@nice -n 10 ninja -C $(SANITIZE_DIR) -j $(JOBS) >$(SANITIZE_DIR)/build.log 2>&1 & compiles=$$!; \
	nice -n 10 bash scripts/lint.sh parse $(BUILD_DIR) $(JOBS) >$(BUILD_DIR)/lint.log 2>&1 & checks=$$!; \
	trap 'kill $$compiles $$checks 2>/dev/null' EXIT INT TERM; \
	(cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600) || exit 1; \
	bash scripts/unnice-build.sh $$compiles; \
	wait $$compiles; \
	ninja -C $(SANITIZE_DIR) -j $(JOBS) >>$(SANITIZE_DIR)/build.log 2>&1 || { tail -n 40 $(SANITIZE_DIR)/build.log; echo "the sanitizer build failed, see $(SANITIZE_DIR)/build.log"; exit 1; }; \
	(cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 1200) || exit 1; \
	bash scripts/unnice-build.sh $$checks; \
	wait $$checks; status=$$?; trap - EXIT INT TERM; \
	if [ $$status -gt 128 ]; then bash scripts/lint.sh parse $(BUILD_DIR) $(JOBS); else cat $(BUILD_DIR)/lint.log; exit $$status; fi

test-sanitize: build-sanitize
	@cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 1200

# Benchmarks are not part of `build`: they link every module and no test runs them.
bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks

clean:
	@rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
