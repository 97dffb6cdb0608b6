// The name of the firmware package the build took, for the texts of the
// Linux programs; empty when the package gives none.
#ifndef FWX_IMAGES_FIRMWARE_PACKAGE_H
#define FWX_IMAGES_FIRMWARE_PACKAGE_H

extern const char FirmwarePackageName[];

#endif
