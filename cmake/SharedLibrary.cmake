# rgb_shared_library_flags(TARGET): builds the shared library TARGET as the platform's libraries
# are built. It exports only what its headers mark for export and hides the rest. Nothing
# interposes a library's own functions, so the compiler may treat them as the ones that run
# (-fno-semantic-interposition), and each library is optimised as a whole at its link in the
# optimised builds: calls inside it go straight to their targets, or are inlined. Only a function
# in a file left out of that stays replaceable (a test build's colour-table write). Nothing is
# optimised across a library's boundary: what a caller calls, it calls through the library's
# symbol table.
function(rgb_shared_library_flags target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    INTERPROCEDURAL_OPTIMIZATION_RELEASE ${RGB_IPO_ENABLED}
    INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ${RGB_IPO_ENABLED})
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
endfunction()
