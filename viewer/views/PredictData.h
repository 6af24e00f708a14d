// The data of the page's predict mode, in the element #predictions, which the
// script viewer/views/page/predict.js reads: whether the page opens in
// that mode, its sentences, and each statement's step with its counts.
//
//   {"on": false,
//    "words": {"switch": "Predict, then see", ...},
//    "steps": [[statement, first, last, built, copied, assigned, destroyed],
//              ...]}
//
// statement indexes the run's "statements" (#run); first and last index
// its "lines"; the counts are in the order of StepCount.
#ifndef TRACED_STRING_VIEWER_PREDICT_DATA_H
#define TRACED_STRING_VIEWER_PREDICT_DATA_H

#include "model/StatementSteps.h"

#include <ostream>

namespace viewer {

/// Writes the element #predictions for \p steps; the page opens in predict
/// mode if \p on.
void writePredictData(std::ostream &out, const StatementSteps &steps, bool on);

} // namespace viewer

#endif // TRACED_STRING_VIEWER_PREDICT_DATA_H
