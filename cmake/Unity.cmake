# Batched ("unity") compilation: the sources of a target are compiled DRAVIN_UNITY_BATCH_SIZE
# at a time, so the shared headers are parsed and their templates instantiated once per
# batch instead of once per source. Names private to a source (anonymous namespaces) must
# therefore be unique within their target.
function(dravin_unity target)
  if(NOT DRAVIN_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${DRAVIN_UNITY_BATCH_SIZE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
    # GCC takes every batched source for a header and warns that its file-local types
    # reach other files; in a batch they reach only the source itself.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
