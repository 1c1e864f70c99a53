# What Debian asks of every package's /usr/share/doc/PACKAGE: a machine-readable copyright file and
# the changelog, compressed; and the manual page compressed. gzip -n leaves out the time stamp, so
# two builds of one tree give the same bytes.
set(deb_docs ${CMAKE_BINARY_DIR}/debian-docs)
file(MAKE_DIRECTORY ${deb_docs})

# copyright: our licence and, for vorl-content, those of the models it ships.
function(license_paragraph file out)
  file(READ ${file} text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n" "\n " text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()
license_paragraph(${CMAKE_SOURCE_DIR}/LICENSE vorl_license)
set(copyright_head "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\nUpstream-Name: vorl\n\nFiles: *\nCopyright: 2026 the vorl developers\nLicense: MIT\n")
file(WRITE ${deb_docs}/vorl/copyright "${copyright_head}${vorl_license}\n")
set(content_copyright "${copyright_head}${vorl_license}\n")
set(detector_license ${CMAKE_BINARY_DIR}/share/vorl/models/centernet.LICENSE)
if(EXISTS ${detector_license})
  license_paragraph(${detector_license} detector_text)
  string(APPEND content_copyright "\nFiles: usr/share/vorl/models/centernet.pb\nCopyright: 2021 Vladimir Mandic\nLicense: MIT\n${detector_text}\n")
endif()
if(EXISTS ${CMAKE_BINARY_DIR}/share/vorl/models/convnext_t22k.onnx)
  string(APPEND content_copyright "\nFiles: usr/share/vorl/models/convnext_t22k.onnx usr/share/vorl/models/convnext_t22k_head.bin\n"
         "Copyright: Meta Platforms, Inc. (ConvNeXt); Ross Wightman (timm/convnext_tiny.fb_in22k)\n"
         "License: Apache-2.0\n On Debian systems the full text of the Apache License 2.0 is in\n"
         " /usr/share/common-licenses/Apache-2.0.\n")
endif()
file(WRITE ${deb_docs}/vorl-content/copyright "${content_copyright}")

set(changelog_date "Mon, 04 Jan 2027 00:00:00 +0000")
set(outputs)
foreach(package vorl vorl-content)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/changelog.in ${deb_docs}/${package}/changelog @ONLY)
  add_custom_command(OUTPUT ${deb_docs}/${package}/changelog.gz
                     COMMAND gzip -9nc ${deb_docs}/${package}/changelog > ${deb_docs}/${package}/changelog.gz
                     DEPENDS ${deb_docs}/${package}/changelog)
  list(APPEND outputs ${deb_docs}/${package}/changelog.gz)
endforeach()
add_custom_command(OUTPUT ${deb_docs}/vorl.1.gz COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/vorl.1 > ${deb_docs}/vorl.1.gz
                   DEPENDS ${CMAKE_SOURCE_DIR}/docs/vorl.1)
add_custom_target(debian_docs ALL DEPENDS ${outputs} ${deb_docs}/vorl.1.gz)

install(FILES ${deb_docs}/vorl.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT vorl)
install(FILES ${deb_docs}/vorl/copyright ${deb_docs}/vorl/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorl
        COMPONENT vorl)
install(FILES ${deb_docs}/vorl-content/copyright ${deb_docs}/vorl-content/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorl-content COMPONENT content)
