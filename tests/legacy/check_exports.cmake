# Fails unless the legacy library exports exactly the functions of its interface.
set(expected
  krelInit krelInit2 krelStart krelRender krelExit krelDestroy krelAddTimer krelDeleteTimer
  krelAddOutPort krelApplyMainOutPortChanges krelGetMainOutPort krelGetInputs krelGetWorldCoord
  krelSetZLevelsCount krelAddEasySprite krelAddSpriteEx krelAddAnimSprite krelAddUserObject
  krelDeleteEasySprite krelDeleteSpriteEx krelDeleteAnimSprite krelDeleteUserObject
  krelClearEasySprites krelClearExSprites krelClearAnimSprites krelClearUserObjects
  krelNotifySprite krelProportionalImageSprite krelAddTexture krelApplyTexture
  krelUnApplyTexture krelDeleteTexture krelClearTextures krelLoadFont krelFreeFont
  krelAddTextSprite krelSetTextToSprite krelDeleteTextSprite krelClearTextSprites
  krelAddButtonSprite krelDeleteButtonSprite krelClearButtonSprites krelAddSliderSprite
  krelDeleteSliderSprite krelClearSliderSprites krelAddLuminescenceEffect krelDeleteEffect
  krelClearEffects)
execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE syms RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${syms}")
set(exported "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ [A-Za-z] (.+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(missing ${expected})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  message(FATAL_ERROR "legacy exports differ: missing [${missing}], extra [${extra}]")
endif()
list(LENGTH expected count)
message(STATUS "${count} legacy functions exported")
