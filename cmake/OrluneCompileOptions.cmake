# Warning and sanitizer flags shared by every target of the project.
add_library(orlune_compile_options INTERFACE)
target_compile_options(orlune_compile_options INTERFACE -Wall -Wextra -Wpedantic)
if(ORLUNE_WERROR)
  target_compile_options(orlune_compile_options INTERFACE -Werror)
endif()
if(ORLUNE_SANITIZE)
  target_compile_options(orlune_compile_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(orlune_compile_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(orlune_compile_options INTERFACE
  QT_NO_KEYWORDS)
