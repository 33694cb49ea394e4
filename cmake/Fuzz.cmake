# Les cibles libFuzzer instrumentent tout le code, JUCE compris, pour que la couverture guide.
if(ONDRISE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ONDRISE_FUZZ demande clang (CC=clang CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
