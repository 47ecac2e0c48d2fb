// `qvhost apply FILTER a.svg b.svg ... --out-dir DIR [-j N]`: one filter run on many files.
//
// The dialog is driven once, on the first file it can run on (its output is not kept); every
// file then runs in a worker process of its own as `apply FILE -o DIR/<name>.svg --last`
// would on the parameter block the dialog made, with the same seed, so each output equals
// that single apply's. Up to N workers run at once. Progress and each failed file's one-line
// error go to standard error; the other files go on. With --last, the kept block of --state
// is used without a dialog; with --cancel every file gets a plain round trip.
//
// The input `-` alone reads the list of inputs from standard input, one path a line (blank
// lines are passed over), so that a tool that hands out work (GNU parallel's --pipe, say)
// can give each qvhost its share of a batch.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <vector>

#include "commands.h"

namespace qv::cli {

struct BatchOptions {
    std::vector<std::filesystem::path> inputs;
    std::filesystem::path outDir;
    int jobs = 1;
};

// Runs the batch; `apply` holds the plug-in, the dialog actions and the run's options
// (its input and output are not used). Returns 0 when every file was written, 1 when any
// failed. Throws UsageError for a command line that cannot be carried out (two inputs of one
// name, options a batch cannot take) and CommandError when nothing can run (the dialog failed,
// the output folder cannot be made).
int applyBatch(const CommonOptions& options, const ApplyOptions& apply, BatchOptions batch);

// The paths of a list, one a line: a final carriage return and lines of blanks alone are
// dropped, every other character is the path's. Throws UsageError for a line with a NUL.
std::vector<std::filesystem::path> readInputList(std::istream& in);

}  // namespace qv::cli
