// Sends klv.cfg to the modem after a download it took, one line at a time,
// and shows its replies. Does nothing without the file and never changes
// run_status: the download's outcome stands whatever the modem answers.
#ifndef FWX_PROTOCOL_CONFIG_FILE_H
#define FWX_PROTOCOL_CONFIG_FILE_H

void run_config_file(void);

#endif
