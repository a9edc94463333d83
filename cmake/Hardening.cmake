# Build options that CI's stages turn on: warnings as errors, and the
# sanitizer and fuzzer builds. Included by the top-level CMakeLists.txt before
# any target, so that they apply to the kernels, the host binding, the own
# host and the tests alike.
option(KERNELS_WERROR "Fail the build on any warning in the project's own code" OFF)
option(KERNELS_SANITIZE "Build with AddressSanitizer and UBSan; any report stops the program" OFF)
option(KERNELS_BUILD_FUZZ "Build the libFuzzer targets in fuzz/ (clang; implies KERNELS_SANITIZE)" OFF)
option(KERNELS_TSAN "Build with ThreadSanitizer (not with KERNELS_SANITIZE); any report fails the program" OFF)

if(KERNELS_WERROR)
  if(MSVC)
    add_compile_options(/WX)
  else()
    add_compile_options(-Werror)
  endif()
endif()

if(KERNELS_SANITIZE OR KERNELS_BUILD_FUZZ)
  set(kernels_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_compile_options(${kernels_sanitizers})
  add_link_options(-fsanitize=address,undefined)
endif()

if(KERNELS_TSAN)
  if(KERNELS_SANITIZE OR KERNELS_BUILD_FUZZ)
    message(FATAL_ERROR "KERNELS_TSAN cannot be combined with AddressSanitizer (KERNELS_SANITIZE, KERNELS_BUILD_FUZZ)")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
endif()

if(KERNELS_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KERNELS_BUILD_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Coverage feedback for libFuzzer in every object; the fuzz targets add the
  # fuzzer's main when they link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
