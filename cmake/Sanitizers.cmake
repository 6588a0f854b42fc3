if(DRAVIN_SANITIZE)
  add_compile_options(-fsanitize=${DRAVIN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${DRAVIN_SANITIZE})
  if(DRAVIN_SANITIZE MATCHES "address" AND CMAKE_CXX_COMPILER_ID STREQUAL GNU)
    # The instrumentation makes GCC see uninitialised reads inside libstdc++ (std::regex)
    # that are not there.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  if(DRAVIN_SANITIZE MATCHES "thread")
    # Asio's executor uses standalone fences, which TSan cannot model; it warns on each.
    add_compile_options(-Wno-tsan)
  endif()
endif()
