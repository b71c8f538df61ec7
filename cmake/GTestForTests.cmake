# GoogleTest for the tests and benchmarks, as the targets GTest::gtest and
# GTest::gtest_main: the system's where a test program links with it, and
# otherwise built from its source (JOTBOX_GTEST_SOURCE_DIR, where Debian's
# googletest package puts it). Debian's libgtest is built for libstdc++, so a
# build with libc++ cannot link it, and a cross build finds none for its
# target.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)
find_package(Threads REQUIRED)

set(JOTBOX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's source, built where the system's GoogleTest does not fit the build")

find_path(JOTBOX_GTEST_INCLUDE_DIR gtest/gtest.h)
find_library(JOTBOX_GTEST_LIBRARY gtest)
find_library(JOTBOX_GTEST_MAIN_LIBRARY gtest_main)
mark_as_advanced(JOTBOX_GTEST_INCLUDE_DIR JOTBOX_GTEST_LIBRARY JOTBOX_GTEST_MAIN_LIBRARY)
if(JOTBOX_GTEST_INCLUDE_DIR AND JOTBOX_GTEST_LIBRARY AND JOTBOX_GTEST_MAIN_LIBRARY)
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_INCLUDES ${JOTBOX_GTEST_INCLUDE_DIR})
  set(CMAKE_REQUIRED_LIBRARIES ${JOTBOX_GTEST_MAIN_LIBRARY} ${JOTBOX_GTEST_LIBRARY} Threads::Threads)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles([[
#include <gtest/gtest.h>
#include <string>
TEST(Fits, Links) { EXPECT_EQ(std::string("a"), testing::PrintToString('a').substr(1, 1)); }
]] JOTBOX_SYSTEM_GTEST_FITS)
  cmake_pop_check_state()
endif()

if(JOTBOX_SYSTEM_GTEST_FITS)
  find_package(GTest REQUIRED)
elseif(EXISTS ${JOTBOX_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(STATUS "GoogleTest built from ${JOTBOX_GTEST_SOURCE_DIR}: the system's does not fit this build")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${JOTBOX_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest 1.12 names its targets GTest::gtest and GTest::gtest_main
  # itself; older versions do not.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  message(FATAL_ERROR "No GoogleTest that fits this build: the system's does not link (or is missing), and "
                      "${JOTBOX_GTEST_SOURCE_DIR} holds no source (Debian's googletest package, or set "
                      "JOTBOX_GTEST_SOURCE_DIR; -DBUILD_TESTING=OFF builds no tests)")
endif()
