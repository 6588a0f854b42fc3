# Warning flags shared by every target of ours.
function(dravin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(DRAVIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

