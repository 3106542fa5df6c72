# Boost's headers as the target Boost::headers, for Boost.Regex, which needs
# no library of its own since Boost 1.76. On Linux the installed package's
# CMake files provide it. The Windows cross-build uses the same headers
# (Debian's libboost-dev holds headers only, none of them built for one
# system), through a folder that holds nothing but a link to boost/: the
# cross-compiler must never see the rest of /usr/include, whose C library
# headers are glibc's. Safe to include from several directories.
if(TARGET Boost::headers)
  return()
endif()
if(NOT MINGW)
  find_package(Boost 1.76 REQUIRED)
  return()
endif()

set(QUORVANE_BOOST_INCLUDE_DIR /usr/include CACHE PATH "The folder that holds Boost's headers in boost/")
set(version_header ${QUORVANE_BOOST_INCLUDE_DIR}/boost/version.hpp)
if(NOT EXISTS ${version_header})
  message(FATAL_ERROR "Boost's headers are not in ${QUORVANE_BOOST_INCLUDE_DIR}/boost (Debian: libboost-dev)")
endif()
file(STRINGS ${version_header} version_line REGEX "^#define BOOST_VERSION [0-9]+$")
string(REGEX REPLACE "^#define BOOST_VERSION " "" boost_version "${version_line}")
if(boost_version LESS 107600)
  message(FATAL_ERROR "Boost.Regex is header-only from Boost 1.76; ${QUORVANE_BOOST_INCLUDE_DIR} holds ${boost_version}")
endif()

set(boost_only ${CMAKE_BINARY_DIR}/boost-headers)
file(MAKE_DIRECTORY ${boost_only})
file(CREATE_LINK ${QUORVANE_BOOST_INCLUDE_DIR}/boost ${boost_only}/boost SYMBOLIC)
add_library(Boost::headers INTERFACE IMPORTED GLOBAL)
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${boost_only})
