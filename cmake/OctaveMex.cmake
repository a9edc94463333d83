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
  target_link_libraries(${name} PRIVATE ${plugin_libraries_${name}} kernels_core)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".mex" LIBRARY_OUTPUT_DIRECTORY ${KERNELS_MEX_DIR})
endforeach()

# Every help file beside its plug-in, and the M helpers that ship with the
# plug-ins (allocation of unshared outputs). A copy at configure time: CMake
# reconfigures whenever one of them changes, so a help-only edit reaches
# build/mex without relinking anything.
file(GLOB toolbox_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/toolbox ${CMAKE_SOURCE_DIR}/toolbox/*.m)
foreach(file IN LISTS toolbox_files)
  configure_file(${CMAKE_SOURCE_DIR}/toolbox/${file} ${KERNELS_MEX_DIR}/${file} COPYONLY)
endforeach()

