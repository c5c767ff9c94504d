# The sanitizer build: every module and the program compiled with
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests with
# AddressSanitizer (cmake/Modules.cmake says why), in a build folder of its own
# (`make test` builds and runs it beside the normal one).
# Its preset compiles with clang, as the normal one does (CMakeLists.txt says
# why).
option(BRINDLE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(NOT BRINDLE_SANITIZE)
  return()
endif()
# Undefined behaviour stays recoverable in the code, so that a suppression
# file can name a library's report; halt_on_error below still stops the test
# at the first report. None needs suppressing so far.
add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
# Modules and tests alike at -O0: the optimiser, not the instrumentation, is
# most of a sanitized compile (a module batch takes half the time of -O1, a
# test batch a quarter less than -Og), and every frame of a report is kept.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O0 -g -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O0 -g -DNDEBUG" CACHE STRING "" FORCE)
set(sanitizer_files ${CMAKE_CURRENT_LIST_DIR}/sanitizers)
# Each test process (and the programs it starts) reads these; the leak
# suppressions name only libraries' own reports.
set(BRINDLE_ASAN_OPTIONS "halt_on_error=1:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=0")
set(BRINDLE_SANITIZER_ENVIRONMENT
  "ASAN_OPTIONS=${BRINDLE_ASAN_OPTIONS}"
  "LSAN_OPTIONS=suppressions=${sanitizer_files}/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
