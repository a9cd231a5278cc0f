# kelo_area_library(<target> <folder> [DEPS <libs...>])
# One static, position-independent library from every source under <folder>.
# Folders are built as separate libraries so a test links only what it needs;
# the shared deliverables are made from these with their whole archives.
function(kelo_area_library target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$|\\.h$")
  set(has_cpp FALSE)
  foreach(s ${srcs})
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC ON)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(dep ${ARG_DEPS})
    if(TARGET ${dep} OR dep MATCHES "::")
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

# kelo_test_folder(<folder> LIBS <libs...> [INTEGRATION_LOCK <name>])
# tests/<folder>/*IntegrationTest.cpp -> <folder>_integration_tests (label integration)
# tests/<folder>/*UiTest.cpp          -> <folder>_ui_tests          (label ui)
# the other tests/<folder>/*.cpp      -> <folder>_tests             (label unit)
# Each test is a CTest test of its own; besides, each program runs once as a whole process
# with its tests in a shuffled order (<program>.shuffled, label shuffled), so that a test
# that depends on another's leftovers or on a process of its own shows. The seed is printed
# at the top of its output; scripts/test picks it (GTEST_RANDOM_SEED). INTEGRATION_LOCK names
# a resource (a fixed port) that the folder's integration tests hold: none of them runs
# beside another one, or beside its program's shuffled run.
function(kelo_test_folder folder)
  cmake_parse_arguments(ARG "" "INTEGRATION_LOCK" "LIBS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
                                  ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  set(integration "")
  set(ui "")
  set(unit "")
  foreach(f ${all})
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
      set(exe ${folder}_tests)
    else()
      set(exe ${folder}_${kind}_tests)
    endif()
    add_executable(${exe} ${${kind}})
    set_target_properties(${exe} PROPERTIES AUTOMOC ON)
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    foreach(lib ${ARG_LIBS})
      if(TARGET ${lib} OR lib MATCHES "::")
        target_link_libraries(${exe} PRIVATE ${lib})
      endif()
    endforeach()
    target_link_libraries(${exe} PRIVATE kelo_test_support GTest::gtest GTest::gmock)
    set(environment "KELO_SOURCE_DIR=${PROJECT_SOURCE_DIR};QT_QPA_PLATFORM=offscreen")
    set(lock "")
    if(kind STREQUAL "integration" AND ARG_INTEGRATION_LOCK)
      set(lock RESOURCE_LOCK ${ARG_INTEGRATION_LOCK})
    endif()
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${kind} TIMEOUT 300 ENVIRONMENT "${environment}" ${lock})
    add_test(NAME ${exe}.shuffled COMMAND ${exe} --gtest_shuffle)
    set_tests_properties(${exe}.shuffled PROPERTIES
      LABELS "${kind};shuffled" TIMEOUT 1200 ENVIRONMENT "${environment}" ${lock})
  endforeach()
endfunction()
