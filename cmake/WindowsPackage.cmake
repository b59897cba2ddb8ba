# windows-package: what a player copies beside VEVEDA.exe, in deploy/, and the same as a zip
# with the licence of the faces built into it beside it.
# With the static Qt that is orvalet.exe alone; the check refuses an exe that would need any
# DLL a Windows system lacks (a shared Qt's or MinGW's), since it would not start there.
set(ORVALET_DEPLOY_DIR "${PROJECT_BINARY_DIR}/deploy")
set(ORVALET_ZIP "${PROJECT_BINARY_DIR}/orvalet-${PROJECT_VERSION}-windows-x86_64.zip")
set(ORVALET_PACKAGE_DIR "${PROJECT_BINARY_DIR}/package")
add_custom_target(windows-package
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${ORVALET_DEPLOY_DIR}" "${ORVALET_PACKAGE_DIR}" "${ORVALET_ZIP}"
  COMMAND "${CMAKE_COMMAND}" --install "${PROJECT_BINARY_DIR}" --component launcher --strip
          --prefix "${ORVALET_DEPLOY_DIR}"
  COMMAND "${CMAKE_COMMAND}" -DEXE=${ORVALET_DEPLOY_DIR}/orvalet.exe -DOBJDUMP=${CMAKE_OBJDUMP}
          -P "${PROJECT_SOURCE_DIR}/cmake/CheckSystemImports.cmake"
  # The same bytes for one commit: tools/build-windows.sh sets SOURCE_DATE_EPOCH from it.
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${ORVALET_PACKAGE_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${ORVALET_DEPLOY_DIR}/orvalet.exe" "${PROJECT_BINARY_DIR}/fonts-licence.txt" "${ORVALET_PACKAGE_DIR}"
  COMMAND python3 "${PROJECT_SOURCE_DIR}/cmake/reproducible_zip.py" "${ORVALET_ZIP}" "${ORVALET_PACKAGE_DIR}" orvalet.exe fonts-licence.txt
  DEPENDS orvalet
  COMMENT "Laying out deploy/ and ${ORVALET_ZIP}"
  VERBATIM)
