#pragma once
// What the scan page says once a scan has ended: whether it finished, was
// cancelled or failed (with the reason), how many items it found, and which
// categories it could not read and why.
#include <QString>

#include "engine/session/AppFileSplit.h"
#include "engine/session/CategoryStatus.h"
#include "engine/session/ScanCategory.h"
#include "engine/session/ScanOutcome.h"
#include "engine/session/ScanResults.h"

namespace fq::app {

class LanguageStore;

struct OutcomeBanner {
  QString title;   // "Scan finished"
  QString remark;  // "Found 41 items, 3 of them deleted. Not read: Notes (…)."
};

OutcomeBanner ScanOutcomeBanner(const LanguageStore& texts, const ScanOutcome& outcome,
                                const ScanResults& results, const AppFileSplit& apps);

// "Notes: the backup holds no notes database (…)" for a category whose
// status is not "read"; empty when it was read or has no status.
QString CategoryStatusNote(const ScanResults& results, ScanCategory category);

}  // namespace fq::app
