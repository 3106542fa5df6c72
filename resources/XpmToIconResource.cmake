# Turns the XPM picture into the resource script lines of a Windows icon:
# the 256-colour image (RT_ICON, as it would stand in an .ico file) and its
# group entry (RT_GROUP_ICON) under the given name, written as raw data so
# that no binary file has to be made.
#
#   cmake -DXPM=quorvane-icon.xpm -DNAME=MAINICON -DOUTPUT=icon.rc -P XpmToIconResource.cmake
#
# Reads XPM files of one character per pixel with "c" colours given as
# #RRGGBB or None (transparent), at most 256 of them.

foreach(variable XPM NAME OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "XpmToIconResource: ${variable} is not set")
  endif()
endforeach()

file(STRINGS "${XPM}" lines REGEX "^\"")
set(strings)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\"([^\"]*)\".*$" "\\1" text "${line}")
  list(APPEND strings "${text}")
endforeach()

list(POP_FRONT strings header)
string(REGEX MATCH "^([0-9]+) ([0-9]+) ([0-9]+) 1$" matched "${header}")
if(NOT matched)
  message(FATAL_ERROR "${XPM}: expected \"WIDTH HEIGHT COLOURS 1\", got \"${header}\"")
endif()
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})
set(colourCount ${CMAKE_MATCH_3})
if(colourCount GREATER 256 OR NOT width EQUAL 32 OR NOT height EQUAL 32)
  message(FATAL_ERROR "${XPM}: the icon must be 32 x 32 pixels in at most 256 colours")
endif()

# The palette: index by pixel character, colour as B G R 0 bytes.
set(bytes)
set(transparentKeys)
math(EXPR lastColour "${colourCount} - 1")
foreach(index RANGE ${lastColour})
  list(POP_FRONT strings entry)
  string(SUBSTRING "${entry}" 0 1 key)
  string(SUBSTRING "${entry}" 1 -1 definition)
  set(index_${key} ${index})
  if(definition MATCHES "c +None")
    list(APPEND transparentKeys "${key}")
    list(APPEND palette 0 0 0 0)
  elseif(definition MATCHES "c +#([0-9A-Fa-f][0-9A-Fa-f])([0-9A-Fa-f][0-9A-Fa-f])([0-9A-Fa-f][0-9A-Fa-f])")
    foreach(part 3 2 1)
      math(EXPR value "0x${CMAKE_MATCH_${part}}")
      list(APPEND palette ${value})
    endforeach()
    list(APPEND palette 0)
  else()
    message(FATAL_ERROR "${XPM}: colour \"${entry}\" is neither #RRGGBB nor None")
  endif()
endforeach()
math(EXPR unusedEntries "256 - ${colourCount}")
foreach(unused RANGE 1 ${unusedEntries})
  if(unusedEntries GREATER 0)
    list(APPEND palette 0 0 0 0)
  endif()
endforeach()

# Rows go bottom-up: the colour indices, then the transparency mask, one bit
# a pixel, set where the picture shows nothing.
list(REVERSE strings)
set(pixels)
set(mask)
foreach(row IN LISTS strings)
  string(LENGTH "${row}" rowLength)
  if(NOT rowLength EQUAL 32)
    message(FATAL_ERROR "${XPM}: row \"${row}\" is not 32 pixels wide")
  endif()
  set(maskByte 0)
  foreach(column RANGE 31)
    string(SUBSTRING "${row}" ${column} 1 key)
    if(NOT DEFINED index_${key})
      message(FATAL_ERROR "${XPM}: pixel \"${key}\" has no colour")
    endif()
    list(FIND transparentKeys "${key}" transparent)
    math(EXPR bit "7 - ${column} % 8")
    if(transparent GREATER -1)
      list(APPEND pixels 0)
      math(EXPR maskByte "${maskByte} | (1 << ${bit})")
    else()
      list(APPEND pixels ${index_${key}})
    endif()
    if(bit EQUAL 0)
      list(APPEND mask ${maskByte})
      set(maskByte 0)
    endif()
  endforeach()
endforeach()

# BITMAPINFOHEADER: the height counts the colour rows and the mask rows.
set(image 40 0 0 0  32 0 0 0  64 0 0 0  1 0  8 0  0 0 0 0  0x80 0x04 0 0  0 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0)
list(APPEND image ${palette} ${pixels} ${mask})
list(LENGTH image imageSize)

# Raw resource data is written in 16-bit little-endian words.
function(append_words out)
  set(text)
  list(LENGTH ARGN count)
  math(EXPR last "${count} - 1")
  foreach(position RANGE 0 ${last} 2)
    math(EXPR next "${position} + 1")
    list(GET ARGN ${position} low)
    list(GET ARGN ${next} high)
    math(EXPR word "${low} + 256 * ${high}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR wordNumber "${position} / 2")
    math(EXPR column "${wordNumber} % 12")
    if(wordNumber GREATER 0 AND column EQUAL 0)
      string(APPEND text ",\n  ")
    elseif(wordNumber GREATER 0)
      string(APPEND text ", ")
    endif()
    string(APPEND text "${word}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

append_words(imageWords ${image})
math(EXPR sizeLow "${imageSize} % 256")
math(EXPR sizeHigh "${imageSize} / 256")
append_words(groupWords 0 0  1 0  1 0  32 32 0 0  1 0  8 0  ${sizeLow} ${sizeHigh} 0 0  1 0)

file(WRITE "${OUTPUT}" "// Made from ${XPM} by XpmToIconResource.cmake; do not edit.
1 3
{
  ${imageWords}
}

${NAME} 14
{
  ${groupWords}
}
")
