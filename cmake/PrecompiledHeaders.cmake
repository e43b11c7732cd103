# Precompiled headers. GoogleTest and Qt's headers cost seconds in every file that includes
# them; each flavour below parses them once and the tests and benchmarks reuse the result.
#
# A reused header is only valid when the reusing target compiles with the same flags, so
# each flavour is held by a tiny executable linked like the programs that reuse it
# (executables compile position-independent the same way). Qt's library macros
# (QT_CORE_LIB, ...) differ between flavours, which is why there is one per Qt layer.
option(ORVANE_PCH "Use precompiled headers" ON)

set(orvane_pch_pure_headers <string> <vector> <map> <memory> <functional> <chrono> <thread>
  <mutex> <condition_variable> <filesystem> <optional> <algorithm> <cstdint> <cstring>)
set(orvane_pch_core_headers ${orvane_pch_pure_headers} <QCoreApplication> <QObject> <QString>
  <QStringList> <QByteArray> <QTimer> <QFile> <QDir> <QFileInfo> <QTemporaryDir>
  <QJsonDocument> <QJsonObject> <QJsonArray> <QSocketNotifier>)
# Not <QTest>: Qt Test defines the test's own folders on the command line, which would
# make one shared header invalid for every test but the first.
# The widgets the pages and their tests use, not all of <QtWidgets>: the whole module makes
# the header half again as large, and every file that reuses it loads it whole.
set(orvane_pch_gui_headers ${orvane_pch_core_headers} <QApplication> <QWidget> <QDialog> <QLabel>
  <QLineEdit> <QTabWidget> <QTabBar> <QCheckBox> <QAbstractButton> <QPushButton> <QRadioButton>
  <QComboBox> <QTableWidget> <QHeaderView> <QGroupBox> <QFrame> <QProgressBar> <QMessageBox>
  <QBoxLayout> <QPixmap> <QFont> <QFontMetrics> <QColor> <QPainter> <QKeyEvent> <QScreen>)

# orvane_pch_holder(FLAVOUR HEADERS... LIBS...) : the executable that owns one flavour,
# compiled as the test programs (and the benchmarks) are.
function(orvane_pch_holder flavour)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/pch/${flavour}_holder.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "int main() { return 0; }\n")
  endif()
  add_executable(orvane_pch_${flavour} ${source})
  target_link_libraries(orvane_pch_${flavour} PRIVATE ${P_LIBS})
  orvane_test_program_options(orvane_pch_${flavour})
  target_precompile_headers(orvane_pch_${flavour} PRIVATE ${P_HEADERS})
endfunction()

# orvane_use_pch(TARGET FLAVOUR) : TARGET reuses FLAVOUR (core or gui) and links what it
# was built with, so the flags agree.
function(orvane_use_pch target flavour)
  if(NOT ORVANE_PCH OR NOT TARGET orvane_pch_${flavour})
    return()
  endif()
  if(flavour STREQUAL "gui")
    target_link_libraries(${target} PRIVATE Qt6::Widgets GTest::gtest)
  else()
    target_link_libraries(${target} PRIVATE Qt6::Core GTest::gtest)
  endif()
  target_precompile_headers(${target} REUSE_FROM orvane_pch_${flavour})
endfunction()

if(ORVANE_PCH AND NOT ORVANE_PURE_ONLY)
  orvane_pch_holder(core
    HEADERS ${orvane_pch_core_headers} <gtest/gtest.h>
    LIBS Qt6::Core GTest::gtest)
  if(ORVANE_WITH_GUI)
    orvane_pch_holder(gui
      HEADERS ${orvane_pch_gui_headers} <gtest/gtest.h>
      LIBS Qt6::Widgets GTest::gtest)
  endif()
endif()

# orvane_library_pch(TARGET FLAVOUR) : a library's own precompiled header (libraries
# compile without GoogleTest, so they cannot reuse the tests' one).
function(orvane_library_pch target flavour)
  if(NOT ORVANE_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${orvane_pch_${flavour}_headers})
endfunction()
