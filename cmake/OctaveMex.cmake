# Octave plug-ins: every plug-in as build/mex/<name>.mex, with its help file
# beside it, compiled with the include and link flags that mkoctfile reports.
# Like mkoctfile --mex, the module leaves the host symbols to the loader.
find_program(MKOCTFILE mkoctfile REQUIRED)
find_program(OCTAVE_CLI octave-cli REQUIRED)

function(mkoctfile_value variable out)
  execute_process(COMMAND ${MKOCTFILE} -p ${variable} OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  separate_arguments(value)
  set(${out} ${value} PARENT_SCOPE)
endfunction()

mkoctfile_value(INCFLAGS octave_incflags)
mkoctfile_value(LDFLAGS octave_ldflags)

set(KERNELS_MEX_DIR ${CMAKE_BINARY_DIR}/mex)
file(MAKE_DIRECTORY ${KERNELS_MEX_DIR})

add_library(mex_host OBJECT ${host_binding_sources})
target_compile_options(mex_host PRIVATE ${octave_incflags})

foreach(name IN LISTS KERNELS_PLUGINS)
  add_library(${name} MODULE plugins/${name}.cpp $<TARGET_OBJECTS:mex_host>)
  target_compile_options(${name} PRIVATE ${octave_incflags})
  list(FILTER octave_ldflags EXCLUDE REGEX "^-shared$")
  target_link_options(${name} PRIVATE ${octave_ldflags})
  target_link_libraries(${name} PRIVATE kernels_core)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".mex" LIBRARY_OUTPUT_DIRECTORY ${KERNELS_MEX_DIR})
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/toolbox/${name}.m
                             ${KERNELS_MEX_DIR}/${name}.m)
endforeach()

# M helpers that ship with the plug-ins (allocation of unshared outputs).
file(GLOB toolbox_helpers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/toolbox ${CMAKE_SOURCE_DIR}/toolbox/*.m)
add_custom_target(toolbox_helpers ALL)
foreach(helper IN LISTS toolbox_helpers)
  string(REGEX REPLACE "\\.m$" "" helper_name "${helper}")
  if(NOT helper_name IN_LIST KERNELS_PLUGINS)
    add_custom_command(TARGET toolbox_helpers POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/toolbox/${helper}
                               ${KERNELS_MEX_DIR}/${helper})
  endif()
endforeach()
