#pragma once

#include <QString>
#include <optional>

// Whether a conversion that ran to its end really converted its file: sox exits 0 in several
// failures (a full disk, a cut input, a SIGTERM from elsewhere), so its status alone says little.
namespace ConversionCheck
{

struct Facts {
    int exitStatus = 0;
    // The first line sox marked FAIL, without its program path; empty when none.
    QString failLine;
    // The last line the conversion printed.
    QString lastLine;
    bool outputExists = false;
    std::optional<double> inputSeconds;
    std::optional<double> outputSeconds;
};

// How much shorter than its input an output may be: less than any codec's frame rounding, far
// less than any cut-short conversion.
constexpr double toleranceSeconds = 0.05;

// Empty when converted, else why not, for the file's row.
QString failure(const Facts &facts);

} // namespace ConversionCheck
