# Writes the Pascal constants of the C interface from its header, so that the
# Lazarus package's numbers have one source: scrivlock.h.
#
#   cmake -DHEADER=src/capi/scrivlock.h -DOUTPUT=integrations/lazarus/scrivlockconsts.inc
#         -P tools/pascal-constants.cmake
#
# SCRIVLOCK_<GROUP>_<NAME> becomes <prefix><Name>: E_ (scErr), DIALECT_ (sd),
# UR_ (ur), RS_ (rs), MSG_ (sm); OK, REFUSED and STOPPED take sc, and
# API_VERSION is ScrivlockApiVersion. Only defines with an integer value count.
cmake_minimum_required(VERSION 3.20)
if(NOT HEADER OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DHEADER=<scrivlock.h> -DOUTPUT=<file.inc> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

file(READ ${HEADER} text)
# A define continued on the next line is read as one line.
string(REGEX REPLACE "\\\\\n" " " text "${text}")
string(REGEX MATCHALL "#define SCRIVLOCK_[A-Z0-9_]+[ \t]+\\(?-?[0-9]+\\)?" defines "${text}")

set(groups "E_;scErr;DIALECT_;sd;UR_;ur;RS_;rs;MSG_;sm")
set(titles_scErr "Return codes.")
set(titles_sd "Dialects (SCRIVLOCK_DIALECT_*).")
set(titles_ur "Why Uncomment refused (SCRIVLOCK_UR_*).")
set(titles_rs "Why Re-Comment stopped (SCRIVLOCK_RS_*).")
set(titles_sm "The messages every host shows (SCRIVLOCK_MSG_*), for CoreMessage.")

function(camel words out)
  string(REPLACE "_" ";" parts "${words}")
  set(result "")
  foreach(part IN LISTS parts)
    string(SUBSTRING "${part}" 0 1 first)
    string(SUBSTRING "${part}" 1 -1 rest)
    string(TOLOWER "${rest}" rest)
    string(APPEND result "${first}${rest}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(body "")
set(last_group "")
foreach(define IN LISTS defines)
  string(REGEX REPLACE "#define SCRIVLOCK_([A-Z0-9_]+)[ \t]+\\(?(-?[0-9]+)\\)?" "\\1;\\2" pair "${define}")
  list(GET pair 0 name)
  list(GET pair 1 value)
  set(group "")
  if(name STREQUAL "API_VERSION")
    set(pascal "ScrivlockApiVersion")
    set(group "api")
  else()
    set(prefix "sc")
    set(rest "${name}")
    set(i 0)
    list(LENGTH groups n)
    while(i LESS n)
      list(GET groups ${i} lead)
      math(EXPR j "${i} + 1")
      list(GET groups ${j} candidate)
      string(LENGTH "${lead}" lead_length)
      string(SUBSTRING "${name}" 0 ${lead_length} head)
      if(head STREQUAL lead)
        set(prefix "${candidate}")
        string(SUBSTRING "${name}" ${lead_length} -1 rest)
        break()
      endif()
      math(EXPR i "${i} + 2")
    endwhile()
    camel("${rest}" tail)
    set(pascal "${prefix}${tail}")
    # The return codes, errors included, are one group.
    set(group "${prefix}")
    if(group STREQUAL "sc")
      set(group "scErr")
    endif()
  endif()
  if(NOT group STREQUAL last_group)
    if(DEFINED titles_${group})
      string(APPEND body "\n  // ${titles_${group}}\n")
    endif()
    set(last_group "${group}")
  endif()
  string(APPEND body "  ${pascal} = ${value};\n")
endforeach()

file(WRITE ${OUTPUT} "{ Made from src/capi/scrivlock.h by tools/pascal-constants.cmake; do not edit.
  The build checks that it matches the header. }
${body}")

# With -DEXPECTED=<file>: fails unless that file is what was just written.
if(EXPECTED)
  file(READ ${OUTPUT} made)
  file(READ ${EXPECTED} kept)
  if(NOT made STREQUAL kept)
    message(FATAL_ERROR "${EXPECTED} does not match ${HEADER}: run\n"
      "  cmake -DHEADER=${HEADER} -DOUTPUT=${EXPECTED} -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endif()
