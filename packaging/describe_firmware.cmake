# Run by cpack: the description names the firmware package the build took.
file(READ "${CPACK_FWX_FIRMWARE_NAME_FILE}" firmware_name)
if(firmware_name STREQUAL "")
  set(firmware_name "the stand-in firmware package (only the simulated modem answers it)")
else()
  set(firmware_name "the firmware package ${firmware_name}")
endif()
set(CPACK_PACKAGE_DESCRIPTION "fwx puts a Kelvane modem into its download mode over a serial line,
sends it a loader and the modem code, and checks the modem's verdict.
This build carries
${firmware_name}.
On Linux the line is a serial device, a TCP or RFC 2217 terminal server,
or a built-in simulated modem; fwx-modem is that modem as a program of its
own, and FWX.EXE the same downloader for DOS.")
