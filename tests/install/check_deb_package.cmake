# Builds the Debian package into WORK_DIR and checks its control data and its file list.
cmake_minimum_required(VERSION 3.25)
# Exits with 77 (skipped) when the Debian packaging tools are not present.
include(${CMAKE_CURRENT_LIST_DIR}/expected_files.cmake)

find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_DEB OR NOT DPKG_SHLIBDEPS)
  message("dpkg-deb or dpkg-shlibdeps missing: not building the package")
  cmake_language(EXIT 77)
endif()

file(REMOVE_RECURSE ${WORK_DIR})
get_filename_component(cmake_dir ${CMAKE_COMMAND} DIRECTORY)
execute_process(COMMAND ${cmake_dir}/cpack -G DEB -B ${WORK_DIR}
                        --config ${BUILD_DIR}/CPackConfig.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 150)
file(GLOB debs ${WORK_DIR}/qmx40xx_*.deb)
list(LENGTH debs count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}\n${err}")
endif()
list(GET debs 0 deb)

set(failures "")
function(field name out_var)
  execute_process(COMMAND ${DPKG_DEB} --field ${deb} ${name} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

foreach(expected "Package=qmx40xx" "Version=${VERSION}" "Section=electronics"
                 "Priority=optional")
  string(REPLACE "=" ";" pair "${expected}")
  list(GET pair 0 name)
  list(GET pair 1 value)
  field(${name} actual)
  if(NOT actual STREQUAL value)
    string(APPEND failures "${name}: '${actual}', expected '${value}'\n")
  endif()
endforeach()
field(Maintainer maintainer)
if(NOT maintainer MATCHES "^[^<]+ <[^>]+@[^>]+>$")
  string(APPEND failures "Maintainer: '${maintainer}' is no 'name <address>'\n")
endif()
field(Description description)
if(description STREQUAL "")
  string(APPEND failures "no Description\n")
endif()

# The libraries the programs link, as found by dpkg-shlibdeps, plus the Qt platform plugins and
# the font that has the full-width punctuation of the log.
field(Depends depends)
set(needed libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins
    fonts-wqy-microhei)
string(REPLACE "," ";" programs "${PROGRAMS}")
if("qmx40xx" IN_LIST programs)
  list(APPEND needed libhidapi-hidraw0 libudev1)
endif()
# Package names alone, without version constraints.
string(REGEX REPLACE " *\\([^)]*\\)" "" depends_names "${depends}")
string(REPLACE ", " ";" depends_names "${depends_names}")
foreach(package IN LISTS needed)
  if(NOT package IN_LIST depends_names)
    string(APPEND failures "Depends lacks ${package}: ${depends}\n")
  endif()
endforeach()

# The maintainer scripts that reload the udev rules.
foreach(script postinst postrm)
  execute_process(COMMAND ${DPKG_DEB} --info ${deb} ${script} OUTPUT_VARIABLE text
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT text MATCHES "udevadm control --reload-rules")
    string(APPEND failures "no ${script} that reloads the udev rules\n")
  endif()
endforeach()

execute_process(COMMAND ${DPKG_DEB} --contents ${deb} OUTPUT_VARIABLE listing)
string(REPLACE "\n" ";" lines "${listing}")
set(packaged "")
foreach(line IN LISTS lines)
  if(line MATCHES "^(-|l)[^ ]+ +[^ ]+ +[0-9]+ +[^ ]+ +[^ ]+ +\\./usr/([^ ]+)")
    list(APPEND packaged ${CMAKE_MATCH_2})
    if(line MATCHES "^-rwxr-xr-x .*/usr/bin/" OR NOT line MATCHES "/usr/bin/")
      continue()
    endif()
    string(APPEND failures "program without mode 0755: ${line}\n")
  endif()
endforeach()
foreach(file IN LISTS EXPECTED_FILES)
  if(NOT file IN_LIST packaged)
    string(APPEND failures "not in the package: /usr/${file}\n")
  endif()
endforeach()
foreach(file IN LISTS packaged)
  if(NOT file IN_LIST EXPECTED_FILES)
    string(APPEND failures "not expected in the package: /usr/${file}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${deb}:\n${failures}")
endif()
message(STATUS "package checked: ${deb}\nDepends: ${depends}")
