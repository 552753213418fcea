# WebAssembly (emscripten). With FOLVEX_WASM_SIMD (the default, what the
# package ships) the NEON kernels are the vector set, through SIMDe on
# 128-bit SIMD; without it the build is plain code only (the benchmark's
# comparison, preset wasm-plain).
option(FOLVEX_WASM_SIMD "Build WebAssembly with 128-bit SIMD and the NEON kernels through SIMDe" ON)
if(FOLVEX_WASM_SIMD)
  set(FOLVEX_NEON_KERNELS ON)
  # SIMDe asks for vectorised loops that its wasm forms need no more: a hint, not a fault.
  add_compile_options(-msimd128 -Wno-pass-failed)
  add_compile_definitions(FOLVEX_NEON_EMULATED=1)
  # Only SIMDe's folder of /usr/include: the rest there is glibc's, not emscripten's libc.
  set(folvex_simde_dir ${CMAKE_BINARY_DIR}/simde-include)
  file(MAKE_DIRECTORY ${folvex_simde_dir})
  file(CREATE_LINK /usr/include/simde ${folvex_simde_dir}/simde SYMBOLIC)
  include_directories(SYSTEM ${folvex_simde_dir})
endif()
# The loader of this emscripten predates node's own fetch, which it would
# take for the browser's.
find_program(FOLVEX_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FOLVEX_NODE} --no-experimental-fetch)
