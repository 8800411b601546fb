# Helpers that keep every folder's CMakeLists short: a folder's sources are globbed, so that
# adding a file to a library never means editing a shared list.

set_property(GLOBAL PROPERTY ZENDRY_LIBRARIES "")
set_property(GLOBAL PROPERTY ZENDRY_SKIPPED "")

# Environment every test runs with: no window system, no audio device, and a user data folder
# inside the build tree so that test runs never touch the user's files.
set(ZENDRY_TEST_ENV
    "QT_QPA_PLATFORM=offscreen"
    "SDL_AUDIODRIVER=dummy"
    "VORN_USER_DATA_DIR=${CMAKE_BINARY_DIR}/test-userdata"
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

# zendry_library(NAME [QT comps...] [DEPS libs...] [SOURCES extra...])
# Builds a static library from the folder's *.cpp (tests/, fuzz/ excluded). QT names the Qt
# modules it may use; in the sanitizer build libraries that need more than Qt Core are skipped.
function(zendry_library NAME)
    cmake_parse_arguments(Z "" "" "QT;DEPS;SOURCES" ${ARGN})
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
    set_property(GLOBAL APPEND PROPERTY ZENDRY_LIBRARIES ${target})
endfunction()

# zendry_tests(NAME [DEPS libs...] [QT comps...] [ENV vars...])
# One GoogleTest binary from tests/*.cpp, discovered by ctest at test time.
function(zendry_tests NAME)
    cmake_parse_arguments(Z "" "" "DEPS;QT;ENV" ${ARGN})
    set(target ${NAME}_tests)
    foreach(q IN LISTS Z_QT)
        if(ZENDRY_SANITIZE AND NOT q STREQUAL "Core")
            return()
        endif()
    endforeach()
    _zendry_deps_present(ok ${Z_DEPS})
    if(NOT ok)
        return()
    endif()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(NOT srcs)
        return()
    endif()
    add_executable(${target} ${srcs})
    target_link_libraries(${target} PRIVATE ${Z_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    # GoogleTest's assertion macros expand to an if/else that GCC flags inside an unbraced if.
    target_compile_options(${target} PRIVATE -Wno-dangling-else)
    # Test bodies are mostly assertion macros: optimising them hard costs much build time and
    # buys no test speed, because the code under test is in the libraries.
    if(ZENDRY_SANITIZE)
        target_compile_options(${target} PRIVATE -O0)
    elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
        target_compile_options(${target} PRIVATE -O1)
    endif()
    foreach(q IN LISTS Z_QT)
        target_link_libraries(${target} PRIVATE Qt6::${q})
    endforeach()
    if(Z_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
    target_compile_definitions(${target} PRIVATE
        ZENDRY_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
        ZENDRY_BINARY_DIR="${CMAKE_BINARY_DIR}"
        ZENDRY_PYTHON="${Python3_EXECUTABLE}")
    # The test environment goes in front of the binary through env: test discovery drops all but
    # the first entry of a list-valued ENVIRONMENT property, and discovery itself needs it too.
    set_target_properties(${target} PROPERTIES
        CROSSCOMPILING_EMULATOR "/usr/bin/env;${ZENDRY_TEST_ENV};${Z_ENV}")
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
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
        add_executable(${target} ${Z_SOURCE} ${PROJECT_SOURCE_DIR}/cmake/fuzz_main.cpp)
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
