# Nos cibles : les avertissements recommandés par JUCE, en erreurs quand ONDRISE_WERROR est allumé
# (la CI l'allume). Les sources de JUCE, compilées avec -w, n'en sont pas touchées.
function(ondrise_avertissements cible)
    target_link_libraries(${cible} PRIVATE juce::juce_recommended_warning_flags)
    if(ONDRISE_WERROR)
        target_compile_options(${cible} PRIVATE $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
    endif()
endfunction()
