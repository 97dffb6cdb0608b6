/*
 * Defines the run's single record; a reset zeroes it, giving PHASE_NONE and CAUSE_NONE.
 */
#include "protocol/download_record.h"

DownloadRecordState DownloadRecord;

void reset_download_record_state(void) { DownloadRecord = DownloadRecordState{}; }
