# GoogleTest for the tests: the installed package where there is one, else,
# for the Windows cross-build, built here from Debian's sources (package
# googletest), which hold no prebuilt library for MinGW. Safe to include from
# several directories.
if(TARGET GTest::gtest)
  return()
endif()
find_package(GTest QUIET)
if(GTest_FOUND)
  return()
endif()
set(QUORVANE_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build when no package is found")
if(NOT MINGW OR NOT EXISTS ${QUORVANE_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  find_package(GTest REQUIRED)
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUORVANE_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
