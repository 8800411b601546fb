# Helpers that keep every folder's CMakeLists short: a folder's sources are globbed, so that
# adding a file to a library never means editing a shared list.

# A CI run: CI set to anything but "", "0" or "false", the meaning testsupport::underCi() gives it
# in the tests. Where a developer's build or test run skips something, a CI run fails.
set(ZENDRY_CI OFF)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "0" AND NOT "$ENV{CI}" STREQUAL "false")
    set(ZENDRY_CI ON)
endif()

set_property(GLOBAL PROPERTY ZENDRY_LIBRARIES "")
set_property(GLOBAL PROPERTY ZENDRY_SKIPPED "")
# Libraries that use Qt, directly or through a library they use.
set_property(GLOBAL PROPERTY ZENDRY_QT_LIBRARIES "")

# Test binaries compile in batches of a few test files each (unity build): a test file is mostly
# GoogleTest's headers, which then compile once per batch instead of once per file.
option(ZENDRY_UNITY_TESTS "Compile the test files of a binary in batches" ON)
set(ZENDRY_UNITY_BATCH 8 CACHE STRING "Test files per batch in the unity build of the tests")
option(ZENDRY_UNITY_LIBS "Compile the files of a library with a precompiled header, and the benchmarks, in batches" ON)
# Test binaries run as this many shards each instead of one process per test; 0 runs every test
# in its own process. The sanitizer build shards by default: its binaries are slow to start.
if(ZENDRY_SANITIZE)
    set(ZENDRY_TEST_SHARDS 4 CACHE STRING "Shards per test binary (0: a process per test)")
else()
    set(ZENDRY_TEST_SHARDS 0 CACHE STRING "Shards per test binary (0: a process per test)")
endif()

# Qt headers for the precompiled header of the libraries on Qt Gui or Widgets, by module. Only
# class headers, never a module's umbrella header.
set(ZENDRY_PCH_Core <QString> <QStringList> <QByteArray> <QVariant> <QObject> <QList> <QHash>)
set(ZENDRY_PCH_Gui <QImage> <QColor> <QPainter> <QFont> <QFontMetrics>)
set(ZENDRY_PCH_Widgets <QWidget> <QLabel> <QLayout> <QComboBox> <QPushButton>)
# The precompiled header of the test binaries on Qt: GoogleTest, the standard headers nearly
# every test file includes and the Qt classes the tests drive. A window test file compiled alone
# spent most of its time in these.
set(ZENDRY_TEST_PCH <gtest/gtest.h> <string> <vector> <memory> <functional> <filesystem>)
set(ZENDRY_TEST_PCH_Core <QTimer> <QFile> <QDir> <QTemporaryDir>)
set(ZENDRY_TEST_PCH_Gui <QKeyEvent> <QMouseEvent> <QAction>)
set(ZENDRY_TEST_PCH_Widgets <QApplication> <QMessageBox> <QMenu>)
set(ZENDRY_TEST_PCH_Test <QTest>)

# Environment every test runs with: no window system, no audio device, and a user data folder
# inside the build tree so that test runs never touch the user's files. Qt keeps its own state
# (the file dialogs' last folder and such) under XDG_CONFIG_HOME, which goes there too.
set(ZENDRY_TEST_ENV
    "QT_QPA_PLATFORM=offscreen"
    "SDL_AUDIODRIVER=dummy"
    "VORN_USER_DATA_DIR=${CMAKE_BINARY_DIR}/test-userdata"
    "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-userdata/config"
    "TAMB_UITEST=1"
)

# True (in OUT) when every target in DEPS exists; libraries skipped in this build make their
# users skipped too.
function(_zendry_deps_present OUT)
    set(ok TRUE)
    foreach(d IN LISTS ARGN)
        if(d MATCHES "^zendry_" AND NOT TARGET ${d})
            set(ok FALSE)
        endif()
    endforeach()
    set(${OUT} ${ok} PARENT_SCOPE)
endfunction()

