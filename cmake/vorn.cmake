# Build helpers shared by every subsystem.

set(VORN_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Sanitizer reports need source lines, not full debug information (-g1: line
# tables only, with gcc and clang alike).
set(VORN_LINE_TABLES -g1)

if(VORN_FUZZ)
  # The whole fuzz build is instrumented so coverage reaches into the libraries.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined ${VORN_LINE_TABLES})
  add_link_options(-fsanitize=address,undefined)
endif()

if(VORN_TSAN)
  add_compile_options(-fsanitize=thread ${VORN_LINE_TABLES})
  # gcc warns that the sanitizer does not model std::atomic_thread_fence: the
  # system's lock-free queue header (concurrentqueue) orders its threads with
  # fences. That is a limit of the tool on a library we do not build, not a
  # fault the build could mend.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
  add_link_options(-fsanitize=thread)
endif()

# Runtime folders for tests: each case gets its own registry file and runtime
# folder so tests never see each other's state or the user's.
set(VORN_TEST_ROOT ${CMAKE_BINARY_DIR}/testroot)

# vorn_test(<name> SOURCES <files...> [LIBS <libs...>] [ENV <k=v...>] [LABELS ...]
#           [RESOURCE_LOCK <name>])
# One GoogleTest executable; every test case becomes a ctest test. Cases that
# share something of the machine (a port, a peer) name it as RESOURCE_LOCK, so
# ctest runs them one at a time.
function(vorn_test name)
  cmake_parse_arguments(T "" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${VORN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vorn_skip_marker GTest::gtest GTest::gmock GTest::gtest_main
    Threads::Threads)
  # The test run does not optimise the test cases themselves (long bodies of
  # checks, a third of the compile time at -O1); the code under test keeps -O1.
  # A test compiled as one source keeps -O1: a file with options of its own
  # would leave that source.
  if(CMAKE_BUILD_TYPE STREQUAL "Check" AND NOT name IN_LIST VORN_UNITY_TARGETS)
    foreach(src IN LISTS T_SOURCES)
      if(src MATCHES "(^|/)tests/|_test\\.cpp$")
        set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -O0)
      endif()
    endforeach()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The registry file and the runtime, data and settings (Qt's, never the
  # user's own) folders come from cmake/run_case.sh, one set for each case.
  set(env
    VORN_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    VORN_BINARY_DIR=${CMAKE_BINARY_DIR}
    QT_QPA_PLATFORM=offscreen
    # Tests start the simulated boards they need themselves.
    VORN_DEVICE_HOST=none
    # A program that ends a test's process may shut the machine down: never here.
    VORN_SHUTDOWN_COMMAND=true
    ${T_ENV})
  # One process of the machine serves the simulated GigE Vision camera of the
  # simulation's network; only the cases that look for it (they take the
  # network's lock, one at a time) may start it.
  if(NOT T_RESOURCE_LOCK STREQUAL "gige_sim_network")
    list(APPEND env VORN_SIM_GIGE_CAMERA=off)
  endif()
  # The environment reaches the tests through `env` as the test launcher: the
  # discovered tests' ENVIRONMENT property keeps only the first of several entries.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
    ${CMAKE_SOURCE_DIR}/cmake/run_case.sh ${VORN_TEST_ROOT} ${name} env ${env})
  set_property(GLOBAL APPEND PROPERTY VORN_TESTS ${name})
  if("tsan" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY VORN_TSAN_TESTS ${name})
    # The sanitizer run (scripts/tsan.sh) takes the lock and the environment too.
    set_target_properties(${name} PROPERTIES VORN_RESOURCE_LOCK "${T_RESOURCE_LOCK}" VORN_TEST_ENV "${T_ENV}")
  endif()
  # Cases that run one at a time (a lock) or long (a time-out above the
  # default) start first: without timing history from an earlier run, ctest
  # starts cases in the order given, and a serial chain left to the end would
  # run on one core while the others idle.
  set(lock "")
  if(T_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  set(cost 1)
  if(T_RESOURCE_LOCK OR T_TIMEOUT GREATER 120)
    set(cost 1000)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    # The lock goes first: an empty label list would swallow what follows it.
    # A case counts as skipped only on the marker of cmake/skip_marker.cpp
    # (linked in as vorn_skip_marker): a suite whose set-up failed is a
    # failure, not a skip.
    PROPERTIES ${lock} COST ${cost} TIMEOUT ${T_TIMEOUT} SKIP_REGULAR_EXPRESSION "vorn: skipped on purpose"
      LABELS "${T_LABELS}")
endfunction()

# vorn_bench(<name> SOURCES <files...> [LIBS <libs...>])
function(vorn_bench name)
  if(NOT VORN_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY VORN_BENCHMARKS ${name})
endfunction()

# vorn_fuzz(<name> SOURCES <files...> [LIBS <libs...>])
# Built only with -DVORN_FUZZ=ON and clang; CI runs each target briefly.
function(vorn_fuzz name)
  if(NOT VORN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY VORN_FUZZERS ${name})
endfunction()

# vorn_font_resource(<qrc variable> <qrc name> <font file> <resource name>)
# A resource file <qrc name>.qrc (Q_INIT_RESOURCE(<qrc name>)) that carries a
# font of the system's Roboto package under the resource name a program loads
# (":/<resource name>"); the font is not copied into the tree.
function(vorn_font_resource out qrc_name font name)
  find_file(VORN_FONT_${font} ${font}
    PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF /usr/share/fonts/truetype/roboto/hinted
    NO_DEFAULT_PATH REQUIRED)
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${qrc_name}.qrc)
  file(WRITE ${qrc}.in "<RCC><qresource prefix=\"/\"><file alias=\"${name}\">${VORN_FONT_${font}}</file></qresource></RCC>\n")
  configure_file(${qrc}.in ${qrc} COPYONLY)
  set(${out} ${qrc} PARENT_SCOPE)
endfunction()

# vorn_unity(<target> [BATCH <n>] [LOCAL <names...>] [SKIP <sources...>])
# Compiles the target's sources in batches of <n> (0: all in one). LOCAL names
# are ones two of its files each keep to themselves (an unnamed namespace or
# static): they are made unique per file with the batch's file id, so the
# files of a batch never meet. A name left out shows as a compile error of
# the batch where both files give it the same signature; where they overload
# it (Trim(std::string) beside Trim(std::string_view)) a call may silently take
# the other file's, so every file-local name two files share belongs here.
# SKIP sources compile on their own.
function(vorn_unity target)
  cmake_parse_arguments(U "" "BATCH" "LOCAL;SKIP" ${ARGN})
  if(NOT DEFINED U_BATCH)
    set(U_BATCH 0)
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${U_BATCH})
  if(U_SKIP)
    get_target_property(dir ${target} SOURCE_DIR)
    set(skip "")
    foreach(src IN LISTS U_SKIP)
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir})
      list(APPEND skip ${src})
    endforeach()
    set_source_files_properties(${skip} DIRECTORY ${dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  if(U_LOCAL)
    set(before "#define VORN_UNITY_CAT2(a, b) a##_##b\n#define VORN_UNITY_CAT(a, b) VORN_UNITY_CAT2(a, b)\n")
    set(after "")
    foreach(name IN LISTS U_LOCAL)
      string(APPEND before "#define ${name} VORN_UNITY_CAT(${name}, VORN_UNITY_FILE_ID)\n")
      string(APPEND after "#undef ${name}\n")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD_UNIQUE_ID VORN_UNITY_FILE_ID
      UNITY_BUILD_CODE_BEFORE_INCLUDE "${before}" UNITY_BUILD_CODE_AFTER_INCLUDE "${after}")
  endif()
endfunction()
