# JUCE compilé une fois par configuration, par étages : juce_core seul dans ondrise_juce_noyau (la
# lecture des états, et le fuzzeur qui n'a besoin que d'elle), les modules du signal dans
# ondrise_juce_signal, juce_events dans ondrise_juce_evenements (le réseau, sans le signal), le reste
# (interface, formats) dans la bibliothèque du plug-in, qui a besoin des définitions du plug-in pour
# les compiler. Les sources sont retirées aux modules : les cibles qui
# les lient n'en reçoivent que les chemins, les définitions et les bibliothèques.

set(ONDRISE_MODULES_NOYAU juce_core)
set(ONDRISE_MODULES_SIGNAL juce_audio_basics juce_audio_formats juce_dsp)
set(ONDRISE_MODULES_EVENEMENTS juce_events)
set(ONDRISE_MODULES_PLUGIN juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_devices juce_audio_processors juce_audio_utils)

# Les en-têtes de JUCE en chemins système : ses avertissements ne recouvrent plus les nôtres.
foreach(module IN LISTS ONDRISE_MODULES_NOYAU ONDRISE_MODULES_SIGNAL ONDRISE_MODULES_EVENEMENTS ONDRISE_MODULES_PLUGIN)
    get_target_property(chemins ${module} INTERFACE_INCLUDE_DIRECTORIES)
    set_property(TARGET ${module} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${chemins})
endforeach()

# Compile dans la cible les sources des modules donnés, sans avertissements (ce sont ceux de JUCE),
# puis les retire aux modules.
function(ondrise_compiler_modules cible)
    foreach(module IN LISTS ARGN)
        get_target_property(sources ${module} INTERFACE_SOURCES)
        if(sources)
            target_sources(${cible} PRIVATE ${sources})
            set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS $<IF:$<CXX_COMPILER_ID:MSVC>,/w,-w>)
            set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "")
        endif()
        target_link_libraries(${cible} PUBLIC juce::${module})
    endforeach()
endfunction()

add_library(ondrise_juce_noyau STATIC)
ondrise_compiler_modules(ondrise_juce_noyau ${ONDRISE_MODULES_NOYAU})
# Les réglages des modules, les mêmes pour toutes les unités de compilation.
target_compile_definitions(ondrise_juce_noyau PUBLIC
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
# Pas juce_recommended_config_flags : son -O3, propagé après les options de chaque cible, reprenait le
# -O1 du code des tests et du code instrumenté, et la construction Release a déjà le sien.
target_link_libraries(ondrise_juce_noyau PUBLIC PkgConfig::ONDRISE_SYS)

add_library(ondrise_juce_signal STATIC)
ondrise_compiler_modules(ondrise_juce_signal ${ONDRISE_MODULES_SIGNAL})
target_link_libraries(ondrise_juce_signal PUBLIC ondrise_juce_noyau)

add_library(ondrise_juce_evenements STATIC)
ondrise_compiler_modules(ondrise_juce_evenements ${ONDRISE_MODULES_EVENEMENTS})
target_link_libraries(ondrise_juce_evenements PUBLIC ondrise_juce_noyau)
