#pragma once

#include <string>
#include <vector>

#include "tools/brindle-split/SplitOptions.h"

namespace split {

// One input to split and where its stems go.
struct SplitJob {
  std::string input;          // a path, or kStandardInput
  std::string output_folder;  // empty: beside the input
};

// An input named on the command line that gave nothing to split.
struct InputError {
  std::string input;
  std::string message;  // one line
};

struct InputList {
  std::vector<SplitJob> jobs;
  std::vector<InputError> errors;
  std::vector<std::string> notes;    // what -r left out that the user may miss: always said
  std::vector<std::string> skipped;  // earlier outputs -r left out: said with -v
};

// The inputs of a command line: files as given; with -r, the audio files in
// each folder and its sub-folders (sorted; hidden ones left out), their stems
// under -o DIR in the same relative folders, under DIR/NAME/ for each folder
// NAME when several folders are given. -r follows links to files but not to
// folders (nor into a folder it is already in), and leaves out earlier
// outputs: a file named like a stem or shaped file (X.transient.EXT,
// X.sustain.EXT, X.shaped.EXT) beside its input (X.EXT) or its partner stem;
// one without either is a file of the user's and is split.
InputList ListInputs(const SplitOptions& options);

// Whether a file name looks like audio libsndfile may read, by its extension.
bool HasAudioExtension(const std::string& name);

// Whether a file name is one of this tool's outputs ("x.transient.wav",
// "x.shaped.wav").
bool LooksLikeStem(const std::string& name);

}  // namespace split
