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
if(ORLUNE_SANITIZE_THREAD)
  target_compile_options(orlune_compile_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(orlune_compile_options INTERFACE -fsanitize=thread)
endif()
target_compile_definitions(orlune_compile_options INTERFACE
  QT_NO_KEYWORDS)

# The build links some three hundred executables; lld does that several times
# faster than the default linker, for the same program.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ORLUNE_HAVE_LLD)
if(ORLUNE_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