# True (in OUT) when any of DEPS uses Qt.
function(_zendry_deps_use_qt OUT)
    get_property(qtlibs GLOBAL PROPERTY ZENDRY_QT_LIBRARIES)
    set(uses FALSE)
    foreach(d IN LISTS ARGN)
        if(d IN_LIST qtlibs)
            set(uses TRUE)
        endif()
    endforeach()
    set(${OUT} ${uses} PARENT_SCOPE)
endfunction()

# ccache caches compiles that use a precompiled header only when it may ignore the header's
# time stamps and the compiler's predefined macros: the header is built in the same run.
function(_zendry_pch_launcher TARGET)
    if(CCACHE_PROGRAM)
        set_target_properties(${TARGET} PROPERTIES CXX_COMPILER_LAUNCHER
            "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
    endif()
endfunction()

# zendry_library(NAME [QT comps...] [DEPS libs...] [SOURCES extra...] [PCH headers...]
#                 [NO_UNITY_SOURCES files...])
# Builds a static library from the folder's *.cpp (tests/, fuzz/ excluded). QT names the Qt
# modules it may use. PCH names headers of our own (paths from the source root) that most of the
# folder's files include: they go into the library's precompiled header. The sanitizer build
# skips libraries that need more than Qt Core, and builds those on Qt Core only where a fuzz
# target needs them. A library compiles in batches (ZENDRY_UNITY_LIBS), so two of its files must
# not define the same name at file scope, anonymous namespaces and statics included; a file that
# cannot share a batch is named in NO_UNITY_SOURCES and compiles alone.
function(zendry_library NAME)
    cmake_parse_arguments(Z "" "" "QT;DEPS;SOURCES;PCH;NO_UNITY_SOURCES" ${ARGN})
    set(target zendry_${NAME})
    foreach(q IN LISTS Z_QT)
        if(ZENDRY_SANITIZE AND NOT q STREQUAL "Core")
            set_property(GLOBAL APPEND PROPERTY ZENDRY_SKIPPED ${target})
            return()
        endif()
    endforeach()
    _zendry_deps_present(ok ${Z_DEPS})
    if(NOT ok)
        set_property(GLOBAL APPEND PROPERTY ZENDRY_SKIPPED ${target})
        return()
    endif()
    _zendry_deps_use_qt(qt_deps ${Z_DEPS})
    if(Z_QT OR qt_deps)
        set_property(GLOBAL APPEND PROPERTY ZENDRY_QT_LIBRARIES ${target})
    endif()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT srcs AND NOT Z_SOURCES)
        # Header-only so far: still a target, so that its users build.
        add_library(${target} INTERFACE)
        target_link_libraries(${target} INTERFACE ${Z_DEPS} Threads::Threads)
        return()
    endif()
    add_library(${target} STATIC ${srcs} ${hdrs} ${Z_SOURCES})
    target_link_libraries(${target} PUBLIC ${Z_DEPS} Threads::Threads)
    foreach(q IN LISTS Z_QT)
        target_link_libraries(${target} PUBLIC Qt6::${q})
    endforeach()
    if(Z_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
        target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
    endif()
    if(ZENDRY_SANITIZE AND (Z_QT OR qt_deps))
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    # The Qt layers above Core: their files pull in large Qt headers, parsed once per library.
    set(pch)
    if(("Gui" IN_LIST Z_QT OR "Widgets" IN_LIST Z_QT) AND NOT ZENDRY_SANITIZE)
        set(pch ${ZENDRY_PCH_Core})
        foreach(q IN LISTS Z_QT)
            list(APPEND pch ${ZENDRY_PCH_${q}})
        endforeach()
    endif()
    foreach(h IN LISTS Z_PCH)
        list(APPEND pch ${CMAKE_SOURCE_DIR}/${h})
    endforeach()
    if(pch)
        list(REMOVE_DUPLICATES pch)
        target_precompile_headers(${target} PRIVATE ${pch})
        _zendry_pch_launcher(${target})
    endif()
    # Every library compiles in batches: a third of a core file's time, and most of a Qt file's,
    # goes to the headers and the inline code they instantiate, now done once per batch. The
    # three builds of the test command compile these libraries each.
    if(ZENDRY_UNITY_LIBS)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZENDRY_UNITY_BATCH})
        foreach(f IN LISTS Z_NO_UNITY_SOURCES)
            set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endforeach()
    endif()
    set_property(GLOBAL APPEND PROPERTY ZENDRY_LIBRARIES ${target})
