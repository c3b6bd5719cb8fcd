# Checks that the program's rooms include only what their layer may use:
#   app/, forms/, store/  the platform's public headers, their own, Qt Core,
#   and platform/include/ never a widget or other Qt Gui header, never a
#                         header private to the platform;
#   core/                 its own headers, Qt Core and the standard library.
# Run as a build step: cmake -DSOURCE_DIR=... -DQT_CORE_DIR=... -P CheckLayers.cmake
# QT_CORE_DIR is the folder of Qt Core's headers (…/qt6/QtCore).

cmake_minimum_required(VERSION 3.22)

if(NOT SOURCE_DIR OR NOT QT_CORE_DIR)
  message(FATAL_ERROR "CheckLayers.cmake needs SOURCE_DIR and QT_CORE_DIR")
endif()

# The headers private to the platform layer: those of its rooms.
file(GLOB private_headers RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/platform/window/*.h ${SOURCE_DIR}/platform/system/*.h ${SOURCE_DIR}/platform/startup/*.h)
set(private_names)
foreach(header IN LISTS private_headers)
  get_filename_component(name ${header} NAME)
  list(APPEND private_names ${name})
endforeach()

set(faults)

# check_room(ROOM ALLOW_PLATFORM): every #include of every source in ROOM.
function(check_room room allow_platform)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${room}/*.h ${SOURCE_DIR}/${room}/*.cpp)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" included "${line}")
      get_filename_component(name ${included} NAME)
      if(included MATCHES "^Qt[A-Za-z]+/" AND NOT included MATCHES "^QtCore/")
        list(APPEND faults "${shown}: ${included} is no Qt Core header")
      elseif(name MATCHES "^Q[A-Za-z]" AND NOT included MATCHES "/" AND NOT EXISTS ${QT_CORE_DIR}/${name})
        list(APPEND faults "${shown}: <${included}> is no Qt Core header")
      elseif(name IN_LIST private_names AND NOT EXISTS ${SOURCE_DIR}/${room}/${name})
        list(APPEND faults "${shown}: \"${included}\" is private to the platform layer")
      elseif(NOT allow_platform AND (EXISTS ${SOURCE_DIR}/platform/include/${name}
                                     OR EXISTS ${SOURCE_DIR}/store/${name} OR EXISTS ${SOURCE_DIR}/forms/${name}))
        list(APPEND faults "${shown}: \"${included}\" belongs to a layer above the text core")
      endif()
    endforeach()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

check_room(platform/include TRUE)
check_room(app TRUE)
check_room(forms TRUE)
check_room(store TRUE)
check_room(core FALSE)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes that cross the layers:\n  ${text}")
endif()
