// A patient's record as one document: the card, then every consultation
// (date, complaints, notes, prescription, follow-up) with its case's
// analysis against the loaded repertory.
#pragma once

#include <string>

#include "records/patientstore.h"

class Repertory;

namespace records {

// One self-contained UTF-8 HTML page. Without charts the analyses carry no
// inline pictures (for a renderer that draws none).
std::string patientHtml(const PatientStore& store, int64_t patient, Repertory& root, bool charts = true);

}  // namespace records
