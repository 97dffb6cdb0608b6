# Run by cpack on the staged tree before it is packed: the programs lose the
# compilers' .comment sections, as Debian's dh_strip does (strip keeps them).
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*)
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_FWX_OBJCOPY} --remove-section=.comment ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
