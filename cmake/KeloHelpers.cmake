# kelo_area_library(<target> SOURCES <files...> [DEPS <libs...>])
# One static, position-independent library from the files named, relative to the calling folder.
# Folders are built as separate libraries so a test links only what it needs;
# the shared deliverables are made from these with their whole archives.
function(kelo_area_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "kelo_area_library(${target}): no SOURCES")
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC ON)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# kelo_test_folder(<folder> FILES <files...> LIBS <libs...> [INTEGRATION_LOCK <name>])
# The files are named relative to tests/<folder>/ (a folder may be nested: desktop/results gives the
# programs desktop_results_*):
#   *IntegrationTest.cpp -> <folder>_integration_tests (label integration)
#   *UiTest.cpp          -> <folder>_ui_tests          (label ui, with a QApplication)
#   the other files      -> <folder>_tests             (label unit)
# Each test is a CTest test of its own; besides, each program runs once as a whole process
# with its tests in a shuffled order (<program>.shuffled, label shuffled), so that a test
# that depends on another's leftovers or on a process of its own shows. The seed is printed
# at the top of its output; scripts/test picks it (GTEST_RANDOM_SEED). INTEGRATION_LOCK names
# a resource (a fixed port) that the folder's integration tests hold: none of them runs
# beside another one, or beside its program's shuffled run.
function(kelo_test_folder folder)
  cmake_parse_arguments(ARG "" "INTEGRATION_LOCK" "FILES;LIBS" ${ARGN})
  string(REPLACE "/" "_" program ${folder})
  set(integration "")
  set(ui "")
  set(unit "")
  foreach(name ${ARG_FILES})
    set(f ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${name})
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "kelo_test_folder(${folder}): ${name} does not exist")
    endif()
    if(f MATCHES "IntegrationTest\\.cpp$")
      list(APPEND integration ${f})
    elseif(f MATCHES "UiTest\\.cpp$")
      list(APPEND ui ${f})
    elseif(f MATCHES "\\.cpp$")
      list(APPEND unit ${f})
    endif()
  endforeach()
  foreach(kind unit integration ui)
    if(NOT ${kind})
      continue()
    endif()
    if(kind STREQUAL "unit")
      set(exe ${program}_tests)
    else()
      set(exe ${program}_${kind}_tests)
    endif()
    add_executable(${exe} ${${kind}})
    set_target_properties(${exe} PROPERTIES AUTOMOC ON)
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
    if(kind STREQUAL "ui")
      target_link_libraries(${exe} PRIVATE kelo_ui_test_main)
    endif()
    target_link_libraries(${exe} PRIVATE kelo_test_support GTest::gtest GTest::gmock)
    set(environment "QT_QPA_PLATFORM=offscreen")
    set(lock "")
    if(kind STREQUAL "integration" AND ARG_INTEGRATION_LOCK)
      set(lock RESOURCE_LOCK ${ARG_INTEGRATION_LOCK})
    endif()
    # The thread checker runs a program many times slower (the walks over every window of the gallery take
    # minutes under it): its tests get as much more time.
    set(timeout 300)
    set(shuffled_timeout 1200)
    if(KELO_SANITIZE STREQUAL "thread")
      set(timeout 1200)
      set(shuffled_timeout 3600)
    endif()
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${kind} TIMEOUT ${timeout} ENVIRONMENT "${environment}" ${lock})
    add_test(NAME ${exe}.shuffled COMMAND ${exe} --gtest_shuffle)
    set_tests_properties(${exe}.shuffled PROPERTIES
      LABELS "${kind};shuffled" TIMEOUT ${shuffled_timeout} ENVIRONMENT "${environment}" ${lock})
  endforeach()
endfunction()
