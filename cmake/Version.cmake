# The one version every program prints and every package file carries: project()'s version,
# handed to the code through a generated header (target qmx_version). The release date goes into
# the manual pages; the changelog and the AppStream release name the same version and date.
set(QMX_RELEASE_DATE 2026-12-15)
configure_file(${CMAKE_CURRENT_LIST_DIR}/qmx_version.h.in ${CMAKE_BINARY_DIR}/generated/qmx_version.h
               @ONLY)
add_library(qmx_version INTERFACE)
target_include_directories(qmx_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
