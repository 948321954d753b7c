# Shared build helpers: warnings, sanitizers, embedded files, tests and fuzz targets.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)

option(QUORVA_UNITY "Compile each target's files together, sixteen to a unit" OFF)
# The sanitizer trees: every library and test program reads the headers of the standard library,
# JSON and GoogleTest once per unit. A target whose files give their own helpers the same names
# keeps them apart (quorva_einzeln).
if(QUORVA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

# How many processors a test counts as that runs on a display of its own (quorva_test with
# EIGENE_ANZEIGE or the label fenstermanager). Such tests mostly wait for the program's windows,
# pages and timers: on two loaded cores, one at a time, they took only a fifth longer than beside
# other tests on fifteen quiet ones. Three keeps them a third of a larger machine's cores (on
# eight cores loaded by other work, with two, a window move or a frame was missed now and then);
# tools/test sets half the cores, at least one and at most three, so that two run side by side on
# any machine.
set(QUORVA_GUI_PROZESSOREN 3 CACHE STRING "Processors a test on a display of its own counts as")

# quorva_einzeln(<target>...): the targets' files are compiled one by one also with QUORVA_UNITY.
function(quorva_einzeln)
  set_target_properties(${ARGN} PROPERTIES UNITY_BUILD OFF)
endfunction()

add_library(quorva_optionen INTERFACE)
target_compile_options(quorva_optionen INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
                       $<$<BOOL:${QUORVA_WERROR}>:-Werror>)
# Debian's hardening flags (dpkg-buildflags with hardening=+all) for what the package ships, in
# the trees that build it: fortified libc calls (these need optimisation), stack protection,
# format checks, and relocations read-only and bound at start. Test programs (QUORVA_TEST) and the
# sanitizer and fuzz trees go without.
if(NOT QUORVA_SANITIZER AND NOT QUORVA_FUZZ)
  set(quorva_geliefert "$<NOT:$<BOOL:$<TARGET_PROPERTY:QUORVA_TEST>>>")
  target_compile_options(quorva_optionen INTERFACE
    "$<${quorva_geliefert}:-fstack-protector-strong;-Wformat;-Werror=format-security>"
    "$<$<AND:${quorva_geliefert},$<NOT:$<CONFIG:Debug>>>:-D_FORTIFY_SOURCE=2>")
  target_link_options(quorva_optionen INTERFACE "$<${quorva_geliefert}:LINKER:-z,relro;LINKER:-z,now>")
endif()
if(QUORVA_SANITIZER)
  # The reports' file and line come from the build type's debug info.
  target_compile_options(quorva_optionen INTERFACE -fsanitize=${QUORVA_SANITIZER} -fno-omit-frame-pointer)
  target_link_options(quorva_optionen INTERFACE -fsanitize=${QUORVA_SANITIZER})
  if(QUORVA_SANITIZER MATCHES "undefined")
    target_compile_options(quorva_optionen INTERFACE -fno-sanitize-recover=undefined)
  endif()
endif()

# Fuzz trees instrument every library for coverage, so libFuzzer sees inside the modules.
if(QUORVA_FUZZ)
  target_compile_options(quorva_optionen INTERFACE -fsanitize=fuzzer-no-link)
endif()

# quorva_einbetten(<target> NAME <name> BASIS <dir> DATEIEN <file>... [ORDNER <folder>])
# Generates <name>.cpp/.hpp with the files' bytes, in the folder ORDNER (default eingebettet) of
# the current binary folder. The header declares, in namespace quorva::eingebettet,
# `std::span<const Datei> <name>()`, each Datei holding its path relative to BASIS and its bytes.
function(quorva_einbetten ziel)
  cmake_parse_arguments(E "" "NAME;BASIS;ORDNER" "DATEIEN" ${ARGN})
  if(NOT E_ORDNER)
    set(E_ORDNER eingebettet)
  endif()
  set(aus "${CMAKE_CURRENT_BINARY_DIR}/${E_ORDNER}")
  set(quelle "${aus}/${E_NAME}.cpp")
  set(kopf "${aus}/${E_NAME}.hpp")
  add_custom_command(
    OUTPUT "${quelle}" "${kopf}"
    COMMAND ${CMAKE_COMMAND} -DNAME=${E_NAME} -DBASIS=${E_BASIS} -DAUSGABE=${aus}
            "-DDATEIEN=${E_DATEIEN}" -P "${CMAKE_SOURCE_DIR}/cmake/einbetten.cmake"
    DEPENDS ${E_DATEIEN} "${CMAKE_SOURCE_DIR}/cmake/einbetten.cmake"
    COMMENT "Embedding ${E_NAME}"
    VERBATIM)
  target_sources(${ziel} PRIVATE "${quelle}" "${kopf}")
  target_include_directories(${ziel} PUBLIC "${aus}")
endfunction()

# quorva_test(<name> SOURCES <src>... [LIBS <lib>...] [LABELS <label>...] [PROPERTIES <k> <v>...]
#             [NACHHER <k> <v>...] [EIGENE_ANZEIGE] [EINZELN])
# A GoogleTest program; each TEST becomes one CTest test. gtest_discover_tests flattens list
# values, so the labels and the NACHHER properties (pairs of name and value, e.g. a fixture and an
# environment) are set once the tests are discovered.
# EIGENE_ANZEIGE: each test runs on an X display and a session bus of its own (tools/eigene-anzeige),
# for tests that move the pointer, take the keyboard focus or start the program; tests with the
# label fenstermanager always do, under openbox. Such tests run side by side with all others.
# EINZELN compiles the files one by one also with QUORVA_UNITY, for files that give their own
# helpers the same names.
# The target quorva_nebenlaeufig builds the programs of the tests labelled nebenlaeufig (the
# ThreadSanitizer tree builds only these).
add_custom_target(quorva_nebenlaeufig)

# The test files compiled one by one (GCC's normal tree) share one precompiled header of
# GoogleTest, JSON and the standard library, built beside an empty test program: reading these
# took a third of a test file's compile. It is built with a test program's options, as GCC uses it
# only where they match (a mismatch is an error under -Winvalid-pch and -Werror, not a silent slow
# build). Clang checks a precompiled header against every macro of the command line, which the
# test programs set apart.
set(quorva_testkopf_an OFF)
if(NOT QUORVA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(quorva_testkopf_an ON)
endif()

# What a test program's own files are compiled with, beside the tree's flags.
function(quorva_testoptionen ziel)
  set_target_properties(${ziel} PROPERTIES QUORVA_TEST ON)
  # A test program's own files are most of an optimised tree's build, and a third of their time
  # there went into -O2: they take -O1, while the code they test keeps the tree's optimisation.
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    target_compile_options(${ziel} PRIVATE -O1)
  endif()
  target_link_libraries(${ziel} PRIVATE quorva_optionen Threads::Threads GTest::gtest GTest::gmock)
  if(quorva_testkopf_an)
    # One setting for the shared precompiled header: -pthread (which GTK's flags bring to some)
    # defines _REENTRANT, which GCC checks. Through that header GCC 12 loses track of the
    # standard library being a system header, and reports the false positives of its access
    # checks after inlining in std::string's copies as the test file's own. The test programs
    # run under AddressSanitizer in the clang tree.
    target_compile_options(${ziel} PRIVATE -pthread -Wno-array-bounds -Wno-stringop-overflow
                           -Wno-stringop-overread -Wno-restrict)
  endif()
endfunction()

if(quorva_testkopf_an)
  add_executable(quorva_testkopf "${CMAKE_CURRENT_LIST_DIR}/testkopf.cpp")
  quorva_testoptionen(quorva_testkopf)
  target_link_libraries(quorva_testkopf PRIVATE GTest::gtest_main)
  target_precompile_headers(quorva_testkopf PRIVATE
    <gtest/gtest.h> <nlohmann/json.hpp>
    <algorithm> <atomic> <chrono> <cstdint> <cstdlib> <filesystem> <fstream> <functional> <map>
    <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread> <vector>)
endif()

function(quorva_test name)
  cmake_parse_arguments(T "EIGENE_ANZEIGE;EINZELN" "" "SOURCES;LIBS;LABELS;PROPERTIES;NACHHER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  quorva_testoptionen(${name})
  if(T_EINZELN)
    quorva_einzeln(${name})
  endif()
  if(quorva_testkopf_an)
    target_precompile_headers(${name} REUSE_FROM quorva_testkopf)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  if("nebenlaeufig" IN_LIST T_LABELS)
    add_dependencies(quorva_nebenlaeufig ${name})
  endif()
  # gtest_discover_tests prefixes the tests' command with this property, read when it is called.
  # Such a test drives the program and its web processes in real time: it counts as
  # QUORVA_GUI_PROZESSOREN processors, so that a parallel run keeps CPU time for their frames,
  # keys and window moves.
  set(anzeige "")
  if("fenstermanager" IN_LIST T_LABELS)
    set(anzeige eigene-anzeige-openbox)
  elseif(T_EIGENE_ANZEIGE)
    set(anzeige eigene-anzeige)
  endif()
  if(anzeige)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tools/${anzeige}")
    list(APPEND T_PROPERTIES PROCESSORS ${QUORVA_GUI_PROZESSOREN})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES ${T_PROPERTIES})
  set(eigenschaften "LABELS \"${T_LABELS}\"")
  list(LENGTH T_NACHHER n)
  if(n GREATER 0)
    math(EXPR letzter "${n} - 1")
    foreach(i RANGE 0 ${letzter} 2)
      math(EXPR j "${i} + 1")
      list(GET T_NACHHER ${i} schluessel)
      list(GET T_NACHHER ${j} wert)
      string(APPEND eigenschaften " ${schluessel} \"${wert}\"")
    endforeach()
  endif()
  set(nachher "${CMAKE_CURRENT_BINARY_DIR}/${name}_nachher.cmake")
  file(WRITE "${nachher}" "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ${eigenschaften})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${nachher}")
endfunction()

# quorva_cups_server(<fixture> <ordner-variable> LABELS <label>...)
# A private CUPS scheduler of tools/cups-privat for the tests that require <fixture>: one per
# build tree and fixture, started and stopped by CTest. Sets <ordner-variable> to its folder; its
# socket is <folder>/cups.sock.
function(quorva_cups_server fixture ordner_variable)
  cmake_parse_arguments(C "" "" "LABELS" ${ARGN})
  string(MD5 kennung "${CMAKE_BINARY_DIR}/${fixture}")
  string(SUBSTRING "${kennung}" 0 12 kennung)
  set(ordner "/tmp/quorva-cups-${kennung}")
  set(cups_privat "${PROJECT_SOURCE_DIR}/tools/cups-privat")
  add_test(NAME ${fixture}_start COMMAND "${cups_privat}" start "${ordner}")
  add_test(NAME ${fixture}_stop COMMAND "${cups_privat}" stop "${ordner}")
  set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture} LABELS "${C_LABELS}" TIMEOUT 60)
  set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture} LABELS "${C_LABELS}" TIMEOUT 60)
  set(${ordner_variable} "${ordner}" PARENT_SCOPE)
endfunction()

# quorva_fuzz(<name> SOURCES <src>... [LIBS <lib>...] [SEKUNDEN <n>] [KORPUS <dir>])
# A libFuzzer target, built only with QUORVA_FUZZ (clang). CTest runs it bounded in time,
# label "fuzz".
function(quorva_fuzz name)
  if(NOT QUORVA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "SEKUNDEN;KORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SEKUNDEN)
    set(F_SEKUNDEN 30)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE quorva_optionen ${F_LIBS})
  set(arbeit "${CMAKE_CURRENT_BINARY_DIR}/${name}-korpus")
  file(MAKE_DIRECTORY "${arbeit}")
  set(korpus "${arbeit}")
  if(F_KORPUS)
    list(APPEND korpus "${F_KORPUS}")
  endif()
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${F_SEKUNDEN} -timeout=10 -rss_limit_mb=2048
                   -print_final_stats=1 ${korpus})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
