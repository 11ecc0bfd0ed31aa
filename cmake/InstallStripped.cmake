# rgb_install_stripped(TARGET DESTINATION): installs TARGET (an executable, shared library or
# module) into DESTINATION. A stripping install (`cmake --install --strip`, and CPack for the
# package) then strips it as Debian's dh_strip does: besides the symbols, the .comment section
# (the compiler's version strings) and any .note section go.
function(rgb_install_stripped target destination)
  install(TARGETS ${target} RUNTIME DESTINATION ${destination} LIBRARY DESTINATION ${destination})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()
