#ifndef FWX_PROTOCOL_CONFIG_FILE_H
#define FWX_PROTOCOL_CONFIG_FILE_H

void run_config_file(void);

#endif
