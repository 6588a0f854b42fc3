# The sample firmware packages, made at build time into the build tree's FirmwarePackages
# folder under the names and folders the device catalogue uses. Each package comes as
# "<stem>_Key.ufw" (with a key block whose material derives from the PID) and as
# "<stem>_No_Key.ufw" (without one: firmware key 0), which the application tries after a key
# mismatch. The PID text is the stem without its version, the VID text that of the simulated
# controllers. Every package holds one image for 256-byte and one for 4096-byte pages; its
# made-up application carries the version of the package's name, which a simulated
# controller then reports.
#
#   folder | stem | layout
set(DRAVIN_SAMPLE_PACKAGES
  "RowanPro/PCWireless|WB_PQ4203_DV_V999|triple"
  "RowanPro/PCWireless|WB_PQ4203_DG_V999|single"
  "RowanPro/CVL|WB_PQ4203_U_DV_V536|triple"
  "RowanPro/CVL|WB_PQ4203_U_DG_V517|single"
  "RowanPro/Nocturne|WB_PQ4203_U_DV_V631|triple"
  "RowanPro/Nocturne|WB_PQ4203_U_DG_V611|single"
  "CedarPro|CEDAR_PRO_V191|triple"
  "BirchProAir|WB_BIRCHPRO_AIR_V152|triple"
  "RowanLite|WB_PQ4201_V664|single"
  "Rowan|WB_PQ4200_V330|triple"
  "Maple|WB_Maple_1000hz_V163|single"
  "MapleSurge|WB_MAPLE_SURGE_V126|single"
  "RowanLitePlus|ROWANLITE_PLUS_V118|single"
  "BirchPro|KR_BIRCH_PRO_DV_V114|triple"
  "BirchPro|KR_BIRCH_PRO_DG_V109|single")
set(DRAVIN_SAMPLE_PACKAGE_VID "3A7F")
set(DRAVIN_SAMPLE_PACKAGES_DIR ${CMAKE_BINARY_DIR}/FirmwarePackages)

set(sample_outputs)
foreach(sample ${DRAVIN_SAMPLE_PACKAGES})
  string(REPLACE "|" ";" fields "${sample}")
  list(GET fields 0 folder)
  list(GET fields 1 stem)
  list(GET fields 2 layout)
  string(REGEX REPLACE "_V[0-9]+$" "" pid "${stem}")
  foreach(variant Key No_Key)
    set(output ${DRAVIN_SAMPLE_PACKAGES_DIR}/${folder}/${stem}_${variant}.ufw)
    set(key_option)
    if(variant STREQUAL "No_Key")
      set(key_option --no-key)
    endif()
    add_custom_command(OUTPUT ${output}
      COMMAND ufwpack --layout ${layout} --pid ${pid} --vid ${DRAVIN_SAMPLE_PACKAGE_VID} ${key_option}
              --content-seed ${stem} --output ${output}
      DEPENDS ufwpack
      COMMENT "Making the sample package ${folder}/${stem}_${variant}.ufw"
      VERBATIM)
    list(APPEND sample_outputs ${output})
  endforeach()
endforeach()
add_custom_target(firmware_sample_packages ALL DEPENDS ${sample_outputs})
