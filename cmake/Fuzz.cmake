# Les cibles libFuzzer : la couverture qui guide le fuzzeur sur notre code seulement (la lecture des
# états, du réseau et du chef), ASan et UBSan partout, JUCE compris (NotreCode.cmake), pour qu'un
# débordement dans ce que JUCE lit pour nous soit vu. JUCE se compile ainsi une fois sans le coût
# de la couverture, et les cibles ne lient que juce_core et juce_events.
if(ONDRISE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ONDRISE_FUZZ demande clang (CC=clang CXX=clang++)")
    endif()
    if(NOT ONDRISE_SANITIZE STREQUAL "address")
        message(FATAL_ERROR "ONDRISE_FUZZ va avec -DONDRISE_SANITIZE=address")
    endif()
endif()
