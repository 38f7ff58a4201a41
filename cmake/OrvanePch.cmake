# Precompiled headers. Each set lists the standard and Qt headers that most sources of the libraries using it
# include (directly or through our headers); scripts/pch-usage.py counts them per library from a configured build.
# A header few sources use stays out: every source of a target loads the whole precompiled set.
#
# The first target to ask for a set compiles it; later targets reuse that compiled header (REUSE_FROM), which
# needs the same compiler flags, include order aside. Targets of one kind have them (all libraries and programs
# take their flags from orvane_platform, all tests from orvane_testsupport); gcc says "-Winvalid-pch" when it
# refuses one. A source that must not see Qt first (X11 headers) gets SKIP_PRECOMPILE_HEADERS. Configure with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to check that every file includes what it uses.

set(ORVANE_PCH_STD <algorithm> <array> <cmath> <functional> <map> <memory> <optional> <utility> <vector>)

# platform and core: texts, dates and field values, which nearly every source uses through our headers.
set(ORVANE_PCH_CORE ${ORVANE_PCH_STD} <QByteArray> <QDateTime> <QLocale> <QString> <QStringList> <QVariant>)

# The shell and the views: the widget classes our window headers derive from or hold.
set(ORVANE_PCH_WIDGETS ${ORVANE_PCH_CORE} <QColor> <QIcon> <QKeyEvent> <QLabel> <QMainWindow> <QPixmap> <QPointer>
    <QTimer> <QWidget>)

# The tests: the test framework over the core set and the widget base.
set(ORVANE_PCH_TESTS ${ORVANE_PCH_CORE} <QTemporaryDir> <QWidget> <gtest/gtest.h>)

# Gives target the precompiled header set (CORE, WIDGETS or TESTS), compiled once per set.
function(orvane_precompile target set)
    get_property(owner GLOBAL PROPERTY ORVANE_PCH_OWNER_${set})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        if(NOT DEFINED ORVANE_PCH_${set})
            message(FATAL_ERROR "No precompiled header set '${set}'")
        endif()
        target_precompile_headers(${target} PRIVATE ${ORVANE_PCH_${set}})
        set_property(GLOBAL PROPERTY ORVANE_PCH_OWNER_${set} ${target})
    endif()
    # The moc collection is empty in most targets; loading a precompiled header would cost more than it parses.
    get_target_property(bin ${target} BINARY_DIR)
    set_source_files_properties(${bin}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