endfunction()

# zendry_tests(NAME [DEPS libs...] [QT comps...] [ENV vars...] [NO_UNITY]
#               [NO_UNITY_SOURCES files...] [LOCK resource] [PCH headers...] [SANITIZE_QT_CORE])
# One GoogleTest binary from tests/*.cpp, discovered by ctest at test time. Its files compile in
# batches (see ZENDRY_UNITY_TESTS), so two files of one binary must not define the same name at
# file scope, anonymous namespaces and statics included. A file that cannot share a batch is
# named in NO_UNITY_SOURCES (relative to tests/) and compiles alone; NO_UNITY compiles the
# whole binary file by file. PCH adds headers of our own that most of the binary's files include
# (a path from the source root) to its precompiled header.
# The sanitizer build has the tests of the libraries without Qt: the cores, devices, sound chips
# and drivers; the parsers of the Qt libraries are reached there through their fuzz targets.
# SANITIZE_QT_CORE keeps a binary whose libraries use no more than Qt Core in that build too.
function(zendry_tests NAME)
    cmake_parse_arguments(Z "NO_UNITY;SANITIZE_QT_CORE" "LOCK" "DEPS;QT;ENV;NO_UNITY_SOURCES;PCH" ${ARGN})
    set(target ${NAME}_tests)
    if(ZENDRY_SANITIZE)
        _zendry_deps_use_qt(qt_deps ${Z_DEPS})
        if((Z_QT OR qt_deps) AND NOT Z_SANITIZE_QT_CORE)
            return()
        endif()
    endif()
    _zendry_deps_present(ok ${Z_DEPS})
    if(NOT ok)
        return()
    endif()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(NOT srcs)
        return()
    endif()
    add_executable(${target} ${srcs})
    if(ZENDRY_UNITY_TESTS AND NOT Z_NO_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${ZENDRY_UNITY_BATCH})
        # A fixture in an anonymous namespace is the base of a test class outside it; GCC warns
        # about that once the file is included into a batch, which changes nothing here.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
        foreach(f IN LISTS Z_NO_UNITY_SOURCES)
            set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tests/${f}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endforeach()
    endif()
    target_link_libraries(${target} PRIVATE ${Z_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    # GoogleTest's assertion macros expand to an if/else that GCC flags inside an unbraced if.
    target_compile_options(${target} PRIVATE -Wno-dangling-else)
    # Test bodies are mostly assertion macros: optimising them hard costs much build time and
    # buys no test speed, because the code under test is in the libraries. -Og compiles about a
    # third faster than -O1 and still keeps the test's own model loops quick.
    if(ZENDRY_SANITIZE)
        target_compile_options(${target} PRIVATE -O0)
    elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
        target_compile_options(${target} PRIVATE -Og)
    endif()
    foreach(q IN LISTS Z_QT)
        target_link_libraries(${target} PRIVATE Qt6::${q})
    endforeach()
    if(Z_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
    # Only the binaries on Qt get a precompiled header: the others' batches parse GoogleTest once
    # per batch already.
    if(Z_QT)
        set(pch ${ZENDRY_TEST_PCH})
        foreach(q IN LISTS Z_QT)
            list(APPEND pch ${ZENDRY_PCH_${q}} ${ZENDRY_TEST_PCH_${q}})
        endforeach()
        foreach(h IN LISTS Z_PCH)
            list(APPEND pch ${CMAKE_SOURCE_DIR}/${h})
        endforeach()
        list(REMOVE_DUPLICATES pch)
        target_precompile_headers(${target} PRIVATE ${pch})
        _zendry_pch_launcher(${target})
    endif()
    target_compile_definitions(${target} PRIVATE
        ZENDRY_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
        ZENDRY_BINARY_DIR="${CMAKE_BINARY_DIR}"
        ZENDRY_PYTHON="${Python3_EXECUTABLE}")
    # The test environment goes in front of the binary through env: test discovery drops all but
    # the first entry of a list-valued ENVIRONMENT property, and discovery itself needs it too.
    set_target_properties(${target} PROPERTIES
        CROSSCOMPILING_EMULATOR "/usr/bin/env;${ZENDRY_TEST_ENV};${Z_ENV}")
    # LOCK names a resource the binary's tests share with every other binary naming it (the test
    # user data folder's settings file, say): ctest then never runs two of them at once.
    set(lock)
    if(Z_LOCK)
        set(lock PROPERTIES RESOURCE_LOCK ${Z_LOCK})
    endif()
    if(ZENDRY_TEST_SHARDS GREATER 1)
        # A few shards per binary instead of a process per test: a sanitized binary takes a
        # tenth of a second to start, which over a thousand small tests was most of the run.
        math(EXPR last "${ZENDRY_TEST_SHARDS} - 1")
        foreach(i RANGE ${last})
            add_test(NAME ${target}/shard${i} COMMAND ${target}
                WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
            set_tests_properties(${target}/shard${i} PROPERTIES
                ENVIRONMENT "GTEST_TOTAL_SHARDS=${ZENDRY_TEST_SHARDS};GTEST_SHARD_INDEX=${i}")
            if(Z_LOCK)
                set_tests_properties(${target}/shard${i} PROPERTIES RESOURCE_LOCK ${Z_LOCK})
            endif()
        endforeach()
    else()
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
            ${lock})
    endif()
endfunction()

# zendry_fuzz(NAME SOURCE file [DEPS libs...])
# With clang in the sanitizer build: a libFuzzer target (fuzz_NAME), run by the fuzz smoke.
# In every other build: the same entry point driven by a small main over the files named on its
# command line, run by ctest over the seed corpus in fuzz/corpus/NAME when there is one.
function(zendry_fuzz NAME)
    cmake_parse_arguments(Z "" "SOURCE" "DEPS" ${ARGN})
    _zendry_deps_present(ok ${Z_DEPS})
    if(NOT ok)
        return()
    endif()
    set(target fuzz_${NAME})
    if(ZENDRY_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_executable(${target} ${Z_SOURCE})
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
        target_link_options(${target} PRIVATE -fsanitize=fuzzer)
        set_property(GLOBAL APPEND PROPERTY ZENDRY_FUZZERS ${target})
    else()
        # The small main is the same for every target: compiled once, not once per target.
        if(NOT TARGET zendry_fuzz_main)
            add_library(zendry_fuzz_main OBJECT ${PROJECT_SOURCE_DIR}/cmake/fuzz_main.cpp)
        endif()
        add_executable(${target} ${Z_SOURCE} $<TARGET_OBJECTS:zendry_fuzz_main>)
    endif()
    target_link_libraries(${target} PRIVATE ${Z_DEPS})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${NAME})
    if(NOT (ZENDRY_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
        add_test(NAME ${target}.corpus COMMAND ${target} ${corpus})
        set_tests_properties(${target}.corpus PROPERTIES ENVIRONMENT "${ZENDRY_TEST_ENV}")
    endif()
endfunction()

# zendry_fuzz_glob(DEPS libs...): one fuzz target per fuzz/<name>_fuzz.cpp of the folder.
function(zendry_fuzz_glob)
    cmake_parse_arguments(Z "" "" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
    foreach(src IN LISTS srcs)
        get_filename_component(stem ${src} NAME_WE)
        string(REGEX REPLACE "_fuzz$" "" name ${stem})
        zendry_fuzz(${name} SOURCE ${src} DEPS ${Z_DEPS})
    endforeach()
endfunction()
# Build-time assemblers for the 6800-family and 8051 test programs.
include(ZendryAssemble)
