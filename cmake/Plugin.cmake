# Le plug-in et sa bibliothèque « Ondrise » (coquille, fenêtre, thème) : les modules JUCE de
# l'interface et des formats y sont compilés une seule fois ; les formats, les tests, les bancs
# d'essai et les outils la lient.
set(ONDRISE_URI_LV2 "urn:brimela:ondrise")
juce_add_plugin(Ondrise
    PRODUCT_NAME "Ondrise"
    COMPANY_NAME "Brimela"
    VERSION ${ONDRISE_VERSION}
    PLUGIN_MANUFACTURER_CODE Brml
    PLUGIN_CODE Ondr
    FORMATS ${ONDRISE_FORMATS}
    LV2URI "${ONDRISE_URI_LV2}"
    VST3_CATEGORIES Fx "Pitch Shift" Modulation
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB ONDRISE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/source/shell/*.cpp ${CMAKE_SOURCE_DIR}/source/shell/*.h
    ${CMAKE_SOURCE_DIR}/source/editor/*.cpp ${CMAKE_SOURCE_DIR}/source/editor/*.h
    ${CMAKE_SOURCE_DIR}/source/theme/*.cpp ${CMAKE_SOURCE_DIR}/source/theme/*.h
    ${CMAKE_SOURCE_DIR}/source/autonome/*.cpp ${CMAKE_SOURCE_DIR}/source/autonome/*.h)
list(REMOVE_ITEM ONDRISE_SOURCES ${ONDRISE_SOURCES_ETAT})
target_sources(Ondrise PRIVATE ${ONDRISE_SOURCES})
target_include_directories(Ondrise PUBLIC ${CMAKE_SOURCE_DIR}/source)

ondrise_compiler_modules(Ondrise ${ONDRISE_MODULES_PLUGIN})
# Les utilitaires du client de plug-in, que juce_add_plugin compile ici : JUCE aussi, donc sans
# avertissements (le JUCE de Debian y lance un #warning sur l'URI LV2).
get_target_property(ONDRISE_SOURCES_CLIENT juce_audio_plugin_client_utils INTERFACE_SOURCES)
set_source_files_properties(${ONDRISE_SOURCES_CLIENT} PROPERTIES COMPILE_OPTIONS $<IF:$<CXX_COMPILER_ID:MSVC>,/w,-w>)
target_link_libraries(Ondrise PUBLIC ondrise_moteur ondrise_reseau ondrise_etat ondrise_juce_signal)
ondrise_notre_code(Ondrise SOURCES ${ONDRISE_SOURCES})

# Les définitions du plug-in passent aux programmes qui lient la bibliothèque, sauf celles qui
# désignent un format.
target_compile_definitions(Ondrise INTERFACE
    $<FILTER:$<TARGET_PROPERTY:Ondrise,COMPILE_DEFINITIONS>,EXCLUDE,JucePlugin_Build_|JUCE_SHARED_CODE>)

# Le JUCE de Debian remplace l'URI LV2 par le nom du produit (une URI relative) avant de lire
# JuceLV2Defines.h : on la donne au compilateur.
if(TARGET Ondrise_LV2)
    target_compile_definitions(Ondrise_LV2 PRIVATE JucePlugin_LV2URI="${ONDRISE_URI_LV2}")

    # Un hôte qui ne relie que les ports audio (le filter-chain de PipeWire) : les points d'entrée de
    # JUCE sont renommés, et les nôtres (source/lv2) les enveloppent et donnent un tampon aux ports
    # atome laissés sans ; dsp.ttl, écrit par JUCE après l'édition des liens, les dit optionnels, et
    # dsp.ttl et ui.ttl sont rendus conformes aux schémas de LV2.
    set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp PROPERTIES
        COMPILE_DEFINITIONS "lv2_descriptor=ondriseDescripteurJuce;lv2ui_descriptor=ondriseDescripteurInterfaceJuce")
    set(ONDRISE_SOURCES_LV2 ${CMAKE_SOURCE_DIR}/source/lv2/PortsOptionnels.cpp ${CMAKE_SOURCE_DIR}/source/lv2/PortsAtome.h)
    target_sources(Ondrise_LV2 PRIVATE ${ONDRISE_SOURCES_LV2})
    set_source_files_properties(${ONDRISE_SOURCES_LV2} PROPERTIES COMPILE_OPTIONS
        "$<TARGET_PROPERTY:juce::juce_recommended_warning_flags,INTERFACE_COMPILE_OPTIONS>;$<$<BOOL:${ONDRISE_WERROR}>:-Werror>")
    add_custom_command(TARGET Ondrise_LV2 POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DFICHIER=$<TARGET_FILE_DIR:Ondrise_LV2>/dsp.ttl -P ${CMAKE_SOURCE_DIR}/cmake/PortsAtomeOptionnels.cmake
        COMMAND ${CMAKE_COMMAND} -DPAQUET=$<TARGET_FILE_DIR:Ondrise_LV2> -P ${CMAKE_SOURCE_DIR}/cmake/MetadonneesLv2.cmake
        VERBATIM)
endif()

# L'application autonome est la nôtre (source/autonome/Application.cpp, dans la bibliothèque : seul
# l'exécutable autonome la demande) : celle de JUCE, en français.
if(TARGET Ondrise_Standalone)
    target_compile_definitions(Ondrise_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
endif()
