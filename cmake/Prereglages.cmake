# Les personnages en préréglages, écrits par ondrise-prereglages à partir du plug-in lui-même :
# fichiers .vstpreset dans prereglages/VST3, presets.ttl et le manifeste du paquet LV2 (après que
# JUCE l'a écrit). En compilation croisée, les fichiers de la construction Linux servent : ce sont
# les mêmes octets.
target_compile_definitions(ondrise-prereglages PRIVATE ONDRISE_URI_LV2="${ONDRISE_URI_LV2}")
set(ONDRISE_PREREGLAGES_VST3 ${CMAKE_BINARY_DIR}/prereglages/VST3)
if(NOT CMAKE_CROSSCOMPILING)
    add_custom_command(OUTPUT ${ONDRISE_PREREGLAGES_VST3}/Normal.vstpreset
        COMMAND ondrise-prereglages --vst3 ${ONDRISE_PREREGLAGES_VST3}
        DEPENDS ondrise-prereglages
        COMMENT "Personnages en préréglages VST3"
        VERBATIM)
    add_custom_target(prereglages ALL DEPENDS ${ONDRISE_PREREGLAGES_VST3}/Normal.vstpreset)
    if(TARGET Ondrise_LV2)
        add_dependencies(Ondrise_LV2 ondrise-prereglages)
        add_custom_command(TARGET Ondrise_LV2 POST_BUILD
            COMMAND ondrise-prereglages --lv2 "$<TARGET_FILE_DIR:Ondrise_LV2>"
            VERBATIM)
    endif()
endif()
