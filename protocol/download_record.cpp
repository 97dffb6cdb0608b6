/*
 * Holds the run's record; after an unfinished stream, the current phase picks the image whose
 * count loses the bytes still in TxRing.
 */
#include "protocol/download_record.h"

#include "serial/rings.h"

DownloadRecordState DownloadRecord;

void reset_download_record_state(void) { DownloadRecord = DownloadRecordState{}; }

void settle_bytes_sent(void) {
  if (DownloadRecord.stream_unfinished == 0) return;
  const ImageKind image = DownloadRecord.phase == PHASE_LOADER ? IMAGE_LOADER : IMAGE_MODEM_CODE;
  DownloadRecord.bytes_sent[image] -= tx_pending();
  DownloadRecord.stream_unfinished = 0;
}
