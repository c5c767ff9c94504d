# One static library per module folder under src/, one test executable per
# folder under tests/ that holds .cpp files. Sources are globbed so that a new
# file needs no edit here.

# Unity builds: each target compiles its sources in batches, which parses the
# shared headers and instantiates the JSON templates once per batch instead of
# once per file. File-local names must therefore be unique within a target.
# Larger batches make a cold build cheaper and a one-file rebuild dearer: a
# touched file recompiles its whole batch.
# Each target is cut into as few batches as keep every batch under this many
# bytes of source, of equal file counts, so that a target of 40 files does not
# give a batch of 32 and one of 8. A cold build of CI's two cores is what the
# size is set for: at 256 KB, twice the 128 KB it was, a cold build costs about
# 6 % less CPU in either build (656 against 695 core-seconds for the normal
# one, 607 against 649 for the sanitizer one, side by side on one machine),
# and the largest batch compiles in about 30 s and 550 MB.
option(BRINDLE_UNITY_BUILD "Compile module libraries and tests in unity batches" ON)
set(BRINDLE_UNITY_BATCH_BYTES 256000 CACHE STRING "Most source bytes per unity batch")

# moc reads only the sources and headers of its own target, none of them
# generated: its step need not wait for the target's dependencies to be
# built, and the lint, which needs its output alone, does not build them.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Each class's moc output is included at the end of its own source, so it is
# compiled in that source's unity batch. What is left in AUTOMOC's per-target
# file is then little or nothing, and loading the precompiled header for it
# would cost more than a second of CPU per target.
function(brindle_moc_without_pch target)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Files that include Xlib headers compile on their own: Xlib defines macros
# (None, Bool, Status, Always...) that break every Qt header after them.
function(brindle_unity target)
  brindle_moc_without_pch(${target})
  if(NOT BRINDLE_UNITY_BUILD)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  set(files 0)
  set(bytes 0)
  foreach(src ${srcs})
    if(src MATCHES "\\.cpp$")
      get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      file(STRINGS ${path} xlib REGEX "^#include <X11/" LIMIT_COUNT 1)
      if(xlib)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      else()
        file(SIZE ${path} size)
        math(EXPR files "${files} + 1")
        math(EXPR bytes "${bytes} + ${size}")
      endif()
    endif()
  endforeach()
  math(EXPR batches "(${bytes} + ${BRINDLE_UNITY_BATCH_BYTES} - 1) / ${BRINDLE_UNITY_BATCH_BYTES}")
  if(batches LESS 1)
    set(batches 1)
  endif()
  math(EXPR per_batch "(${files} + ${batches} - 1) / ${batches}")
  if(per_batch LESS 1)
    set(per_batch 1)
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${per_batch})
endfunction()

# nlohmann/json is in most batches (the JSON layer reaches most modules):
# precompiled once it costs a tenth less per batch than parsed in each. So are
# the declarations of its instances compiled once (json_instances.h), which
# each includer of json_io.h would otherwise instantiate again, and the thread
# headers that QThread and the worker classes pull in (C++20's <thread> and
# <future> bring stop tokens, semaphores and timed waits). Parsed in each
# source the lint parses alone they cost a twentieth of its time, and a
# thirtieth of the sanitizer build's.
set(BRINDLE_PCH_HEADERS
  <string> <vector> <map> <memory> <functional> <optional> <mutex> <chrono>
  <thread> <future> <condition_variable>
  <QtCore/QObject> <QtCore/QString> <QtCore/QDateTime> <QtCore/QDate> <QtCore/QThread>
  <nlohmann/json.hpp> <Calendar/core/json_instances.h>)

