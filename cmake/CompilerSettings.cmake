# One target that every library, program and test links, so the warning and
# hardening flags are set in exactly one place.
add_library(vigilor_compiler_settings INTERFACE)
target_compile_options(vigilor_compiler_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast)
target_compile_definitions(vigilor_compiler_settings INTERFACE
  QT_NO_CAST_FROM_ASCII _GLIBCXX_ASSERTIONS)
if(VIGILOR_WERROR)
  target_compile_options(vigilor_compiler_settings INTERFACE -Werror)
endif()
if(VIGILOR_SANITIZE)
  target_compile_options(vigilor_compiler_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vigilor_compiler_settings INTERFACE -fsanitize=address,undefined)
endif()
