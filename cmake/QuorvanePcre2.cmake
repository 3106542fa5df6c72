# PCRE2's 8-bit library as the target Quorvane::Pcre2, for the patterns of a
# directory's links.def. On Linux the installed package (Debian's
# libpcre2-dev, pkg-config libpcre2-8). For the Windows cross-build, which
# Debian builds no PCRE2 for, the same version compiled here from Debian's
# source package, unpacked by scripts/install-deps.sh: static, the
# interpreter alone (no JIT), with the settings of Debian's own build (Unicode
# tables, line feed for a line break, links of 2 bytes, 250 nested
# parentheses). Safe to include from several directories.
if(TARGET Quorvane::Pcre2)
  return()
endif()
if(NOT MINGW)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET GLOBAL libpcre2-8)
  add_library(Quorvane::Pcre2 ALIAS PkgConfig::PCRE2)
  return()
endif()

set(QUORVANE_PCRE2_SOURCE_DIR /usr/local/src/pcre2 CACHE PATH "PCRE2's sources (Debian's source package pcre2)")
set(source ${QUORVANE_PCRE2_SOURCE_DIR}/src)
if(NOT EXISTS ${source}/pcre2_compile.c)
  message(FATAL_ERROR "PCRE2's sources are not in ${QUORVANE_PCRE2_SOURCE_DIR} (scripts/install-deps.sh unpacks them)")
endif()
enable_language(C)

# The files PCRE2's own builds make from these: the header, the settings
# (every one that has a value is there with Debian's default; the switches are
# the compile definitions below) and the character tables of the C locale.
set(generated ${CMAKE_BINARY_DIR}/pcre2)
configure_file(${source}/pcre2.h.generic ${generated}/pcre2.h COPYONLY)
configure_file(${source}/config.h.generic ${generated}/config.h COPYONLY)
configure_file(${source}/pcre2_chartables.c.dist ${generated}/pcre2_chartables.c COPYONLY)

add_library(quorvane_pcre2 STATIC
  ${generated}/pcre2_chartables.c
  ${source}/pcre2_auto_possess.c
  ${source}/pcre2_compile.c
  ${source}/pcre2_config.c
  ${source}/pcre2_context.c
  ${source}/pcre2_convert.c
  ${source}/pcre2_dfa_match.c
  ${source}/pcre2_error.c
  ${source}/pcre2_extuni.c
  ${source}/pcre2_find_bracket.c
  ${source}/pcre2_jit_compile.c
  ${source}/pcre2_maketables.c
  ${source}/pcre2_match.c
  ${source}/pcre2_match_data.c
  ${source}/pcre2_newline.c
  ${source}/pcre2_ord2utf.c
  ${source}/pcre2_pattern_info.c
  ${source}/pcre2_script_run.c
  ${source}/pcre2_serialize.c
  ${source}/pcre2_string_utils.c
  ${source}/pcre2_study.c
  ${source}/pcre2_substitute.c
  ${source}/pcre2_substring.c
  ${source}/pcre2_tables.c
  ${source}/pcre2_ucd.c
  ${source}/pcre2_valid_utf.c
  ${source}/pcre2_xclass.c
)
target_compile_definitions(quorvane_pcre2
  PRIVATE HAVE_CONFIG_H SUPPORT_PCRE2_8 SUPPORT_UNICODE HAVE_MEMMOVE HAVE_STDINT_H HAVE_INTTYPES_H
  PUBLIC PCRE2_STATIC PCRE2_CODE_UNIT_WIDTH=8)
target_include_directories(quorvane_pcre2 PRIVATE ${source})
target_include_directories(quorvane_pcre2 SYSTEM PUBLIC ${generated})
# Another project's code: its warnings are not ours to mend.
target_compile_options(quorvane_pcre2 PRIVATE -w)
add_library(Quorvane::Pcre2 ALIAS quorvane_pcre2)
