# The files an installation holds, relative to its prefix. Input: PROGRAMS (comma-separated
# program names), UDEV_RULE (ON when the rule belongs to the installation). Output: EXPECTED_FILES.
string(REPLACE "," ";" programs "${PROGRAMS}")
set(EXPECTED_FILES
    share/applications/qmx40xx.desktop
    share/applications/qmx40xx-virtual-board.desktop
    share/metainfo/io.github.qmx40xx.evaluation_tool.metainfo.xml
    share/bash-completion/completions/qmxctl
    share/doc/qmx40xx/copyright
    share/doc/qmx40xx/changelog.gz)
foreach(program IN LISTS programs)
  list(APPEND EXPECTED_FILES bin/${program} share/man/man1/${program}.1.gz)
endforeach()
foreach(size 16 24 32 48 64 128 256)
  list(APPEND EXPECTED_FILES share/icons/hicolor/${size}x${size}/apps/qmx40xx.png)
endforeach()
if(UDEV_RULE)
  list(APPEND EXPECTED_FILES lib/udev/rules.d/70-qmx40xx.rules)
endif()