# One precompiled header for all module libraries and one for all test
# executables: a header per target cost over 100 MB of disk each.
function(brindle_pch_host target)
  cmake_parse_arguments(ARG "" "" "DEPS;HEADERS;OPTIONS" ${ARGN})
  set(stub ${CMAKE_BINARY_DIR}/${target}_stub.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// precompiled header host\n")
  add_library(${target} OBJECT ${stub})
  # The project's own headers in the list are named from src/, as its
  # sources name them, so that the header reads the same in every clone.
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  target_compile_options(${target} PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
endfunction()

# A target that takes a host's precompiled header reads the header's text
# wherever no built .pch serves (a build without one, a tool that parses from
# the compile database): it sees src/, where the header's own entries are.
function(brindle_reuse_pch target host)
  target_precompile_headers(${target} REUSE_FROM ${host})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
endfunction()

brindle_pch_host(brindle_module_pch DEPS Qt6::Core nlohmann_json::nlohmann_json
                 OPTIONS -Wall -Wextra HEADERS ${BRINDLE_PCH_HEADERS})
# Modules that link QtWidgets (about a third of the module batches) also parse
# the widgets and files they most often include once, here, instead of in
# each of their batches.
brindle_pch_host(brindle_widget_module_pch DEPS Qt6::Widgets nlohmann_json::nlohmann_json
                 OPTIONS -Wall -Wextra
                 HEADERS ${BRINDLE_PCH_HEADERS}
                         <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QPointer>
                         <QtCore/QStringList> <QtCore/QTimer>
                         <QtWidgets/QApplication> <QtWidgets/QComboBox> <QtWidgets/QDialog>
                         <QtWidgets/QHBoxLayout> <QtWidgets/QHeaderView> <QtWidgets/QLabel>
                         <QtWidgets/QLineEdit> <QtWidgets/QPushButton> <QtWidgets/QTableWidget>
                         <QtWidgets/QVBoxLayout> <QtWidgets/QWidget> <QtGui/QPainter>)
# Test code is compiled at -O0, while the modules under test keep the build
# type's optimisation: the gtest-heavy batches cost about a sixth less CPU
# than at -Og. (Test code is built without -Wall, so -Og's flow analysis gave
# it no uninitialised-use warnings either.) The tests' precompiled header
# (tests/CMakeLists.txt) is compiled the same way so that it fits.
# The sanitizer build compiles everything at its own -O0 (Sanitizers.cmake),
# and test code with AddressSanitizer alone: UBSan's checks there land mostly
# on the assertion templates of gtest, and cost two fifths of each test batch's
# compile. The modules under test, where the program's arithmetic and
# conversions are, keep both sanitizers, and every allocation, leak and
# library call of a test process is still checked by ASan's runtime.
if(BRINDLE_SANITIZE)
  set(BRINDLE_TEST_COMPILE_OPTIONS -fno-sanitize=undefined)
else()
  set(BRINDLE_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-O0>)
endif()

# Test code at -O0 emits its own unoptimised copy of every library inline
# function it calls (std::string::push_back, say), and the linker keeps the
# first copy of each it meets: the test objects come first on the link line,
# so the JSON layer's optimised instances, which read and write every data
# file a character at a time, would call the test's copies and run several
# times slower (the core module's tests took twice the CPU, its data file
# bound tests 19 s instead of 8).
# Linked ahead of the test objects, the instances' own copies are the ones
# kept; the library's member of the same object is then never pulled in.
function(brindle_link_json_instances_first target)
  target_link_options(${target} PRIVATE
    $<FILTER:$<TARGET_OBJECTS:calendar_core>,INCLUDE,/json_instances[.]cpp[.]o$>)
endfunction()

# ENGINE marks a module of engine code: stores, parsers, clients and
# calculations that no widget is part of. The module rules (ModuleRules.cmake)
# keep such a module off Qt Widgets and off modules that are not engines.
function(brindle_module target dir)
  cmake_parse_arguments(ARG "ENGINE" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/src/${dir}/*.h)
  # A subfolder with a CMakeLists.txt of its own is a module of its own (the
  # widget part of a module, say), so its files are not this module's.
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*/CMakeLists.txt)
  foreach(list_file ${nested})
    get_filename_component(nested_dir ${list_file} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${nested_dir}/")
  endforeach()
  # The module rules (ModuleRules.cmake) map each include to the module whose
  # folder holds it.
  set_property(GLOBAL APPEND PROPERTY BRINDLE_MODULE_TARGETS ${target})
  brindle_rules_watch_folder()
  if(ARG_ENGINE)
    set_property(GLOBAL APPEND PROPERTY BRINDLE_ENGINE_MODULES ${target})
  endif()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    # A module whose folder holds no code yet still links as a name.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES BRINDLE_MODULE_DIR ${dir})
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(Qt6::Widgets IN_LIST ARG_DEPS)
    brindle_reuse_pch(${target} brindle_widget_module_pch)
  else()
    brindle_reuse_pch(${target} brindle_module_pch)
  endif()
  brindle_unity(${target})
  set_target_properties(${target} PROPERTIES BRINDLE_MODULE_DIR ${dir})
  set_property(GLOBAL APPEND PROPERTY BRINDLE_MODULES ${target})
endfunction()

# Adds the .cpp files of tests/<dir> as one gtest executable named after the
# folder path; with RECURSE, those of its subfolders too, and those of the
# folders named after ALSO. Small folders of related modules share an
# executable: each executable costs its own batches, moc run and link.
function(brindle_tests dir)
  cmake_parse_arguments(ARG "RECURSE" "" "ALSO;DEPS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  endif()
  foreach(also ${ARG_ALSO})
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${also}/*.cpp)
    list(APPEND srcs ${more})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "${dir}")
  string(TOLOWER "${name}" name)
  set(target test_${name})
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    BRINDLE_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    BRINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    BRINDLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_compile_options(${target} PRIVATE ${BRINDLE_TEST_COMPILE_OPTIONS})
  brindle_reuse_pch(${target} brindle_test_pch)
  brindle_unity(${target})
  brindle_link_json_instances_first(${target})
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  if(BRINDLE_TEST_PROCESS_PER_SUITE)
    brindle_add_test_suites(${target} PREFIX ${name}/ PROPERTIES ${properties})
  else()
    # Executables with more sources start first, so that the short ones fill
    # the cores at the end; a later run uses measured times.
    list(LENGTH srcs cost)
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES ${properties} COST ${cost})
  endif()
endfunction()

# Each test executable is one ctest entry: its tests share one process, as
# when it is run by hand, and a failure's output names the tests that failed.
# A process per suite cost about a sixth more test CPU (every process starts
# Qt and loads the modules); this option brings it back, for running suites
# apart (ctest -R <folder>/<Suite>).
option(BRINDLE_TEST_PROCESS_PER_SUITE "One ctest entry (and process) per gtest suite" OFF)

# Registers one ctest entry per gtest suite of an executable, listed when ctest
# starts (the list follows the built executable); a failed suite's output
# names the tests that failed.
set(BRINDLE_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GTestSuitesAdd.cmake)
function(brindle_add_test_suites target)
  cmake_parse_arguments(ARG "" "PREFIX" "PROPERTIES" ${ARGN})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"${base}.cmake\" OR\n"
    "     NOT \"${base}.cmake\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "     NOT \"${base}.cmake\" IS_NEWER_THAN \"${BRINDLE_TEST_SUITES_SCRIPT}\" OR\n"
    "     NOT \"${base}.cmake\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    set(TEST_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])\n"
    "    set(CTEST_FILE [==[${base}.cmake]==])\n"
    "    set(TEST_PREFIX [==[${ARG_PREFIX}]==])\n"
    "    set(TEST_PROPERTIES [==[${ARG_PROPERTIES}]==])\n"
    "    include([==[${BRINDLE_TEST_SUITES_SCRIPT}]==])\n"
    "  endif()\n"
    "  include(\"${base}.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()
