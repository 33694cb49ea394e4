# Le plug-in et la bibliothèque partagée « Ondrise » : les modules JUCE y sont compilés une seule fois,
# et les formats, les tests, les bancs d'essai et les outils la lient.
juce_add_plugin(Ondrise
    PRODUCT_NAME "Ondrise"
    COMPANY_NAME "Brimela"
    VERSION ${ONDRISE_VERSION}
    PLUGIN_MANUFACTURER_CODE Brml
    PLUGIN_CODE Ondr
    FORMATS VST3 LV2 Standalone
    LV2URI "urn:brimela:ondrise"
    VST3_CATEGORIES Fx "Pitch Shift" Modulation
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB ONDRISE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/source/*/*.cpp
    ${CMAKE_SOURCE_DIR}/source/*/*.h)
target_sources(Ondrise PRIVATE ${ONDRISE_SOURCES})

target_compile_definitions(Ondrise PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    DONT_SET_USING_JUCE_NAMESPACE=1)


target_link_libraries(Ondrise
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        PkgConfig::ONDRISE_SYS)

# Ré-exporte les chemins et définitions des modules sans leurs sources, pour que les
# programmes qui lient la bibliothèque ne recompilent pas JUCE.
target_include_directories(Ondrise PUBLIC ${CMAKE_SOURCE_DIR}/source)
target_include_directories(Ondrise INTERFACE $<TARGET_PROPERTY:Ondrise,INCLUDE_DIRECTORIES>)
target_compile_definitions(Ondrise INTERFACE
    $<FILTER:$<TARGET_PROPERTY:Ondrise,COMPILE_DEFINITIONS>,EXCLUDE,JucePlugin_Build_|JUCE_SHARED_CODE>)

# Le JUCE de Debian remplace l'URI LV2 par le nom du produit (une URI relative) avant de lire
# JuceLV2Defines.h : on la donne au compilateur.
target_compile_definitions(Ondrise_LV2 PRIVATE JucePlugin_LV2URI="urn:brimela:ondrise")

target_link_libraries(Ondrise PRIVATE ${FFTW3F_THREADS} PkgConfig::FFTW3F)
